#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

// The messages for the instrument on their way out. Any thread appends; the
// audio thread moves them into each block at sample 0, behind the incoming
// events at sample 0 and before later ones, byte for byte as a MidiBuffer
// stores them. What does not fit a block leaves in the following ones, in
// order.
class ColaSalida
{
public:
    // What one block hands the host at most. JUCE's VST3 client passes the
    // host no more than 2,048 events a block and silently drops the rest, and
    // keeps 2 KiB for a block's MIDI. A block takes from the queue only what
    // fits in those 2 KiB beside the incoming events, so neither limit is
    // passed and the host's buffer never grows inside processBlock.
    static constexpr int maxEventosBloqueHost = 2048;
    static constexpr size_t bytesBloqueHost = 2048;   // as a MidiBuffer stores them

    // Bytes the queue holds without allocating (about 29,000 control changes
    // or 850 wavetable chunks). Past half of it the message thread grows it.
    static constexpr size_t capacidadInicial = 256 * 1024;

    ColaSalida();

    // Any thread: appends one message at sample 0. Costs the same whatever
    // is already queued, and allocates only on the message thread, or on the
    // thread that finds the queue full (rather than lose the message).
    // Refuses, returning false and counting it, data a MidiBuffer would not
    // keep, and a message that takes more than a block's 2 KiB as stored:
    // no block could ever take it.
    bool encolar (const juce::MidiMessage& mensaje) noexcept;

    // Audio thread: moves into the host's block as many queued messages as
    // fit beside its incoming events; the rest wait, in order, for the
    // following blocks.
    void moverAlBloque (juce::MidiBuffer& midi) noexcept;

    // Bytes that appends take now without allocating.
    size_t capacidad() const noexcept;

    // Messages refused so far.
    int rechazados() const noexcept { return rechazos.load(); }

private:
    // A buffer and the bytes allocated for it, which MidiBuffer does not tell.
    struct Tramo
    {
        juce::MidiBuffer midi;
        size_t capacidad = 0;

        void intercambiar (Tramo& otro) noexcept
        {
            midi.swapWith (otro.midi);
            std::swap (capacidad, otro.capacidad);
        }
    };

    enum class Anadido { dentro, cruzaLaMitad, llena };
    Anadido anadir (const juce::uint8* cabecera, const juce::uint8* datos, int n) noexcept;
    void crecer (size_t masBytes);
    void crecerSiPasaDeLaMitad();

    // Appenders and the drain meet only here, for the copy of one message,
    // for the swap of the queue with the spare buffer, which the audio
    // thread then hands out from its own cursor, a share per block, or for
    // the copy of what is queued into a larger buffer.
    mutable juce::SpinLock bloqueo;
    Tramo cola;      // under the lock
    Tramo enVuelo;   // audio thread only, but for the swap
    size_t cursor = 0;
    std::atomic<int> rechazos { 0 };

    // Grows the queue past half on the message thread, for appends made on
    // other threads (host automation, on the audio thread or not).
    juce::TimedCallback vigilante { [this] { crecerSiPasaDeLaMitad(); } };

    JUCE_DECLARE_NON_COPYABLE (ColaSalida)
};
