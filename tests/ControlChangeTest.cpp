// Parameter changes as control changes, and the System Exclusive messages the
// plug-in sends, checked as bytes on its MIDI output after one block.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quelmora::test;

namespace
{
    constexpr int nada = -1;

    // Builds the expected output of one block for a case: one control change, or nothing when
    // valor is nada, so cases that must stay silent share a table with the rest.
    std::vector<Evento> unCC (int controlador, int valor)
    {
        if (valor == nada)
            return {};
        return { cc (controlador, valor) };
    }

    class ControlChanges : public ::testing::Test
    {
    protected:
        // mapa is declared before p, so it is constructed before and destroyed after the
        // processor; several tests here change controller numbers in parametros and
        // parametros_space directly.
        GuardaMapaCC mapa;
        QuelmoraProAudioProcessor p;

        // Writes a parameter the way a host does: the real value is normalised with the
        // parameter's own range, then set with notification, so the processor sees a host write
        // and not a direct parameterChanged call.
        void fijar (const char* id, float valorReal)
        {
            auto* parametro = p.apvts.getParameter (id);
            parametro->setValueNotifyingHost (parametro->convertTo0to1 (valorReal));
        }
    };
}

TEST_F (ControlChanges, EachRowTypeScalesToItsValueOnItsController)
{
    // Continuous rows round x*127, so 0.25 gives 31.75 and sends 32, and 0.75 sends 95. Stepped
    // rows spread their steps over 0..127: octave step 5 of 8 gives 79.375, so 79, and root 6 of
    // 11 gives 69.27, so 69.
    struct Caso { const char* id; float x; int cc; int v; };
    const Caso casos[] = {
        { "density", 0.5f, 6, 0x40 }, { "space", 1.0f, 20, 0x7F },
        { "frequency", 0.0f, 1, 0 }, { "frequency", 0.25f, 1, 32 }, { "frequency", 0.75f, 1, 95 },
        { "frequency", 1.0f, 1, 127 }, { "reverb", 0.5f, 19, 64 },
        { "freeze", 1.0f, 64, 0x7F }, { "freeze", 0.0f, 64, 0x00 },
        { "octave", 0, 2, 0 }, { "octave", 1, 2, 16 }, { "octave", 2, 2, 32 }, { "octave", 3, 2, 48 },
        { "octave", 4, 2, 64 }, { "octave", 5, 2, 79 }, { "octave", 6, 2, 95 }, { "octave", 7, 2, 111 },
        { "octave", 8, 2, 127 },
        { "root", 0, 5, 0 }, { "root", 1, 5, 12 }, { "root", 2, 5, 23 }, { "root", 3, 5, 35 },
        { "root", 4, 5, 46 }, { "root", 5, 5, 58 }, { "root", 6, 5, 69 }, { "root", 7, 5, 81 },
        { "root", 8, 5, 92 }, { "root", 9, 5, 104 }, { "root", 10, 5, 115 }, { "root", 11, 5, 127 },
        { "generator", 0, 10, 0 }, { "generator", 1, 10, 32 }, { "generator", 2, 10, 64 },
        { "generator", 3, 10, 95 }, { "texture", 4, 13, 127 },
        { "frequency_space", 0.25f, 80, 32 }, { "chord_space", 0.5f, 83, 64 }, { "reverb_space", 1.0f, 90, 127 },
    };
    // parameterChanged is called directly, so every case sends even when its value repeats the
    // previous one, and each block must hold exactly that one message.
    for (const auto& c : casos)
    {
        p.parameterChanged (c.id, c.x);
        EXPECT_EQ (bloque (p), unCC (c.cc, c.v)) << c.id << " " << c.x;
    }
}

TEST_F (ControlChanges, ChordAndScaleSpreadTheListedSlotsOverTheRange)
{
    // cuenta is how many slots the combo lists, and the value is spread over that count: with 11
    // chords, slot 5 of 10 steps gives 63.5, so 64, while item 11 sends nothing.
    struct Caso { const char* id; int cuenta; float x; int v; };
    const Caso casos[] = {
        { "chord", 11, 0, 0 }, { "chord", 11, 1, 13 }, { "chord", 11, 2, 25 }, { "chord", 11, 3, 38 },
        { "chord", 11, 4, 51 }, { "chord", 11, 5, 0x40 }, { "chord", 11, 6, 76 }, { "chord", 11, 7, 89 },
        { "chord", 11, 8, 102 }, { "chord", 11, 9, 114 }, { "chord", 11, 10, 127 }, { "chord", 11, 11, nada },
        // five listed: the combo's items 1..5 store 0, 2, 4, 7, 9; 11 is "More scales..."
        { "scale", 5, 0, 0 }, { "scale", 5, 2, 32 }, { "scale", 5, 4, 0x40 }, { "scale", 5, 7, 95 },
        { "scale", 5, 9, 0x7F }, { "scale", 5, 11, nada },
        // one listed, or none: the lower half is the slot, the upper half beyond it
        { "chord", 1, 0, 0 }, { "chord", 1, 5, 0 }, { "chord", 1, 6, 127 }, { "chord", 1, 10, 127 },
        { "chord", 0, 5, 0 }, { "chord", 0, 6, 127 }, { "scale", 0, 11, nada },
    };
    for (const auto& c : casos)
    {
        // The count is set before each change because the chord and scale mapping in
        // parameterChanged depends on it.
        const bool esChord = std::string (c.id) == "chord";
        (esChord ? p.numAcordes : p.numEscalas) = c.cuenta;
        p.parameterChanged (c.id, c.x);
        EXPECT_EQ (bloque (p), unCC (esChord ? 3 : 4, c.v)) << c.id << " of " << c.cuenta << " at " << c.x;
    }
}

TEST_F (ControlChanges, RowsWithoutAValidControllerSendNothing)
{
    struct Caso { const char* id; int cc; };
    // Space rows included: their low 7 bits would pick a controller nobody chose.
    const Caso casos[] = { { "density", -1 }, { "density", 128 }, { "freeze", 200 },
                           { "frequency_space", -1 }, { "reverb_space", 200 }, { "chord_space", 128 } };
    for (const auto& c : casos)
    {
        // Rows are found by their number, and each row's previous controller is put back after its
        // case so later cases and tests see the built-in map.
        auto* fila = filaPorNumero (numeroPorId (c.id));
        const int antes = fila->cc.load();
        fila->cc = c.cc;
        p.parameterChanged (c.id, 0.75f);
        EXPECT_TRUE (bloque (p).empty()) << c.id << " cc " << c.cc;
        fila->cc = antes;
    }

    // 127 is the top of the valid range and does send, with 0.75 mapped to 95.
    filaPorNumero (numeroPorId ("chord_space"))->cc = 127;
    p.parameterChanged ("chord_space", 0.75f);
    EXPECT_EQ (bloque (p), unCC (127, 95));
}

TEST_F (ControlChanges, HostWritesSendOnlyChangesWhileAPresetValueAlwaysSends)
{
    // A host write at 0.3 sends 0.3*127 = 38.1, so 38.
    fijar ("density", 0.3f);
    EXPECT_EQ (bloque (p), unCC (6, 38));
    fijar ("density", 0.3f); // the host leaves it where it is
    EXPECT_TRUE (bloque (p).empty());
    p.parameterChanged ("density", 0.3f); // a preset apply calls straight through
    EXPECT_EQ (bloque (p), unCC (6, 38));

    // Two host writes made before one block come out in the order they were made.
    fijar ("chord", 5.0f); // the chord combo's sixth item, through its attachment
    fijar ("freeze", 1.0f);
    EXPECT_EQ (bloque (p), (std::vector<Evento> { cc (3, 0x40), cc (64, 127) }));
}

//==============================================================================
TEST_F (ControlChanges, EachSenderPutsItsExactMessageOnTheOutput)
{
    // 99 fills the slots that hold nothing, and the last byte of each list message counts the
    // other slots, so vacias gives 0 and tres gives 3.
    unsigned char vacias[11];
    std::fill (std::begin (vacias), std::end (vacias), 99);
    unsigned char tres[11] = { 0, 1, 2, 99, 99, 99, 99, 99, 99, 99, 99 };

    // Each case lists the payloads it expects without the framing that sysEx adds, in the order
    // they must come out of one block.
    struct Caso { const char* nombre; std::function<void()> llamada; std::vector<std::vector<juce::uint8>> payloads; };
    const Caso casos[] = {
        { "pedirMapaCC", [&] { p.pedirMapaCC(); }, { { 0x7D, 0x09, 0x42 } } },
        { "enviarEscalas empty", [&] { p.enviarEscalas (vacias); },
          { { 0x7D, 0x1A, 0x45, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 0 } } },
        { "enviarAcordes three", [&] { p.enviarAcordes (tres); },
          { { 0x7D, 0x2A, 0x55, 0, 1, 2, 99, 99, 99, 99, 99, 99, 99, 99, 3 } } },
        { "enviarGuardar true true", [&] { p.enviarGuardar (true, true); }, { { 0x7D, 0x17, 0x1D, 1, 1 } } },
        { "enviarGuardar false true", [&] { p.enviarGuardar (false, true); }, { { 0x7D, 0x17, 0x1D, 0, 1 } } },
        { "enviarMapaCC built-in", [&] { p.enviarMapaCC(); },
          { { 0x7D, 0x12, 0x23, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0x40, 0x14,
              0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A } } },
        { "syncParamsRecibir", [&] { p.syncParamsRecibir(); },
          { { 0x7D, 0x09, 0x42 }, { 0x7D, 0x61, 0x2A }, { 0x7D, 0x51, 0x4B }, { 0x7D, 0x79, 0x2D } } },
    };
    for (const auto& c : casos)
    {
        c.llamada();
        std::vector<Evento> esperado;
        for (const auto& payload : c.payloads)
            esperado.push_back (sysEx (payload));
        EXPECT_EQ (bloque (p), esperado) << c.nombre;
    }
}

// A controller outside 0..127 goes into the map as 127 and is not truncated, so -1 does not wrap
// and 300 does not become its low byte.
TEST_F (ControlChanges, MapSendsEveryControllerOutsideTheRangeAs127)
{
    parametros[0].cc = -1;
    parametros[19].cc = 300; // its low 8 bits would be 44
    parametros_space[10].cc = 128;
    p.enviarMapaCC();

    const auto salida = bloque (p);
    ASSERT_EQ (salida.size(), 1u);
    // b is the framed message: one start byte, three header bytes, 32 rows and one end byte make
    // 37, so row n's controller sits at 4+n. Row 31 is parametros_space[10], after the 21 rows of
    // parametros.
    const auto& b = salida[0].bytes;
    ASSERT_EQ (b.size(), 37u);
    EXPECT_EQ (b[4 + 0], 127);
    EXPECT_EQ (b[4 + 1], 2);
    EXPECT_EQ (b[4 + 19], 127);
    EXPECT_EQ (b[4 + 31], 127);
}

// Sync sends the map, the scale list and the chord list, then one control change per row with a
// valid controller, in row order; freeze on controller 64 is row 19, so it comes before row 20 and
// the space rows.
TEST_F (ControlChanges, SyncSendsMapSlotsThenEveryParameterByThePlainMapping)
{
    p.numEscalas = 3; // not consulted: chord and scale take their plain 0..11 mapping
    fijar ("scale", 11.0f);
    fijar ("chord", 0.0f);
    fijar ("root", 6.0f);
    fijar ("freeze", 1.0f);
    fijar ("density", 0.25f);
    fijar ("frequency_space", 0.75f);
    parametros[8].cc = -1;        // envelope: skipped
    parametros_space[10].cc = -1; // reverb_space: skipped as well
    parametros_space[2].cc = 200; // warp_space: skipped as well
    // Draining here keeps the output of the fijar calls out of the block checked below.
    bloque (p);                   // the changes above went out already

    unsigned char escalas[11] = { 3, 4, 99, 99, 99, 99, 99, 99, 99, 99, 99 };
    unsigned char acordes[11] = { 7, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 };
    p.syncParamsEnviar (escalas, acordes);

    // The expected map clamps each row's controller into 0..127, then puts 127 at rows 8, 23 and
    // 31, the rows changed above, as enviarMapaCC does for out-of-range controllers.
    std::vector<juce::uint8> mapa { 0x7D, 0x12, 0x23 };
    for (int n = 0; n < numParametrosTotal; ++n)
        mapa.push_back ((juce::uint8) std::min (127, std::max (0, filaPorNumero (n)->cc.load())));
    mapa[3 + 8] = mapa[3 + 31] = mapa[3 + 23] = 127;

    // Values follow the plain mapping: scale 11 of 11 gives 127, root 6 gives 69, density 0.25
    // gives 31.75, so 32, and frequency_space 0.75 gives 95.25, so 95.
    std::vector<Evento> esperado {
        sysEx (mapa),
        sysEx ({ 0x7D, 0x1A, 0x45, 3, 4, 99, 99, 99, 99, 99, 99, 99, 99, 99, 2 }),
        sysEx ({ 0x7D, 0x2A, 0x55, 7, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 1 }),
        cc (1, 64), cc (2, 0), cc (3, 0), cc (4, 127), cc (5, 69), cc (6, 32), cc (7, 64), cc (8, 64),
        /* envelope skipped */ cc (10, 0), cc (11, 64), cc (12, 64), cc (13, 0), cc (14, 64), cc (15, 64),
        cc (16, 64), cc (17, 64), cc (18, 64), cc (19, 64), cc (64, 127), cc (20, 64),
        cc (80, 95), cc (81, 64), /* warp_space skipped */ cc (83, 64), cc (84, 64), cc (85, 64), cc (86, 64),
        cc (87, 64), cc (88, 64), cc (89, 64), /* reverb_space skipped */
    };
    EXPECT_EQ (bloque (p), esperado);
}

TEST_F (ControlChanges, SyncSendsARowEvenWhileItsReportedValueIsBeingApplied)
{
    // A listener that pushes everything while the decoder applies a report
    // for "cutoff", that is while cutoff's echo flag is raised.
    struct AlCambiar : juce::AudioProcessorValueTreeState::Listener
    {
        QuelmoraProAudioProcessor& p;
        explicit AlCambiar (QuelmoraProAudioProcessor& q) : p (q) {}
        // Runs while the report for cutoff is still being applied, so the sync is requested from
        // inside that apply.
        void parameterChanged (const juce::String&, float) override
        {
            unsigned char vacias[11] = { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 };
            p.syncParamsEnviar (vacias, vacias);
        }
    } oyente (p);
    p.apvts.addParameterListener ("cutoff", &oyente);

    const std::vector<juce::uint8> informe { 0xF0, 0x7D, 0x24, 0x31, 17, 0x03, 0x74, 0x00, 0x00, 0x00, 0xF7 }; // 0.25
    // The report comes back on the output at position 0, and the sync the listener asked for is
    // expected only in the next block.
    const auto pasa = bloque (p, entradaDe ({ informe }));
    EXPECT_EQ (pasa, (std::vector<Evento> { { 0, informe } })); // no control change for the report itself
    p.apvts.removeParameterListener ("cutoff", &oyente);

    // The next block holds the three System Exclusive messages and all 32 rows, cutoff included:
    // row 17 on controller 18 carries the reported 0.25, 31.75 rounded to 32.
    const auto sync = bloque (p);
    ASSERT_EQ (sync.size(), 3u + 32u);
    EXPECT_EQ (sync[3 + 17], cc (18, 32));
}

//==============================================================================
// Host automation and widgets change parameters on several threads while the
// audio thread drains: every change must come out once, in its thread's order.
TEST (ControlChangeConcurrency, ChangesFromSeveralThreadsAllArriveInOrder)
{
    QuelmoraProAudioProcessor p;
    const char* ids[] = { "density", "cutoff", "frequency_space", "octave" };
    const int ccs[] = { 6, 18, 80, 2 };
    constexpr int porHilo = 3000;

    // terminado ends the audio thread's main loop; recibidos keeps values per controller number
    // and is filled only by the audio thread, and the main thread reads it only after join.
    std::atomic<bool> terminado { false };
    std::array<std::vector<int>, 128> recibidos;
    std::thread audio ([&] {
        // Only three-byte messages are counted as control changes; the result says whether the
        // block held anything, so the final loop stops at the first empty block.
        auto recoger = [&] {
            const auto salida = bloque (p);
            for (const auto& e : salida)
                if (e.bytes.size() == 3)
                    recibidos[e.bytes[1]].push_back (e.bytes[2]);
            return ! salida.empty();
        };
        while (! terminado.load())
            recoger();
        while (recoger()) {}   // what piled up beyond a block's share
    });

    std::vector<std::thread> hilos;
    // Each thread writes its own parameter alternately at 1 and 0, so every write is a change and
    // must give one control change of 127 or 0; a repeated value would send nothing.
    for (int h = 0; h < 4; ++h)
        hilos.emplace_back ([&, h] {
            auto* parametro = p.apvts.getParameter (ids[h]);
            for (int i = 0; i < porHilo; ++i)
                parametro->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
        });
    for (auto& t : hilos)
        t.join();
    // Set only after every writer has joined, so anything still queued is collected by the drain
    // loop.
    terminado = true;
    audio.join();

    for (int h = 0; h < 4; ++h)
    {
        // Checks count and order for each controller: 3000 values alternating 127 and 0, starting
        // at 127.
        const auto& r = recibidos[(size_t) ccs[h]];
        ASSERT_EQ (r.size(), (size_t) porHilo) << ids[h];
        for (int i = 0; i < porHilo; ++i)
            ASSERT_EQ (r[(size_t) i], i % 2 == 0 ? 127 : 0) << ids[h] << " change " << i;
    }
}
