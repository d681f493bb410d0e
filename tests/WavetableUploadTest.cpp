// The wavetable upload through the processor: 32 chunks, paced on the calling
// thread, carried out by the host's blocks, and unpacked again by the
// instrument simulator.
#include "support/InstrumentSimulator.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace quelmora::test;
namespace wire = quelmora::wire;

namespace
{
    using Reloj = std::chrono::steady_clock;

    // Payload offsets 0..4 on the wire, after F0.
    void esperarCabecera (const Evento& e, int tabla, int orden)
    {
        ASSERT_EQ (e.bytes.size(), 300u);
        EXPECT_EQ (e.muestra, 0);
        const std::vector<juce::uint8> cabecera (e.bytes.begin(), e.bytes.begin() + 6);
        EXPECT_EQ (cabecera, (std::vector<juce::uint8> { 0xF0, 0x7D, 0x29, (juce::uint8) (0x33 + orden % 2),
                                                         (juce::uint8) tabla, (juce::uint8) (orden / 2) }))
            << "chunk " << orden;
        EXPECT_EQ (e.bytes.back(), 0xF7);
    }
}

// A host thread runs a block every 10 ms while the upload runs on this one.
// (Not run under ThreadSanitizer, whose pauses can hold the host thread back
// for longer than one 75 ms pause.)
TEST (WavetableUpload, PacedOneChunkPerBlockInOrderAndUnpacksToTheConvertedSamples)
{
    std::vector<float> muestras (wire::kMuestrasTabla);
    std::mt19937 azar (1234);
    std::uniform_real_distribution<float> valor (-1.2f, 1.2f);
    for (auto& m : muestras)
        m = valor (azar);
    // the worked example, then saturation
    const float primeras[] = { 1.0f, -1.0f, 0.5f, 0.0f, 2.0f, -2.0f };
    std::copy (std::begin (primeras), std::end (primeras), muestras.begin());
    muestras[128] = 0.5f; // source byte 256, where the second chunk of segment 0 starts

    QuelmoraProAudioProcessor p;
    std::atomic<bool> terminado { false };
    std::vector<std::pair<int, Evento>> salida; // block number, event
    std::vector<Reloj::time_point> inicioBloque;
    std::thread host ([&] {
        auto siguiente = Reloj::now();
        for (int b = 0; ! terminado.load(); ++b)
        {
            inicioBloque.push_back (Reloj::now());
            for (const auto& e : bloque (p))
                salida.push_back ({ b, e });
            siguiente += std::chrono::milliseconds (10);
            std::this_thread::sleep_until (siguiente);
        }
    });

    const auto inicio = Reloj::now();
    p.enviarTabla (3, muestras.data());
    const auto duracion = Reloj::now() - inicio;
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    terminado = true;
    host.join();

    EXPECT_GE (duracion, std::chrono::milliseconds (32 * 75));
    ASSERT_EQ (salida.size(), 32u);
    InstrumentSimulator sim;
    for (int i = 0; i < 32; ++i)
    {
        esperarCabecera (salida[(size_t) i].second, 3, i);
        // Each chunk leaves in a block of its own, unless the host itself
        // left more than one pause without a block (a loaded machine).
        if (i > 0 && salida[(size_t) i].first == salida[(size_t) i - 1].first)
        {
            const auto b = (size_t) salida[(size_t) i].first;
            ASSERT_GT (b, 0u);
            EXPECT_GT (inicioBloque[b] - inicioBloque[b - 1], std::chrono::milliseconds (60))
                << "chunk " << i << " shares a block although the host kept its pace";
        }
        if (i > 0)
            EXPECT_GE (salida[(size_t) i].first, salida[(size_t) i - 1].first);
        sim.recibir (salida[(size_t) i].second.bytes);
    }

    // The worked example's first packed group, and the second chunk starting mid-group.
    const auto& primero = salida[0].second.bytes;
    EXPECT_EQ (std::vector<juce::uint8> (primero.begin() + 6, primero.begin() + 14),
               (std::vector<juce::uint8> { 0x19, 0x7F, 0x7F, 0x01, 0x00, 0x7F, 0x3F, 0x00 }));
    EXPECT_EQ (salida[1].second.bytes[6], 0x7F); // low byte of 16383, bit 7 cleared

    ASSERT_EQ (sim.trozosRecibidos, 32);
    const auto& tabla = sim.tablas[3];
    EXPECT_EQ (std::vector<int> (tabla.begin(), tabla.begin() + 6),
               (std::vector<int> { 32767, -32767, 16383, 0, 32767, -32768 }));
    for (int i = 0; i < wire::kMuestrasTabla; ++i)
        ASSERT_EQ (tabla[(size_t) i], wire::muestraA16Bits (muestras[(size_t) i])) << "sample " << i;
}

// With no block in between (the host bypassing the plug-in), the chunks wait;
// then they leave in order over as many blocks as the host's block size needs.
TEST (WavetableUpload, WithoutBlocksTheChunksWaitThenLeaveInOrder)
{
    QuelmoraProAudioProcessor p;
    std::vector<float> silencio (wire::kMuestrasTabla, 0.0f);
    p.enviarTabla (15, silencio.data());

    const auto primero = bloque (p);
    EXPECT_EQ (primero.size(), QuelmoraProAudioProcessor::bytesBloqueHost / (6 + 300));
    auto salida = primero;
    const auto resto = bloquesHastaVaciar (p);
    salida.insert (salida.end(), resto.begin(), resto.end());

    ASSERT_EQ (salida.size(), 32u);
    for (int i = 0; i < 32; ++i)
    {
        esperarCabecera (salida[(size_t) i], 15, i);
        const auto& b = salida[(size_t) i].bytes;
        EXPECT_TRUE (std::all_of (b.begin() + 6, b.end() - 1, [] (juce::uint8 x) { return x == 0; })) << "chunk " << i;
    }
}
