#pragma once

#include "ColaFija.h"
#include "HiloPropio.h"
#include "SalidaSinBloqueo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The diagnostic lines of the report decoders. The audio thread only copies a
// report's payload into a preallocated queue; a background thread of this
// object formats the lines and writes them to standard output, in order,
// without ever waiting for it: while the output takes nothing (a pipe nobody
// reads), lines wait in a bounded buffer, and past it new lines are dropped
// and counted. Lines that leave always leave whole and in order. The thread
// ("Quelmora log") sleeps while there is nothing to write.
class RegistroDiagnostico
{
public:
    enum class Tipo : std::uint8_t
    {
        mapaCC,  // hex dump, then the success line
        escalas, // hex dump
        acordes  // hex dump
    };

    RegistroDiagnostico();

    // Writes out what is still pending if the output takes it within a short
    // grace, drops the rest, and returns promptly, unless standard output
    // lives on a file system that has stopped answering: then it returns
    // when that answers again.
    ~RegistroDiagnostico();

    // Audio thread: queues the lines for one report. Never allocates or waits;
    // a report that finds the queue full is not logged (counted in perdidas).
    void anotar (Tipo tipo, const std::uint8_t* payload, std::size_t longitud) noexcept;

    // Lines not written: the queue was full, the output stalled past the
    // buffer, or it could not be written (gone, a full disk, no
    // non-blocking way to it).
    int perdidas() const noexcept { return lineasPerdidas.load(); }

    // Lines waiting while the output takes nothing.
    static constexpr std::size_t maxPendiente = 64 * 1024;

private:
    static constexpr std::size_t maxPayload = 34; // the longest report logged: the map

    struct Registro
    {
        Tipo tipo = Tipo::mapaCC;
        std::uint8_t longitud = 0;
        std::uint8_t bytes[maxPayload] {};
    };

    void escribir (HiloPropio& hilo);
    void tomarRegistros();
    void escribirPendiente();
    void perder (std::size_t desde);

    // Far beyond what one block can carry at MIDI rates, and the writer
    // empties it every few milliseconds.
    ColaFija<Registro, 1024> cola;
    std::atomic<int> lineasPerdidas { 0 };

    // Writer thread only.
    SalidaSinBloqueo salida;
    std::string pendiente;
    std::size_t escritos = 0;   // of pendiente, already written

    // Last: started once everything it uses is there, ended before it goes.
    std::unique_ptr<HiloPropio> hilo;

    JUCE_DECLARE_NON_COPYABLE (RegistroDiagnostico)
};
