// The plug-in window: where every child sits and in which order, the widgets
// the rows give, space mode, the six combo boxes and the LEDs, what an
// opening may and may not do to the parameters, the instrument's reports
// reaching the widgets, the background and what closing releases; last, many
// openings and closings while the audio thread and automation keep going.
//
// Every window here opens without a settings file (HOME is a temporary
// folder; the fixture removes what a closing wrote).
#include "editor/PluginEditor.h"

#include "support/ProcessorHarness.h"
#include "support/PruebasVentana.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

using namespace quelmora::test;

namespace
{
    // The fixture deletes this folder before and after each test, so every window here opens
    // without the settings file. The closing tests look for data.json inside it to see what a
    // closing wrote.
    juce::File carpetaDatos()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quelmora Pro");
    }

    // Reads the parameter's raw value in its own range, not the 0..1 host value.
    // getRawParameterValue gives null for an id the layout lacks, so every id used here must be a
    // real row id.
    float valor (QuelmoraProAudioProcessor& p, const juce::String& id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    // Sets a parameter to a value in its own range, as host automation does.
    void fijar (QuelmoraProAudioProcessor& p, const juce::String& id, float real)
    {
        // setValueNotifyingHost takes a normalised 0..1 value, so the real value is first mapped
        // through the parameter's own range. The attachments then move the window's widgets as
        // host automation would.
        auto* parametro = p.apvts.getParameter (id);
        parametro->setValueNotifyingHost (parametro->convertTo0to1 (real));
    }

    // Snapshots every parameter, main and space, in parameter-number order. Two snapshots compare
    // with ==, which is how the tests prove that an opening or a report left every value alone.
    std::array<float, numParametrosTotal> valores (QuelmoraProAudioProcessor& p)
    {
        std::array<float, numParametrosTotal> r {};
        for (int n = 0; n < numParametrosTotal; ++n)
            r[(size_t) n] = valor (p, filaPorNumero (n)->id);
        return r;
    }

    // Builds a SysEx report that carries a float's raw 32 bits as five data bytes: the top 4 bits,
    // then four 7-bit groups (4 + 4 × 7 = 32). Each byte stays below 0x80, as SysEx data must.
    // numero is the parameter's number byte.
    std::vector<juce::uint8> informeParametroLargo (int numero, float x)
    {
        juce::uint32 bits;
        // memcpy reads the float's bit pattern into an integer without breaking strict aliasing.
        std::memcpy (&bits, &x, sizeof bits);
        // Worked case: 1.0f has the bits 0x3F800000. bits >> 28 gives 0x3 and (bits >> 21) & 0x7F
        // gives 0x7C. The last three groups are all 0, so the data bytes are 3, 0x7C, 0, 0, 0.
        return { 0xF0, 0x7D, 0x24, 0x31, (juce::uint8) numero,
                 (juce::uint8) ((bits >> 28) & 0x0F), (juce::uint8) ((bits >> 21) & 0x7F), (juce::uint8) ((bits >> 14) & 0x7F),
                 (juce::uint8) ((bits >> 7) & 0x7F), (juce::uint8) (bits & 0x7F), 0xF7 };
    }

    // A map report holds one byte per parameter, in parameter-number order, between the header and
    // the closing 0xF7. The numbers are pushed as they are, so they must fit in 0..127.
    std::vector<juce::uint8> informeMapa (const std::array<int, numParametrosTotal>& ccs)
    {
        std::vector<juce::uint8> m { 0xF0, 0x7D, 0x22 };
        for (int cc : ccs)
            m.push_back ((juce::uint8) cc);
        m.push_back (0xF7);
        return m;
    }

    // Each name becomes its index in the list of available entries. A name missing from that list
    // gives indexOf -1, which the cast turns into 255.
    std::vector<juce::uint8> informeSlots (juce::uint8 cabecera1, juce::uint8 cabecera2, const juce::StringArray& nombres,
                                           const juce::StringArray& disponibles)
    {
        std::vector<juce::uint8> m { 0xF0, 0x7D, cabecera1, cabecera2 };
        for (const auto& n : nombres)
            m.push_back ((juce::uint8) disponibles.indexOf (n));
        m.push_back (0xF7);
        return m;
    }

    // Members are destroyed in reverse order: the window first, then the processor, then mapa. So
    // mapa outlives both, and the window never outlives the processor it holds.
    class VentanaBase : public ::testing::Test
    {
    protected:
        void SetUp() override { carpetaDatos().deleteRecursively(); }

        void TearDown() override
        {
            // The window goes before the folder is deleted, because closing writes data.json.
            // Without the reset, the file written on closing would stay for the next test.
            ventana.reset();
            carpetaDatos().deleteRecursively();
        }

        // The new window is built before the assignment destroys the old one. For a moment two
        // windows share the processor, as in the space-mode test's reopening.
        void abrir() { ventana = std::make_unique<QuelmoraProAudioProcessorEditor> (procesador); }

        // The reference form of dynamic_cast throws std::bad_cast if the row's widget is not a
        // ComboBox. Rows 1, 2, 3, 4, 9 and 12 are the combo rows these tests use.
        juce::ComboBox& combo (size_t fila) { return dynamic_cast<juce::ComboBox&> (*ventana->componentes[fila]); }
        // Searches only direct children by component ID, and the row widgets carry their parameter
        // ids.
        juce::Component* porId (const juce::String& id) { return ventana->findChildWithID (id); }

        GuardaMapaCC mapa;
        QuelmoraProAudioProcessor procesador;
        std::unique_ptr<QuelmoraProAudioProcessorEditor> ventana;
    };

    using EditorWindowClosing = VentanaBase;
    using EditorWindowCombos = VentanaBase;
    using EditorWindowLayout = VentanaBase;
    using EditorWindowLeds = VentanaBase;
    using EditorWindowOpening = VentanaBase;
    using EditorWindowPaint = VentanaBase;
    using EditorWindowReports = VentanaBase;
    using EditorWindowScale = VentanaBase;
    using EditorWindowSpaceMode = VentanaBase;
}

//==============================================================================
TEST_F (EditorWindowLayout, PutsEveryChildInItsPlace)
{
    abrir();
    // The window has a fixed size, and every bound below is in its coordinates.
    EXPECT_EQ (ventana->getBounds(), juce::Rectangle<int> (0, 0, 960, 570));

    // Each space knob shares its bounds with a main knob (frequency_space with frequency, for
    // example). chord_space takes envelope's place, which is why envelope fades out fully in space
    // mode.
    const std::map<juce::String, juce::Rectangle<int>> porFila {
        { "frequency", { 45, 96, 80, 92 } },    { "octave", { 36, 206, 45, 28 } },      { "chord", { 401, 470, 74, 28 } },
        { "scale", { 485, 470, 74, 28 } },      { "root", { 90, 206, 45, 28 } },        { "density", { 304, 379, 80, 92 } },
        { "cluster", { 440, 276, 80, 92 } },    { "life", { 576, 379, 80, 92 } },       { "envelope", { 156, 446, 80, 92 } },
        { "generator", { 162, 362, 98, 28 } },  { "shape", { 171, 209, 80, 92 } },      { "warp", { 45, 320, 80, 92 } },
        { "texture", { 700, 362, 98, 28 } },    { "color", { 709, 209, 80, 92 } },      { "structure", { 835, 320, 80, 92 } },
        { "fusion", { 724, 446, 80, 92 } },     { "decay", { 279, 81, 80, 92 } },       { "cutoff", { 601, 81, 80, 92 } },
        { "reverb", { 835, 96, 80, 92 } },      { "freeze", { 826, 215, 98, 28 } },     { "space", { 412, 97, 136, 125 } },
        { "frequency_space", { 45, 96, 80, 92 } }, { "shape_space", { 171, 209, 80, 92 } }, { "warp_space", { 45, 320, 80, 92 } },
        { "chord_space", { 156, 446, 80, 92 } }, { "density_space", { 304, 379, 80, 92 } }, { "cluster_space", { 440, 276, 80, 92 } },
        { "life_space", { 576, 379, 80, 92 } }, { "color_space", { 709, 209, 80, 92 } }, { "structure_space", { 835, 320, 80, 92 } },
        { "fusion_space", { 724, 446, 80, 92 } }, { "reverb_space", { 835, 96, 80, 92 } },
    };
    // The map must name each of the numParametrosTotal ids exactly once, so a row left out of it
    // fails here instead of going unchecked.
    ASSERT_EQ (porFila.size(), (size_t) numParametrosTotal);
    for (const auto& [id, limites] : porFila)
    {
        auto* c = porId (id);
        ASSERT_NE (c, nullptr) << id;
        EXPECT_EQ (c->getBounds(), limites) << id;
    }

    // These are the widgets tied to no parameter row; getName only labels a failure.
    const std::pair<juce::Component*, juce::Rectangle<int>> resto[] = {
        { &ventana->presetSelector, { 312, 5, 302, 28 } }, { &ventana->botonMidi, { 918, 5, 31, 31 } },
        { &ventana->botonOndas, { 870, 5, 31, 31 } },      { &ventana->teclado, { 414, 497, 132, 44 } },
        { &ventana->ledGenerador, { 204, 339, 14, 14 } },  { &ventana->ledTextura, { 742, 339, 14, 14 } },
        { &ventana->ledFreeze, { 868, 191, 14, 14 } },     { &ventana->botonSpace, { 448, 234, 64, 25 } },
        { &ventana->cohete, { 457, 374, 46, 96 } },
    };
    for (const auto& [c, limites] : resto)
        EXPECT_EQ (c->getBounds(), limites) << c->getName();
}

TEST_F (EditorWindowLayout, StacksTheChildrenInOrder)
{
    abrir();
    std::vector<juce::Component*> esperado { &ventana->presetSelector, &ventana->botonOndas, &ventana->botonMidi };
    for (auto& w : ventana->componentes)
        esperado.push_back (w.get());
    for (auto* c : std::initializer_list<juce::Component*> { &ventana->botonSpace, &ventana->cohete, &ventana->teclado,
                                                             &ventana->ledGenerador, &ventana->ledTextura, &ventana->ledFreeze })
        esperado.push_back (c);
    for (auto& k : ventana->slidersSpace)
        esperado.push_back (k.get());

    // getChildren is in z-order, last on top. The space knobs come last, so they lie above the
    // main knobs that share their places.
    const auto& hijos = ventana->getChildren();
    EXPECT_EQ (std::vector<juce::Component*> (hijos.begin(), hijos.end()), esperado);
    for (auto* c : esperado)
        EXPECT_TRUE (c->isVisible()) << c->getComponentID();
}

TEST_F (EditorWindowLayout, GivesEveryRowItsWidget)
{
    abrir();
    ASSERT_EQ (ventana->componentes.size(), (size_t) numParametros);
    ASSERT_EQ (ventana->slidersSpace.size(), (size_t) numParametrosSpace);

    // An ASSERT inside this void lambda returns only from the lambda. A row whose widget is not a
    // Slider skips its other checks, but the loop goes on to the next row.
    auto esKnob = [] (juce::Component* c, const ParametroDef& fila) {
        auto* s = dynamic_cast<juce::Slider*> (c);
        ASSERT_NE (s, nullptr) << fila.id;
        EXPECT_EQ (s->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << fila.id;
        EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::NoTextBox) << fila.id;
        EXPECT_EQ (s->getName(), juce::String (fila.nombre)) << fila.id;
    };

    for (int i = 0; i < numParametros; ++i)
    {
        const auto& fila = parametros[i];
        auto* w = ventana->componentes[(size_t) i].get();
        EXPECT_EQ (w->getComponentID(), fila.id);

        // There are three control kinds. Any row that is neither knob nor combo must be the freeze
        // toggle.
        if (fila.control == tipoControl::knob)
            esKnob (w, fila);
        else if (fila.control == tipoControl::combo)
        {
            auto* c = dynamic_cast<juce::ComboBox*> (w);
            ASSERT_NE (c, nullptr) << fila.id;
            EXPECT_EQ (c->getName(), juce::String (fila.nombre));
            if (c->getWidth() > 58) // the look and feel left-justifies narrow boxes
                EXPECT_EQ (c->getJustificationType().getFlags(), juce::Justification::centred) << fila.id;
        }
        else
        {
            auto* b = dynamic_cast<juce::TextButton*> (w);
            ASSERT_NE (b, nullptr) << fila.id;
            EXPECT_EQ (b->getButtonText(), "FREEZE");
            EXPECT_TRUE (b->getClickingTogglesState());
        }
    }

    for (int i = 0; i < numParametrosSpace; ++i)
    {
        EXPECT_EQ (ventana->slidersSpace[(size_t) i]->getComponentID(), parametros_space[i].id);
        esKnob (ventana->slidersSpace[(size_t) i].get(), parametros_space[i]);
    }

    // Attached: a knob moved in the window moves its parameter, and back.
    auto& frecuencia = dynamic_cast<juce::Slider&> (*porId ("frequency"));
    // With sendNotificationSync the attachment writes the parameter before the next line reads it.
    frecuencia.setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (valor (procesador, "frequency"), 0.8f);
    // This is the other direction, parameter to widget. The slider holds a double, so it is
    // compared within a tolerance.
    fijar (procesador, "reverb_space", 0.1f);
    EXPECT_NEAR (dynamic_cast<juce::Slider&> (*porId ("reverb_space")).getValue(), 0.1, 1e-6);
}

//==============================================================================
TEST_F (EditorWindowSpaceMode, SwitchesBothWays)
{
    abrir();
    // Checks every widget for the mode given. Main widgets fade and stop taking clicks in space
    // mode, while the space knobs do the reverse.
    auto comprobar = [&] (bool space) {
        EXPECT_EQ (ventana->modoSpace, space);
        EXPECT_EQ (ventana->botonSpace.getButtonText(), space ? "BACK" : "SPACE!");
        for (auto& w : ventana->componentes)
        {
            // Component alpha is stored in 8 bits, so 0.35 comes back as 89/255 ≈ 0.349, hence the
            // 1/255 tolerance. envelope goes fully transparent because chord_space covers it.
            const float alfa = ! space ? 1.0f : (w->getComponentID() == "envelope" ? 0.0f : 0.35f);
            EXPECT_NEAR (w->getAlpha(), alfa, 1.0f / 255) << w->getComponentID();
            bool propios, hijos;
            w->getInterceptsMouseClicks (propios, hijos);
            EXPECT_EQ (propios, ! space) << w->getComponentID();
            EXPECT_FALSE (hijos) << w->getComponentID();
        }
        for (auto& k : ventana->slidersSpace)
        {
            EXPECT_FLOAT_EQ (k->getAlpha(), space ? 1.0f : 0.0f);
            bool propios, hijos;
            k->getInterceptsMouseClicks (propios, hijos);
            EXPECT_EQ (propios, space);
            EXPECT_FALSE (hijos);
        }
        // Untouched in both modes.
        for (auto* c : std::initializer_list<juce::Component*> { &ventana->presetSelector, &ventana->botonOndas, &ventana->botonMidi,
                                                                 &ventana->botonSpace, &ventana->cohete, &ventana->teclado,
                                                                 &ventana->ledGenerador, &ventana->ledTextura, &ventana->ledFreeze })
        {
            EXPECT_FLOAT_EQ (c->getAlpha(), 1.0f);
            bool propios, hijos;
            c->getInterceptsMouseClicks (propios, hijos);
            EXPECT_TRUE (propios);
        }

        // A click on the knobs' shared place reaches the knob of the mode shown.
        const auto centro = porId ("frequency")->getBounds().getCentre();
        // getComponentAt picks the topmost child that takes the click. In normal mode the space
        // knobs above refuse clicks, so the click falls through to the main knob.
        EXPECT_EQ (ventana->getComponentAt (centro), porId (space ? "frequency_space" : "frequency"));
        const auto envelope = porId ("envelope")->getBounds().getCentre();
        EXPECT_EQ (ventana->getComponentAt (envelope), porId (space ? "chord_space" : "envelope"));
    };

    ventana->setVisible (true); // hit-testing needs it; no peer is made
    comprobar (false);
    // triggerClick delivers the click through the message loop, so the mode is polled until it
    // flips.
    ventana->botonSpace.triggerClick();
    EXPECT_TRUE (bombearHasta ([&] { return ventana->modoSpace; }));
    comprobar (true);
    // Calling the toggle directly is synchronous, so it can be checked at once.
    ventana->alternarModoSpace();
    comprobar (false);

    // A window closed in space mode leaves nothing of it to the next one.
    ventana->alternarModoSpace();
    // The window being replaced is in space mode. The new one must start in normal mode with its
    // own state.
    abrir();
    ventana->setVisible (true);
    comprobar (false);
}

//==============================================================================
TEST_F (EditorWindowCombos, HoldTheirItemsAndIds)
{
    abrir();
    auto items = [] (const juce::ComboBox& c) {
        std::vector<std::pair<juce::String, int>> r;
        for (int i = 0; i < c.getNumItems(); ++i)
            r.emplace_back (c.getItemText (i), c.getItemId (i));
        return r;
    };
    // Combo item ids are 1-based list positions, because id 0 means no selection in a JUCE
    // ComboBox.
    auto numerados = [] (const juce::StringArray& nombres) {
        std::vector<std::pair<juce::String, int>> r;
        for (int i = 0; i < nombres.size(); ++i)
            r.emplace_back (nombres[i], i + 1);
        return r;
    };
    // The "More ..." entries carry the fixed id 9999 at the end of the chord and scale lists.
    auto mas = [] (std::vector<std::pair<juce::String, int>> v, const char* ultimo) {
        v.emplace_back (ultimo, 9999);
        return v;
    };

    // Rows 2 and 3 end with their "More ..." entry.
    const std::pair<size_t, std::vector<std::pair<juce::String, int>>> casos[] = {
        { 1, numerados ({ "FULL", "OCT.", "1", "2", "3", "4", "5", "6", "7" }) },
        { 2, mas (numerados (acordesPorDefecto), "More chords...") },
        { 3, mas (numerados (escalasPorDefecto), "More scales...") },
        { 4, numerados ({ "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" }) },
        { 9, numerados ({ "ANALOG", "WAVETABLE", "FM", "PIANO", "STRINGS" }) },
        { 12, numerados ({ "MULTIFILTER", "WAVESHAPER", "RESONATOR", "LOFI", "TAPE DELAY" }) },
    };
    for (const auto& [fila, esperado] : casos)
        EXPECT_EQ (items (combo (fila)), esperado) << parametros[fila].id;

    // The octave items stand for the values 0..8 in list order.
    for (int k = 0; k < 9; ++k)
    {
        // Item index k must map to the value k. The ninth item, "7", gives 8.0.
        combo (1).setSelectedItemIndex (k, juce::sendNotificationSync);
        EXPECT_EQ (valor (procesador, "octave"), (float) k) << combo (1).getText();
    }
}

TEST_F (EditorWindowLeds, FollowGeneratorTextureAndFreeze)
{
    // These values are set before the window opens, to show that the LEDs' opening state does not
    // follow them.
    fijar (procesador, "freeze", 1.0f);
    fijar (procesador, "generator", 3.0f);
    abrir();

    // Whatever the parameters hold, an opening lights red, red and black.
    EXPECT_EQ (ventana->ledGenerador.indice, 0);
    EXPECT_EQ (ventana->ledTextura.indice, 0);
    // LED index 6 is the freeze LED's off state here, and 0 its on state, as the toggle checks
    // below show.
    EXPECT_EQ (ventana->ledFreeze.indice, 6);

    // The generator goes up while the texture goes down (id 5 - k gives index 4 - k). The final 2
    // checks that a step back is followed too.
    for (int k : { 0, 1, 2, 3, 4, 2 })
    {
        combo (9).setSelectedId (k + 1, juce::sendNotificationSync);
        combo (12).setSelectedId (5 - k, juce::sendNotificationSync);
        EXPECT_EQ (ventana->ledGenerador.indice, k);
        EXPECT_EQ (ventana->ledTextura.indice, 4 - k);
    }
    // Id 0 clears the selection, and the generator LED falls back to index 0.
    combo (9).setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (ventana->ledGenerador.indice, 0);

    // The toggle's changes, the user's or the parameter's, set the freeze LED.
    auto& freeze = dynamic_cast<juce::TextButton&> (*porId ("freeze"));
    fijar (procesador, "freeze", 0.0f);
    EXPECT_FALSE (freeze.getToggleState());
    EXPECT_EQ (ventana->ledFreeze.indice, 6);
    fijar (procesador, "freeze", 1.0f);
    EXPECT_EQ (ventana->ledFreeze.indice, 0);
    freeze.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (ventana->ledFreeze.indice, 6);
    EXPECT_EQ (valor (procesador, "freeze"), 0.0f);
}

//==============================================================================
// Without a settings file an opening changes no parameter and sends nothing,
// every box shows its parameter's value, the keyboard shows that scale and
// root, and the slot counts match the lists shown.
TEST_F (EditorWindowOpening, ChangesNothingAndShowsEveryValue)
{
    // Each case sets some parameters, opens one window and checks that the opening touched
    // nothing.
    struct Caso
    {
        const char* nombre;
        std::map<juce::String, float> fijados;
        int ultimoAcorde, ultimaEscala;
        // Pitch classes run C..B. R marks the root, x a note in the scale and . any other note.
        const char* notas; // pitch classes C..B: R root, x in the scale, . not
    };
    const Caso casos[] = {
        { "defaults", {}, 1, 1, "R..........." },
        { "middle", { { "octave", 6 }, { "chord", 5 }, { "scale", 7 }, { "root", 9 }, { "generator", 3 },
                      { "texture", 4 }, { "freeze", 1 }, { "frequency", 0.9f }, { "chord_space", 0.7f } },
          6, 8, "..xx...x.Rx." }, // IWATO on A
        { "top", { { "octave", 8 }, { "chord", 11 }, { "scale", 11 }, { "root", 11 }, { "generator", 4 }, { "texture", 4 } },
          1, 1, "...........R" },  // the "More ..." entries: shown, never opened
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        QuelmoraProAudioProcessor p;
        for (const auto& [id, v] : c.fijados)
            fijar (p, id, v);
        // The counts are set to values unlike the list sizes, so the check for 11 below proves
        // that the opening stored the counts of the lists it shows.
        p.numAcordes = 4;
        p.numEscalas = 3;
        // Drains what the settings above sent, so that any later output can only come from the
        // opening.
        bloque (p); // what the settings above sent
        const auto antes = valores (p);

        {
            QuelmoraProAudioProcessorEditor v (p);
            bombearMensajes (150);

            EXPECT_EQ (valores (p), antes);
            EXPECT_TRUE (bloque (p).empty());
            EXPECT_EQ (v.dialogoSlots.getComponent(), nullptr);

            for (size_t fila : { 1, 2, 3, 4, 9, 12 })
            {
                auto& cb = dynamic_cast<juce::ComboBox&> (*v.componentes[fila]);
                // A combo's selected index equals its parameter's value. For example, chord 5
                // selects index 5, whose id is 6.
                EXPECT_EQ (cb.getSelectedItemIndex(), (int) antes[fila]) << parametros[fila].id;
            }
            // A chord of 5 gives the last id 6, and a scale of 7 gives 8. In the "top" case index
            // 11 is the "More ..." entry, which does not count as a choice, so both stay 1.
            EXPECT_EQ (v.ultimoAcordeId, c.ultimoAcorde);
            EXPECT_EQ (v.ultimaEscalaId, c.ultimaEscala);
            EXPECT_EQ (p.numAcordes.load(), 11);
            EXPECT_EQ (p.numEscalas.load(), 11);
            EXPECT_EQ (v.ledGenerador.indice, 0);
            EXPECT_EQ (v.ledFreeze.indice, 6);

            std::string notas;
            for (int i = 0; i < 12; ++i)
                notas += i == v.teclado.raiz ? 'R' : (v.teclado.mascara[(size_t) i] ? 'x' : '.');
            EXPECT_EQ (notas, c.notas);
        }
        // Closing wrote data.json. It is removed so the next case opens without a settings file
        // too.
        carpetaDatos().deleteRecursively();
    }
}

//==============================================================================
TEST_F (EditorWindowScale, RootComboDrivesTheKeyboardAndNoRootMarksNothing)
{
    abrir();
    auto& raiz = combo (4);
    // dontSendNotification sets the scale without running its callback, so only the root change
    // below redraws the keyboard.
    combo (3).setSelectedId (3, juce::dontSendNotification); // MAJOR

    // Id 12 is B, which gives root index 11.
    raiz.setSelectedId (12, juce::sendNotificationSync); // B
    EXPECT_EQ (ventana->raizActual, 11);
    EXPECT_EQ (ventana->teclado.raiz, 11);
    // MAJOR on B marks B, C#, D#, E, F#, G# and A#, which are indices 11, 1, 3, 4, 6, 8 and 10.
    const std::vector<bool> bMayor { false, true, false, true, true, false, true, false, true, false, true, true };
    EXPECT_EQ (ventana->mascaraEscala, bMayor);
    EXPECT_EQ (ventana->teclado.mascara, bMayor);

    // Nothing selected: root -1, no note and no red dot. (The attachment
    // would select the first note at once; the callback is run by hand.)
    raiz.setSelectedId (0, juce::dontSendNotification);
    raiz.onChange();
    EXPECT_EQ (ventana->raizActual, -1);
    EXPECT_EQ (ventana->teclado.raiz, -1);
    EXPECT_EQ (ventana->mascaraEscala, std::vector<bool> (12, false));
    EXPECT_EQ (ventana->teclado.mascara, std::vector<bool> (12, false));
}

//==============================================================================
TEST_F (EditorWindowReports, ChordReportSelectsTheEntryAndLeavesTheParameter)
{
    abrir();
    bombearMensajes (30);
    // Drains what the opening and the message loop sent, so the checks below see only what each
    // report causes.
    bloque (procesador);
    const auto antes = valores (procesador);

    // Each pair is the report's float and the combo id it must select: 0.5 gives 6, 1.0 gives 11,
    // and 0.0 gives 1.
    for (const auto& caso : { std::pair { 0.5f, 6 }, { 1.0f, 11 }, { 0.0f, 1 } })
    {
        const float x = caso.first;
        const int id = caso.second; // a plain variable: lambdas capture no structured bindings in C++17
        const auto informe = informeParametroLargo (2, x);
        // The block gives back the report itself as its only event, at position 0.
        EXPECT_EQ (bloque (procesador, entradaDe ({ informe })), (std::vector<Evento> { { 0, informe } }));
        // The box is updated from the message loop, after the audio block, so it is polled until
        // it shows the id.
        EXPECT_TRUE (bombearHasta ([&] { return combo (2).getSelectedId() == id; })) << x;
        bombearMensajes (20);
        // Selecting the entry must not write the chord parameter back, and it must not send
        // anything.
        EXPECT_EQ (valores (procesador), antes);
        EXPECT_EQ (ventana->ultimoAcordeId, 1); // no notification reached the box's handler
        EXPECT_TRUE (bloque (procesador).empty());
    }
}

TEST_F (EditorWindowReports, MidiButtonTogglesTheControlChangeWindowAndMapReportsReachIt)
{
    abrir();
    const int ventanasAntes = juce::TopLevelWindow::getNumTopLevelWindows();

    // Calling onClick directly opens the window synchronously, so both pointers can be checked at
    // once.
    ventana->botonMidi.onClick();
    ASSERT_NE (ventana->ventanaMidi, nullptr);
    ASSERT_NE (ventana->panelMidi, nullptr);
    bombearMensajes (30);

    // The factory map with only the first number changed. The first combo in the panel is the
    // frequency row, so it must come to show 33.
    auto ccs = mapa.ccs;
    ccs[0] = 33;
    bloque (procesador, entradaDe ({ informeMapa (ccs) }));
    auto* primerCombo = [&]() -> juce::ComboBox* {
        for (auto* h : ventana->panelMidi->getChildren())
            if (auto* c = dynamic_cast<juce::ComboBox*> (h))
                return c;
        return nullptr;
    }();
    ASSERT_NE (primerCombo, nullptr);
    EXPECT_TRUE (bombearHasta ([&] { return primerCombo->getText() == "FREQUENCY 33"; }));

    // A second press of the same button closes the window and frees both pointers.
    ventana->botonMidi.onClick();
    EXPECT_EQ (ventana->ventanaMidi, nullptr);
    EXPECT_EQ (ventana->panelMidi, nullptr);
    // The top-level window count goes back to its value before the opening.
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), ventanasAntes);

    // With no window open a map report has nowhere to go, and nothing breaks.
    bloque (procesador, entradaDe ({ informeMapa (mapa.ccs) }));
    bombearMensajes (60);
}

//==============================================================================
// The control-change window as the window's "Midi" button opens it, with the
// callbacks the window gives it.
namespace
{
    using EditorWindowControlChange = VentanaBase;
}

TEST_F (EditorWindowControlChange, SaveAndSendQueuesTheMapAndWritesTheSettingsFile)
{
    abrir();
    bombearMensajes (30);
    // triggerClick goes through the message loop, so the panel is polled for.
    ventana->botonMidi.triggerClick();
    ASSERT_TRUE (bombearHasta ([&] { return ventana->panelMidi != nullptr; }));
    bombearMensajes (30);

    const auto combos = hijosDe<juce::ComboBox> (*ventana->panelMidi);
    ASSERT_EQ (combos.size(), (size_t) numParametrosTotal);
    // An item's id is its number plus 1, so id 78 selects 77. Id 0 leaves the row with no number.
    combos[5]->setSelectedId (78, juce::sendNotificationSync);  // DENSITY 77
    combos[25]->setSelectedId (0, juce::sendNotificationSync);  // DENSITY SPACE: no number
    EXPECT_TRUE (bloque (procesador).empty());

    // A choice neither sends nor writes; only the SAVE & SEND CC button does.
    EXPECT_FALSE (archivoDatos().exists()); // a choice writes nothing
    botonConTexto (*ventana->panelMidi, "SAVE & SEND CC")->triggerClick();
    ASSERT_TRUE (bombearHasta ([&] { return archivoDatos().existsAsFile(); }));

    // After the three header bytes there is one byte per parameter, in number order. Row 5 goes
    // out as 77, and row 25, which has no number, goes out as 127.
    EXPECT_EQ (bloque (procesador), std::vector<Evento> { sysEx ({ 0x7D, 0x12, 0x23, 1, 2, 3, 4, 5, 77, 7, 8, 9, 10, 11, 12, 13, 14,
                                                                    15, 16, 17, 18, 19, 64, 20, 80, 81, 82, 83, 127, 85, 86, 87,
                                                                    88, 89, 90 }) });

    const auto datos = juce::JSON::parse (archivoDatos());
    EXPECT_EQ (datos["version"].toString(), "v1.0");
    EXPECT_EQ ((int) datos["last_preset"], 0);
    // In the file, the row with no number is stored as -1, where the wire carried 127.
    const int numeros[numParametrosTotal] = { 1, 2, 3, 4, 5, 77, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                              17, 18, 19, 64, 20, 80, 81, 82, 83, -1, 85, 86, 87, 88, 89, 90 };
    const auto* mapaEscrito = datos["cc_map"].getArray();
    ASSERT_NE (mapaEscrito, nullptr);
    // The file lists every parameter once, in number order, each with its id and number.
    ASSERT_EQ (mapaEscrito->size(), numParametrosTotal);
    for (int n = 0; n < numParametrosTotal; ++n)
    {
        EXPECT_EQ ((*mapaEscrito)[n]["id"].toString(), juce::String (filaPorNumero (n)->id));
        EXPECT_EQ ((int) (*mapaEscrito)[n]["cc"], numeros[n]) << filaPorNumero (n)->id;
    }

    EXPECT_NE (ventana->ventanaMidi, nullptr); // and the window stays open
}

TEST_F (EditorWindowControlChange, ClosingTheWindowSendsNothingAndWritesNoFile)
{
    abrir();
    bombearMensajes (30);

    // There are three ways to close: the Midi button again, the close button, and Escape delivered
    // through the window's peer.
    const std::pair<const char*, std::function<void (MidiCCWindow&)>> formas[] = {
        { "Midi button", [this] (MidiCCWindow&) { ventana->botonMidi.triggerClick(); } },
        { "close button", [] (MidiCCWindow& v) { v.closeButtonPressed(); } },
        { "Escape", [] (MidiCCWindow& v) { v.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); } },
    };
    // The number goes up on each pass, so each closing is checked against a choice that no earlier
    // pass made.
    int numero = 40;
    for (const auto& forma : formas)
    {
        SCOPED_TRACE (forma.first);
        ventana->botonMidi.triggerClick();
        ASSERT_TRUE (bombearHasta ([&] { return ventana->panelMidi != nullptr; }));
        bombearMensajes (30);
        // The Escape case needs a real peer to take the key press.
        ASSERT_NE (ventana->ventanaMidi->getPeer(), nullptr);

        ++numero;
        // Id numero + 1 picks numero for row 7.
        hijosDe<juce::ComboBox> (*ventana->panelMidi)[7]->setSelectedId (numero + 1, juce::sendNotificationSync);
        forma.second (*ventana->ventanaMidi);
        ASSERT_TRUE (bombearHasta ([&] { return ventana->ventanaMidi == nullptr; }));
        bombearMensajes (30);

        EXPECT_EQ (ventana->panelMidi, nullptr);
        EXPECT_FALSE (archivoDatos().exists());
        EXPECT_TRUE (bloque (procesador).empty());
        // Closing without saving leaves the choice in the table, but nothing is sent and no file
        // is written.
        EXPECT_EQ (parametros[7].cc.load(), numero); // the choice stays in the table
    }
}

//==============================================================================
TEST_F (EditorWindowPaint, IsOneCopyOfABackgroundDrawnOnce)
{
    abrir();
    // The window holds its background as an image. Painting must copy that image pixel for pixel.
    const auto& fondo = ventana->imagenFondo;
    ASSERT_TRUE (fondo.isValid());
    EXPECT_EQ (fondo.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (fondo.getBounds(), juce::Rectangle<int> (0, 0, 960, 570));

    auto pintado = [&] {
        juce::Image img (juce::Image::ARGB, 960, 570, true);
        juce::Graphics g (img);
        ventana->paint (g);
        return img;
    };
    auto iguales = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // A copy taken now lets the later checks prove that neither the stored image nor what gets
    // painted ever changes.
    const auto copia = fondo.createCopy();
    EXPECT_TRUE (iguales (pintado(), copia));

    // Points of the drawing: field, rings, bar, logo, a star's centre, a line.
    auto cerca = [] (juce::Colour a, juce::Colour b) {
        // Two colours match when the sum of their RGB differences is at most 6, which allows for
        // antialiasing.
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= 6;
    };
    const juce::Colour estrella (165, 137, 47);
    const std::tuple<int, int, juce::Colour> puntos[] = {
        { 400, 300, colorDorado },          // between rings
        { 480, 234, colorDoradoOscuro },    // on the right group's outermost ring
        { 1, 300, colorDoradoOscuro },      // on the left group's innermost ring
        { 480, 20, juce::Colours::black },  // the bar
        { 959, 41, juce::Colours::black },
        { 575, 297, estrella },             // the largest star
        { 279 + 17, 234 + 17, estrella },
    };
    for (const auto& [x, y, color] : puntos)
        EXPECT_TRUE (cerca (fondo.getPixelAt (x, y), color)) << x << "," << y << " " << fondo.getPixelAt (x, y).toString();

    // True if any pixel of the rectangle meets the test, scanned row by row over the stored
    // background.
    auto alguno = [&] (juce::Rectangle<int> r, auto&& cumple) {
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (cumple (fondo.getPixelAt (x, y)))
                    return true;
        return false;
    };
    auto noNegro = [] (juce::Colour c) { return c.getBrightness() > 0.3f; };
    EXPECT_TRUE (alguno ({ 16, 8, 20, 26 }, noNegro));    // the logo, 25.2 high, in the bar
    EXPECT_FALSE (alguno ({ 50, 0, 250, 42 }, noNegro));  // and nothing else there
    EXPECT_FALSE (alguno ({ 16, 35, 40, 7 }, noNegro));
    auto pizarra = [] (juce::Colour c) { return c.getRed() < 170; }; // slate, even half-covered; no gold is that dark
    EXPECT_TRUE (alguno ({ 210, 310, 2, 10 }, pizarra));  // the line (211, 303)-(211, 334)
    EXPECT_TRUE (alguno ({ 920, 540, 30, 22 }, pizarra)); // "v1.0", bottom right
    EXPECT_FALSE (alguno ({ 880, 540, 38, 22 }, pizarra));

    // Modes and values change the children, never the background.
    ventana->alternarModoSpace();
    fijar (procesador, "frequency", 0.1f);
    fijar (procesador, "generator", 4.0f);
    EXPECT_TRUE (iguales (fondo, copia));
    EXPECT_TRUE (iguales (pintado(), copia));
}

//==============================================================================
TEST_F (EditorWindowClosing, ReleasesWhatItOpenedAndWritesTheSettings)
{
    // The count is taken before the opening, so the closing must remove every top-level window the
    // window made, including the Midi one.
    const int ventanasAntes = juce::TopLevelWindow::getNumTopLevelWindows();
    abrir();
    // While a window is open, the default look and feel is the window's MinimalLookAndFeel.
    EXPECT_NE (dynamic_cast<MinimalLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    ventana->botonMidi.onClick();
    ventana->botonOndas.onClick();
    bombearMensajes (30);
    ASSERT_NE (ventana->ventanaMidi, nullptr);
    ASSERT_NE (ventana->dialogoOndas.getComponent(), nullptr);
    // The SafePointer turns null when the waveform dialog is deleted, which is how its release is
    // seen after the window itself is gone.
    juce::Component::SafePointer<juce::Component> dialogo (ventana->dialogoOndas.getComponent());

    ventana.reset();
    bombearMensajes (30);

    EXPECT_EQ (dialogo.getComponent(), nullptr);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), ventanasAntes);
    // After closing, the default look and feel is no longer MinimalLookAndFeel.
    EXPECT_EQ (dynamic_cast<MinimalLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_TRUE (carpetaDatos().getChildFile ("data.json").existsAsFile());
}

// The children go after the settings file is written and the default look
// and feel is reset: the space button and the decorations, the space knobs
// last first, the main widgets last first, then the icon buttons and the
// preset bar.
TEST_F (EditorWindowClosing, DestroysTheChildrenInReverseOrderOnceSavedAndUnstyled)
{
    abrir();

    // Records each child's name as it is deleted. It also notes whether, at any deletion, the look
    // and feel was still set or data.json was still missing. Both flags must stay false.
    struct Testigo : juce::ComponentListener
    {
        std::map<juce::Component*, juce::String> nombres;
        std::vector<juce::String> orden;
        bool conAspecto = false, sinArchivo = false;

        void componentBeingDeleted (juce::Component& c) override
        {
            orden.push_back (nombres[&c]);
            conAspecto = conAspecto || dynamic_cast<MinimalLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
            sinArchivo = sinArchivo || ! carpetaDatos().getChildFile ("data.json").existsAsFile();
        }
    } testigo;

    // Reverse creation order: the decorations, then the space knobs from last to first, then the
    // main widgets from last to first, then the icon buttons and the preset bar.
    std::vector<juce::String> esperado { "botonSpace", "ledFreeze", "ledTextura", "ledGenerador", "teclado", "cohete" };
    for (int i = numParametrosSpace; --i >= 0;)
        esperado.push_back (parametros_space[i].id);
    for (int i = numParametros; --i >= 0;)
        esperado.push_back (parametros[i].id);
    for (const char* n : { "botonMidi", "botonOndas", "presetSelector" })
        esperado.push_back (n);

    const std::pair<juce::Component*, const char*> conNombre[] = {
        { &ventana->botonSpace, "botonSpace" }, { &ventana->ledFreeze, "ledFreeze" },       { &ventana->ledTextura, "ledTextura" },
        { &ventana->ledGenerador, "ledGenerador" }, { &ventana->teclado, "teclado" },     { &ventana->cohete, "cohete" },
        { &ventana->botonMidi, "botonMidi" },   { &ventana->botonOndas, "botonOndas" },     { &ventana->presetSelector, "presetSelector" },
    };
    for (const auto& [c, n] : conNombre)
        testigo.nombres[c] = n;
    for (auto* hijo : ventana->getChildren())
    {
        // Row widgets are named by their component ID; the others are named by hand above.
        if (testigo.nombres.count (hijo) == 0)
            testigo.nombres[hijo] = hijo->getComponentID();
        hijo->addComponentListener (&testigo);
    }
    // Every child must have a distinct name, so the list of deletions can match the expected list
    // exactly.
    ASSERT_EQ (testigo.nombres.size(), esperado.size());

    ventana.reset();

    EXPECT_EQ (testigo.orden, esperado);
    EXPECT_FALSE (testigo.conAspecto);
    EXPECT_FALSE (testigo.sinArchivo);
}

//==============================================================================
// Windows open and close while the audio thread decodes reports (chord
// selections, maps, slot lists, knob values) and automation moves knobs. The
// openings must change none of the parameters that only they could touch.
// (Not the chord: a chord report that selects while a slot refill's deferred
// notification is pending hands its entry to the parameter; that is the
// reports' doing, and the opening test covers the chord.)
TEST (EditorWindowLifetimeConcurrency, OpensAndCloses100TimesWhileReportsAndAutomationRun)
{
    GuardaMapaCC mapa;
    carpetaDatos().deleteRecursively();
    QuelmoraProAudioProcessor p;

    // Only parameters that neither the audio thread nor the automation thread writes are watched,
    // so any change to them can only come from an opening.
    const std::map<juce::String, float> vigilados {
        { "octave", 7 }, { "scale", 9 }, { "root", 10 }, { "generator", 4 }, { "texture", 3 },
        { "freeze", 1 }, { "cutoff", 0.8f }, { "shape_space", 0.9f },
    };
    for (const auto& [id, v] : vigilados)
        fijar (p, id, v);

    std::atomic<bool> parar { false };
    // This thread calls processBlock with an empty 64-sample buffer. Each block carries a chord
    // report cycling 0.0..1.0 in tenths and a report for parameter 0. Every eighth block also adds
    // a slot list, chords on multiples of 16 and scales otherwise, plus the factory map.
    std::thread audio ([&] {
        const auto acordes = informeSlots (0x43, 0x1A, acordesPorDefecto, acordesDisponibles);
        const auto escalas = informeSlots (0x33, 0x4A, escalasPorDefecto, escalasDisponibles);
        const auto mapaFabrica = informeMapa (mapa.ccs);
        for (int i = 0; ! parar.load(); ++i)
        {
            juce::AudioBuffer<float> buffer (0, 64);
            auto midi = entradaDe ({ informeParametroLargo (2, (float) (i % 11) / 10.0f),
                                     informeParametroLargo (0, (float) (i % 100) / 100.0f) });
            if (i % 8 == 0) // these are logged: fewer of them
                midi.addEvents (entradaDe ({ i % 16 == 0 ? acordes : escalas, mapaFabrica }), 0, -1, 0);
            p.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    // Automation moves only density and life_space, which are not watched.
    std::thread automatizacion ([&] {
        for (int i = 0; ! parar.load(); ++i)
        {
            fijar (p, "density", (float) (i % 50) / 50.0f);
            fijar (p, "life_space", (float) (i % 7) / 7.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    bool cambiado = false;
    // The loop stops at the first change, so one failure is reported once rather than on every
    // remaining opening.
    for (int i = 0; i < 100 && ! cambiado; ++i)
    {
        {
            QuelmoraProAudioProcessorEditor v (p);
            // Every tenth opening pumps 40 messages and the rest pump 3. Most windows therefore
            // close with deferred work still pending.
            bombearMensajes (i % 10 == 0 ? 40 : 3);
            for (const auto& [id, x] : vigilados)
                if (valor (p, id) != x)
                {
                    ADD_FAILURE() << id << " changed at opening " << i;
                    cambiado = true;
                }
        }
        carpetaDatos().deleteRecursively(); // the next one opens without a settings file too
    }

    // The threads are stopped and joined before the final checks, so nothing writes the parameters
    // while they are read.
    parar = true;
    audio.join();
    automatizacion.join();
    // Pumping the queue again runs any callbacks the last closing left pending.
    bombearMensajes (20);

    for (const auto& [id, x] : vigilados)
        EXPECT_EQ (valor (p, id), x) << id;
    // Once every window is gone, the processor's editorAbierto() must read 0.
    EXPECT_EQ (p.editorAbierto(), 0);
}
