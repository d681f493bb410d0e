#include "ColaSalida.h"

namespace
{
    // A MidiBuffer stores each event as its sample position (int32), its
    // size (uint16), then its bytes.
    constexpr size_t cabeceraEvento = sizeof (juce::int32) + sizeof (juce::uint16);

    // An event takes its header and at least one byte, so what fits a
    // block's 2 KiB is far fewer events than the client passes on: keeping
    // to the bytes keeps a block within both limits.
    static_assert (ColaSalida::bytesBloqueHost / (cabeceraEvento + 1) < (size_t) ColaSalida::maxEventosBloqueHost);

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

ColaSalida::ColaSalida()
{
    for (auto* t : { &cola, &enVuelo })
    {
        t->midi.ensureSize (capacidadInicial);
        t->capacidad = capacidadInicial;
    }

    vigilante.startTimerHz (20);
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

    auto anadido = anadir (cabecera, datos, n);

    // A full queue grows on whichever thread fills it, rather than lose a
    // message. Host automation fills it only if the message thread has not
    // run its timer for a long while.
    while (anadido == Anadido::llena)
    {
        crecer (cabeceraEvento + (size_t) n);
        anadido = anadir (cabecera, datos, n);
    }

    // The append that takes the queue past half grows it at once if it is
    // the message thread's own; for any other thread, which may be the
    // audio thread, the message thread's timer does it.
    if (anadido == Anadido::cruzaLaMitad && juce::MessageManager::existsAndIsCurrentThread())
        crecer (0);
    return true;
}

ColaSalida::Anadido ColaSalida::anadir (const juce::uint8* cabecera, const juce::uint8* datos, int n) noexcept
{
    const juce::SpinLock::ScopedLockType lock (bloqueo);
    auto& bytes = cola.midi.data;
    const auto antes = (size_t) bytes.size();
    const auto despues = antes + cabeceraEvento + (size_t) n;
    if (despues > cola.capacidad)
        return Anadido::llena;

    // Every queued event sits at sample 0, so it simply goes last: no walk
    // past what is already queued, as MidiBuffer::addEvent would do.
    bytes.addArray (cabecera, (int) cabeceraEvento);
    bytes.addArray (datos, n);

    const auto mitad = cola.capacidad / 2;
    return antes <= mitad && despues > mitad ? Anadido::cruzaLaMitad : Anadido::dentro;
}

// Doubles the room for appends, to at least twice what is queued plus
// `masBytes`. Allocating, and freeing the old storage, happen outside the
// lock; under it, only the copy of what is queued and a swap.
void ColaSalida::crecer (size_t masBytes)
{
    size_t nueva = 0;
    {
        const juce::SpinLock::ScopedLockType lock (bloqueo);
        nueva = juce::jmax (cola.capacidad * 2, ((size_t) cola.midi.data.size() + masBytes) * 2);
    }

    Tramo mayor;
    mayor.midi.ensureSize (nueva);
    mayor.capacidad = nueva;

    const juce::SpinLock::ScopedLockType lock (bloqueo);
    if (cola.capacidad >= nueva)
        return;   // grown meanwhile by another thread
    mayor.midi.data.addArray (cola.midi.data.begin(), cola.midi.data.size());
    cola.intercambiar (mayor);
}

void ColaSalida::crecerSiPasaDeLaMitad()
{
    bool pasada = false;
    {
        const juce::SpinLock::ScopedLockType lock (bloqueo);
        pasada = (size_t) cola.midi.data.size() > cola.capacidad / 2;
    }
    if (pasada)
        crecer (0);
}

size_t ColaSalida::capacidad() const noexcept
{
    const juce::SpinLock::ScopedLockType lock (bloqueo);
    return cola.capacidad;
}

void ColaSalida::moverAlBloque (juce::MidiBuffer& midi) noexcept
{
    // Room for the queue: what the host's 2 KiB still hold beside the
    // incoming events. The first message that does not fit stops the block,
    // so nothing overtakes it.
    const auto entrantes = (size_t) midi.data.size();
    auto libres = bytesBloqueHost > entrantes ? bytesBloqueHost - entrantes : 0;
    auto destino = despuesDeMuestraCero (midi);
    bool tomada = false;

    for (;;)
    {
        if (cursor >= (size_t) enVuelo.midi.data.size())
        {
            // Take what was appended since, once a block: a message
            // appended after this waits for the next block.
            if (tomada)
                return;
            enVuelo.midi.clear();
            cursor = 0;
            {
                const juce::SpinLock::ScopedLockType lock (bloqueo);
                enVuelo.intercambiar (cola);
            }
            tomada = true;
            continue;
        }

        const auto* d = enVuelo.midi.data.begin();
        const auto fin = (size_t) enVuelo.midi.data.size();
        const auto inicio = cursor;
        while (cursor < fin)
        {
            const auto t = tamanoEvento (d + cursor);
            if (t > libres)
                break;
            libres -= t;
            cursor += t;
        }

        // One insertion for the whole run, behind the incoming events at
        // sample 0 and before the later ones.
        const auto cuantos = cursor - inicio;
        midi.data.insertArray ((int) destino, d + inicio, (int) cuantos);
        destino += cuantos;

        if (cursor < fin)
            return;
    }
}
