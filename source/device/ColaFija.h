#pragma once

#include <juce_core/juce_core.h>

#include <array>

// A preallocated single-producer, single-consumer queue of fixed-size records.
// Neither end allocates, locks or waits, so the audio thread can hand records
// to another thread through it. When full, the new record is refused.
template <typename Registro, int capacidad>
class ColaFija
{
public:
    // Producer side.
    bool poner (const Registro& r) noexcept
    {
        const auto escritura = fifo.write (1);
        if (escritura.blockSize1 == 0)
            return false;
        registros[static_cast<size_t> (escritura.startIndex1)] = r;
        return true;
    }

    // Consumer side: the oldest record, if any.
    bool tomar (Registro& r) noexcept
    {
        const auto lectura = fifo.read (1);
        if (lectura.blockSize1 == 0)
            return false;
        r = registros[static_cast<size_t> (lectura.startIndex1)];
        return true;
    }

    int pendientes() const noexcept { return fifo.getNumReady(); }

private:
    // AbstractFifo keeps one slot free to tell full from empty.
    juce::AbstractFifo fifo { capacidad + 1 };
    std::array<Registro, capacidad + 1> registros {};
};
