// The control-change assignment panel and window: what the 32 combos show,
// what a choice writes into the shared definition tables, the refresh after
// a map report, the four buttons, the window's opening and closing, and the
// slot gathering behind "SYNC PARAMS TO". Every test puts the tables back.
#include "device/WireProtocol.h"
#include "editor/Constantes.h"
#include "editor/MidiCC.h"
#include "editor/MinimalLookAndFeel.h"
#include "support/ProcessorHarness.h"
#include "support/PruebasVentana.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

using namespace quelmora::test;

namespace
{
// Labels in element order. Every item text is the label followed by " NONE" or a number, so the
// tests build the expected text from this array; index k names combo k and table row k alike.
const char* const etiquetas[numParametrosTotal] = {
    "FREQUENCY", "OCTAVE", "CHORD", "SCALE", "ROOT", "DENSITY", "CLUSTER", "LIFE",
    "ENVELOPE", "GENERATOR", "SHAPE", "WARP", "TEXTURE", "COLOR", "STRUCTURE", "FUSION",
    "DECAY", "CUTOFF", "REVERB", "FREEZE", "SPACE", "FREQUENCY SPACE", "SHAPE SPACE", "WARP SPACE",
    "CHORD SPACE", "DENSITY SPACE", "CLUSTER SPACE", "LIFE SPACE", "COLOR SPACE", "STRUCTURE SPACE",
    "FUSION SPACE", "REVERB SPACE",
};

// Element numbers 0..31 cover both tables through filaPorNumero: element 21 lands in
// parametros_space[0] and element 20 in parametros[20], as
// AChoiceWritesItsRowAtOnceAndSendsNothing checks.
int ccDe (int numero) { return filaPorNumero (numero)->cc.load(); }
// Writes the shared table directly, bypassing the panel, the way an arriving map report would.
void ponerCC (int numero, int cc) { filaPorNumero (numero)->cc.store (cc); }

// Snapshot of all 32 numbers, compared before and after an action to prove nothing was written,
// and fed to payloadMapaCC to build the expected map message.
std::array<int, numParametrosTotal> mapa()
{
    std::array<int, numParametrosTotal> m {};
    for (int n = 0; n < numParametrosTotal; ++n)
        m[(size_t) n] = ccDe (n);
    return m;
}

// Counts the change reports a combo sends.
struct Espia : juce::ComboBox::Listener
{
    int avisos = 0;
    void comboBoxChanged (juce::ComboBox*) override { ++avisos; }
};

bool vacio (const juce::ComboBox& c) { return c.getSelectedId() == 0 && c.getText().isEmpty(); }

// Each test gets a fresh processor and panel, while the shared tables are put back by guarda after
// everything else is destroyed.
class MidiCCBase : public ::testing::Test
{
protected:
    // Installed before any panel is built, so every combo and button created in a test draws with
    // this look and feel.
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    // The window and panel go first, while lookAndFeel is still alive; the default is cleared
    // before the member is destroyed so no component is left pointing at it.
    void TearDown() override
    {
        cerrarVentanaMidiCC (ventana, panelVentana);
        panel.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Each callback only records its tag, so a test sees which button fired and how many times, in
    // call order.
    std::unique_ptr<MidiCC> nuevoPanel()
    {
        return std::make_unique<MidiCC> (procesador,
                                         [this] { llamadas.push_back ("pedir"); },
                                         [this] { llamadas.push_back ("enviar"); },
                                         [this] { llamadas.push_back ("syncEnviar"); },
                                         [this] { llamadas.push_back ("syncRecibir"); });
    }

    // The panel's combos in element order (they are its only combo children).
    static std::vector<juce::ComboBox*> combos (MidiCC& p) { return hijosDe<juce::ComboBox> (p); }
    // Looks the button up by its text, so layout checks do not depend on child order.
    static juce::TextButton* boton (MidiCC& p, const juce::String& texto) { return botonConTexto (p, texto); }

    GuardaMapaCC guarda; // first in, last out: the tables are restored after everything else
    QuelmoraProAudioProcessor procesador;
    MinimalLookAndFeel lookAndFeel;
    std::unique_ptr<MidiCC> panel;
    // Owns the window while it is open; alternarVentanaMidiCC resets it to null on close.
    std::unique_ptr<MidiCCWindow> ventana;
    // Raw pointer to the panel the window shows; it is nulled together with ventana, as the window
    // tests check after every close.
    MidiCC* panelVentana = nullptr;
    std::vector<std::string> llamadas;
};

//==============================================================================
using MidiCCPanel = MidiCCBase;

TEST_F (MidiCCPanel, ShowsEveryRowsBuiltInNumberUnderItsLabel)
{
    // Built-in numbers per element. FREEZE (element 19) is 64 and the space rows start at 80 with
    // element 21, so the FREEZE combo selects id 65.
    const int deFabrica[numParametrosTotal] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                17, 18, 19, 64, 20, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90 };
    panel = nuevoPanel();
    // The panel has a fixed size, and the window later takes the same 680 by 490.
    EXPECT_EQ (panel->getWidth(), 680);
    EXPECT_EQ (panel->getHeight(), 490);

    const auto cs = combos (*panel);
    ASSERT_EQ (cs.size(), (size_t) numParametrosTotal);
    for (int k = 0; k < numParametrosTotal; ++k)
    {
        const auto& c = *cs[(size_t) k];
        const juce::String e (etiquetas[k]);
        SCOPED_TRACE (e);

        // Id 1 is NONE (number 0) and id n+1 is number n, up to 126 at id 127. No item exists for
        // 127.
        ASSERT_EQ (c.getNumItems(), 127);
        EXPECT_EQ (c.getItemId (0), 1);
        EXPECT_EQ (c.getItemText (0), e + " NONE");
        EXPECT_EQ (c.getItemId (1), 2);
        EXPECT_EQ (c.getItemText (1), e + " 1");
        EXPECT_EQ (c.getItemId (126), 127);
        EXPECT_EQ (c.getItemText (126), e + " 126");

        EXPECT_EQ (ccDe (k), deFabrica[k]);
        // The selected id is always the number plus one.
        EXPECT_EQ (c.getSelectedId(), deFabrica[k] + 1);
        EXPECT_EQ (c.getText(), e + " " + juce::String (deFabrica[k]));
        EXPECT_TRUE (c.getName().isEmpty());
        EXPECT_TRUE (c.isVisible());
        EXPECT_EQ (c.getJustificationType(), juce::Justification::centred);
        // Four columns 155 px apart and rows 45 px apart from (35, 35). For example k = 21 gives
        // column 1 and row 5, so (190, 260).
        EXPECT_EQ (c.getBounds(), juce::Rectangle<int> ((k % 4) * 155 + 35, (k / 4) * 45 + 35, 145, 35));
    }

    // The four buttons share the row at y = 420. The gap between the second and third is wider
    // than the others (180+145 ends at 325, the next starts at 345).
    EXPECT_EQ (boton (*panel, "SYNC PARAMS TO")->getBounds(), juce::Rectangle<int> (35, 420, 145, 35));
    EXPECT_EQ (boton (*panel, "SYNC PARAMS FROM")->getBounds(), juce::Rectangle<int> (180, 420, 145, 35));
    EXPECT_EQ (boton (*panel, "REQUEST CC")->getBounds(), juce::Rectangle<int> (345, 420, 145, 35));
    EXPECT_EQ (boton (*panel, "SAVE & SEND CC")->getBounds(), juce::Rectangle<int> (500, 420, 145, 35));

    // Opening changes no row, and sends nothing.
    bombearMensajes (30);
    // Pumping lets any queued combo reports run; none of them may alter a row that holds a valid
    // number.
    for (int k = 0; k < numParametrosTotal; ++k)
        EXPECT_EQ (ccDe (k), deFabrica[k]) << etiquetas[k];
    EXPECT_TRUE (bloque (procesador).empty());
}

TEST_F (MidiCCPanel, ANumberWithoutAnItemShowsEmptyAndBecomesMinusOneOnceDelivered)
{
    // muestraVacio is what the box shows at once; despues is what the row holds once the combos'
    // reports have been delivered.
    const struct { int numero; int cc; bool muestraVacio; int despues; } casos[] = {
        { 3, 127, true, -1 },        // the instrument's map may report 127
        { 25, 127, true, -1 },       // a space row alike
        { 7, 300, true, -1 },
        { 8, -5, true, -1 },
        { 9, INT_MAX, true, -1 },
        { 10, INT_MIN, true, -1 },
        { 11, -1, true, -1 },        // already "no number"
        { 12, 0, false, 0 },         // NONE
        { 13, 126, false, 126 },
    };
    // Written before construction so the panel's combos are filled from these values.
    for (const auto& c : casos)
        ponerCC (c.numero, c.cc);

    panel = nuevoPanel();
    const auto cs = combos (*panel);
    // The spies are attached after construction yet still count the initial reports, because those
    // arrive only once messages are pumped.
    std::array<Espia, numParametrosTotal> espias;
    for (int k = 0; k < numParametrosTotal; ++k)
        cs[(size_t) k]->addListener (&espias[(size_t) k]);

    for (const auto& c : casos)
    {
        SCOPED_TRACE (etiquetas[c.numero]);
        // The empty box appears at once, but the table keeps the raw value until the report is
        // handled.
        EXPECT_EQ (vacio (*cs[(size_t) c.numero]), c.muestraVacio);
        EXPECT_EQ (ccDe (c.numero), c.cc); // nothing is written before the reports arrive
    }
    EXPECT_EQ (cs[12]->getText(), "TEXTURE NONE");
    EXPECT_EQ (cs[13]->getText(), "COLOR 126");

    // An empty box reports id 0, which writes -1; rows with an item rewrite their own value
    // unchanged.
    EXPECT_TRUE (quelmora::test::bombearHasta ([&] {
        for (const auto& c : casos)
            if (ccDe (c.numero) != c.despues)
                return false;
        return true;
    }));
    // Extra pumping ensures no late report overwrites the settled values checked below.
    bombearMensajes (30);

    for (const auto& c : casos)
    {
        SCOPED_TRACE (etiquetas[c.numero]);
        EXPECT_EQ (ccDe (c.numero), c.despues);
        EXPECT_EQ (vacio (*cs[(size_t) c.numero]), c.muestraVacio);
    }
    // One report per combo, except from a row already at -1, whose box never changed.
    for (int k = 0; k < numParametrosTotal; ++k)
        EXPECT_EQ (espias[(size_t) k].avisos, k == 11 ? 0 : 1) << etiquetas[k];

    // The combos outlive this local array (the panel dies in TearDown), so the listeners must be
    // removed here.
    for (int k = 0; k < numParametrosTotal; ++k)
        cs[(size_t) k]->removeListener (&espias[(size_t) k]);
}

TEST_F (MidiCCPanel, AChoiceWritesItsRowAtOnceAndSendsNothing)
{
    panel = nuevoPanel();
    bombearMensajes (30);
    const auto cs = combos (*panel);

    // The stored number is id - 1, except that id 0 (no selection) stores -1.
    const struct { int elemento; int id; int cc; } casos[] = {
        { 5, 78, 77 },   // DENSITY 77
        { 6, 1, 0 },     // NONE stores 0, not -1
        { 31, 127, 126 },// the last item: 126, never 127
        { 21, 43, 42 },  // FREQUENCY SPACE 42 lands in parametros_space[0]
        { 20, 0, -1 },   // no selection: no number
    };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (etiquetas[c.elemento]);
        // A synchronous notification makes the write visible on the very next line.
        cs[(size_t) c.elemento]->setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (ccDe (c.elemento), c.cc);
    }
    EXPECT_EQ (parametros_space[0].cc.load(), 42);
    EXPECT_EQ (parametros[20].cc.load(), -1);
    EXPECT_TRUE (bloque (procesador).empty());

    // The next change of that parameter goes out on the new number.
    procesador.apvts.getParameter ("density")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (bloque (procesador), std::vector<Evento> { cc (77, 127) });

    // A combo that is not one of the 32 writes nothing.
    const auto antes = mapa();
    // The panel ignores combos that are not one of its own 32, even when they carry a valid id.
    juce::ComboBox ajeno;
    ajeno.addItem ("X", 50);
    ajeno.setSelectedId (50, juce::dontSendNotification);
    panel->comboBoxChanged (&ajeno);
    EXPECT_EQ (mapa(), antes);
}

TEST_F (MidiCCPanel, RefreshShowsTheTablesWithoutReportingAChange)
{
    panel = nuevoPanel();
    bombearMensajes (30);
    const auto cs = combos (*panel);

    // As if the instrument's map had arrived: new numbers, one 127, one 0.
    for (int k = 0; k < numParametrosTotal; ++k)
        ponerCC (k, 100 - k);
    // 127 has no item, so this box should show empty.
    ponerCC (4, 127);
    // Number 0 selects the NONE item.
    ponerCC (22, 0);

    std::array<Espia, numParametrosTotal> espias;
    for (int k = 0; k < numParametrosTotal; ++k)
        cs[(size_t) k]->addListener (&espias[(size_t) k]);

    // The refresh changes the selections without notifying, so no spy counts a report.
    panel->refrescarCombosDesdeParametros();
    bombearMensajes (30);

    for (int k = 0; k < numParametrosTotal; ++k)
    {
        SCOPED_TRACE (etiquetas[k]);
        EXPECT_EQ (espias[(size_t) k].avisos, 0);
        cs[(size_t) k]->removeListener (&espias[(size_t) k]);
        if (k == 4)
            EXPECT_TRUE (vacio (*cs[4]));
        else if (k == 22)
            EXPECT_EQ (cs[22]->getText(), "SHAPE SPACE NONE");
        else
            EXPECT_EQ (cs[(size_t) k]->getText(), juce::String (etiquetas[k]) + " " + juce::String (100 - k));
    }
    // The reported 127 stays in its row until the window is opened again.
    EXPECT_EQ (ccDe (4), 127);
}

TEST_F (MidiCCPanel, EachButtonCallsItsOwnCallback)
{
    panel = nuevoPanel();
    // Each button's text is mapped to the tag its callback records.
    const std::map<juce::String, std::string> casos = {
        { "REQUEST CC", "pedir" },
        { "SAVE & SEND CC", "enviar" },
        { "SYNC PARAMS TO", "syncEnviar" },
        { "SYNC PARAMS FROM", "syncRecibir" },
    };
    for (const auto& [texto, llamada] : casos)
    {
        llamadas.clear();
        boton (*panel, texto)->triggerClick();
        // triggerClick delivers the click through the message loop, so the test waits for the
        // first tag, then pumps more to catch a second call.
        quelmora::test::bombearHasta ([&] { return ! llamadas.empty(); });
        bombearMensajes (20);
        EXPECT_EQ (llamadas, std::vector<std::string> { llamada }) << texto;
    }

    // Another button, and buttons without callbacks, do nothing.
    llamadas.clear();
    // Same text, different object: buttonClicked dispatches by pointer, so this click reaches no
    // callback.
    juce::TextButton ajeno ("REQUEST CC");
    panel->buttonClicked (&ajeno);
    EXPECT_TRUE (llamadas.empty());

    // Built with empty callbacks. The test passes as long as clicking each button returns
    // normally.
    MidiCC sinCallbacks (procesador, {}, {}, {}, {});
    for (const auto& [texto, llamada] : casos)
        sinCallbacks.buttonClicked (boton (sinCallbacks, texto));
}

TEST_F (MidiCCPanel, DrawsOnGoldWithAnEmptyBoxForNoNumber)
{
    // The FREQUENCY row gets -1 so its box is drawn empty.
    ponerCC (0, -1);
    panel = nuevoPanel();
    // The snapshot includes children, so the combos and buttons appear in the image.
    const auto img = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    // Kept as an image file for inspection; the checks below read pixels from the snapshot.
    guardarPng (img, "midicc.png");

    // Both corners lie outside every box and show the background.
    EXPECT_TRUE (img.getPixelAt (5, 5) == colorDorado);
    EXPECT_TRUE (img.getPixelAt (660, 470) == colorDorado);

    // Gold lettering on the slate boxes: the FREQUENCY box (no number) has none.
    const auto letrasDoradas = [&img] (juce::Rectangle<int> caja) {
        int n = 0;
        for (int y = caja.getY() + 8; y < caja.getBottom() - 8; ++y)
            for (int x = caja.getX() + 8; x < caja.getRight() - 25; ++x)
                if (const auto p = img.getPixelAt (x, y); p.getRed() > 150 && p.getGreen() > 120)
                    ++n;
        return n;
    };
    EXPECT_EQ (letrasDoradas ({ 35, 35, 145, 35 }), 0);
    // x = 190 is the second column, the OCTAVE box showing "OCTAVE 2".
    EXPECT_GT (letrasDoradas ({ 190, 35, 145, 35 }), 20);                 // OCTAVE 2
    EXPECT_GT (letrasDoradas ({ 345, 420, 145, 35 }), 20);                // REQUEST CC
}

//==============================================================================
using MidiCCVentana = MidiCCBase;

TEST_F (MidiCCVentana, TheMidiButtonOpensAndClosesTheWindow)
{
    const auto crear = [this] { return nuevoPanel(); };

    alternarVentanaMidiCC (ventana, panelVentana, crear);
    ASSERT_NE (ventana, nullptr);
    ASSERT_NE (panelVentana, nullptr);
    EXPECT_EQ (ventana->getContentComponent(), panelVentana);
    EXPECT_EQ (ventana->getName(), "MIDI Settings && CC Assignments");
    EXPECT_TRUE (ventana->getBackgroundColour() == juce::Colours::black);
    EXPECT_TRUE (ventana->isVisible());
    EXPECT_TRUE (ventana->isOnDesktop());
    EXPECT_FALSE (ventana->isCurrentlyModal());
    EXPECT_TRUE (ventana->isUsingNativeTitleBar());
    EXPECT_FALSE (ventana->isResizable());
    EXPECT_EQ (panelVentana->getWidth(), 680);
    EXPECT_EQ (panelVentana->getHeight(), 490);
    EXPECT_EQ (ventana->getWidth(), 680);
    EXPECT_EQ (ventana->getHeight(), 490);
    // The window is centred on the primary display's user area, within 1 px.
    const auto centro = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    EXPECT_LE (ventana->getBounds().getCentre().getDistanceFrom (centro), 1);

    // A second toggle closes the window and clears both pointers.
    alternarVentanaMidiCC (ventana, panelVentana, crear);
    EXPECT_EQ (ventana, nullptr);
    EXPECT_EQ (panelVentana, nullptr);

    // A third toggle builds a fresh window and panel.
    alternarVentanaMidiCC (ventana, panelVentana, crear);
    EXPECT_NE (ventana, nullptr);
    EXPECT_NE (panelVentana, nullptr);
}

TEST_F (MidiCCVentana, CloseButtonAndEscapeCloseItLikeTheMidiButton)
{
    const auto crear = [this] { return nuevoPanel(); };
    // Each entry pairs a trace name with one way of closing. The last calls escapeKeyPressed
    // directly and expects it to report the key as handled.
    const std::pair<const char*, std::function<void (MidiCCWindow&)>> formas[] = {
        { "close button", [] (MidiCCWindow& v) { v.closeButtonPressed(); } },
        { "Escape key", [] (MidiCCWindow& v) { v.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Escape", [] (MidiCCWindow& v) { EXPECT_TRUE (v.escapeKeyPressed()); } },
    };
    for (const auto& [nombre, cerrar] : formas)
    {
        SCOPED_TRACE (nombre);
        alternarVentanaMidiCC (ventana, panelVentana, crear);
        ASSERT_NE (ventana, nullptr);
        // A peer is needed so the Escape key can be driven through handleKeyPress.
        ASSERT_NE (ventana->getPeer(), nullptr);

        // Closing clears both pointers synchronously, since they are checked on the next lines.
        cerrar (*ventana);
        EXPECT_EQ (ventana, nullptr);
        EXPECT_EQ (panelVentana, nullptr);
        // Pumping lets deferred work finish before the next window opens.
        bombearMensajes (10);
    }

    // The next click opens it again at once.
    alternarVentanaMidiCC (ventana, panelVentana, crear);
    EXPECT_NE (ventana, nullptr);

    // A window nobody wired closes nothing on its close button.
    MidiCCWindow suelta ("x", juce::Colours::black, true, false);
    suelta.closeButtonPressed();
    EXPECT_TRUE (suelta.escapeKeyPressed());
}

TEST_F (MidiCCVentana, AReopenedWindowShowsWhatTheLastOneWrote)
{
    const auto crear = [this] { return nuevoPanel(); };
    // 127 has no item, so the first window turns it into -1.
    ponerCC (3, 127);

    alternarVentanaMidiCC (ventana, panelVentana, crear);
    EXPECT_TRUE (quelmora::test::bombearHasta ([&] { return ccDe (3) == -1; }));

    // LIFE is element 7; id 100 stores 99.
    combos (*panelVentana)[7]->setSelectedId (100, juce::sendNotificationSync);
    alternarVentanaMidiCC (ventana, panelVentana, crear); // closing sends and writes nothing
    EXPECT_TRUE (bloque (procesador).empty());

    // The new panel reads the tables, so it shows the last window's choices.
    alternarVentanaMidiCC (ventana, panelVentana, crear);
    const auto cs = combos (*panelVentana);
    EXPECT_TRUE (vacio (*cs[3]));
    EXPECT_EQ (cs[7]->getText(), "LIFE 99");
    // Row 3 keeps the -1 written by the first window, and its box stays empty.
    EXPECT_TRUE (quelmora::test::bombearHasta ([&] { return ccDe (3) == -1; }));
    EXPECT_EQ (ccDe (7), 99);
}

TEST_F (MidiCCVentana, ButtonsWiredToTheProcessorQueueTheirRequests)
{
    // As the editor wires them (the map send and the push have their own tests).
    alternarVentanaMidiCC (ventana, panelVentana, [this] {
        return std::make_unique<MidiCC> (procesador,
                                         [this] { procesador.pedirMapaCC(); },
                                         [this] { procesador.enviarMapaCC(); },
                                         [] {},
                                         [this] { procesador.syncParamsRecibir(); });
    });
    bombearMensajes (30);

    // A request queues exactly one SysEx message.
    panelVentana->buttonClicked (boton (*panelVentana, "REQUEST CC"));
    EXPECT_EQ (bloque (procesador), std::vector<Evento> { sysEx ({ 0x7D, 0x09, 0x42 }) });

    // The earlier request is still in the block, so all four messages appear in order: the
    // request, then the three from syncParamsRecibir.
    panelVentana->buttonClicked (boton (*panelVentana, "SYNC PARAMS FROM"));
    EXPECT_EQ (bloque (procesador), (std::vector<Evento> { sysEx ({ 0x7D, 0x09, 0x42 }), sysEx ({ 0x7D, 0x61, 0x2A }),
                                                           sysEx ({ 0x7D, 0x51, 0x4B }), sysEx ({ 0x7D, 0x79, 0x2D }) }));
}

//==============================================================================
// The chord and scale combos as the window lists them: slot names with ids
// 1..n, then the closing entry with id 9999.
struct ComboDeSlots : juce::ComboBox
{
    // Names get ids 1..n in the order given, and the closing entry gets 9999.
    ComboDeSlots (const std::vector<juce::String>& nombres, const juce::String& cierre)
    {
        for (size_t i = 0; i < nombres.size(); ++i)
            addItem (nombres[i], (int) i + 1);
        addItem (cierre, 9999);
    }
};

using Slots = std::array<unsigned char, 11>;

TEST (MidiCCSync, SlotBytesAreThePositionsOfTheListedNames)
{
    // Each slot byte is the name's index in acordesDisponibles, in listed order (MINOR 7 → 19,
    // UNISON → 0); unfilled slots hold 99.
    const ComboDeSlots cincoAcordes ({ "MINOR 7", "UNISON", "CLUSTER OPEN", "AUGMENTED", "SUS2" },
                                                      "More chords...");
    EXPECT_EQ (slotsDesdeCombo (cincoAcordes, acordesDisponibles),
               (Slots { 19, 0, 34, 6, 9, 99, 99, 99, 99, 99, 99 }));

    // Eleven scales: the closing item is never read.
    std::vector<juce::String> once;
    // Scales 29 down to 19 give eleven names, which fill every slot in that order.
    for (int i = 29; i >= 19; --i)
        once.push_back (escalasDisponibles[i]);
    const ComboDeSlots onceEscalas (once, "More scales...");
    EXPECT_EQ (slotsDesdeCombo (onceEscalas, escalasDisponibles),
               (Slots { 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19 }));

    // Names compare exactly and in their own list: "AUGMENTED" is scale 26 here.
    const ComboDeSlots raras ({ "major", "AUGMENTED", "MAJOR TRIAD", "MAJOR" }, "More scales...");
    EXPECT_EQ (slotsDesdeCombo (raras, escalasDisponibles), (Slots { 99, 26, 99, 2, 99, 99, 99, 99, 99, 99, 99 }));

    // A combo with no items gives all 99.
    const juce::ComboBox vacia;
    EXPECT_EQ (slotsDesdeCombo (vacia, escalasDisponibles), (Slots { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 }));
}

TEST (MidiCCSync, PushesTheMapThenTheScaleAndChordSlots)
{
    QuelmoraProAudioProcessor procesador;
    ComboDeSlots escalas ({ "MAJOR", "BLUES" }, "More scales...");
    ComboDeSlots acordes ({ "FIFTHS", "UNISON", "MINOR 7" }, "More chords...");
    juce::Label noEsCombo;

    // A missing scale combo, or a chord component that is not a combo, returns false before
    // anything is queued.
    EXPECT_FALSE (sincronizarParametrosHacia (procesador, nullptr, &acordes));
    EXPECT_FALSE (sincronizarParametrosHacia (procesador, &escalas, &noEsCombo));
    EXPECT_TRUE (bloque (procesador).empty());

    // On success the map goes first, then the scale slots, then the chord slots.
    ASSERT_TRUE (sincronizarParametrosHacia (procesador, &escalas, &acordes));
    const auto salida = bloque (procesador);
    ASSERT_GE (salida.size(), 3u);
    // The expected map message is built from the current tables through the wire helper.
    const auto payloadMapa = quelmora::wire::payloadMapaCC (mapa());
    EXPECT_EQ (salida[0], sysEx ({ payloadMapa.begin(), payloadMapa.end() }));
    // The scale slots MAJOR → 2 and BLUES → 8 follow a three-byte header. The trailing byte equals
    // the number of listed names, here 2.
    EXPECT_EQ (salida[1], sysEx ({ 0x7D, 0x1A, 0x45, 2, 8, 99, 99, 99, 99, 99, 99, 99, 99, 99, 2 }));
    // The chord slots FIFTHS → 2, UNISON → 0 and MINOR 7 → 19 follow, and the trailing byte is 3.
    EXPECT_EQ (salida[2], sysEx ({ 0x7D, 0x2A, 0x55, 2, 0, 19, 99, 99, 99, 99, 99, 99, 99, 99, 3 }));
    // After the three SysEx messages comes one further event per parameter: 3 + 32 = 35 in all.
    EXPECT_EQ (salida.size(), 3u + numParametrosTotal);
}

} // namespace
