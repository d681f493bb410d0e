#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <semaphore.h>

// A thread of the plug-in's own, for work that must go on whether or not
// anybody dispatches the framework's messages. It sleeps until there is
// work, so that an idle instance costs the system nothing, and whoever hands
// it work wakes it without ever waiting or locking, from the audio thread
// too. Ending it wakes it and joins it: nothing polls for it to finish.
class HiloPropio
{
public:
    // `nombre` is what ps, top and debuggers show: Linux keeps at most 15
    // bytes of a thread's name. The thread runs `cuerpo`, handed this
    // object, until it returns; `cuerpo` should return once dormir() or
    // dormirHastaAviso() says the thread is to end.
    HiloPropio (const char* nombre, std::function<void (HiloPropio&)> cuerpo);

    // terminar()
    ~HiloPropio();

    // The thread itself: sleeps for `ms` milliseconds, or until it is told
    // to end. False once it is to end.
    bool dormir (int ms) noexcept;

    // The thread itself: sleeps until avisar() is called, unless
    // `hayTrabajo`, asked after the thread has said it is going to sleep,
    // finds work already there. False once it is to end.
    bool dormirHastaAviso (const std::function<bool()>& hayTrabajo) noexcept;

    // Any thread, the audio thread included, after it has made work visible
    // to hayTrabajo: wakes the thread if it sleeps in dormirHastaAviso().
    // Never allocates, locks or waits; costs one load while the thread is
    // awake, and one system call to wake it.
    void avisar() noexcept;

    // The same, and also cuts short a sleep in dormir(): for work that
    // cannot wait for the thread's next turn.
    void despertar() noexcept;

    // Tells the thread to end, wakes it and waits for it to return. Safe to
    // call more than once.
    void terminar() noexcept;

private:
    void esperar (int ms) noexcept;

    // Whether the thread sleeps, and how: a wake-up is posted at most once
    // a sleep, whatever the number of callers.
    enum Sueno : int { despierto, aTiempo, hastaAviso };

    sem_t semaforo;
    std::atomic<bool> fin { false };
    std::atomic<int> sueno { despierto };
    std::thread hilo;

    HiloPropio (const HiloPropio&) = delete;
    HiloPropio& operator= (const HiloPropio&) = delete;
};
