/*
 * Checks how the processor presents itself to the host and how its outgoing queue behaves.
 * Messages handed to encolar wait until a block is run through the bloque helper. That block
 * merges them into the output after the incoming sample-0 events and before any later ones. A
 * block of no samples leaves the queue for the next block, and a backlog drains over several
 * blocks in enqueue order, each block capped by ColaSalida's event and byte limits. Saving and
 * restoring state are checked to do nothing.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace quelmora::test;

TEST (ProcessorFrame, AnswersTheHostAsAMidiEffectWithOneEmptyProgram)
{
    QuelmoraProAudioProcessor p;
    EXPECT_EQ (p.getName(), "Quelmora Pro");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_TRUE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getBusCount (true), 0);
    EXPECT_EQ (p.getBusCount (false), 0);
    EXPECT_EQ (p.numAcordes.load(), 11);
    EXPECT_EQ (p.numEscalas.load(), 11);

    // Only program 0 exists: any index reads as an empty name, selecting program 3 leaves the
    // current program at 0, and renaming is ignored.
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (5), "");
    EXPECT_EQ (p.getProgramName (0), "");
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.changeProgramName (0, "x");
    EXPECT_EQ (p.getProgramName (0), "");
}

TEST (ProcessorFrame, SavesAndRestoresNothing)
{
    QuelmoraProAudioProcessor p;
    // Moved off its default to 0.9, so that a restore applying the XML below would show as 0.1.
    p.apvts.getParameter ("density")->setValueNotifyingHost (0.9f);

    juce::MemoryBlock estado;
    p.getStateInformation (estado);
    EXPECT_EQ (estado.getSize(), 0u);

    const char basura[] = "<PARAMS><PARAM id=\"density\" value=\"0.1\"/></PARAMS>";
    // sizeof counts the terminating null, so the whole string with its null is passed.
    p.setStateInformation (basura, (int) sizeof (basura));
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("density")->load(), 0.9f);

    QuelmoraProAudioProcessor nuevo;
    // A fresh processor still has the default 0.5, so 0.9 lived only in the first instance's
    // parameters.
    EXPECT_FLOAT_EQ (nuevo.apvts.getRawParameterValue ("density")->load(), 0.5f);
}

TEST (ProcessorFrame, QueueLeavesAtSampleZeroAfterIncomingSampleZeroEventsAndBeforeLaterOnes)
{
    QuelmoraProAudioProcessor p;
    const auto a = juce::MidiMessage::controllerEvent (1, 100, 1);
    const auto b = juce::MidiMessage::createSysExMessage (std::vector<juce::uint8> { 0x7d, 0x09, 0x42 }.data(), 3);
    const auto c = juce::MidiMessage::controllerEvent (1, 101, 2);
    p.encolar (a);
    p.encolar (b);
    p.encolar (c);

    juce::MidiBuffer entrada;
    const auto notaCero = juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100);
    const auto notaLuego = juce::MidiMessage::noteOn (3, 61, (juce::uint8) 90);
    const auto otroCero = juce::MidiMessage::pitchWheel (4, 1000);
    const auto reporte = juce::MidiMessage::createSysExMessage (std::vector<juce::uint8> { 0x7d, 0x01, 0x02, 0x03 }.data(), 4);
    entrada.addEvent (notaCero, 0);
    entrada.addEvent (otroCero, 0);
    entrada.addEvent (notaLuego, 17);
    entrada.addEvent (reporte, 40);

    // The incoming sample-0 events keep their order, then the queued a, b, c follow, then the
    // later incoming events; the incoming sysex at 40 passes through untouched.
    const std::vector<Evento> esperado {
        { 0, bytesDe (notaCero) }, { 0, bytesDe (otroCero) },
        { 0, bytesDe (a) }, { 0, bytesDe (b) }, { 0, bytesDe (c) },
        { 17, bytesDe (notaLuego) }, { 40, bytesDe (reporte) },
    };
    EXPECT_EQ (bloque (p, entrada), esperado);

    // The queue is empty afterwards; incoming MIDI still passes through.
    juce::MidiBuffer soloNota;
    soloNota.addEvent (notaLuego, 17);
    EXPECT_EQ (bloque (p, soloNota), (std::vector<Evento> { { 17, bytesDe (notaLuego) } }));
}

TEST (ProcessorFrame, ABlockOfNoSamplesLeavesTheQueueForTheNextBlock)
{
    QuelmoraProAudioProcessor p;
    p.encolar (juce::MidiMessage::controllerEvent (1, 5, 6));

    // With 0 samples nothing leaves and the queued controller stays; the 32-sample block then
    // delivers it, and the next one finds the queue empty.
    EXPECT_TRUE (bloque (p, {}, 0).empty());
    EXPECT_EQ (bloque (p, {}, 32), (std::vector<Evento> { cc (5, 6) }));
    EXPECT_TRUE (bloque (p, {}, 32).empty());
}

// While the host does not call processBlock (bypass, a track switched off)
// the queue piles up. It then leaves over as many blocks as it needs, whole,
// in order and byte-exact, each block's share filling what the host's block
// holds beside the incoming events (none when they fill it on their own),
// behind the incoming events at sample 0 and before later ones.
TEST (ProcessorFrame, ABacklogLeavesOverSeveralBlocksWithinWhatTheHostTakes)
{
    QuelmoraProAudioProcessor p;
    // Each of the 298 data bytes is wrapped with F0 and F7 by createSysExMessage, giving a
    // 300-byte message.
    std::vector<juce::uint8> carga (298);
    std::vector<std::vector<juce::uint8>> encolados;
    for (int i = 0; i < 20000; ++i)
    {
        juce::MidiMessage m = juce::MidiMessage::controllerEvent (1 + i % 16, (i / 16) % 128, i % 128);
        // Every 500th message is replaced by a long sysex (40 of the 20000), so that byte limits,
        // not just event counts, shape the blocks.
        if (i % 500 == 0)
        {
            for (size_t k = 0; k < carga.size(); ++k)
                carga[k] = (juce::uint8) ((i / 500 + (int) k) & 0x7f);
            m = juce::MidiMessage::createSysExMessage (carga.data(), (int) carga.size());
        }
        p.encolar (m);
        encolados.push_back (bytesDe (m));
    }

    // As the host's MidiBuffer stores them: position, size, bytes.
    auto almacenado = [] (const std::vector<juce::uint8>& bytes) { return 6 + bytes.size(); };
    const auto notaCero = juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100);
    const auto notaLuego = juce::MidiMessage::noteOn (3, 61, (juce::uint8) 90);

    std::vector<std::vector<juce::uint8>> salidos;
    for (int b = 0;; ++b)
    {
        ASSERT_LT (b, 200) << "the backlog does not drain";

        // One block brings a burst of incoming MIDI that fills it on its own.
        const int entrantesCero = b == 3 ? 1500 : 1;
        juce::MidiBuffer entrada;
        for (int k = 0; k < entrantesCero; ++k)
            entrada.addEvent (notaCero, 0);
        entrada.addEvent (notaLuego, 17);

        const auto salida = bloque (p, entrada);
        ASSERT_LE (salida.size(), (size_t) ColaSalida::maxEventosBloqueHost);

        size_t bytes = 0;
        for (size_t k = 0; k < salida.size(); ++k)
        {
            bytes += almacenado (salida[k].bytes);
            // Layout of each output: the incoming sample-0 notes first, the note at 17 last, and
            // the queue's share in between.
            if (k < (size_t) entrantesCero)
                ASSERT_EQ (salida[k], (Evento { 0, bytesDe (notaCero) })) << "block " << b;
            else if (k + 1 == salida.size())
                ASSERT_EQ (salida[k], (Evento { 17, bytesDe (notaLuego) })) << "block " << b;
            else
            {
                ASSERT_EQ (salida[k].muestra, 0);
                salidos.push_back (salida[k].bytes);
            }
        }

        // For example, with one incoming sample-0 note and 5 events out, 5 - 1 - 1 = 3 queued
        // messages left in this block.
        const auto cola = salida.size() - (size_t) entrantesCero - 1;
        if (salidos.size() == encolados.size())
            break;

        if (b == 3)
            EXPECT_EQ (cola, 0u);
        else
        {
            ASSERT_GE (cola, 1u) << "block " << b;
            // Within the host's block, and full: the next message would not fit.
            EXPECT_LE (bytes, ColaSalida::bytesBloqueHost) << "block " << b;
            // encolados[salidos.size()] is the next message still waiting; it must not have fit,
            // which shows each block was filled as far as the byte limit allows.
            EXPECT_GT (bytes + almacenado (encolados[salidos.size()]), ColaSalida::bytesBloqueHost) << "block " << b;
        }
    }

    for (size_t i = 0; i < encolados.size(); ++i)
        ASSERT_EQ (salidos[i], encolados[i]) << "message " << i;
    // With no incoming MIDI and the backlog gone, nothing is left to send.
    EXPECT_TRUE (bloque (p).empty());
}
