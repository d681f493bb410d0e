#include "HiloPropio.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

#include <pthread.h>
#include <sched.h>

HiloPropio::HiloPropio (const char* nombre, std::function<void (HiloPropio&)> cuerpo)
{
    ::sem_init (&semaforo, 0, 0);

    try
    {
        hilo = std::thread ([this, cuerpo = std::move (cuerpo)] {
            // Started from a host thread of real-time priority, the thread
            // would inherit it: housekeeping takes the ordinary one.
            sched_param normal {};
            ::pthread_setschedparam (::pthread_self(), SCHED_OTHER, &normal);

            cuerpo (*this);
        });

        // Named before anybody can look: beyond 15 bytes Linux refuses the
        // name, and the thread would show under the host's.
        ::pthread_setname_np (hilo.native_handle(), std::string (nombre).substr (0, 15).c_str());
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the owner goes on without one.
    }
}

HiloPropio::~HiloPropio()
{
    terminar();
    ::sem_destroy (&semaforo);
}

void HiloPropio::terminar() noexcept
{
    fin.store (true);
    ::sem_post (&semaforo);
    if (hilo.joinable())
        hilo.join();
}

void HiloPropio::esperar (int ms) noexcept
{
    if (ms < 0)
    {
        while (::sem_wait (&semaforo) != 0 && errno == EINTR)
        {
        }
        return;
    }

    timespec hasta {};
    ::clock_gettime (CLOCK_MONOTONIC, &hasta);
    hasta.tv_sec += ms / 1000;
    hasta.tv_nsec += (long) (ms % 1000) * 1'000'000;
    if (hasta.tv_nsec >= 1'000'000'000)
    {
        ++hasta.tv_sec;
        hasta.tv_nsec -= 1'000'000'000;
    }
    while (::sem_clockwait (&semaforo, CLOCK_MONOTONIC, &hasta) != 0 && errno == EINTR)
    {
    }
}

bool HiloPropio::dormir (int ms) noexcept
{
    sueno.store (aTiempo);
    if (! fin.load())
        esperar (ms);
    sueno.store (despierto);
    return ! fin.load();
}

bool HiloPropio::dormirHastaAviso (const std::function<bool()>& hayTrabajo) noexcept
{
    // Said before looking: whoever makes work visible after the look sees
    // this and wakes the thread (both sides in one total order).
    sueno.store (hastaAviso);
    if (! fin.load() && ! hayTrabajo())
        esperar (-1);
    sueno.store (despierto);
    return ! fin.load();
}

void HiloPropio::avisar() noexcept
{
    int visto = hastaAviso;
    if (sueno.load() == hastaAviso && sueno.compare_exchange_strong (visto, despierto))
        ::sem_post (&semaforo);
}

void HiloPropio::despertar() noexcept
{
    int visto = sueno.load();
    if (visto != despierto && sueno.compare_exchange_strong (visto, despierto))
        ::sem_post (&semaforo);
}
