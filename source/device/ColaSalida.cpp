#include "ColaSalida.h"

#include <cstring>
#include <new>
#include <utility>

namespace
{
    // A MidiBuffer stores each event as its sample position (int32), its
    // size (uint16), then its bytes.
    constexpr size_t cabeceraEvento = sizeof (juce::int32) + sizeof (juce::uint16);

    // An event takes its header and at least one byte, so what fits a
    // block's 2 KiB is far fewer events than the client passes on: keeping
    // to the bytes keeps a block within both limits.
    static_assert (ColaSalida::bytesBloqueHost / (cabeceraEvento + 1) < (size_t) ColaSalida::maxEventosBloqueHost);

    // Whatever a block can take fits an empty segment.
    static_assert (ColaSalida::bytesSegmento >= ColaSalida::bytesBloqueHost);

    // The bytes of a message that a MidiBuffer keeps, by its own rule: a
    // System Exclusive message up to its first F7, otherwise the length its
    // status byte gives; 0 for data that starts with no status byte.
    int longitudEvento (const juce::uint8* datos, int maxBytes) noexcept
    {
        if (maxBytes <= 0)
            return 0;

        const auto estado = datos[0];
        if (estado == 0xf0 || estado == 0xf7)
        {
            int i = 1;
            while (i < maxBytes)
                if (datos[i++] == 0xf7)
                    break;
            return i;
        }

        if (estado == 0xff)
        {
            if (maxBytes == 1)
                return 1;
            const auto v = juce::MidiMessage::readVariableLengthValue (datos + 1, maxBytes - 1);
            return juce::jmin (maxBytes, v.value + 2 + v.bytesUsed);
        }

        if (estado >= 0x80)
            return juce::jmin (maxBytes, juce::MidiMessage::getMessageLengthFromFirstByte (estado));

        return 0;
    }

    size_t tamanoEvento (const juce::uint8* evento) noexcept
    {
        return cabeceraEvento + juce::readUnaligned<juce::uint16> (evento + sizeof (juce::int32));
    }

    // Byte offset of the first event placed after sample 0: where the
    // queue goes, behind the incoming events at sample 0.
    size_t despuesDeMuestraCero (const juce::MidiBuffer& midi) noexcept
    {
        const auto* d = midi.data.begin();
        const auto fin = (size_t) midi.data.size();
        size_t i = 0;
        while (i < fin && juce::readUnaligned<juce::int32> (d + i) <= 0)
            i += tamanoEvento (d + i);
        return i;
    }
}

namespace
{
    // Segments the queue holds from the start, and the most the message
    // thread adds in one turn of its timer (4 MiB), so that no turn keeps it
    // long.
    constexpr int segmentosIniciales = (int) (ColaSalida::capacidadInicial / ColaSalida::bytesSegmento);
    constexpr int maxSegmentosPorTurno = 64;
}

ColaSalida::Segmento* ColaSalida::nuevoSegmento() noexcept
{
    auto* s = new (std::nothrow) Segmento;

    // Written once here, so that the thread that later appends into it finds
    // its pages already there instead of faulting them in.
    if (s != nullptr)
        std::memset (s->bytes, 0, sizeof (s->bytes));
    return s;
}

void ColaSalida::liberarCadena (Segmento* s) noexcept
{
    while (s != nullptr)
        delete std::exchange (s, s->siguiente);
}

ColaSalida::ColaSalida()
{
    for (int i = 0; i < segmentosIniciales; ++i)
    {
        auto* s = nuevoSegmento();
        if (s == nullptr)
        {
            liberarCadena (primero);
            liberarCadena (libres);
            throw std::bad_alloc();
        }

        if (primero == nullptr)
        {
            primero = ultimo = s;
            enUso = 1;
        }
        else
            devolver (s);
    }

    vigilante.startTimerHz (20);
}

ColaSalida::~ColaSalida()
{
    vigilante.stopTimer();
    liberarCadena (primero);
    liberarCadena (libres);
}

bool ColaSalida::encolar (const juce::MidiMessage& mensaje) noexcept
{
    const auto* datos = mensaje.getRawData();
    const int n = longitudEvento (datos, mensaje.getRawDataSize());

    // A message larger than a block would wait forever for one with room,
    // and hold back everything queued behind it: better refused here, where
    // the caller learns of it. The plug-in's own largest, a wavetable chunk,
    // takes 306 bytes.
    if (n <= 0 || cabeceraEvento + (size_t) n > bytesBloqueHost)
    {
        rechazos.fetch_add (1);
        return false;
    }

    juce::uint8 cabecera[cabeceraEvento];
    juce::writeUnaligned<juce::int32> (cabecera, 0);
    juce::writeUnaligned<juce::uint16> (cabecera + sizeof (juce::int32), (juce::uint16) n);

    // With no spare segment left, because the message thread has not run its
    // timer for a long while, this thread adds one itself rather than lose
    // the message; only when even that fails is the message lost.
    while (! anadir (cabecera, datos, (size_t) n))
    {
        auto* s = nuevoSegmento();
        if (s == nullptr)
        {
            rechazos.fetch_add (1);
            return false;
        }
        devolver (s);
    }
    return true;
}

bool ColaSalida::anadir (const juce::uint8* cabecera, const juce::uint8* datos, size_t n) noexcept
{
    const auto t = cabeceraEvento + n;
    const juce::SpinLock::ScopedLockType lock (bloqueo);

    // A message never straddles two segments: it opens the next one.
    if (ultimo->usado + t > bytesSegmento)
    {
        if (libres == nullptr)
            return false;

        auto* s = std::exchange (libres, libres->siguiente);
        --deRepuesto;
        s->siguiente = nullptr;
        s->usado = 0;
        ultimo->siguiente = s;
        ultimo = s;
        ++enUso;
    }

    // Every queued event sits at sample 0, so it simply goes last: no walk
    // past what is already queued, as MidiBuffer::addEvent would do.
    auto* destino = ultimo->bytes + ultimo->usado;
    std::memcpy (destino, cabecera, cabeceraEvento);
    std::memcpy (destino + cabeceraEvento, datos, n);
    ultimo->usado += t;
    return true;
}

void ColaSalida::devolver (Segmento* s) noexcept
{
    const juce::SpinLock::ScopedLockType lock (bloqueo);
    s->siguiente = libres;
    libres = s;
    ++deRepuesto;
}

void ColaSalida::reponer() noexcept
{
    int uso = 0, repuesto = 0;
    {
        const juce::SpinLock::ScopedLockType lock (bloqueo);
        uso = enUso;
        repuesto = deRepuesto;
    }

    if (repuesto < uso)
    {
        // Allocated and written to here, then handed over in one move.
        Segmento* cadena = nullptr;
        Segmento* cola = nullptr;
        int hechos = 0;
        for (const int faltan = juce::jmin (uso + repuesto, maxSegmentosPorTurno); hechos < faltan; ++hechos)
        {
            auto* s = nuevoSegmento();
            if (s == nullptr)
                break;
            s->siguiente = cadena;
            cadena = s;
            if (cola == nullptr)
                cola = s;
        }

        if (cadena != nullptr)
        {
            const juce::SpinLock::ScopedLockType lock (bloqueo);
            cola->siguiente = libres;
            libres = cadena;
            deRepuesto += hechos;
        }
        return;
    }

    // After a long backlog has left: one segment a turn, never the lot at
    // once, since giving memory back to the system stalls the page faults
    // of every thread of the process while it runs.
    if (uso + repuesto > segmentosIniciales && repuesto > 3 * uso)
    {
        Segmento* s = nullptr;
        {
            const juce::SpinLock::ScopedLockType lock (bloqueo);
            s = std::exchange (libres, libres->siguiente);
            --deRepuesto;
        }
        delete s;
    }
}

size_t ColaSalida::capacidad() const noexcept
{
    const juce::SpinLock::ScopedLockType lock (bloqueo);
    return (size_t) (enUso + deRepuesto) * bytesSegmento;
}

void ColaSalida::moverAlBloque (juce::MidiBuffer& midi) noexcept
{
    // Room for the queue: what the host's 2 KiB still hold beside the
    // incoming events. The first message that does not fit stops the block,
    // so nothing overtakes it.
    const auto entrantes = (size_t) midi.data.size();
    auto sitio = bytesBloqueHost > entrantes ? bytesBloqueHost - entrantes : 0;
    auto destino = despuesDeMuestraCero (midi);

    // What was appended until now, once a block: a message appended after
    // this waits for the next block.
    Segmento* fin = nullptr;
    size_t finUsado = 0;
    {
        const juce::SpinLock::ScopedLockType lock (bloqueo);
        if (primero == ultimo && leido == ultimo->usado)
            ultimo->usado = leido = 0;   // all handed out: the segment starts over
        fin = ultimo;
        finUsado = ultimo->usado;
    }

    for (;;)
    {
        // Only this thread moves primero; the segments before fin are no
        // longer written to.
        auto* s = primero;
        const auto hasta = s == fin ? finUsado : s->usado;

        const auto inicio = leido;
        while (leido < hasta)
        {
            const auto t = tamanoEvento (s->bytes + leido);
            if (t > sitio)
                break;
            sitio -= t;
            leido += t;
        }

        // One insertion for the whole run, behind the incoming events at
        // sample 0 and before the later ones.
        const auto cuantos = leido - inicio;
        midi.data.insertArray ((int) destino, s->bytes + inicio, (int) cuantos);
        destino += cuantos;

        if (leido < hasta || s == fin)
            return;

        // An emptied segment goes back to the spare ones.
        {
            const juce::SpinLock::ScopedLockType lock (bloqueo);
            primero = s->siguiente;
            s->siguiente = libres;
            libres = s;
            --enUso;
            ++deRepuesto;
        }
        leido = 0;
    }
}
