/*
 * Stresses the processor's outgoing queue: producer threads call encolar while one thread plays
 * the audio side, running 64-sample blocks through bloque with no incoming MIDI. Each controller
 * message carries its producer in the channel nibble and its sequence number in the controller and
 * value bytes, so the audio thread can rebuild each producer's order. Long sysex messages check
 * that nothing arrives torn. Once the producers are joined the flag is raised, and the audio
 * thread then drains until a block comes back empty.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace quelmora::test;

// Several threads append while the audio thread drains: every message must
// arrive exactly once, whole, and in its thread's order.
TEST (QueueConcurrency, ConcurrentAppendsAreNeitherLostDuplicatedTornNorReordered)
{
    QuelmoraProAudioProcessor p;
    constexpr int hilos = 4;
    constexpr int porHilo = 4000;

    std::atomic<bool> terminado { false };
    // Indexed by the status byte's channel nibble: producer h sends on MIDI channel h + 1, which
    // is nibble h.
    std::vector<std::vector<int>> recibidos (hilos);
    // Written only by the audio thread and read after its join, so it needs no atomic.
    int sysexRecibidos = 0;

    std::thread audio ([&] {
        bool huboSalida = false;
        auto recoger = [&] {
            const auto salida = bloque (p, {}, 64);
            huboSalida = ! salida.empty();
            EXPECT_LE (salida.size(), (size_t) ColaSalida::maxEventosBloqueHost);
            for (const auto& e : salida)
            {
                ASSERT_EQ (e.muestra, 0);
                if (e.bytes[0] == 0xf0)
                {
                    // A long message must come out whole.
                    ASSERT_EQ (e.bytes.size(), 300u);
                    for (size_t i = 1; i + 1 < e.bytes.size(); ++i)
                        ASSERT_EQ (e.bytes[i], (juce::uint8) (i & 0x7f));
                    ++sysexRecibidos;
                    continue;
                }
                ASSERT_EQ (e.bytes.size(), 3u);
                const int canal = (e.bytes[0] & 0x0f);
                // For example, message i = 300 is sent as controller 2, value 44, and rebuilt as 2
                // * 128 + 44 = 300.
                recibidos[(size_t) canal].push_back (e.bytes[1] * 128 + e.bytes[2]);
            }
        };
        while (! terminado.load())
            recoger();
        // Once terminado is seen, at most one block's share has left, so blocks are run until one
        // returns nothing.
        do recoger(); while (huboSalida);   // what piled up beyond a block's share
    });

    std::vector<juce::uint8> carga (298);
    for (size_t i = 0; i < carga.size(); ++i)
        carga[i] = (juce::uint8) ((i + 1) & 0x7f);
    const auto largo = juce::MidiMessage::createSysExMessage (carga.data(), (int) carga.size());

    std::vector<std::thread> productores;
    for (int h = 0; h < hilos; ++h)
        productores.emplace_back ([&, h] {
            for (int i = 0; i < porHilo; ++i)
            {
                p.encolar (juce::MidiMessage::controllerEvent (h + 1, i / 128, i % 128));
                // Only thread 0 adds the long message, every 100th step, which gives 4000 / 100 =
                // 40 sysex messages.
                if (h == 0 && i % 100 == 0)
                    p.encolar (largo);
            }
        });
    for (auto& t : productores)
        t.join();
    // Raised only after every producer has joined, so the final drain sees every appended message.
    terminado = true;
    audio.join();

    for (int h = 0; h < hilos; ++h)
    {
        ASSERT_EQ (recibidos[(size_t) h].size(), (size_t) porHilo) << "thread " << h;
        for (int i = 0; i < porHilo; ++i)
            ASSERT_EQ (recibidos[(size_t) h][(size_t) i], i) << "thread " << h;
    }
    EXPECT_EQ (sysexRecibidos, porHilo / 100);
}

// A backlog far beyond a block's share is still draining while other threads
// keep appending: the backlog leaves first and whole, then every thread's
// messages, each thread's in its order, no block beyond what the host takes.
TEST (QueueConcurrency, ABacklogDrainsInOrderWhileOtherThreadsKeepAppending)
{
    QuelmoraProAudioProcessor p;
    // i / 128 reaches at most 124, so both bytes stay within 7 bits.
    constexpr int atraso = 16000;   // values up to 2^14, as controller and value bytes
    constexpr int hilos = 3;
    constexpr int porHilo = 5000;

    // The backlog goes out on channel 16 (nibble 15), apart from the producers' channels 1 to 3.
    for (int i = 0; i < atraso; ++i)
        p.encolar (juce::MidiMessage::controllerEvent (16, i / 128, i % 128));

    std::atomic<bool> terminado { false };
    std::vector<int> delAtraso;
    std::vector<std::vector<int>> recibidos (hilos);
    bool hiloAntesQueAtraso = false;
    size_t mayorBloque = 0;

    std::thread audio ([&] {
        bool huboSalida = false;
        auto recoger = [&] {
            const auto salida = bloque (p, {}, 64);
            huboSalida = ! salida.empty();
            mayorBloque = std::max (mayorBloque, salida.size());
            for (const auto& e : salida)
            {
                const int canal = e.bytes[0] & 0x0f;
                const int valor = e.bytes[1] * 128 + e.bytes[2];
                if (canal == 15)
                    delAtraso.push_back (valor);
                else
                {
                    // Set if any producer's message leaves before all 16000 backlog messages have
                    // arrived.
                    hiloAntesQueAtraso = hiloAntesQueAtraso || (int) delAtraso.size() < atraso;
                    recibidos[(size_t) canal].push_back (valor);
                }
            }
        };
        while (! terminado.load())
            recoger();
        do recoger(); while (huboSalida);
    });

    std::vector<std::thread> productores;
    for (int h = 0; h < hilos; ++h)
        productores.emplace_back ([&, h] {
            for (int i = 0; i < porHilo; ++i)
                p.encolar (juce::MidiMessage::controllerEvent (h + 1, i / 128, i % 128));
        });
    for (auto& t : productores)
        t.join();
    terminado = true;
    audio.join();

    EXPECT_LE (mayorBloque, (size_t) ColaSalida::maxEventosBloqueHost);
    EXPECT_FALSE (hiloAntesQueAtraso);
    ASSERT_EQ (delAtraso.size(), (size_t) atraso);
    for (int i = 0; i < atraso; ++i)
        ASSERT_EQ (delAtraso[(size_t) i], i);
    for (int h = 0; h < hilos; ++h)
    {
        ASSERT_EQ (recibidos[(size_t) h].size(), (size_t) porHilo) << "thread " << h;
        for (int i = 0; i < porHilo; ++i)
            ASSERT_EQ (recibidos[(size_t) h][(size_t) i], i) << "thread " << h;
    }
}
