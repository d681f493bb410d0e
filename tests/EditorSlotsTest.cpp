// The window's chord and scale combo boxes with a real processor: refills
// from the instrument's reports, the counts the processor decodes with, the
// slot editor opened from "More chords..." / "More scales..." and its
// confirmation, and the push of every setting.

#include "device/WireProtocol.h"
#include "editor/PluginEditor.h"
#include "support/InstrumentSimulator.h"
#include "support/ProcessorHarness.h"
#include "support/PruebasVentana.h"

#include <gtest/gtest.h>

namespace
{

using namespace quelmora::test;
namespace wire = quelmora::wire;

std::array<std::uint8_t, wire::kSlots> bytesSlots (std::initializer_list<int> v)
{
    std::array<std::uint8_t, wire::kSlots> s;
    s.fill (99);
    size_t i = 0;
    for (int b : v)
        s[i++] = (std::uint8_t) b;
    return s;
}

Evento slotsEnviados (wire::PayloadSlots (*payload) (const std::uint8_t*), std::initializer_list<int> v)
{
    const auto p = payload (bytesSlots (v).data());
    return sysEx ({ p.begin(), p.end() });
}

// "name:id" for every item, in item order.
juce::StringArray itemsDe (const juce::ComboBox& c)
{
    juce::StringArray r;
    for (int i = 0; i < c.getNumItems(); ++i)
        r.add (c.getItemText (i) + ":" + juce::String (c.getItemId (i)));
    return r;
}

//==============================================================================
struct EditorSlots : ::testing::Test
{
    EditorSlots()
    {
        carpetaQuelmora().deleteRecursively(); // no settings file: the window applies no preset
        editor = std::make_unique<QuelmoraProAudioProcessorEditor> (proc);
        bombearMensajes (40);
        bloque (proc);
    }

    ~EditorSlots() override
    {
        editor.reset();
        bombearMensajes (20);
        carpetaQuelmora().deleteRecursively();
    }

    juce::ComboBox& combo (size_t fila) { return *dynamic_cast<juce::ComboBox*> (editor->componentes[fila].get()); }
    juce::ComboBox& acordes() { return combo (2); }
    juce::ComboBox& escalas() { return combo (3); }

    // What the instrument's report brings, once the window has collected it.
    void informe (const Mensaje& m)
    {
        bloque (proc, entradaDe ({ m }));
        bombearMensajes (100);
    }

    // The user picks an item: the notification comes from the message loop.
    std::vector<Evento> elegir (juce::ComboBox& c, int id)
    {
        c.setSelectedId (id, juce::sendNotification);
        bombearMensajes (40);
        return bloque (proc);
    }

    GuardaMapaCC mapa;
    QuelmoraProAudioProcessor proc;
    std::unique_ptr<QuelmoraProAudioProcessorEditor> editor;
};

TEST_F (EditorSlots, ReportsRefillTheBoxesInSlotOrderAndStoreTheCounts)
{
    editor->ultimoAcordeId = 7;
    informe (informeSlotsAcordes (bytesSlots ({ 0, 99, 5 })));
    EXPECT_EQ (itemsDe (acordes()), juce::StringArray ({ "UNISON:1", "MINOR TRIAD:2", "More chords...:9999" }));
    EXPECT_EQ (acordes().getSelectedId(), 1);
    EXPECT_EQ (proc.numAcordes.load(), 2);

    // Bytes past the list are empty slots; a byte twice is listed twice.
    informe (informeSlotsEscalas (bytesSlots ({ 30, 4, 31, 255, 4, 29 })));
    EXPECT_EQ (itemsDe (escalas()),
               (juce::StringArray { escalasDisponibles[4] + ":1", escalasDisponibles[4] + ":2",
                                    escalasDisponibles[29] + ":3", "More scales...:9999" }));
    EXPECT_EQ (proc.numEscalas.load(), 3);

    informe (informeSlotsAcordes (bytesSlots ({})));
    EXPECT_EQ (itemsDe (acordes()), juce::StringArray ({ "More chords...:9999" }));
    EXPECT_EQ (proc.numAcordes.load(), 0);
    EXPECT_EQ (editor->dialogoSlots, nullptr); // the chord parameter was 0: nothing moved

    // A refill sends the instrument nothing of its own.
    for (const auto& e : bloque (proc))
        EXPECT_NE (e.bytes[0], 0xF0);
}

TEST_F (EditorSlots, MoreChordsOpensTheSlotEditorAndTheConfirmationSendsTheSlots)
{
    EXPECT_EQ (elegir (acordes(), 3), std::vector<Evento> { cc (3, 25) }); // FIFTHS
    EXPECT_EQ (editor->ultimoAcordeId, 3);

    // The pick of the last entry sends nothing for it; the box goes back to
    // FIFTHS, whose value goes out again.
    EXPECT_EQ (elegir (acordes(), idMasEntradas), std::vector<Evento> { cc (3, 25) });
    EXPECT_EQ (acordes().getText(), "FIFTHS");
    EXPECT_EQ (proc.apvts.getRawParameterValue ("chord")->load(), 2.0f);
    EXPECT_EQ (editor->ultimoAcordeId, 3);
    ASSERT_NE (editor->dialogoSlots, nullptr);
    EXPECT_EQ (editor->dialogoSlots->getName(), "Chord Selector");

    auto* slotEditor = dynamic_cast<ChordEditorComponent*> (editor->dialogoSlots->getContentComponent());
    ASSERT_NE (slotEditor, nullptr);
    EXPECT_EQ (textosDeTiles (slotEditor->selected), acordesPorDefecto);

    // UPDATE with the first 5 tiles.
    slotEditor->selected.removeRange (5, 11);
    slotEditor->updateButton.onClick();

    EXPECT_EQ (itemsDe (acordes()).size(), 6);
    EXPECT_EQ (acordes().getSelectedId(), 3);
    EXPECT_EQ (proc.numAcordes.load(), 5);
    EXPECT_EQ (bloque (proc), std::vector<Evento> { slotsEnviados (wire::payloadAcordes, { 0, 1, 2, 3, 4 }) });

    // FIFTHS is item 2 of 5 now: its new parameter value goes out as slot 2 of 5.
    bombearMensajes (60);
    EXPECT_EQ (bloque (proc), std::vector<Evento> { cc (3, 64) });
    EXPECT_EQ (editor->dialogoSlots, nullptr);
}

TEST_F (EditorSlots, MoreScalesOpensItsEditorAndRedrawsTheKeyboardForTheScaleShown)
{
    combo (4).setSelectedId (3, juce::dontSendNotification); // root D
    elegir (escalas(), 2);
    elegir (escalas(), idMasEntradas);

    ASSERT_NE (editor->dialogoSlots, nullptr);
    EXPECT_EQ (editor->dialogoSlots->getName(), "Scale Selector");
    EXPECT_EQ (escalas().getText(), escalasPorDefecto[1]);
    EXPECT_EQ (editor->raizActual, 2);
    std::vector<bool> mascara (12, false);
    for (int v : intervalosEscala.at (escalasPorDefecto[1]))
        mascara[(size_t) ((2 + v) % 12)] = true;
    EXPECT_EQ (editor->mascaraEscala, mascara);

    // A second request while it is open leaves the open one alone.
    juce::Component::SafePointer<juce::DialogWindow> abierto (editor->dialogoSlots);
    elegir (acordes(), idMasEntradas);
    EXPECT_EQ (editor->dialogoSlots.getComponent(), abierto.getComponent());

    // Closing the window closes its slot editor.
    editor.reset();
    EXPECT_EQ (abierto, nullptr);
}

TEST_F (EditorSlots, ASlotEditorThatOutlivesItsWindowConfirmsNothing)
{
    elegir (acordes(), idMasEntradas);
    std::unique_ptr<juce::DialogWindow> huerfano (editor->dialogoSlots.getComponent());
    ASSERT_NE (huerfano, nullptr);
    editor->dialogoSlots = nullptr; // the window no longer closes it
    editor.reset();

    auto* slotEditor = dynamic_cast<ChordEditorComponent*> (huerfano->getContentComponent());
    ASSERT_NE (slotEditor, nullptr);
    slotEditor->updateButton.onClick();
    EXPECT_TRUE (bloque (proc).empty());
    EXPECT_EQ (proc.numAcordes.load(), 11);
}

TEST_F (EditorSlots, SyncParamsToSendsTheListedSlots)
{
    informe (informeSlotsAcordes (bytesSlots ({ 8, 2, 0, 34, 6 })));
    bloque (proc);

    editor->syncParamEnviarCallback();
    const auto salida = bloque (proc);

    ASSERT_GE (salida.size(), 3u);
    EXPECT_EQ (salida[0].bytes[2], 0x12); // the map
    EXPECT_EQ (salida[1], slotsEnviados (wire::payloadEscalas, { 0, 1, 2, 3, 4, 6, 13, 16, 8, 9, 11 }));
    EXPECT_EQ (salida[2], slotsEnviados (wire::payloadAcordes, { 8, 2, 0, 34, 6 }));
    EXPECT_EQ (proc.numAcordes.load(), 5); // read, not changed
}

} // namespace
