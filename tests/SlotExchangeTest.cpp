// Slot bytes and names, the slot combo boxes' contents, selection and counts,
// their change rule, and the launch of the slot editor's dialog window.

#include "editor/ChordEditorComponent.h"
#include "editor/Constantes.h"
#include "editor/MinimalLookAndFeel.h"
#include "editor/SlotExchange.h"
#include "support/PruebasVentana.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{

using quelmora::test::bombearMensajes;

// Builds a slot array with every slot at 99 and the given values written from slot 0 on, so
// bytes({}) is all empty.
SlotArray bytes (std::initializer_list<int> v)
{
    SlotArray s;
    s.fill (99);
    int i = 0;
    for (int b : v)
        s[(size_t) i++] = (unsigned char) b;
    return s;
}

juce::StringArray lista (std::initializer_list<const char*> nombres)
{
    juce::StringArray l;
    for (auto* n : nombres)
        l.add (n);
    return l;
}

// "name:id" for every item, in item order.
std::vector<juce::String> items (const juce::ComboBox& c)
{
    std::vector<juce::String> v;
    for (int i = 0; i < c.getNumItems(); ++i)
        v.push_back (c.getItemText (i) + ":" + juce::String (c.getItemId (i)));
    return v;
}

//==============================================================================
TEST (SlotExchangeBytes, NamesBecomeIndicesOfTheirOwnListWith99ForTheRest)
{
    // One conversion case: the list whose indices the names become, the names, and the expected
    // slot bytes.
    struct Caso
    {
        const juce::StringArray* lista;
        juce::StringArray nombres;
        SlotArray esperado;
    };
    // Cases cover both default sets, repeated names each taking their own index, case-sensitive
    // lookup (only "UNISON" maps to 0) and an empty list.
    const std::vector<Caso> casos {
        { &acordesDisponibles, acordesPorDefecto, bytes ({ 0, 1, 2, 3, 4, 18, 17, 6, 5, 19, 7 }) },
        { &escalasDisponibles, escalasPorDefecto, bytes ({ 0, 1, 2, 3, 4, 6, 13, 16, 8, 9, 11 }) },
        { &acordesDisponibles, lista ({ "MAJOR TRIAD", "FIFTHS", "MAJOR TRIAD", "CLUSTER OPEN", "AUGMENTED" }),
          bytes ({ 4, 2, 4, 34, 6 }) },
        { &escalasDisponibles, lista ({ "AUGMENTED", "NEAPOLITAN MINOR" }), bytes ({ 26, 29 }) },
        { &acordesDisponibles, lista ({ "unison", "NOT A CHORD", "UNISON" }), bytes ({ 99, 99, 0 }) },
        { &acordesDisponibles, {}, bytes ({}) },
    };
    for (const auto& c : casos)
        EXPECT_EQ (slotsDesdeNombres (c.nombres, *c.lista), c.esperado) << c.nombres.joinIntoString (", ");

    // Names past the eleventh have no slot.
    auto doce = acordesPorDefecto;
    // Twelve names: TRITONE takes slot 0 and the last default falls off the end.
    doce.insert (0, "TRITONE");
    EXPECT_EQ (slotsDesdeNombres (doce, acordesDisponibles), bytes ({ 8, 0, 1, 2, 3, 4, 18, 17, 6, 5, 19 }));
}

TEST (SlotExchangeBytes, BytesBecomeNamesSkippingEveryEmptySlot)
{
    EXPECT_EQ (nombresDesdeSlots (bytes ({ 0, 99, 5 }).data(), acordesDisponibles), lista ({ "UNISON", "MINOR TRIAD" }));
    // Any byte with no name in the list is skipped like 99: here 30, 31 and 255 give nothing.
    EXPECT_EQ (nombresDesdeSlots (bytes ({ 30, 29, 31, 255, 0, 29 }).data(), escalasDisponibles),
               lista ({ "NEAPOLITAN MINOR", "NONE", "NEAPOLITAN MINOR" }));
    EXPECT_EQ (nombresDesdeSlots (bytes ({ 34, 35 }).data(), acordesDisponibles), lista ({ "CLUSTER OPEN" }));
    EXPECT_TRUE (nombresDesdeSlots (bytes ({}).data(), acordesDisponibles).isEmpty());

    // Defaults to bytes and back gives the defaults again, for both sides.
    for (const auto* lado : { &ladoAcordes, &ladoEscalas })
        EXPECT_EQ (nombresDesdeSlots (slotsDesdeNombres (lado->porDefecto, lado->disponibles).data(), lado->disponibles),
                   lado->porDefecto);
}

//==============================================================================
struct SlotExchangeCombo : ::testing::Test
{
    SlotExchangeCombo()
    {
        // Records the selected id at the moment each notification runs, so tests see both when it
        // arrives and what state it saw.
        combo.onChange = [this] { vistos.push_back (combo.getSelectedId()); };
    }

    juce::ComboBox combo;
    // Starts at 11 so the count a refill stores is visible as a change.
    std::atomic<int> cuenta { 11 };
    std::vector<int> vistos; // selected id at every onChange
};

TEST_F (SlotExchangeCombo, RefillListsTheReportedNamesAndStoresTheirCount)
{
    // Last id 7 is past the two names listed, so the selection falls back to id 1.
    recargarComboSlots (combo, ladoAcordes, bytes ({ 0, 99, 5 }).data(), 7, cuenta);

    // Names take ids 1..n in list order, and the "More chords..." entry comes last with id 9999.
    EXPECT_EQ (items (combo), (std::vector<juce::String> { "UNISON:1", "MINOR TRIAD:2", "More chords...:9999" }));
    EXPECT_EQ (combo.getSelectedId(), 1);
    // The count is names listed, not slots filled.
    EXPECT_EQ (cuenta.load(), 2);

    // The one notification comes later, from the message loop, and sees the final state.
    EXPECT_TRUE (vistos.empty());
    // Pumps until the notification arrives, then 20 more rounds to show no second one follows.
    quelmora::test::bombearHasta ([&] { return ! vistos.empty(); });
    bombearMensajes (20);
    EXPECT_EQ (vistos, std::vector<int> { 1 });
}

TEST_F (SlotExchangeCombo, RefillKeepsALastIdWithinTheList)
{
    // Last id 11 equals the number of names, so it is kept.
    recargarComboSlots (combo, ladoEscalas, bytes ({ 0, 1, 2, 3, 4, 6, 13, 16, 8, 9, 11 }).data(), 11, cuenta);
    EXPECT_EQ (combo.getSelectedId(), 11);
    EXPECT_EQ (combo.getText(), "FOURTHS");
    EXPECT_EQ (combo.getNumItems(), 12);
    EXPECT_EQ (combo.getItemText (11), "More scales...");
    EXPECT_EQ (cuenta.load(), 11);

    // Repeated names are listed as separate entries with their own ids.
    recargarComboSlots (combo, ladoEscalas, bytes ({ 2, 2 }).data(), 0, cuenta);
    EXPECT_EQ (items (combo), (std::vector<juce::String> { "MAJOR:1", "MAJOR:2", "More scales...:9999" }));
    EXPECT_EQ (combo.getSelectedId(), 0); // last id 0: no entry
    EXPECT_EQ (cuenta.load(), 2);
}

TEST_F (SlotExchangeCombo, RefillWithNoNamesLeavesOnlyTheLastEntryAndNoSelection)
{
    // Even with last id 3, no names means nothing to select and a count of 0.
    recargarComboSlots (combo, ladoAcordes, bytes ({}).data(), 3, cuenta);
    EXPECT_EQ (items (combo), std::vector<juce::String> { "More chords...:9999" });
    EXPECT_EQ (combo.getSelectedId(), 0);
    EXPECT_EQ (combo.getSelectedItemIndex(), -1);
    EXPECT_EQ (cuenta.load(), 0);
}

TEST_F (SlotExchangeCombo, ConfirmRefillsCountsAndReturnsTheBytesToSend)
{
    // The dialog's selected tiles, the repeated UNISON included, are what confirm reads.
    ChordEditorComponent dlg (acordesDisponibles, acordesPorDefecto,
                              lista ({ "TRITONE", "UNISON", "SUS2", "MINOR 13", "UNISON" }), "All Chords", nullptr);

    // The bytes are each tile's index in the chord list (TRITONE 8, UNISON 0, ...), slots past the
    // fifth staying 99.
    const auto slots = confirmarSlots (combo, ladoAcordes, dlg.selected, 9, cuenta);

    EXPECT_EQ (slots, bytes ({ 8, 0, 9, 28, 0 }));
    EXPECT_EQ (items (combo), (std::vector<juce::String> { "TRITONE:1", "UNISON:2", "SUS2:3", "MINOR 13:4", "UNISON:5",
                                                           "More chords...:9999" }));
    EXPECT_EQ (combo.getSelectedId(), 1); // last id 9 is past the list
    EXPECT_EQ (cuenta.load(), 5);
}

TEST_F (SlotExchangeCombo, ChangeRuleRemembersEntriesAndReturnsFromTheLast)
{
    // Fills with the defaults and id 1, drains that fill's notification, then clears the record so
    // only the rule's own notifications are counted.
    rellenarComboSlots (combo, acordesPorDefecto, textoMasAcordes, 1);
    bombearMensajes (20);
    vistos.clear();
    int ultimoId = 1;

    combo.setSelectedId (3, juce::dontSendNotification);
    // A normal entry returns false and becomes the remembered id.
    EXPECT_FALSE (cambioComboSlots (combo, ultimoId));
    EXPECT_EQ (ultimoId, 3);

    combo.setSelectedId (idMasEntradas, juce::dontSendNotification);
    // The "More..." entry returns true, keeps the remembered id and puts it back on show at once;
    // only its notification waits for the message loop.
    EXPECT_TRUE (cambioComboSlots (combo, ultimoId));
    EXPECT_EQ (ultimoId, 3);
    EXPECT_EQ (combo.getSelectedId(), 3); // on show again at once
    EXPECT_EQ (combo.getText(), "FIFTHS");
    quelmora::test::bombearHasta ([&] { return ! vistos.empty(); });
    bombearMensajes (20);
    EXPECT_EQ (vistos, std::vector<int> { 3 }); // its notification follows

    // A last id of 0 (no entry was shown) leaves the box without an entry.
    ultimoId = 0;
    combo.setSelectedId (idMasEntradas, juce::dontSendNotification);
    EXPECT_TRUE (cambioComboSlots (combo, ultimoId));
    EXPECT_EQ (combo.getSelectedItemIndex(), -1);
}

//==============================================================================
// The dialog window, launched asynchronously as the combo boxes open it.
struct SlotExchangeLaunch : ::testing::Test
{
    ~SlotExchangeLaunch() override
    {
        // Deletes the window if a test left it open; an already null SafePointer makes this delete
        // a no-op. Pumping afterwards runs queued messages while lf still exists.
        delete ventana.getComponent();
        bombearMensajes (20);
    }

    void lanzar (const LadoSlots& lado, const juce::StringArray& actuales)
    {
        // The callback stores the confirmed tile texts and whether the window was still modal when
        // it ran, null-checking ventana first.
        ventana = lanzarEditorSlots (lado, actuales, lf, [this] (const juce::OwnedArray<ChordLabel>& tiles) {
            confirmados = textosDeTiles (tiles);
            modalAlConfirmar = ventana != nullptr && ventana->isCurrentlyModal();
        });
        ASSERT_NE (ventana, nullptr);
        contenido = dynamic_cast<ChordEditorComponent*> (ventana->getContentComponent());
        ASSERT_NE (contenido, nullptr);
    }

    MinimalLookAndFeel lf;
    // SafePointers turn null when their component is deleted, which is how tests see the window
    // close.
    juce::Component::SafePointer<juce::DialogWindow> ventana;
    juce::Component::SafePointer<ChordEditorComponent> contenido;
    juce::StringArray confirmados;
    bool modalAlConfirmar = false;
};

TEST_F (SlotExchangeLaunch, OpensAModalWindowDrawnWithTheEditorsLook)
{
    auto actuales = escalasPorDefecto;
    // The "More..." text is passed in as a current name; the tile check below expects it left out.
    actuales.add (textoMasEscalas);
    lanzar (ladoEscalas, actuales);

    EXPECT_TRUE (ventana->isCurrentlyModal());
    EXPECT_TRUE (ventana->isVisible());
    EXPECT_EQ (ventana->getName(), "Scale Selector");
    EXPECT_TRUE (ventana->isUsingNativeTitleBar());
    EXPECT_FALSE (ventana->isResizable());
    EXPECT_EQ (&contenido->getLookAndFeel(), &lf);
    // The dialog keeps its own size once the native title bar is on.
    EXPECT_EQ (contenido->getBounds(), ventana->getLocalBounds());
    // Fixed content size in pixels; the button bounds below are relative to it.
    EXPECT_EQ (contenido->getWidth(), 950);
    EXPECT_EQ (contenido->getHeight(), 585);
    EXPECT_EQ (contenido->updateButton.getBounds(), juce::Rectangle<int> (780, 505, 130, 40));
    EXPECT_EQ (contenido->titleLabel.getText(), "All Scales");
    EXPECT_EQ (textosDeTiles (contenido->selected), escalasPorDefecto);

    // How it looks at the size the window gives it.
    quelmora::test::guardarPng (contenido->createComponentSnapshot (contenido->getLocalBounds()), "scale_selector_window.png");
}

TEST_F (SlotExchangeLaunch, UpdateConfirmsWhileOpenThenTheWindowGoes)
{
    lanzar (ladoAcordes, lista ({ "FIFTHS", "TRITONE", textoMasAcordes }));
    EXPECT_EQ (ventana->getName(), "Chord Selector");

    // Calling onClick directly runs the confirm synchronously: the callback sees the window modal,
    // and right after it the window is no longer modal but still exists.
    contenido->updateButton.onClick();
    EXPECT_EQ (confirmados, lista ({ "FIFTHS", "TRITONE" }));
    EXPECT_TRUE (modalAlConfirmar);
    EXPECT_FALSE (ventana != nullptr && ventana->isCurrentlyModal());

    // The window is deleted later, from the message loop, taking its content with it.
    EXPECT_TRUE (quelmora::test::bombearHasta ([&] { return ventana.getComponent() == nullptr; }));
    EXPECT_EQ (contenido.getComponent(), nullptr);
}

TEST_F (SlotExchangeLaunch, CancelAndOwnerDeletionCloseWithoutConfirming)
{
    lanzar (ladoAcordes, lista ({ "FIFTHS" }));
    contenido->cancelButton.onClick();
    EXPECT_TRUE (quelmora::test::bombearHasta ([&] { return ventana.getComponent() == nullptr; }));

    // An owner that goes first deletes the window at once, content and all.
    lanzar (ladoAcordes, lista ({ "FIFTHS" }));
    // Deleting the window directly removes content and modal state at once; the 50 pumped rounds
    // then give any late callback a chance to run.
    delete ventana.getComponent();
    EXPECT_EQ (contenido.getComponent(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    bombearMensajes (50);

    EXPECT_TRUE (confirmados.isEmpty());
}

} // namespace
