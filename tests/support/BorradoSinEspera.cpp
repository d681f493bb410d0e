// Run by a test: deletes the plug-in's objects that own a thread of their
// own (the outgoing queue and the diagnostic output), idle and just after
// they were given work, and counts the sleeps this thread makes meanwhile.
// A thread that is ended by polling whether it has finished means sleeps
// here; one that is woken and joined means none. Prints the four counts.
#include "device/ColaSalida.h"
#include "device/RegistroDiagnostico.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{
    thread_local bool contando = false;
    std::atomic<int> dormidas { 0 };
}

// Every sleep of the framework's threads ends here.
extern "C" int nanosleep (const timespec* cuanto, timespec* resto)
{
    if (contando)
        dormidas.fetch_add (1);
    return (int) ::syscall (SYS_nanosleep, cuanto, resto);
}

namespace
{
    template <typename T>
    int dormidasAlBorrar (std::unique_ptr<T>& objeto)
    {
        dormidas = 0;
        contando = true;
        objeto.reset();
        contando = false;
        return dormidas.load();
    }

    void darTrabajo (ColaSalida& cola, RegistroDiagnostico& registro)
    {
        for (int i = 0; i < 20000; ++i)
            cola.encolar (juce::MidiMessage::controllerEvent (1, 7, i % 128));
        const std::uint8_t escalas[13] = { 0x7D, 0x33, 0x4A };
        registro.anotar (RegistroDiagnostico::Tipo::escalas, escalas, sizeof (escalas));
    }
}

int main()
{
    // The lines go nowhere.
    const int nulo = ::open ("/dev/null", O_WRONLY);
    if (nulo < 0 || ::dup2 (nulo, 1) != 1)
        return 2;

    int cuentas[4] {};
    for (int ocupados = 0; ocupados < 2; ++ocupados)
    {
        auto cola = std::make_unique<ColaSalida>();
        auto registro = std::make_unique<RegistroDiagnostico>();
        std::this_thread::sleep_for (std::chrono::milliseconds (300));   // both asleep
        if (ocupados != 0)
        {
            darTrabajo (*cola, *registro);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        cuentas[2 * ocupados] = dormidasAlBorrar (cola);
        cuentas[2 * ocupados + 1] = dormidasAlBorrar (registro);
    }

    std::fprintf (stderr, "%d %d %d %d\n", cuentas[0], cuentas[1], cuentas[2], cuentas[3]);
    return 0;
}
