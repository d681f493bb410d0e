#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "HiloPropio.h"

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
// block. Messages live in segments of fixed size and never move; segment
// number n lives in slot n % numHuecos, one segment a slot, and a segment
// the drain has emptied stays in its slot, marked, until it is reused or
// given back, so that storage never passes the slots' worth. A thread of the
// queue's own ("Quelmora queue") keeps segments ready ahead of the appends,
// cleared beforehand, so that neither an append nor the drain waits on the
// allocator, on a page fault, or on a copy whose length grows with what is
// queued, and gives back what the appends' pace no longer needs. It needs
// nobody to dispatch the framework's messages (a host may stop doing that for
// good once the window has closed), and sleeps while nothing happens: the
// first append or block after a pause wakes it.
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
    // chunks), and the most the queue ever holds queued (about 134 million
    // control changes): an append beyond it is refused and counted. Storage
    // held never passes one segment a slot (1 GiB and 128 KiB), but for a
    // moment by one segment for each append that lost a race for a slot to
    // another, which the upkeep gives back at its next turn.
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
    // has not got a segment ready in time, the append clears one the drain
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

    // One turn of the upkeep, 20 times a second on the queue's own thread
    // while anything happens: keeps segments ready ahead of the appends, as
    // many as their pace of late asks for, cleared (reusing the ones the
    // drain has emptied first, and allocating at most 4 MiB more a turn),
    // and gives spare storage back, a few segments a turn: emptied segments,
    // and ready ones the pace no longer needs. Never on the audio thread;
    // calls from several threads take turns. False once there is nothing
    // left to do until the queue is used again.
    bool reponer() noexcept;

    // Bytes of storage held: queued, ready and spare.
    size_t capacidad() const noexcept { return (size_t) segmentos.load() * bytesSegmento; }

    // Messages refused so far.
    int rechazados() const noexcept { return rechazos.load(); }

    // Segments an append had to get ready itself, clearing one the drain had
    // emptied or allocating one: the upkeep had none ready in time.
    int segmentosDeUrgencia() const noexcept { return urgencias.load(); }

    // Turns of the upkeep so far.
    int turnosDeMantenimiento() const noexcept { return turnos.load(); }

    // For tests of the give-back: called while the upkeep takes back a ready
    // segment, once it is marked and before the claims are looked at, with
    // the segment's number. Null otherwise.
    static inline void (*alRetirar) (ColaSalida&, std::uint64_t numero) = nullptr;

private:
    // Words, so that each message's mark can be read and written atomically.
    struct Segmento
    {
        Segmento* siguiente = nullptr;   // in a list of spare segments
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
    Segmento* tomarVaciado (std::atomic<Segmento*>& hueco, Segmento* visto) noexcept;
    void resolverSinSegmento (std::uint64_t numero, std::uint32_t bytes) noexcept;
    void dejarSobrante (Segmento* s, std::uint64_t numero) noexcept;
    Segmento* tomarLejano (std::uint64_t& numero, std::uint64_t limite, bool& limpio) noexcept;
    Segmento* retirar (std::atomic<Segmento*>& hueco, Segmento* s, std::uint64_t numero) noexcept;
    void mantener (HiloPropio& hilo);
    bool turnoDeMantenimiento (double fraccionDeTurno) noexcept;
    void avisar (std::uint64_t numero, bool alEmpezarSegmento) noexcept;

    // Bytes claimed by appends and bytes handed out by the drain, counted
    // from the start: segment number n covers [n, n + 1) times its size.
    std::atomic<std::uint64_t> escrito { 0 };
    std::atomic<std::uint64_t> leido { 0 };   // written by the drain only

    // Segment number n lives in slot n % numHuecos while queued or ready.
    // Once the drain has emptied it, it stays there marked as emptied until
    // it is cleared for a later number or given back. A slot may instead
    // hold the mark of a segment whose memory was refused: its messages
    // were refused, and the drain skips it once every one of them has given
    // up its place (counted in its sinMemoria slot).
    std::unique_ptr<std::atomic<Segmento*>[]> huecos;
    std::unique_ptr<std::atomic<std::uint32_t>[]> sinMemoria;

    std::atomic<Segmento*> sobrantes { nullptr };   // cleared, left over by an append; for the upkeep
    std::atomic<int> segmentos { 0 };               // allocated
    std::atomic<int> rechazos { 0 };
    std::atomic<int> urgencias { 0 };
    std::atomic<int> turnos { 0 };

    // The upkeep's own, under its lock: cleared segments not in a slot, and
    // the segments the appends took in a turn of late; and what it saw at
    // its last turn, which its thread also reads before it sleeps.
    std::mutex turno;
    Segmento* repuestos = nullptr;
    std::uint64_t ritmo = 0;
    std::atomic<std::uint64_t> escritoVisto { 0 }, leidoVisto { 0 };

    // Last: started once the queue is whole, ended before anything goes.
    std::unique_ptr<HiloPropio> mantenimiento;

    JUCE_DECLARE_NON_COPYABLE (ColaSalida)
};
