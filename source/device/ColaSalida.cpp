#include "ColaSalida.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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

    // The upkeep's pace while anything happens, and the most segments it
    // allocates in one turn (4 MiB), so that no turn keeps it long.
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

    // What a slot holds is tagged in the low bits of the segment's address
    // (segments are aligned to at least 8 bytes):
    //   emptied     the drain has handed out all of it; it belongs to no
    //               number, and must be cleared before it takes messages again;
    //   withdrawn   ready but beyond what the appends' pace needs: the upkeep
    //               is taking it back. Whoever else meets it puts it back.
    constexpr std::uintptr_t etiquetaVaciado = 1;
    constexpr std::uintptr_t etiquetaRetirada = 2;
    constexpr std::uintptr_t etiquetas = etiquetaVaciado | etiquetaRetirada;

    template <typename S>
    std::uintptr_t etiquetaDe (S* v) noexcept
    {
        return reinterpret_cast<std::uintptr_t> (v) & etiquetas;
    }

    template <typename S>
    S* conEtiqueta (S* s, std::uintptr_t e) noexcept
    {
        return reinterpret_cast<S*> (reinterpret_cast<std::uintptr_t> (s) | e);
    }

    template <typename S>
    S* sinEtiqueta (S* v) noexcept
    {
        return reinterpret_cast<S*> (reinterpret_cast<std::uintptr_t> (v) & ~etiquetas);
    }
}

ColaSalida::Segmento* const ColaSalida::sinSegmento = reinterpret_cast<ColaSalida::Segmento*> (&marcaSinMemoria);

ColaSalida::ColaSalida (Mantenimiento modo)
    : huecos (new std::atomic<Segmento*>[numHuecos]),
      sinMemoria (new std::atomic<std::uint32_t>[numHuecos])
{
    static_assert (alignof (Segmento) > etiquetas);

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
        mantenimiento = std::make_unique<HiloPropio> ("Quelmora queue", [this] (HiloPropio& h) { mantener (h); });
}

ColaSalida::~ColaSalida()
{
    // Joined before anything goes: a turn in progress finishes first.
    if (mantenimiento != nullptr)
        mantenimiento->terminar();

    for (int i = 0; i < numHuecos; ++i)
        if (auto* v = huecos[(size_t) i].load(); v != nullptr && v != sinSegmento)
            borrarSegmento (sinEtiqueta (v));

    for (auto* lista : { repuestos, sobrantes.load() })
        while (lista != nullptr)
            borrarSegmento (std::exchange (lista, lista->siguiente));
}

void ColaSalida::mantener (HiloPropio& hilo)
{
    // Turns at a steady pace while anything happens, then asleep until an
    // append or a block wakes it: an idle instance costs nothing.
    using Reloj = std::chrono::steady_clock;
    auto ultimo = Reloj::now();
    for (;;)
    {
        const auto ahora = Reloj::now();
        const auto fraccion = std::chrono::duration<double, std::milli> (ahora - ultimo).count() / intervaloMantenimientoMs;
        ultimo = ahora;

        const bool sigue = turnoDeMantenimiento (fraccion)
                               ? hilo.dormir (intervaloMantenimientoMs)
                               : hilo.dormirHastaAviso ([this] {
                                     return escrito.load() != escritoVisto.load (std::memory_order_relaxed)
                                         || leido.load() != leidoVisto.load (std::memory_order_relaxed);
                                 });
        if (! sigue)
            return;
    }
}

void ColaSalida::avisar (std::uint64_t numero, bool alEmpezarSegmento) noexcept
{
    if (mantenimiento == nullptr)
        return;

    // An append that starts a segment and finds the one after next not
    // ready yet is outrunning the upkeep's pace (a render starting, or after
    // a pause): the upkeep takes its turn now rather than at its next one.
    if (alEmpezarSegmento)
    {
        auto* v = huecos[(size_t) ((numero + 2) % numHuecos)].load (std::memory_order_relaxed);
        if (v == nullptr || etiquetaDe (v) == etiquetaVaciado)
        {
            mantenimiento->despertar();
            return;
        }
    }
    mantenimiento->avisar();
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
        avisar (numero, pos % tamSegmento == 0);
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
            if (escrito.compare_exchange_weak (fin, fin + resto, std::memory_order_seq_cst, std::memory_order_relaxed))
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
    // The claims are in one total order with the upkeep's look at them, so
    // that a segment it takes back is one nobody has claimed a place in.
    pos = escrito.load (std::memory_order_relaxed);
    for (;;)
    {
        // Acquire: the drain is done with a segment before it moves on, so a
        // slot this place reuses holds nothing still queued.
        if (pos + t > leido.load (std::memory_order_acquire) + capacidadMaxima)
            return false;

        const auto numero = pos / tamSegmento;
        const auto desplazamiento = pos % tamSegmento;
        if (desplazamiento + t <= tamSegmento)
        {
            if (desplazamiento == 0 && ! asegurarSegmento (numero))
                return false;
            if (escrito.compare_exchange_weak (pos, pos + t, std::memory_order_seq_cst, std::memory_order_relaxed))
                return true;
            continue;
        }

        if (! asegurarSegmento (numero + 1))
            return false;
        const auto resto = (std::uint32_t) (tamSegmento - desplazamiento);
        if (escrito.compare_exchange_weak (pos, pos + resto, std::memory_order_seq_cst, std::memory_order_relaxed))
        {
            if (auto* s = segmentoPara (numero))
                publicarMarca (&s->palabras[desplazamiento / 4], marcaSalto | resto);
            else
                resolverSinSegmento (numero, resto);
            pos += resto;
        }
    }
}

ColaSalida::Segmento* ColaSalida::tomarVaciado (std::atomic<Segmento*>& hueco, Segmento* visto) noexcept
{
    // Taken out of its slot in one step, so that only one thread clears it.
    if (etiquetaDe (visto) != etiquetaVaciado || ! hueco.compare_exchange_strong (visto, nullptr))
        return nullptr;
    auto* s = sinEtiqueta (visto);
    std::memset (s->palabras, 0, sizeof (s->palabras));
    return s;
}

bool ColaSalida::asegurarSegmento (std::uint64_t numero) noexcept
{
    // Within the queue's largest size, so the slot holds nothing still
    // queued: a cleared segment there is ready for this number (one the
    // upkeep is taking back is put back by whoever claims a place in it, or
    // gone by then, and the claimer gets one itself), an emptied one is
    // cleared for it.
    auto& hueco = huecos[(size_t) (numero % numHuecos)];
    for (;;)
    {
        auto* v = hueco.load();
        if (v == nullptr)
            break;
        if (v == sinSegmento || etiquetaDe (v) != etiquetaVaciado)
            return true;
        if (auto* s = tomarVaciado (hueco, v))
        {
            urgencias.fetch_add (1, std::memory_order_relaxed);
            Segmento* habia = nullptr;
            if (! hueco.compare_exchange_strong (habia, s))
                dejarSobrante (s, numero);   // another append got one there first
            return true;
        }
    }

    auto* s = segmentoDeUrgencia();
    if (s == nullptr)
        return false;

    Segmento* habia = nullptr;
    if (! hueco.compare_exchange_strong (habia, s))
        dejarSobrante (s, numero);   // unused: another append got there first
    return true;
}

ColaSalida::Segmento* ColaSalida::segmentoPara (std::uint64_t numero) noexcept
{
    auto& hueco = huecos[(size_t) (numero % numHuecos)];
    for (;;)
    {
        auto* v = hueco.load();
        if (v == sinSegmento)
            return nullptr;
        if (v != nullptr && etiquetaDe (v) == 0)
            return v;
        if (etiquetaDe (v) == etiquetaRetirada)
        {
            hueco.compare_exchange_strong (v, sinEtiqueta (v));
            continue;
        }

        // Entered by an append whose place was claimed while the slot had no
        // cleared segment yet: this thread gets it one itself, rather than
        // lose the message, or marks it as refused memory. Whoever is first
        // decides for every message in that segment.
        Segmento* nuevo = nullptr;
        if (v != nullptr)
        {
            nuevo = tomarVaciado (hueco, v);
            if (nuevo == nullptr)
                continue;   // somebody else took it: look again
            urgencias.fetch_add (1, std::memory_order_relaxed);
        }
        else
            nuevo = segmentoDeUrgencia();

        Segmento* habia = nullptr;
        if (hueco.compare_exchange_strong (habia, nuevo != nullptr ? nuevo : sinSegmento))
            return nuevo;

        if (nuevo != nullptr)
            dejarSobrante (nuevo, numero);
        if (habia == sinSegmento)
            return nullptr;
        if (etiquetaDe (habia) == 0)
            return habia;
    }
}

ColaSalida::Segmento* ColaSalida::segmentoDeUrgencia() noexcept
{
    // One the drain has just emptied first, still in the slot just behind
    // the drain (a slot no number in use or made ready can have): storage
    // then stays within what is queued however late the upkeep is.
    const auto primero = leido.load (std::memory_order_acquire) / tamSegmento;
    Segmento* s = nullptr;
    for (std::uint64_t atras = 1; s == nullptr && atras <= 2 && atras <= primero; ++atras)
    {
        auto& hueco = huecos[(size_t) ((primero - atras) % numHuecos)];
        s = tomarVaciado (hueco, hueco.load());
    }
    if (s == nullptr)
        s = nuevoSegmento();
    if (s != nullptr)
        urgencias.fetch_add (1, std::memory_order_relaxed);
    return s;
}

void ColaSalida::resolverSinSegmento (std::uint64_t numero, std::uint32_t bytes) noexcept
{
    sinMemoria[(size_t) (numero % numHuecos)].fetch_add (bytes, std::memory_order_release);
}

void ColaSalida::dejarSobrante (Segmento* s, std::uint64_t numero) noexcept
{
    // Cleared and unused: ready for one of the next segments, where the
    // appends are heading, if it has none and holds nothing still queued.
    const auto limite = leido.load (std::memory_order_acquire) / tamSegmento + (std::uint64_t) numHuecos - 2;
    for (auto siguiente = numero + 1; siguiente <= numero + 2 && siguiente <= limite; ++siguiente)
    {
        Segmento* vacio = nullptr;
        if (huecos[(size_t) (siguiente % numHuecos)].compare_exchange_strong (vacio, s))
            return;
    }

    // Otherwise the upkeep's. Any thread pushes; only the upkeep takes, and
    // then the whole list.
    s->siguiente = sobrantes.load (std::memory_order_relaxed);
    while (! sobrantes.compare_exchange_weak (s->siguiente, s, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

ColaSalida::Segmento* ColaSalida::retirar (std::atomic<Segmento*>& hueco, Segmento* s, std::uint64_t numero) noexcept
{
    // A cleared segment ready for `numero` comes out of its slot only if no
    // append can have claimed a place in it: marked first, then the claims
    // looked at. An append that claimed before the mark is seen here, and
    // the segment stays; one that claims after meets the mark and puts the
    // segment back, or finds the slot empty and gets one itself. The drain
    // never reaches a number nobody has claimed.
    auto* marcado = conEtiqueta (s, etiquetaRetirada);
    if (! hueco.compare_exchange_strong (s, marcado))
        return nullptr;

    if (alRetirar != nullptr)
        alRetirar (*this, numero);

    auto visto = marcado;
    if (escrito.load() / tamSegmento + 2 >= numero)
    {
        hueco.compare_exchange_strong (visto, sinEtiqueta (marcado));
        return nullptr;
    }
    return hueco.compare_exchange_strong (visto, nullptr) ? sinEtiqueta (marcado) : nullptr;
}

ColaSalida::Segmento* ColaSalida::tomarLejano (std::uint64_t& numero, std::uint64_t limite, bool& limpio) noexcept
{
    // From the far end of the slots back to `limite`: the segments the drain
    // emptied most recently first, then ready ones the pace no longer needs.
    // `numero` goes on from where the last call stopped.
    for (; numero > limite; --numero)
    {
        auto& hueco = huecos[(size_t) (numero % numHuecos)];
        auto* v = hueco.load();
        if (v == nullptr || v == sinSegmento)
            continue;

        if (etiquetaDe (v) == etiquetaVaciado)
        {
            if (hueco.compare_exchange_strong (v, nullptr))
            {
                --numero;
                limpio = false;
                return sinEtiqueta (v);
            }
        }
        else if (etiquetaDe (v) == 0)
        {
            if (auto* s = retirar (hueco, v, numero))
            {
                --numero;
                limpio = true;
                return s;
            }
        }
    }
    return nullptr;
}

bool ColaSalida::reponer() noexcept
{
    return turnoDeMantenimiento (1.0);
}

bool ColaSalida::turnoDeMantenimiento (double fraccion) noexcept
{
    const std::lock_guard<std::mutex> propio (turno);
    turnos.fetch_add (1, std::memory_order_relaxed);

    // What appends left over after losing a race for a slot: cleared spares.
    for (auto* s = sobrantes.exchange (nullptr, std::memory_order_acquire); s != nullptr;)
        s = std::exchange (s->siguiente, std::exchange (repuestos, s));

    const auto vistoLeido = leido.load();
    const auto vistoEscrito = escrito.load();
    const bool hubo = vistoLeido != leidoVisto.load (std::memory_order_relaxed)
                   || vistoEscrito != escritoVisto.load (std::memory_order_relaxed);
    const auto primero = vistoLeido / tamSegmento;
    const auto actual = vistoEscrito / tamSegmento;
    const auto usados = actual - std::min (escritoVisto.load (std::memory_order_relaxed) / tamSegmento, actual);
    leidoVisto.store (vistoLeido, std::memory_order_relaxed);
    escritoVisto.store (vistoEscrito, std::memory_order_relaxed);

    // As many segments ready past the one being written as the appends took
    // in a turn of late (the most of recent turns, fading), twice over for a
    // pace that comes in bursts or a turn that comes late, and at least the
    // three the queue starts with: a backlog that grows and a render that
    // runs far faster than real time both find their next segments ready,
    // and a long backlog that just sits there holds no more than it queued.
    // A turn the appends called early (a fraction of the usual interval)
    // takes their pace as it would be over a whole turn, and lets nothing
    // fade.
    if (fraccion >= 0.9)
        ritmo = std::max (usados, ritmo - (ritmo + 7) / 8);
    else
        ritmo = std::max (ritmo, (std::uint64_t) std::ceil ((double) usados / std::max (fraccion, 0.1)));
    const auto adelante = std::max<std::uint64_t> (2 * ritmo + 1, segmentosIniciales - 1);
    const auto hasta = std::min (actual + adelante, primero + (std::uint64_t) numHuecos - 2);

    // Spares are looked for from the far end of the slots, never within
    // the ones in use or ready.
    auto lejano = primero + (std::uint64_t) numHuecos - 1;

    int nuevos = 0, hechos = 0;
    for (auto numero = actual; numero <= hasta; ++numero)
    {
        auto& hueco = huecos[(size_t) (numero % numHuecos)];
        auto* v = hueco.load();
        if (v == sinSegmento || (v != nullptr && etiquetaDe (v) == 0))
            continue;   // in use or ready

        Segmento* s = nullptr;
        if (v != nullptr)
        {
            // Emptied a round of the slots ago: cleared where it is.
            if ((s = tomarVaciado (hueco, v)) == nullptr)
                continue;
        }
        else if (repuestos != nullptr)
            s = std::exchange (repuestos, repuestos->siguiente);
        else if (bool limpio = false; (s = tomarLejano (lejano, hasta, limpio)) != nullptr)
        {
            if (! limpio)
                std::memset (s->palabras, 0, sizeof (s->palabras));
        }
        else if (nuevos < maxSegmentosPorTurno && (s = nuevoSegmento()) != nullptr)
            ++nuevos;
        else
            break;
        ++hechos;

        Segmento* habia = nullptr;
        if (! hueco.compare_exchange_strong (habia, s))
            s->siguiente = std::exchange (repuestos, s);   // an append got there first
    }

    // Spare storage beyond twice what is queued and ready goes back, a few
    // segments a turn, never the lot at once: giving memory back to the
    // system stalls the page faults of every thread of the process while it
    // runs. Spare are the upkeep's own, the segments the drain has emptied,
    // and ready ones beyond what the pace now needs.
    const auto enUso = actual - primero + 1;
    const auto necesarios = (int) std::min<std::uint64_t> (enUso + adelante, numHuecos);
    const auto sobran = segmentos.load() - 2 * necesarios;
    const auto cupo = sobran > 0 ? std::min (sobran, std::clamp (sobran / 8, 1, maxDevueltosPorTurno)) : 0;
    int devueltos = 0;
    for (; devueltos < cupo; ++devueltos)
    {
        bool limpio = false;
        auto* s = repuestos != nullptr ? std::exchange (repuestos, repuestos->siguiente)
                                       : tomarLejano (lejano, hasta, limpio);
        if (s == nullptr)
            break;
        borrarSegmento (s);
    }

    // What races left over and no slot took goes back now: no more than a
    // few a turn, and storage stays within one segment a slot however full
    // the queue is.
    while (repuestos != nullptr)
    {
        borrarSegmento (std::exchange (repuestos, repuestos->siguiente));
        ++devueltos;
    }

    // Until the appends' pace has faded and the spares are back, another
    // turn has work.
    return hubo || ritmo > 0 || hechos > 0 || devueltos > 0;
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
        auto* s = hueco.load();

        // Not there yet: its first message is still being written (the slot
        // is empty, or holds what the drain emptied a round of the slots ago).
        if (s == nullptr || etiquetaDe (s) == etiquetaVaciado)
            break;

        // Being withdrawn by the upkeep: put back, and looked at again.
        if (etiquetaDe (s) == etiquetaRetirada)
        {
            hueco.compare_exchange_strong (s, sinEtiqueta (s));
            continue;
        }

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

        // Every message in it handed out: it stays in its slot, emptied,
        // for the upkeep (or an append) to clear or give back.
        if (pos % tamSegmento == 0)
            hueco.store (conEtiqueta (s, etiquetaVaciado), std::memory_order_release);
    }

    // In one total order with the upkeep's look before it sleeps: a block
    // that moved anything wakes it.
    if (pos != leido.load (std::memory_order_relaxed))
    {
        leido.store (pos);
        if (mantenimiento != nullptr)
            mantenimiento->avisar();
    }

    // Behind the incoming events at sample 0 and before the later ones.
    midi.data.insertArray ((int) despuesDeMuestraCero (midi), lote, (int) enLote);
}
