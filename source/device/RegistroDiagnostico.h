#pragma once

#include "ColaFija.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The diagnostic lines of the report decoders. The audio thread only copies a
// report's payload into a preallocated queue; a background thread of this
// object formats the lines and writes them to standard output, in order.
class RegistroDiagnostico : private juce::Thread
{
public:
    enum class Tipo : std::uint8_t
    {
        mapaCC,  // hex dump, then the success line
        escalas, // hex dump
        acordes  // hex dump
    };

    RegistroDiagnostico();

    // Writes out whatever is still pending before it goes.
    ~RegistroDiagnostico() override;

    // Audio thread: queues the lines for one report. Never allocates or waits;
    // a report that finds the queue full is not logged (counted in perdidos).
    void anotar (Tipo tipo, const std::uint8_t* payload, std::size_t longitud) noexcept;

    int perdidos() const noexcept { return descartados.load(); }

private:
    static constexpr std::size_t maxPayload = 34; // the longest report logged: the map

    struct Registro
    {
        Tipo tipo = Tipo::mapaCC;
        std::uint8_t longitud = 0;
        std::uint8_t bytes[maxPayload] {};
    };

    void run() override;
    void escribirPendientes();

    // Far beyond what one block can carry at MIDI rates, and the writer
    // empties it every few milliseconds.
    ColaFija<Registro, 1024> cola;
    std::atomic<int> descartados { 0 };

    JUCE_DECLARE_NON_COPYABLE (RegistroDiagnostico)
};
