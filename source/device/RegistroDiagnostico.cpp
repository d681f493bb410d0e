#include "RegistroDiagnostico.h"

#include "WireProtocol.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>

#include <pthread.h>

namespace
{
    constexpr int intervaloMs = 10;

    // What a closing instance still gives an output that takes its time.
    constexpr auto graciaFinal = std::chrono::milliseconds (100);
    constexpr int esperaSinAvanceMs = 10;

    int lineasEn (const char* d, std::size_t n)
    {
        return (int) std::count (d, d + n, '\n');
    }
}

RegistroDiagnostico::RegistroDiagnostico()
{
    pendiente.reserve (maxPendiente);
    hilo = std::make_unique<HiloPropio> ("Quelmora log", [this] (HiloPropio& h) { escribir (h); });
}

RegistroDiagnostico::~RegistroDiagnostico()
{
    // The writer never waits on the output for longer than its grace, so
    // this returns within it, except on a file system that has stopped
    // answering, where a write cannot be left until it answers. No timeout:
    // a thread killed by force in the middle of a write takes the host's
    // process down with it, and one left behind could return into code the
    // host has unloaded by then.
    hilo->terminar();
}

void RegistroDiagnostico::anotar (Tipo tipo, const std::uint8_t* payload, std::size_t longitud) noexcept
{
    Registro r;
    r.tipo = tipo;
    r.longitud = static_cast<std::uint8_t> (std::min (longitud, maxPayload));
    std::memcpy (r.bytes, payload, r.longitud);

    if (! cola.poner (r))
        lineasPerdidas.fetch_add (tipo == Tipo::mapaCC ? 2 : 1);
    else
        hilo->avisar();
}

void RegistroDiagnostico::escribir (HiloPropio& propio)
{
    // Standard output may be a pipe the host has closed, or a file past the
    // host's size limit. Only this thread writes, and with SIGPIPE and
    // SIGXFSZ blocked here such a write fails quietly instead of ending the
    // host's process. It may also be the terminal of a host started in the
    // background with `stty tostop`: there a write sends SIGTTOU, which would
    // stop the whole host, audio included; blocked, the write goes ahead.
    sigset_t senales;
    sigemptyset (&senales);
    sigaddset (&senales, SIGPIPE);
    sigaddset (&senales, SIGXFSZ);
    sigaddset (&senales, SIGTTOU);
    pthread_sigmask (SIG_BLOCK, &senales, nullptr);

    // Asleep while there is nothing to write; while the output takes
    // nothing, it tries again every few milliseconds.
    for (;;)
    {
        tomarRegistros();
        escribirPendiente();
        const bool sigue = escritos < pendiente.size()
                               ? propio.dormir (intervaloMs)
                               : propio.dormirHastaAviso ([this] { return cola.pendientes() > 0; });
        if (! sigue)
            break;
    }

    // Last lines: as long as the output keeps taking them, within the grace.
    tomarRegistros();
    const auto limite = std::chrono::steady_clock::now() + graciaFinal;
    for (;;)
    {
        escribirPendiente();
        if (escritos >= pendiente.size() || std::chrono::steady_clock::now() >= limite
            || ! salida.esperar (esperaSinAvanceMs))
            break;
    }
    perder (escritos);
}

void RegistroDiagnostico::tomarRegistros()
{
    namespace wire = quelmora::wire;

    Registro r;
    while (cola.tomar (r))
    {
        std::string texto;
        switch (r.tipo)
        {
            case Tipo::mapaCC:  texto = wire::lineaLogMapaCC (r.bytes, r.longitud) + wire::lineaMapaCCCargado(); break;
            case Tipo::escalas: texto = wire::lineaLogEscalas (r.bytes, r.longitud); break;
            case Tipo::acordes: texto = wire::lineaLogAcordes (r.bytes, r.longitud); break;
        }

        // Whole lines wait or are dropped, never parts of them; a full
        // buffer first gives the output a chance to take what it holds.
        if (pendiente.size() - escritos + texto.size() > maxPendiente)
            escribirPendiente();
        if (pendiente.size() - escritos + texto.size() > maxPendiente)
            lineasPerdidas.fetch_add (lineasEn (texto.data(), texto.size()));
        else
        {
            if (escritos > 0 && pendiente.size() + texto.size() > pendiente.capacity())
            {
                pendiente.erase (0, escritos);
                escritos = 0;
            }
            pendiente += texto;
        }
    }
}

void RegistroDiagnostico::escribirPendiente()
{
    while (escritos < pendiente.size())
    {
        // Whole lines, no more than a pipe takes in one atomic write: a pipe
        // that stops being read never ends on half a line.
        auto cuantos = std::min (pendiente.size() - escritos, (std::size_t) PIPE_BUF);
        if (escritos + cuantos < pendiente.size())
        {
            const auto fin = pendiente.rfind ('\n', escritos + cuantos - 1);
            if (fin != std::string::npos && fin >= escritos)
                cuantos = fin + 1 - escritos;
        }

        const auto n = salida.escribir (pendiente.data() + escritos, cuantos);
        if (n == 0)
            return;   // takes nothing now: the rest waits
        if (n < 0)
        {
            perder (escritos);   // gone: nothing will take these
            return;
        }
        escritos += (std::size_t) n;
    }

    pendiente.clear();
    escritos = 0;
}

void RegistroDiagnostico::perder (std::size_t desde)
{
    if (desde < pendiente.size())
        lineasPerdidas.fetch_add (lineasEn (pendiente.data() + desde, pendiente.size() - desde));
    pendiente.clear();
    escritos = 0;
}
