#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

// The messages for the instrument on their way out. Any thread appends; the
// audio thread moves them into each block at sample 0, behind the incoming
// events at sample 0 and before later ones, byte for byte as a MidiBuffer
// stores them. What does not fit a block leaves in the following ones, in
// order.
//
// The queue is a chain of fixed-size segments. Queued bytes never move: an
// append writes into the last segment, the drain reads from the first and
// hands a segment it has emptied back to a list of spare ones. The message
// thread keeps that list stocked, with storage it has already written to,
// so that neither an append nor the drain waits on the allocator, on a page
// fault, or on a copy whose length grows with what is queued.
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

    // One segment holds about 7,000 control changes or 210 wavetable chunks.
    static constexpr size_t bytesSegmento = 64 * 1024;

    // Storage held from the start (about 29,000 control changes or 850
    // wavetable chunks).
    static constexpr size_t capacidadInicial = 4 * bytesSegmento;

    ColaSalida();
    ~ColaSalida();

    // Any thread: appends one message at sample 0. Costs the same whatever
    // is already queued, and allocates only when no spare segment is left
    // (rather than lose the message); when that allocation fails, the message
    // is refused and counted. Also refuses, returning false and counting it,
    // data a MidiBuffer would not keep, and a message that takes more than a
    // block's 2 KiB as stored: no block could ever take it.
    bool encolar (const juce::MidiMessage& mensaje) noexcept;

    // Audio thread: moves into the host's block as many queued messages as
    // fit beside its incoming events; the rest wait, in order, for the
    // following blocks.
    void moverAlBloque (juce::MidiBuffer& midi) noexcept;

    // Message thread (its timer calls this 20 times a second): once the
    // queue takes more segments than are spare, doubles the storage, written
    // to before it is handed over; spare storage far beyond what is queued
    // goes back a segment at a time.
    void reponer() noexcept;

    // Bytes of storage held, queued and spare.
    size_t capacidad() const noexcept;

    // Messages refused so far.
    int rechazados() const noexcept { return rechazos.load(); }

private:
    struct Segmento
    {
        Segmento* siguiente = nullptr;
        size_t usado = 0;   // bytes written
        juce::uint8 bytes[bytesSegmento];
    };

    static Segmento* nuevoSegmento() noexcept;
    static void liberarCadena (Segmento* s) noexcept;
    bool anadir (const juce::uint8* cabecera, const juce::uint8* datos, size_t n) noexcept;
    void devolver (Segmento* s) noexcept;

    // Appenders, the drain and the message thread meet only here, for the
    // copy of one message (2 KiB at most) or a few pointer moves.
    mutable juce::SpinLock bloqueo;
    Segmento* primero = nullptr;   // the drain reads from here
    Segmento* ultimo = nullptr;    // appends go here
    Segmento* libres = nullptr;    // spare, already written to
    int enUso = 0;                 // segments from primero to ultimo
    int deRepuesto = 0;            // segments in libres

    size_t leido = 0;   // audio thread only: bytes of primero already handed out
    std::atomic<int> rechazos { 0 };

    // Keeps spare segments ready for appends made on other threads (host
    // automation, on the audio thread or not), outside any call that appends.
    juce::TimedCallback vigilante { [this] { reponer(); } };

    JUCE_DECLARE_NON_COPYABLE (ColaSalida)
};
