#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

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
    std::vector<std::vector<int>> recibidos (hilos);
    int sysexRecibidos = 0;

    std::thread audio ([&] {
        auto recoger = [&] {
            for (const auto& e : bloque (p, {}, 64))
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
                recibidos[(size_t) canal].push_back (e.bytes[1] * 128 + e.bytes[2]);
            }
        };
        while (! terminado.load())
            recoger();
        recoger();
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
                if (h == 0 && i % 100 == 0)
                    p.encolar (largo);
            }
        });
    for (auto& t : productores)
        t.join();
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
