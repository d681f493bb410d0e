// The wavetable upload through the processor: 32 chunks, paced on the calling
// thread, carried out by the host's blocks, each byte as packed by hand.
#include "device/WireProtocol.h"
#include "support/ProcessorHarness.h"
#include "support/SegmentoElegido.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
// Every segment holds the chosen samples, so every chunk is the hand-packed
// stream's first or second part behind its header.
// (Not run under ThreadSanitizer, whose pauses can hold the host thread back
// for longer than one 75 ms pause.)
TEST (WavetableUpload, PacedOneChunkPerBlockInOrderAsPackedByHand)
{
    const auto segmento = segmentoElegido();
    std::vector<float> muestras;
    for (int s = 0; s < wire::kSegmentos; ++s)
        muestras.insert (muestras.end(), segmento.begin(), segmento.end());
    const auto empaquetado = segmentoEmpaquetado();
    ASSERT_EQ (empaquetado.size(), 586u);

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
    for (int i = 0; i < 32; ++i)
    {
        esperarCabecera (salida[(size_t) i].second, 3, i);
        const auto& bytes = salida[(size_t) i].second.bytes;
        const auto corte = empaquetado.begin() + 293 * (i % 2);
        EXPECT_EQ (std::vector<juce::uint8> (bytes.begin() + 6, bytes.end() - 1), std::vector<juce::uint8> (corte, corte + 293))
            << "chunk " << i;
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
    }
}

// With no block in between (the host bypassing the plug-in), the chunks wait;
// then they leave in order over as many blocks as the host's block size needs.
TEST (WavetableUpload, WithoutBlocksTheChunksWaitThenLeaveInOrder)
{
    QuelmoraProAudioProcessor p;
    std::vector<float> silencio (wire::kMuestrasTabla, 0.0f);
    p.enviarTabla (15, silencio.data());

    const auto primero = bloque (p);
    EXPECT_EQ (primero.size(), ColaSalida::bytesBloqueHost / (6 + 300));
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
