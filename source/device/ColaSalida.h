#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The messages for the instrument on their way out. Any thread appends; the
// audio thread moves them into each block at sample 0, behind the incoming
// events at sample 0 and before later ones, byte for byte as a MidiBuffer
// stores them. What does not fit a block leaves in the following ones, in
// order.
//
// Nobody takes a lock, so nobody waits for a thread the scheduler has put
// aside: an append claims its place in one atomic step and marks its message
// complete once written; the drain hands out complete messages in order and
// stops at the first one still being written, which leaves with the next
// block. Messages live in segments of fixed size and never move. A thread of
// the queue's own keeps segments ready ahead of the appends, written to
// beforehand, and clears the ones the drain has emptied for their next use,
// so that neither an append nor the drain waits on the allocator, on a page
// fault, or on a copy whose length grows with what is queued. It needs
// nobody to dispatch the framework's messages: a host may stop doing that
// for good once the window has closed.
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

    // One segment holds 8,192 control changes or 215 wavetable chunks.
    static constexpr size_t bytesSegmento = 64 * 1024;

    // Storage held from the start (32,768 control changes or 860 wavetable
    // chunks), and the most the queue ever holds (about 134 million control
    // changes): an append beyond it is refused and counted.
    static constexpr size_t capacidadInicial = 4 * bytesSegmento;
    static constexpr int numHuecos = 16384;
    static constexpr size_t capacidadMaxima = (size_t) (numHuecos - 2) * bytesSegmento;

    // Who keeps segments ready: the queue's own thread, or whoever calls
    // reponer() (tests that need to know when it runs).
    enum class Mantenimiento { hiloPropio, aMano };

    explicit ColaSalida (Mantenimiento mantenimiento = Mantenimiento::hiloPropio);

    // Stops the upkeep thread and waits for it before anything is freed.
    ~ColaSalida();

    // Any thread: appends one message at sample 0. Never waits for another
    // thread and costs the same whatever is already queued. When the upkeep
    // has not got a segment ready in time, the append takes one the drain
    // has emptied, and allocates only when there is none (rather than lose
    // the message); when that memory is refused, the message is refused and
    // counted, and takes no room of the queue's. Also refuses, returning
    // false and counting it, data a MidiBuffer would not keep, and a message
    // that takes more than a block's 2 KiB as stored: no block could ever
    // take it.
    bool encolar (const juce::MidiMessage& mensaje) noexcept;

    // Audio thread: moves into the host's block as many queued messages as
    // fit beside its incoming events; the rest wait, in order, for the
    // following blocks. Never waits for another thread.
    void moverAlBloque (juce::MidiBuffer& midi) noexcept;

    // The upkeep, 20 times a second on the queue's own thread: clears the
    // segments the drain has emptied, keeps as many segments ready ahead of
    // the appends as they took since the last turn (at most 4 MiB more a
    // turn), and gives spare storage beyond that back, a few segments a turn.
    // Never on the audio thread; calls from several threads take turns.
    void reponer() noexcept;

    // Bytes of storage held: queued, ready and spare.
    size_t capacidad() const noexcept { return (size_t) segmentos.load() * bytesSegmento; }

    // Messages refused so far.
    int rechazados() const noexcept { return rechazos.load(); }

    // Segments an append had to get ready itself, clearing one the drain had
    // emptied or allocating one: the upkeep had none ready in time.
    int segmentosDeUrgencia() const noexcept { return urgencias.load(); }

private:
    // Words, so that each message's mark can be read and written atomically.
    struct Segmento
    {
        Segmento* siguiente = nullptr;   // in a list of spare or emptied segments
        std::uint32_t palabras[bytesSegmento / 4];
    };

    // Stands in a slot for a segment whose memory was refused; never read.
    static Segmento* const sinSegmento;

    Segmento* nuevoSegmento() noexcept;
    void borrarSegmento (Segmento* s) noexcept;
    bool reservar (std::uint32_t bytes, std::uint64_t& pos) noexcept;
    bool asegurarSegmento (std::uint64_t numero) noexcept;
    Segmento* segmentoPara (std::uint64_t numero) noexcept;
    Segmento* segmentoDeUrgencia() noexcept;
    Segmento* tomarVaciado() noexcept;
    void resolverSinSegmento (std::uint64_t numero, std::uint32_t bytes) noexcept;
    void devolverVaciado (Segmento* s) noexcept;
    void devolverVaciados (Segmento* primero) noexcept;

    // Bytes claimed by appends and bytes handed out by the drain, counted
    // from the start: segment number n covers [n, n + 1) times its size.
    std::atomic<std::uint64_t> escrito { 0 };
    std::atomic<std::uint64_t> leido { 0 };   // written by the drain only

    // Segment number n lives in slot n % numHuecos while queued or ready.
    // A slot may instead hold the mark of a segment whose memory was refused:
    // its messages were refused, and the drain skips it once every one of
    // them has given up its place (counted in its sinMemoria slot).
    std::unique_ptr<std::atomic<Segmento*>[]> huecos;
    std::unique_ptr<std::atomic<std::uint32_t>[]> sinMemoria;

    std::atomic<Segmento*> vaciados { nullptr };   // emptied, for the upkeep (or a late append) to clear
    std::atomic<int> segmentos { 0 };              // allocated
    std::atomic<int> rechazos { 0 };
    std::atomic<int> urgencias { 0 };

    // The upkeep's own, under its lock: cleared segments not in a slot, the
    // segment being written at its last turn, and the segments the appends
    // took in a turn of late.
    std::mutex turno;
    Segmento* repuestos = nullptr;
    std::uint64_t actualAnterior = 0;
    std::uint64_t ritmo = 0;

    // Keeps segments ready for appends made on any thread (host automation,
    // on the audio thread or not), outside any call that appends, whether or
    // not anybody dispatches the framework's messages.
    class HiloMantenimiento : public juce::Thread
    {
    public:
        explicit HiloMantenimiento (ColaSalida& c) : juce::Thread ("Quelmora queue upkeep"), cola (c) {}
        void run() override;

    private:
        ColaSalida& cola;
    };
    std::unique_ptr<HiloMantenimiento> mantenimiento;

    JUCE_DECLARE_NON_COPYABLE (ColaSalida)
};
