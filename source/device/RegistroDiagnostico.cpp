#include "RegistroDiagnostico.h"

#include "WireProtocol.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <pthread.h>

namespace
{
    constexpr int intervaloMs = 10;
}

RegistroDiagnostico::RegistroDiagnostico()
    : juce::Thread ("Quelmora diagnostics")
{
    startThread (juce::Thread::Priority::background);
}

RegistroDiagnostico::~RegistroDiagnostico()
{
    // The writer thread writes what is still pending before it ends.
    stopThread (-1);
}

void RegistroDiagnostico::anotar (Tipo tipo, const std::uint8_t* payload, std::size_t longitud) noexcept
{
    Registro r;
    r.tipo = tipo;
    r.longitud = static_cast<std::uint8_t> (std::min (longitud, maxPayload));
    std::memcpy (r.bytes, payload, r.longitud);

    if (! cola.poner (r))
        descartados.fetch_add (1);
}

void RegistroDiagnostico::run()
{
    // Standard output may be a pipe the host has closed. Only this thread
    // writes, and with SIGPIPE blocked here such a write fails quietly
    // instead of ending the host's process.
    sigset_t senales;
    sigemptyset (&senales);
    sigaddset (&senales, SIGPIPE);
    pthread_sigmask (SIG_BLOCK, &senales, nullptr);

    while (! threadShouldExit())
    {
        escribirPendientes();
        wait (intervaloMs);
    }
    escribirPendientes();
}

void RegistroDiagnostico::escribirPendientes()
{
    namespace wire = quelmora::wire;

    Registro r;
    bool escrito = false;
    while (cola.tomar (r))
    {
        std::string texto;
        switch (r.tipo)
        {
            case Tipo::mapaCC:  texto = wire::lineaLogMapaCC (r.bytes, r.longitud) + wire::lineaMapaCCCargado(); break;
            case Tipo::escalas: texto = wire::lineaLogEscalas (r.bytes, r.longitud); break;
            case Tipo::acordes: texto = wire::lineaLogAcordes (r.bytes, r.longitud); break;
        }
        std::fwrite (texto.data(), 1, texto.size(), stdout);
        escrito = true;
    }

    if (escrito)
        std::fflush (stdout);
}
