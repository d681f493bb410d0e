#include "ColaSalida.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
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

    // In a segment each message takes a mark word, then its bytes, padded to
    // a word. The mark is 0 while the message is being written, its length
    // once it is complete, or, with the high bit set, the length of the rest
    // of the segment that an append too long for it closed.
    constexpr std::uint32_t marcaSalto = 0x80000000u;

    constexpr std::uint32_t bytesEnSegmento (std::uint32_t n) noexcept
    {
        return 4 + ((n + 3) & ~3u);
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

    constexpr std::uint64_t tamSegmento = ColaSalida::bytesSegmento;
    constexpr int segmentosIniciales = (int) (ColaSalida::capacidadInicial / ColaSalida::bytesSegmento);

    // The upkeep's pace, and the most segments it makes ready in one turn
    // (4 MiB), so that no turn keeps it long.
    constexpr int intervaloMantenimientoMs = 50;
    constexpr int maxSegmentosPorTurno = 64;

    // The most spare segments given back in one turn.
    constexpr int maxDevueltosPorTurno = 16;

    alignas (std::max_align_t) char marcaSinMemoria;

    std::uint32_t leerMarca (const std::uint32_t* palabra) noexcept
    {
        return __atomic_load_n (palabra, __ATOMIC_ACQUIRE);
    }

    void publicarMarca (std::uint32_t* palabra, std::uint32_t marca) noexcept
    {
        __atomic_store_n (palabra, marca, __ATOMIC_RELEASE);
    }
}

ColaSalida::Segmento* const ColaSalida::sinSegmento = reinterpret_cast<ColaSalida::Segmento*> (&marcaSinMemoria);

ColaSalida::ColaSalida (Mantenimiento modo)
    : huecos (new std::atomic<Segmento*>[numHuecos]),
      sinMemoria (new std::atomic<std::uint32_t>[numHuecos])
{
    for (int i = 0; i < numHuecos; ++i)
    {
        huecos[(size_t) i].store (nullptr);
        sinMemoria[(size_t) i].store (0);
    }

    for (int i = 0; i < segmentosIniciales; ++i)
    {
        auto* s = nuevoSegmento();
        if (s == nullptr)
        {
            while (--i >= 0)
                borrarSegmento (huecos[(size_t) i].load());
            throw std::bad_alloc();
        }
        huecos[(size_t) i].store (s);
    }

    // Without its thread (none to be had) the queue still works: appends
    // then reuse what the drain empties, and allocate beyond that.
    if (modo == Mantenimiento::hiloPropio)
    {
        mantenimiento = std::make_unique<HiloMantenimiento> (*this);
        mantenimiento->startThread (juce::Thread::Priority::normal);
    }
}

ColaSalida::~ColaSalida()
{
    // Joined before anything goes: a turn in progress finishes first.
    if (mantenimiento != nullptr)
        mantenimiento->stopThread (-1);

    for (int i = 0; i < numHuecos; ++i)
        if (auto* s = huecos[(size_t) i].load(); s != nullptr && s != sinSegmento)
            borrarSegmento (s);

    for (auto* lista : { repuestos, vaciados.load() })
        while (lista != nullptr)
            borrarSegmento (std::exchange (lista, lista->siguiente));
}

void ColaSalida::HiloMantenimiento::run()
{
    while (! threadShouldExit())
    {
        cola.reponer();
        wait (intervaloMantenimientoMs);
    }
}

ColaSalida::Segmento* ColaSalida::nuevoSegmento() noexcept
{
    auto* s = new (std::nothrow) Segmento;

    // Written once here: the thread that later appends into it finds its
    // pages already there instead of faulting them in, and every mark reads
    // as "being written" until its message is complete.
    if (s != nullptr)
    {
        std::memset (s->palabras, 0, sizeof (s->palabras));
        segmentos.fetch_add (1);
    }
    return s;
}

void ColaSalida::borrarSegmento (Segmento* s) noexcept
{
    delete s;
    segmentos.fetch_sub (1);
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

    // A place in a segment whose memory was refused after all (another
    // append claimed it first) is given up, and the message tries once more
    // in the next segment, provided that one has its memory.
    const auto t = bytesEnSegmento ((std::uint32_t) n);
    for (int intento = 0; intento < 2; ++intento)
    {
        std::uint64_t pos = 0;
        if (! reservar (t, pos))
            break;

        const auto numero = pos / tamSegmento;
        if (auto* s = segmentoPara (numero))
        {
            auto* palabra = &s->palabras[(pos % tamSegmento) / 4];
            std::memcpy (palabra + 1, datos, (size_t) n);
            publicarMarca (palabra, (std::uint32_t) n);
            return true;
        }

        resolverSinSegmento (numero, t);
        for (auto fin = escrito.load (std::memory_order_relaxed); fin / tamSegmento == numero;)
        {
            const auto resto = (std::uint32_t) (tamSegmento - fin % tamSegmento);
            if (escrito.compare_exchange_weak (fin, fin + resto, std::memory_order_relaxed))
                resolverSinSegmento (numero, resto);
        }
    }

    rechazos.fetch_add (1);
    return false;
}

bool ColaSalida::reservar (std::uint32_t t, std::uint64_t& pos) noexcept
{
    // One step that no other thread can hold up. A message never straddles
    // two segments: one that does not fit the rest of its segment closes it
    // for everybody and goes to the next. A segment is entered only once it
    // has its memory, so that memory refused takes no room of the queue's.
    pos = escrito.load (std::memory_order_relaxed);
    for (;;)
    {
        // Acquire: the drain empties a segment's slot before it moves on, so a
        // slot this place reuses is seen empty.
        if (pos + t > leido.load (std::memory_order_acquire) + capacidadMaxima)
            return false;

        const auto numero = pos / tamSegmento;
        const auto desplazamiento = pos % tamSegmento;
        if (desplazamiento + t <= tamSegmento)
        {
            if (desplazamiento == 0 && ! asegurarSegmento (numero))
                return false;
            if (escrito.compare_exchange_weak (pos, pos + t, std::memory_order_relaxed))
                return true;
            continue;
        }

        if (! asegurarSegmento (numero + 1))
            return false;
        const auto resto = (std::uint32_t) (tamSegmento - desplazamiento);
        if (escrito.compare_exchange_weak (pos, pos + resto, std::memory_order_relaxed))
        {
            if (auto* s = segmentoPara (numero))
                publicarMarca (&s->palabras[desplazamiento / 4], marcaSalto | resto);
            else
                resolverSinSegmento (numero, resto);
            pos += resto;
        }
    }
}

bool ColaSalida::asegurarSegmento (std::uint64_t numero) noexcept
{
    // Within the queue's largest size, so the slot is this segment's or, if
    // the place was already taken and left behind, a later one's: a cleared
    // segment put there is ready for whichever comes.
    auto& hueco = huecos[(size_t) (numero % numHuecos)];
    if (hueco.load (std::memory_order_acquire) != nullptr)
        return true;

    auto* s = segmentoDeUrgencia();
    if (s == nullptr)
        return false;

    Segmento* habia = nullptr;
    if (! hueco.compare_exchange_strong (habia, s, std::memory_order_acq_rel))
        devolverVaciado (s);   // unused: another append got there first
    return true;
}

ColaSalida::Segmento* ColaSalida::segmentoPara (std::uint64_t numero) noexcept
{
    auto& hueco = huecos[(size_t) (numero % numHuecos)];
    auto* s = hueco.load (std::memory_order_acquire);
    if (s == sinSegmento)
        return nullptr;
    if (s != nullptr)
        return s;

    // Entered by an append whose place was claimed while the slot was still
    // empty: this thread gets it a segment itself, rather than lose the
    // message, or marks it as refused memory. Whoever is first decides for
    // every message in that segment.
    auto* nuevo = segmentoDeUrgencia();
    Segmento* habia = nullptr;
    if (hueco.compare_exchange_strong (habia, nuevo != nullptr ? nuevo : sinSegmento, std::memory_order_acq_rel))
        return nuevo;

    if (nuevo != nullptr)
        devolverVaciado (nuevo);
    return habia == sinSegmento ? nullptr : habia;
}

ColaSalida::Segmento* ColaSalida::segmentoDeUrgencia() noexcept
{
    // One the drain has emptied first: storage then stays within what is
    // queued however late the upkeep is.
    auto* s = tomarVaciado();
    if (s == nullptr)
        s = nuevoSegmento();
    if (s != nullptr)
        urgencias.fetch_add (1, std::memory_order_relaxed);
    return s;
}

ColaSalida::Segmento* ColaSalida::tomarVaciado() noexcept
{
    // The whole list at once, as the upkeep takes it (taking only the first
    // could read a next pointer another taker has changed). The rest goes
    // back in one step; only when something was pushed meanwhile does that
    // walk the rest to link it in front.
    auto* s = vaciados.exchange (nullptr, std::memory_order_acquire);
    if (s == nullptr)
        return nullptr;

    if (auto* resto = s->siguiente)
    {
        Segmento* vacia = nullptr;
        if (! vaciados.compare_exchange_strong (vacia, resto, std::memory_order_release, std::memory_order_relaxed))
            devolverVaciados (resto);
    }
    std::memset (s->palabras, 0, sizeof (s->palabras));
    return s;
}

void ColaSalida::resolverSinSegmento (std::uint64_t numero, std::uint32_t bytes) noexcept
{
    sinMemoria[(size_t) (numero % numHuecos)].fetch_add (bytes, std::memory_order_release);
}

void ColaSalida::devolverVaciado (Segmento* s) noexcept
{
    s->siguiente = nullptr;
    devolverVaciados (s);
}

void ColaSalida::devolverVaciados (Segmento* primero) noexcept
{
    // Any thread pushes; takers only ever take the whole list.
    auto* ultimo = primero;
    while (ultimo->siguiente != nullptr)
        ultimo = ultimo->siguiente;

    ultimo->siguiente = vaciados.load (std::memory_order_relaxed);
    while (! vaciados.compare_exchange_weak (ultimo->siguiente, primero, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

void ColaSalida::reponer() noexcept
{
    const std::lock_guard<std::mutex> propio (turno);

    // Emptied segments: cleared for their next use.
    for (auto* s = vaciados.exchange (nullptr, std::memory_order_acquire); s != nullptr;)
    {
        auto* siguiente = s->siguiente;
        std::memset (s->palabras, 0, sizeof (s->palabras));
        s->siguiente = std::exchange (repuestos, s);
        s = siguiente;
    }

    // As many segments ready past the one being written as the appends took
    // in a turn of late (the most of recent turns, fading), twice over for a
    // pace that comes in bursts or a turn that comes late, and at least the
    // three the queue starts with: a backlog that grows and a render that
    // runs far faster than real time both find their next segments ready,
    // and a long backlog that just sits there holds no more than it queued.
    const auto primero = leido.load (std::memory_order_acquire) / tamSegmento;
    const auto actual = escrito.load (std::memory_order_relaxed) / tamSegmento;
    const auto usados = actual - std::min (actualAnterior, actual);
    actualAnterior = actual;
    ritmo = std::max (usados, ritmo - (ritmo + 7) / 8);
    const auto adelante = std::max<std::uint64_t> (2 * ritmo + 1, segmentosIniciales - 1);
    const auto hasta = std::min (actual + adelante, primero + (std::uint64_t) numHuecos - 2);

    int hechos = 0;
    for (auto numero = actual; numero <= hasta && hechos < maxSegmentosPorTurno; ++numero)
    {
        auto& hueco = huecos[(size_t) (numero % numHuecos)];
        if (hueco.load (std::memory_order_relaxed) != nullptr)
            continue;

        Segmento* s = nullptr;
        if (repuestos != nullptr)
            s = std::exchange (repuestos, repuestos->siguiente);
        else if ((s = nuevoSegmento()) == nullptr)
            break;
        ++hechos;

        Segmento* habia = nullptr;
        if (! hueco.compare_exchange_strong (habia, s, std::memory_order_release, std::memory_order_relaxed))
            s->siguiente = std::exchange (repuestos, s);   // an append got there first
    }

    // Spare storage beyond twice what is queued and ready goes back, a few
    // segments a turn, never the lot at once: giving memory back to the
    // system stalls the page faults of every thread of the process while it
    // runs.
    const auto enUso = actual - primero + 1;
    const auto necesarios = (int) std::min<std::uint64_t> (enUso + adelante, numHuecos);
    const auto sobrantes = segmentos.load() - 2 * necesarios;
    for (int i = 0; i < std::clamp (sobrantes / 8, 1, maxDevueltosPorTurno) && i < sobrantes && repuestos != nullptr; ++i)
        borrarSegmento (std::exchange (repuestos, repuestos->siguiente));
}

void ColaSalida::moverAlBloque (juce::MidiBuffer& midi) noexcept
{
    // Room for the queue: what the host's 2 KiB still hold beside the
    // incoming events. The first message that does not fit stops the block,
    // so nothing overtakes it.
    const auto entrantes = (size_t) midi.data.size();
    auto sitio = bytesBloqueHost > entrantes ? bytesBloqueHost - entrantes : 0;

    // Gathered as the host's buffer stores them, then inserted at once.
    juce::uint8 lote[bytesBloqueHost];
    size_t enLote = 0;

    auto pos = leido.load (std::memory_order_relaxed);
    for (;;)
    {
        const auto numero = pos / tamSegmento;
        const auto desplazamiento = (size_t) (pos % tamSegmento);
        auto& hueco = huecos[(size_t) (numero % numHuecos)];
        auto* s = hueco.load (std::memory_order_acquire);

        // Not there yet: its first message is still being written.
        if (s == nullptr)
            break;

        // Memory refused: nothing in it was kept. Skipped once every append
        // that had a place in it has given that place up.
        if (s == sinSegmento)
        {
            auto& resueltos = sinMemoria[(size_t) (numero % numHuecos)];
            if (resueltos.load (std::memory_order_acquire) < tamSegmento - desplazamiento)
                break;
            resueltos.store (0, std::memory_order_relaxed);
            hueco.store (nullptr, std::memory_order_release);
            pos = (numero + 1) * tamSegmento;
            continue;
        }

        const auto marca = leerMarca (&s->palabras[desplazamiento / 4]);
        if (marca == 0)
            break;   // still being written: it and everything behind it wait

        if ((marca & marcaSalto) != 0)
            pos += marca & ~marcaSalto;
        else
        {
            const auto t = cabeceraEvento + marca;
            if (t > sitio)
                break;
            juce::writeUnaligned<juce::int32> (lote + enLote, 0);
            juce::writeUnaligned<juce::uint16> (lote + enLote + sizeof (juce::int32), (juce::uint16) marca);
            std::memcpy (lote + enLote + cabeceraEvento, &s->palabras[desplazamiento / 4 + 1], marca);
            enLote += t;
            sitio -= t;
            pos += bytesEnSegmento (marca);
        }

        // Every message in it handed out: the segment goes back.
        if (pos % tamSegmento == 0)
        {
            hueco.store (nullptr, std::memory_order_release);
            devolverVaciado (s);
        }
    }
    leido.store (pos, std::memory_order_release);

    // Behind the incoming events at sample 0 and before the later ones.
    midi.data.insertArray ((int) despuesDeMuestraCero (midi), lote, (int) enLote);
}
