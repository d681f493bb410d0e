#include "support/ProcesoHijo.h"
#include "support/ProcessorHarness.h"
#include "support/PruebasVentana.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace quelmora::test;

namespace
{
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    constexpr bool conSanitizador = true;
#else
    constexpr bool conSanitizador = false;
#endif

    // Message `i` of a run of distinct control changes.
    juce::MidiMessage ccNumero (int i)
    {
        return juce::MidiMessage::controllerEvent (1 + (i >> 14) % 16, (i >> 7) & 0x7f, i & 0x7f);
    }

    juce::MidiMessage sysExDe (size_t bytesMidi, juce::uint8 relleno = 0x11)
    {
        const std::vector<juce::uint8> carga (bytesMidi - 2, relleno);
        return juce::MidiMessage::createSysExMessage (carga.data(), (int) carga.size());
    }

    // As a MidiBuffer stores a message: position, size, bytes.
    size_t almacenado (const juce::MidiMessage& m) { return 6 + (size_t) m.getRawDataSize(); }

    // One block as JUCE's VST3 client hands it over: the 2 KiB it reserves,
    // the incoming events, then the queue's share.
    std::vector<Evento> bloqueDe (ColaSalida& cola, const juce::MidiBuffer& entrada = {})
    {
        juce::MidiBuffer midi;
        midi.ensureSize (ColaSalida::bytesBloqueHost);
        midi.addEvents (entrada, 0, -1, 0);
        cola.moverAlBloque (midi);
        return eventos (midi);
    }

    // Empty blocks until one comes out empty.
    std::vector<Evento> vaciar (ColaSalida& cola)
    {
        std::vector<Evento> todo;
        for (auto b = bloqueDe (cola); ! b.empty(); b = bloqueDe (cola))
            todo.insert (todo.end(), b.begin(), b.end());
        return todo;
    }

    // Empties the queue block by block, without keeping what left: how many
    // messages left, and whether each was the one `esperado` expects at its
    // place.
    std::pair<int, bool> vaciarComprobando (ColaSalida& cola, const std::function<bool (const juce::MidiMessage&, int)>& esperado)
    {
        int salidos = 0;
        bool todos = true;
        for (;;)
        {
            juce::MidiBuffer midi;
            midi.ensureSize (ColaSalida::bytesBloqueHost);
            cola.moverAlBloque (midi);
            if (midi.isEmpty())
                return { salidos, todos };
            for (const auto m : midi)
                todos = esperado (m.getMessage(), salidos++) && todos;
        }
    }

    // An offline render straight into the queue, far faster than real time:
    // blocks of 32 control changes each, numbered on from the last, every
    // block taken out, then a turn of the upkeep.
    struct Render
    {
        ColaSalida& cola;
        int enviados = 0;

        void turno (int bloques)
        {
            for (int b = 0; b < bloques; ++b)
            {
                for (int k = 0; k < 32; ++k)
                    cola.encolar (ccNumero (enviados++));
                bloqueDe (cola);
            }
            cola.reponer();
        }
    };

    std::vector<Evento> enMuestraCero (const std::vector<juce::MidiMessage>& mensajes)
    {
        std::vector<Evento> r;
        for (const auto& m : mensajes)
            r.push_back ({ 0, bytesDe (m) });
        return r;
    }
}

// A queued message goes into a block only if it fits the room that the
// incoming events leave in the host's 2 KiB; otherwise it and everything
// behind it wait, in order, for a block with room.
TEST (ColaSalida, AMessageLeavesOnlyIntoTheRoomTheIncomingEventsLeave)
{
    const auto trozo = sysExDe (300);   // a wavetable chunk's size
    const auto nota = juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100);
    const auto control = juce::MidiMessage::controllerEvent (1, 7, 100);
    // An incoming System Exclusive message at sample 9 that leaves `libres` bytes.
    auto dejando = [] (size_t libres) { return sysExDe (ColaSalida::bytesBloqueHost - libres - 6, 0x22); };

    struct Caso
    {
        const char* nombre;
        int notasEnCero;
        std::optional<juce::MidiMessage> entranteLuego;
        std::vector<juce::MidiMessage> encolados;
        size_t salenYa;
    };
    const std::vector<Caso> casos {
        { "an empty block takes a chunk", 0, {}, { trozo }, 1 },
        { "room for exactly the chunk", 0, dejando (almacenado (trozo)), { trozo, control }, 1 },
        { "one byte short of the chunk", 0, dejando (almacenado (trozo) - 1), { trozo }, 0 },
        { "340 notes nearly fill the block", 340, {}, { trozo }, 0 },
        { "2,048 incoming events", 2048, {}, { control }, 0 },
        { "a control change that fits waits behind a chunk that does not", 0, dejando (200), { trozo, control }, 0 },
        { "as many control changes as fit", 1, dejando (almacenado (nota) + 3 * almacenado (control) + 8),
          { control, control, control, control, control }, 3 },
    };

    for (const auto& caso : casos)
    {
        SCOPED_TRACE (caso.nombre);
        ColaSalida cola;
        for (const auto& m : caso.encolados)
            ASSERT_TRUE (cola.encolar (m));

        juce::MidiBuffer entrada;
        std::vector<Evento> esperado;
        for (int k = 0; k < caso.notasEnCero; ++k)
        {
            entrada.addEvent (nota, 0);
            esperado.push_back ({ 0, bytesDe (nota) });
        }
        const auto salen = enMuestraCero ({ caso.encolados.begin(), caso.encolados.begin() + (long) caso.salenYa });
        esperado.insert (esperado.end(), salen.begin(), salen.end());
        if (caso.entranteLuego)
        {
            entrada.addEvent (*caso.entranteLuego, 9);
            esperado.push_back ({ 9, bytesDe (*caso.entranteLuego) });
        }

        EXPECT_EQ (bloqueDe (cola, entrada), esperado);
        EXPECT_EQ (vaciar (cola), enMuestraCero ({ caso.encolados.begin() + (long) caso.salenYa, caso.encolados.end() }));
    }
}

// A message larger than a whole block could never leave, and would hold back
// everything behind it: it is refused, and counted. The largest that fits an
// empty block is taken, and leaves in a block of its own.
TEST (ColaSalida, AMessageNoBlockCouldHoldIsRefusedAndCountedAndTheRestFlows)
{
    ColaSalida cola;
    const auto antes = ccNumero (1);
    const auto justo = sysExDe (ColaSalida::bytesBloqueHost - 6);
    const auto grande = sysExDe (ColaSalida::bytesBloqueHost - 5);
    const auto despues = ccNumero (2);

    EXPECT_TRUE (cola.encolar (antes));
    EXPECT_TRUE (cola.encolar (justo));
    EXPECT_FALSE (cola.encolar (grande));
    EXPECT_TRUE (cola.encolar (despues));
    EXPECT_EQ (cola.rechazados(), 1);

    EXPECT_EQ (bloqueDe (cola), enMuestraCero ({ antes }));
    EXPECT_EQ (bloqueDe (cola), enMuestraCero ({ justo }));
    EXPECT_EQ (bloqueDe (cola), enMuestraCero ({ despues }));
    EXPECT_TRUE (bloqueDe (cola).empty());
}

// Spare storage is added by the upkeep, never inside an append while the
// drain has emptied nothing: a knob's append runs inside the framework's
// listener call for its parameter, which host automation of that parameter
// waits for. Only a full queue grows on the thread that fills it, rather than
// lose a message.
TEST (ColaSalida, OnlyTheUpkeepAddsStorageBeforeTheQueueIsFull)
{
    // A control change takes 8 bytes of the queue's storage.
    const int pasadaLaMitad = (int) (ColaSalida::capacidadInicial / 2 / 8) + 100;
    const int masQueLlena = (int) (ColaSalida::capacidadInicial / 8) + 100;

    struct Caso
    {
        const char* nombre;
        bool enHiloMensajes;
        int mensajes;
        bool creceAlAnadir;
    };
    const Caso casos[] {
        { "past half, from a host thread", false, pasadaLaMitad, false },
        { "past half, on the message thread", true, pasadaLaMitad, false },
        { "beyond full, from a host thread", false, masQueLlena, true },
    };

    for (const auto& caso : casos)
    {
        SCOPED_TRACE (caso.nombre);
        ColaSalida cola (ColaSalida::Mantenimiento::aMano);
        auto llenar = [&] {
            for (int i = 0; i < caso.mensajes; ++i)
                cola.encolar (ccNumero (i));
        };
        if (caso.enHiloMensajes)
            llenar();
        else
            std::thread (llenar).join();

        if (caso.creceAlAnadir)
            EXPECT_GT (cola.capacidad(), ColaSalida::capacidadInicial);
        else
            EXPECT_EQ (cola.capacidad(), ColaSalida::capacidadInicial);
        EXPECT_EQ (cola.segmentosDeUrgencia() > 0, caso.creceAlAnadir);
        const auto antes = cola.capacidad();
        cola.reponer();
        EXPECT_GT (cola.capacidad(), antes) << "the upkeep did not add storage";

        const auto salida = vaciar (cola);
        ASSERT_EQ (salida.size(), (size_t) caso.mensajes);
        for (int i = 0; i < caso.mensajes; ++i)
            ASSERT_EQ (salida[(size_t) i].bytes, bytesDe (ccNumero (i))) << "message " << i;
    }
}

// With its upkeep late (here: never run), appends take the segments the
// drain has emptied before they allocate: storage stays with what is queued,
// however long automation runs.
TEST (ColaSalida, WhenTheUpkeepIsLateAnAppendReusesWhatTheDrainEmptied)
{
    ColaSalida cola (ColaSalida::Mantenimiento::aMano);
    constexpr int porBloque = 32;
    const int segmentos = 200;
    const int mensajes = segmentos * (int) (ColaSalida::bytesSegmento / 8);

    int salidos = 0;
    bool enOrden = true;
    for (int i = 0; i < mensajes; i += porBloque)
    {
        for (int k = i; k < i + porBloque; ++k)
            cola.encolar (ccNumero (k));
        for (const auto& e : bloqueDe (cola))
            enOrden = e.bytes == bytesDe (ccNumero (salidos++)) && enOrden;
    }

    EXPECT_EQ (salidos, mensajes);
    EXPECT_TRUE (enOrden);
    EXPECT_LE (cola.capacidad(), ColaSalida::capacidadInicial + ColaSalida::bytesSegmento);
}

// An offline render runs blocks far faster than real time: between two turns
// of the upkeep the appends cross several segments, and find them ready all
// the same. After a long backlog has left, spare storage goes back within a
// second or so, a few segments a turn.
TEST (ColaSalida, TheUpkeepKeepsPaceWithARenderAndGivesALongBacklogsStorageBack)
{
    ColaSalida cola (ColaSalida::Mantenimiento::aMano);
    constexpr int bloquesPorTurno = 1000;   // about 4 segments
    Render render { cola };

    render.turno (bloquesPorTurno);
    const auto antes = cola.segmentosDeUrgencia();
    for (int turno = 0; turno < 20; ++turno)
        render.turno (bloquesPorTurno);
    EXPECT_EQ (cola.segmentosDeUrgencia(), antes) << "the render had to get segments ready itself";
    EXPECT_LE (cola.capacidad(), 16 * ColaSalida::bytesSegmento);

    // A backlog of 10 MiB, queued while the host did not run the plug-in,
    // then gone.
    for (int i = 0; i < 10 * (1 << 20) / 8; ++i)
    {
        cola.encolar (ccNumero (i));
        if (i % 8192 == 0)
            cola.reponer();
    }
    vaciar (cola);
    const auto pico = cola.capacidad();
    for (int turno = 0; turno < 20; ++turno)
        cola.reponer();
    EXPECT_LT (cola.capacidad(), pico / 4) << "storage went back too slowly: " << cola.capacidad() << " of " << pico;
}

// An offline render far faster than real time asks for many segments ready
// ahead of its appends. Once it is over they go back like any spare storage,
// a few a turn: within 10 s of the upkeep's turns the idle queue holds at
// most 1 MiB. A render that starts again finds its segments ready again
// after its first turn.
TEST (ColaSalida, WhatAFastRenderTookGoesBackOnceItIsOver)
{
    ColaSalida cola (ColaSalida::Mantenimiento::aMano);
    Render rapido { cola };
    auto render = [&] (int turnos) {
        for (int t = 0; t < turnos; ++t)
            rapido.turno (8000);   // about 32 segments a turn
    };

    render (1);
    const auto antes = cola.segmentosDeUrgencia();
    render (10);
    EXPECT_EQ (cola.segmentosDeUrgencia(), antes) << "the render had to get segments ready itself";
    const auto enRender = cola.capacidad();
    EXPECT_GT (enRender, (size_t) 4 << 20) << "the segments ready did not follow the render's pace";

    for (int turno = 0; turno < 10 * 20; ++turno)
        cola.reponer();
    EXPECT_LE (cola.capacidad(), (size_t) 1 << 20) << "of " << enRender << " bytes held during the render";

    render (1);
    const auto otraVez = cola.segmentosDeUrgencia();
    render (5);
    EXPECT_EQ (cola.segmentosDeUrgencia(), otraVez) << "the render that started again had to get segments ready itself";
}

// Nothing dispatches the framework's messages (a host that lent its run loop
// only through the window, which has since closed): all 32 parameters
// automated at a render's pace, first while the host bypasses the plug-in,
// then with its blocks running, find every segment ready, so the thread that
// appends never allocates one, and storage goes back once the backlog has
// left.
TEST (ColaSalida, WithNothingDispatchingMessagesAutomationFindsStorageReadyAndGivesItBack)
{
    QuelmoraProAudioProcessor p;
    const auto& parametros = p.getParameters();
    constexpr int bloquesPorSegundo = 1000;
    constexpr int bloquesSinProceso = 2 * bloquesPorSegundo;   // about 500 KiB queued
    constexpr int bloquesConProceso = 2 * bloquesPorSegundo;

    size_t tomadaEnPausa = 0;
    std::thread host ([&] {
        juce::AudioBuffer<float> audio (0, 64);
        auto siguiente = std::chrono::steady_clock::now();
        for (int b = 0; b < bloquesSinProceso + bloquesConProceso; ++b)
        {
            for (int k = 0; k < parametros.size(); ++k)
                parametros[k]->setValueNotifyingHost ((float) ((b + k) % 100) / 99.0f);
            if (b == bloquesSinProceso)
                tomadaEnPausa = p.midiSalida.capacidad();
            if (b >= bloquesSinProceso)
            {
                juce::MidiBuffer midi;
                p.processBlock (audio, midi);
            }
            siguiente += std::chrono::microseconds (1'000'000 / bloquesPorSegundo);
            std::this_thread::sleep_until (siguiente);
        }
    });
    host.join();

    EXPECT_EQ (p.midiSalida.segmentosDeUrgencia(), 0) << "an append had to allocate a segment";
    EXPECT_GT (tomadaEnPausa, ColaSalida::capacidadInicial);
    EXPECT_LT (p.midiSalida.capacidad(), tomadaEnPausa) << "storage was not given back";
    EXPECT_LE (p.midiSalida.capacidad(), (size_t) 1 << 20);
}

namespace
{
    // Stops the thread it interrupts for a while, wherever it was, as the
    // scheduler may put a thread aside (one the audio thread preempts).
    void apartarUnRato (int)
    {
        const int errnoAntes = errno;
        timespec queda { 0, 200'000'000 };
        while (::nanosleep (&queda, &queda) != 0 && errno == EINTR)
        {
        }
        errno = errnoAntes;
    }
}

// An append put aside halfway holds up neither the appends of other threads
// nor the drain: nothing waits for it. Its message, and what was appended
// behind it, leave once it is done, all in order.
TEST (ColaSalida, AnAppendPutAsideHalfwayHoldsUpNeitherOtherAppendsNorTheDrain)
{
    ColaSalida cola;
    struct sigaction accion {}, antes {};
    accion.sa_handler = apartarUnRato;
    sigemptyset (&accion.sa_mask);
    ASSERT_EQ (::sigaction (SIGUSR2, &accion, &antes), 0);

    std::atomic<bool> fin { false };
    std::atomic<int> enviados { 0 };
    std::thread productor ([&] {
        for (int i = 0; ! fin.load(); ++i)
        {
            cola.encolar (ccNumero (i));
            enviados.store (i + 1);
        }
    });

    // Each round puts the appending thread aside wherever it happens to be,
    // often in the middle of an append, then appends and drains meanwhile.
    const auto marca = sysExDe (10, 0x55);
    std::vector<Evento> salida;
    double peor = 0;
    constexpr int rondas = 10;
    for (int ronda = 0; ronda < rondas; ++ronda)
    {
        while (enviados.load() < (ronda + 1) * 1000)
            std::this_thread::yield();
        ::pthread_kill (productor.native_handle(), SIGUSR2);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

        const auto t0 = std::chrono::steady_clock::now();
        cola.encolar (marca);
        const auto bloque = bloqueDe (cola);
        peor = std::max (peor, std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        salida.insert (salida.end(), bloque.begin(), bloque.end());
    }
    fin = true;
    productor.join();
    ::sigaction (SIGUSR2, &antes, nullptr);

    EXPECT_LT (peor, 0.1) << "an append or the drain waited for the thread put aside";

    const auto resto = vaciar (cola);
    salida.insert (salida.end(), resto.begin(), resto.end());
    int marcas = 0, siguiente = 0;
    for (const auto& e : salida)
    {
        if (e.bytes == bytesDe (marca))
            ++marcas;
        else
            ASSERT_EQ (e.bytes, bytesDe (ccNumero (siguiente++))) << "message " << siguiente - 1;
    }
    EXPECT_EQ (marcas, rondas);
    EXPECT_EQ (siguiente, enviados.load());
}

// The queue holds at most capacidadMaxima: beyond it an append is refused
// and counted, and what was taken leaves whole and in order, the last
// segment's slot never reused while the first is queued. Filled again at
// once and emptied again, it holds no more storage than its slots' worth
// (and a few for a moment) at any time. In a child, which takes that
// gigabyte for itself.
TEST (ColaSalida, BeyondItsLargestSizeAnAppendIsRefusedAndWhatItHoldsLeavesInOrder)
{
    if (conSanitizador)
        GTEST_SKIP() << "a gigabyte written and read under a sanitizer takes minutes";
    const auto hijo = enProcesoHijo ([] {
        // Messages of the largest size a block takes, numbered in their bytes.
        auto numerado = [] (int i) {
            std::vector<juce::uint8> carga (ColaSalida::bytesBloqueHost - 8, 0x11);
            for (int b = 0; b < 3; ++b)
                carga[(size_t) b] = (juce::uint8) ((i >> (7 * b)) & 0x7f);
            return juce::MidiMessage::createSysExMessage (carga.data(), (int) carga.size());
        };
        auto numeroDe = [] (const juce::uint8* datos) {
            return datos[1] | (datos[2] << 7) | (datos[3] << 14);
        };

        ColaSalida cola;
        size_t pico = 0;
        auto llenar = [&] {
            int tomados = 0;
            while (cola.encolar (numerado (tomados)))
                if (++tomados % 1024 == 0)
                    pico = std::max (pico, cola.capacidad());
            pico = std::max (pico, cola.capacidad());
            return tomados;
        };
        const auto tomados = llenar();
        const auto rechazados = cola.rechazados();

        const auto [salidos, enOrden] = vaciarComprobando (cola, [&] (const juce::MidiMessage& m, int i) {
            return numeroDe (m.getRawData()) == (i & 0x1fffff);
        });

        // Full again at once, faster than any upkeep, and emptied again:
        // the segments just emptied take the messages.
        const auto otraVez = llenar();
        const auto [salidosOtraVez, enOrdenOtraVez] = vaciarComprobando (cola, [&] (const juce::MidiMessage& m, int i) {
            return numeroDe (m.getRawData()) == (i & 0x1fffff);
        });
        return std::to_string (tomados) + " " + std::to_string (rechazados) + " " + std::to_string (salidos)
             + " " + std::to_string (otraVez) + " " + std::to_string (salidosOtraVez) + " " + std::to_string (pico)
             + (enOrden && enOrdenOtraVez ? " in order" : " out of order");
    }, std::chrono::seconds (240));
    ASSERT_EQ (hijo.fallo, "");

    std::istringstream cifras (hijo.salida);
    int tomados = 0, rechazados = 0, salidos = 0, otraVez = 0, salidosOtraVez = 0;
    size_t pico = 0;
    cifras >> tomados >> rechazados >> salidos >> otraVez >> salidosOtraVez >> pico;
    ASSERT_TRUE (cifras) << hijo.salida;
    EXPECT_EQ ((size_t) tomados, ColaSalida::capacidadMaxima / ColaSalida::bytesBloqueHost);
    EXPECT_EQ (rechazados, 1);
    EXPECT_EQ (salidos, tomados);
    EXPECT_EQ (otraVez, tomados);
    EXPECT_EQ (salidosOtraVez, otraVez);
    EXPECT_NE (hijo.salida.find (" in order"), std::string::npos) << hijo.salida;

    // One segment a slot, and a few on their way into one (the upkeep's,
    // and those left over from a race for a slot until the upkeep's next
    // turn).
    EXPECT_LE (pico, (size_t) (ColaSalida::numHuecos + 8) * ColaSalida::bytesSegmento);
}

// A full queue on a thread that cannot get memory for more (the host's
// process at its address-space limit) refuses the message and counts it,
// instead of ending the host; what it took leaves whole and in order. The
// refusals take none of the queue's room: once memory is there again, the
// next message is taken. In a child, whose limit the test sets.
TEST (ColaSalida, AFullQueueThatCannotGetMemoryRefusesTheMessageAndGoesOn)
{
    if (conSanitizador)
        GTEST_SKIP() << "a sanitizer's own allocator needs the address space this test takes away";
    const auto hijo = enProcesoHijo ([] {
        ColaSalida cola (ColaSalida::Mantenimiento::aMano);

        // Room for about 1 MiB more than is mapped now.
        long paginas = 0;
        if (std::FILE* f = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (f, "%ld", &paginas) != 1)
                paginas = 0;
            std::fclose (f);
        }
        rlimit antes {};
        if (paginas <= 0 || ::getrlimit (RLIMIT_AS, &antes) != 0)
            return std::string ("no limit");
        rlimit limite = antes;
        limite.rlim_cur = (rlim_t) paginas * (rlim_t) ::sysconf (_SC_PAGESIZE) + (1 << 20);
        if (::setrlimit (RLIMIT_AS, &limite) != 0)
            return std::string ("no limit");

        // Until well past the first refusal (whatever the heap had spare),
        // and more refusals than the queue has segments.
        int tomados = 0, enviados = 0;
        for (; enviados < 20'000'000 && cola.rechazados() < 20'000; ++enviados)
            if (cola.encolar (ccNumero (enviados)))
                ++tomados;
        ::setrlimit (RLIMIT_AS, &antes);
        // Memory is there again: the next message is taken, behind the rest.
        const auto rechazados = cola.rechazados();
        if (cola.encolar (ccNumero (tomados)))
            ++tomados;
        ++enviados;

        // What was taken is what was sent first, in order.
        const auto [salidos, enOrden] = vaciarComprobando (cola, [] (const juce::MidiMessage& m, int i) {
            return bytesDe (m) == bytesDe (ccNumero (i));
        });
        return std::to_string (tomados) + " " + std::to_string (rechazados) + " "
             + std::to_string (enviados - tomados) + " " + std::to_string (salidos) + (enOrden ? " in order" : " out of order");
    });
    ASSERT_EQ (hijo.fallo, "");

    std::istringstream cifras (hijo.salida);
    int tomados = 0, rechazados = 0, noTomados = 0, salidos = 0;
    cifras >> tomados >> rechazados >> noTomados >> salidos;
    ASSERT_TRUE (cifras) << hijo.salida;
    EXPECT_GE (tomados, (int) (ColaSalida::capacidadInicial / 8));
    EXPECT_EQ (rechazados, 20'000);
    EXPECT_EQ (noTomados, rechazados) << "the message after memory came back was refused";
    EXPECT_EQ (salidos, tomados);
    EXPECT_NE (hijo.salida.find (" in order"), std::string::npos) << hijo.salida;
}

// Host threads and the message thread append far more than the queue holds
// before the audio thread starts draining, so it grows (from the message
// thread's timer, and on any thread that finds it full) and, once the backlog
// leaves, gives storage back, while others append and drain: every message
// arrives once, whole, in its thread's order.
TEST (ColaSalidaConcurrency, GrowingWhileThreadsAppendAndTheAudioThreadDrainsLosesNothing)
{
    ColaSalida cola;
    constexpr int hilos = 3;
    constexpr int porHilo = 16000;   // values below 2^14, as controller and value bytes
    const auto trozo = sysExDe (300, 0x33);

    std::atomic<int> encolados { 0 };
    std::atomic<bool> terminado { false }, drenado { false };
    std::vector<std::vector<int>> recibidos (hilos + 1);
    int trozos = 0;

    std::thread audio ([&] {
        // Half of everything first, more than the queue holds.
        while (encolados.load() < (hilos + 1) * porHilo / 2)
            std::this_thread::yield();

        const auto nota = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        bool huboSalida = false;
        auto recoger = [&] (int i) {
            juce::MidiBuffer entrada;
            for (int k = 0; k < i % 50; ++k)
                entrada.addEvent (nota, 3);
            const auto salida = bloqueDe (cola, entrada);
            size_t deLaCola = 0;
            for (const auto& e : salida)
            {
                if (e.muestra != 0)
                    continue;
                deLaCola += 6 + e.bytes.size();
                if (e.bytes[0] == 0xf0)
                {
                    ASSERT_EQ (e.bytes, bytesDe (trozo));
                    ++trozos;
                    continue;
                }
                ASSERT_EQ (e.bytes.size(), 3u);
                recibidos[(size_t) (e.bytes[0] & 0x0f)].push_back (e.bytes[1] * 128 + e.bytes[2]);
            }
            ASSERT_LE (deLaCola + (size_t) (i % 50) * 9, ColaSalida::bytesBloqueHost);
            huboSalida = deLaCola > 0;
        };
        int i = 0;
        while (! terminado.load())
            recoger (i++);
        do recoger (i++); while (huboSalida);
        drenado = true;
    });

    auto anadir = [&] (int h) {
        for (int i = 0; i < porHilo; ++i)
        {
            cola.encolar (juce::MidiMessage::controllerEvent (h + 1, i / 128, i % 128));
            if (i % 1000 == 0)
                cola.encolar (trozo);
            encolados.fetch_add (1);
        }
    };
    std::vector<std::thread> host;
    for (int h = 0; h < hilos; ++h)
        host.emplace_back (anadir, h);

    // The message thread appends too, and runs its timer now and then.
    for (int i = 0; i < porHilo; ++i)
    {
        cola.encolar (juce::MidiMessage::controllerEvent (hilos + 1, i / 128, i % 128));
        if (i % 1000 == 0)
            cola.encolar (trozo);
        encolados.fetch_add (1);
        if (i % 500 == 0)
            cola.reponer();
        if (i % 2000 == 0)
            bombearMensajes (1);
    }
    for (auto& t : host)
        t.join();
    terminado = true;

    // The timer goes on while the backlog leaves: spare storage is added and
    // given back while the audio thread drains.
    while (! drenado.load())
    {
        cola.reponer();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    audio.join();

    for (int h = 0; h <= hilos; ++h)
    {
        ASSERT_EQ (recibidos[(size_t) h].size(), (size_t) porHilo) << "thread " << h;
        for (int i = 0; i < porHilo; ++i)
            ASSERT_EQ (recibidos[(size_t) h][(size_t) i], i) << "thread " << h;
    }
    EXPECT_EQ (trozos, (hilos + 1) * porHilo / 1000);
}

// A ready segment the upkeep is taking back at the very moment appends
// claim places in it, or come within two segments of it, stays where it is
// and takes their messages; one nobody comes near goes back, and the append
// that comes later gets one itself. Whatever happens, every message leaves
// once, in order. (The appends run inside the upkeep's turn, where the
// test's hook puts them.)
TEST (ColaSalidaLifetime, AReadySegmentTakenBackWhileAppendsReachItStaysForThem)
{
    struct Caso
    {
        const char* nombre;
        int hastaAntesDe;    // appends in the hook until the segment this many before the one taken back
        bool vuelve;
    };
    const Caso casos[] {
        { "appends claim places in it", 0, false },
        { "appends come within two segments of it", 2, false },
        { "nobody comes near it", 1000000, true },
    };
    constexpr int porSegmento = (int) (ColaSalida::bytesSegmento / 8);

    for (const auto& caso : casos)
    {
        SCOPED_TRACE (caso.nombre);
        ColaSalida cola (ColaSalida::Mantenimiento::aMano);
        Render render { cola };
        int& enviados = render.enviados;
        auto anadirHasta = [&] (long total) {
            while (enviados < total)
                cola.encolar (ccNumero (enviados++));
        };

        // A fast render: many segments ready ahead.
        for (int turno = 0; turno < 6; ++turno)
            render.turno (8000);
        const auto urgencias = cola.segmentosDeUrgencia();
        const int yaSalidos = enviados;

        static std::function<void (std::uint64_t)> enElHook;
        std::uint64_t retirado = 0;
        enElHook = [&] (std::uint64_t numero) {
            retirado = numero;
            ColaSalida::alRetirar = nullptr;   // once
            if (caso.hastaAntesDe < 1000000)
                anadirHasta ((long) ((std::int64_t) numero - caso.hastaAntesDe) * porSegmento + 1);
        };
        ColaSalida::alRetirar = [] (ColaSalida&, std::uint64_t numero) { enElHook (numero); };
        for (int turno = 0; turno < 200 && retirado == 0; ++turno)
            cola.reponer();
        ColaSalida::alRetirar = nullptr;
        ASSERT_NE (retirado, 0u) << "nothing ready was taken back";

        // Into the segment taken back, and no further: it is there still,
        // or an append has to get one itself.
        anadirHasta ((long) (retirado + 1) * porSegmento);
        EXPECT_EQ (cola.segmentosDeUrgencia() > urgencias, caso.vuelve);

        const auto [salidos, enOrden] = vaciarComprobando (cola, [&] (const juce::MidiMessage& m, int i) {
            return bytesDe (m) == bytesDe (ccNumero (yaSalidos + i));
        });
        EXPECT_EQ (salidos, enviados - yaSalidos);
        EXPECT_TRUE (enOrden);
    }
}

// Bursts of appends, each far faster than the one before ended, while the
// upkeep takes turns as fast as it can: between bursts it takes back the
// segments ready beyond what the faded pace needs, and the next burst claims
// places in them at that very moment. Nothing may be written into a segment
// given back, and nothing lost: every message leaves once, whole, in order.
// Run under AddressSanitizer and ThreadSanitizer by the test script.
TEST (ColaSalidaConcurrency, LifetimeOfReadySegmentsTakenBackWhileAppendsClaimThem)
{
    ColaSalida cola (ColaSalida::Mantenimiento::aMano);
    std::atomic<bool> fin { false };
    std::atomic<int> enviados { 0 };

    std::thread mantenimiento ([&] {
        while (! fin.load())
            cola.reponer();
    });

    int salidos = 0;
    bool enOrden = true;
    std::thread audio ([&] {
        auto recoger = [&] {
            const auto b = bloqueDe (cola);
            for (const auto& e : b)
                enOrden = e.bytes == bytesDe (ccNumero (salidos++)) && enOrden;
            return ! b.empty();
        };
        while (! fin.load())
            recoger();
        while (recoger())
        {
        }
    });

    const int rafagas = conSanitizador ? 40 : 200;
    int i = 0;
    for (int r = 0; r < rafagas; ++r)
    {
        // Up to 4 segments' worth, then a pause for the pace to fade.
        const int cuantos = (r % 7 + 1) * (int) (ColaSalida::bytesSegmento / 8) / 2;
        for (int k = 0; k < cuantos; ++k)
            cola.encolar (ccNumero (i++));
        enviados = i;
        std::this_thread::sleep_for (std::chrono::microseconds (200 + r % 5 * 300));
    }
    fin = true;
    mantenimiento.join();
    audio.join();

    EXPECT_EQ (salidos, enviados.load());
    EXPECT_TRUE (enOrden);
}

// Deleting a queue while its upkeep is in the middle of a turn (a host that
// deletes the processor on a thread of its own, while the framework's
// messages are dispatched on another): the turn ends before anything is
// freed. Run under AddressSanitizer and ThreadSanitizer by the test script.
TEST (ColaSalidaConcurrency, LifetimeOfTheQueueEndsOnlyAfterItsUpkeep)
{
    std::atomic<bool> fin { false };
    std::thread host ([&] {
        for (int ronda = 0; ronda < 40; ++ronda)
        {
            auto cola = std::make_unique<ColaSalida>();
            // A backlog that keeps the upkeep busy making segments ready.
            for (int i = 0; i < 20'000 + ronda * 2'000; ++i)
                cola->encolar (ccNumero (i));
            std::this_thread::sleep_for (std::chrono::milliseconds (ronda % 7 * 9));
            cola.reset();
        }
        fin = true;
    });
    while (! fin.load())
        bombearMensajes (1);
    host.join();
}
