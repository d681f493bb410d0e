/*
 * Builds and runs the plug-in window. The constructor creates one widget per row of `parametros`,
 * keeping `componentes[i]` at row i. It binds knobs and toggles to the processor's parameter state
 * at once, and combo boxes only after they are filled; then it adds a hidden layer of space knobs
 * and loads the settings file. resized() places every widget from its row's bounds, paint() copies
 * a background image rendered once, and alternarModoSpace() swaps which layer takes clicks. The
 * report receiver's callbacks land in the chord-selection and map-refresh methods; the destructor
 * closes dialogs, saves settings and drops the attachments before any widget is destroyed.
 */
#include "PluginEditor.h"

#include "../device/PluginProcessor.h"
#include "BinaryData.h"
#include "Constantes.h"
#include "Svg.h"

#include <utility>

namespace
{
    // The fixed size of the window and of the background image; resized() places most widgets at
    // absolute pixels inside it.
    constexpr int anchoVentana = 960;
    constexpr int altoVentana = 570;

    // A widget's bounds from its row: centre, width and height, each half
    // taken in whole pixels before it is subtracted from the centre.
    juce::Rectangle<int> limitesDeFila (const ParametroDef& fila)
    {
        // A row with bounds {100, 50, 41, 31} gives 41 / 2 = 20 and 31 / 2 = 15, so the rectangle
        // starts at (80, 35) and is 41 by 31; an odd size leans one pixel right or down of the
        // centre.
        const int ancho = (int) fila.bounds[2];
        const int alto = (int) fila.bounds[3];
        return { (int) (fila.bounds[0] - (float) (ancho / 2)), (int) (fila.bounds[1] - (float) (alto / 2)), ancho, alto };
    }

    // A rotary knob as every knob row gets it; the look and feel draws its
    // name under it.
    std::unique_ptr<juce::Slider> nuevoKnob (const ParametroDef& fila)
    {
        auto knob = std::make_unique<juce::Slider>();
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setName (fila.nombre);
        knob->setComponentID (fila.id);
        return knob;
    }

    // A slot box's selection as its last id, unless it is none or "More ...".
    void recordarIdReal (const juce::ComboBox* combo, int& ultimoId)
    {
        // A selected id of zero means nothing is selected; the null check leaves `ultimoId`
        // untouched when the row holds no combo box.
        if (combo != nullptr && combo->getSelectedId() > 0 && combo->getSelectedId() != idMasEntradas)
            ultimoId = combo->getSelectedId();
    }

    // Each ring is drawn as a 33-pixel outline; x and y are the top-left of its bounding square
    // and d its diameter, so each ring runs past an edge of the window and is clipped.
    struct Anillo { float x, y, d; };

    // Right group first, then left group, each from the innermost ring out.
    constexpr Anillo anillos[] = {
        { 944.f, 89.f, 290.f },  { 899.f, 44.f, 380.f },   { 852.f, -3.f, 475.f },   { 797.f, -58.f, 585.f },
        { 737.f, -118.f, 705.f }, { 666.f, -189.f, 846.f }, { 581.f, -274.f, 1016.f }, { 480.f, -375.f, 1219.f },
        { -274.f, 89.f, 290.f }, { -319.f, 44.f, 380.f },  { -366.f, -3.f, 475.f },  { -421.f, -58.f, 585.f },
        { -481.f, -118.f, 705.f }, { -552.f, -189.f, 846.f }, { -637.f, -274.f, 1016.f }, { -738.f, -375.f, 1219.f },
    };

    // Star icons: the top-left corner and the side of the square each one is fitted into.
    struct Estrella { float x, y, lado; };

    constexpr Estrella estrellas[] = {
        { 139.f, 340.f, 17.f }, { 257.f, 265.f, 27.f }, { 279.f, 234.f, 34.f }, { 349.f, 67.f, 21.f },
        { 550.f, 272.f, 51.f }, { 678.f, 445.f, 22.f }, { 764.f, 128.f, 22.f },
    };

    // Thin connector lines, each given as x1, y1, x2, y2.
    constexpr float lineas[][4] = {
        { 119.f, 166.f, 176.f, 217.f }, { 176.f, 278.f, 119.f, 329.f }, { 211.f, 303.f, 211.f, 334.f },
        { 242.f, 476.f, 306.f, 446.f }, { 381.f, 391.f, 443.f, 343.f }, { 377.f, 449.f, 399.f, 470.f },
        { 516.f, 343.f, 579.f, 391.f }, { 365.f, 121.f, 412.f, 134.f }, { 548.f, 134.f, 595.f, 121.f },
        { 785.f, 444.f, 841.f, 393.f }, { 840.f, 329.f, 783.f, 278.f }, { 749.f, 303.f, 749.f, 334.f },
    };
}

//==============================================================================
QuelmoraProAudioProcessorEditor::QuelmoraProAudioProcessorEditor (QuelmoraProAudioProcessor& p)
    : juce::AudioProcessorEditor (p), procesador (p),
      receptorInformes (p, { [this] (int sel) { seleccionarAcordeRecibido (sel); },
                             [this] { refrescarMapaRecibido(); },
                             [this] (const unsigned char* s) { actualizarComboboxEscala (s); },
                             [this] (const unsigned char* s) { actualizarComboboxAcorde (s); } })
{
    // Set as the default for components created from here on; the destructor resets it to nullptr
    // before the `lookAndFeel` member is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // Drawn before any child exists; it depends only on constants and embedded images.
    dibujarFondo();

    addAndMakeVisible (presetSelector);
    // A loaded preset is passed on: the parameter values by move, the 11 chord and 11 scale slot
    // bytes as arrays.
    presetSelector.onPresetCargado = [this] (auto valores, auto acordes, auto escalas) {
        aplicarPreset (std::move (valores), acordes, escalas);
    };
    presetSelector.onGuardar = [this] (juce::String nombre) { guardarPresetActual (nombre); };

    // The buttons keep copies of the icons; these go at the end of the block.
    {
        const auto ondas = dibujoSvg (BinaryData::ondas_svg);
        const auto ondasEncima = dibujoSvg (BinaryData::ondas_hover_svg);
        botonOndas.setImages (ondas.get(), ondasEncima.get());
        addAndMakeVisible (botonOndas);
        // The dialog is held in a SafePointer, so the destructor can delete it while it is open
        // and nothing dangles once it has closed itself.
        botonOndas.onClick = [this] { dialogoOndas = abrirDialogoOndas (subidaDeTabla (procesador)); };

        const auto midi = dibujoSvg (BinaryData::midi_svg);
        const auto midiEncima = dibujoSvg (BinaryData::midi_hover_svg);
        botonMidi.setImages (midi.get(), midiEncima.get());
        addAndMakeVisible (botonMidi);
        botonMidi.onClick = [this] {
            // Opens or closes the control-change window, building the panel through the factory
            // below; its four callbacks request the map, send and save it, and sync parameters
            // each way.
            alternarVentanaMidiCC (ventanaMidi, panelMidi, [this] {
                return std::make_unique<MidiCC> (
                    procesador,
                    [this] { procesador.pedirMapaCC(); },
                    [this] { enviarYGuardarMapaCC(); },
                    [this] { syncParamEnviarCallback(); },
                    [this] { procesador.syncParamsRecibir(); });
            });
        };
    }

    // One widget per main row. The combo boxes are attached further down,
    // once they hold their items: attached while empty, they would show no
    // value and could set their parameter to its minimum.
    for (auto& fila : parametros)
    {
        std::unique_ptr<juce::Component> widget;

        if (fila.control == tipoControl::knob)
        {
            auto knob = nuevoKnob (fila);
            addAndMakeVisible (*knob);
            // Attached at once: a knob needs no items, and the attachment sets it to the
            // parameter's current value.
            sliderAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (procesador.apvts, fila.id, *knob));
            widget = std::move (knob);
        }
        else if (fila.control == tipoControl::combo)
        {
            auto combo = std::make_unique<juce::ComboBox>();
            combo->setName (fila.nombre);
            combo->setJustificationType (juce::Justification::centred);
            combo->setComponentID (fila.id);
            addAndMakeVisible (*combo);
            widget = std::move (combo);
        }
        else
        {
            auto boton = std::make_unique<juce::TextButton> (fila.nombre);
            // A toggle, so the button attachment stores on and off as the parameter's two states.
            boton->setClickingTogglesState (true);
            boton->setComponentID (fila.id);
            addAndMakeVisible (*boton);
            buttonAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (procesador.apvts, fila.id, *boton));
            widget = std::move (boton);
        }

        // Pushed for every row, so index i of `componentes` is row i of `parametros`; resized(),
        // widgetDeFila() and the combo attachment loop below all rely on that.
        componentes.push_back (std::move (widget));
    }

    addAndMakeVisible (botonSpace);
    botonSpace.onClick = [this] { alternarModoSpace(); };

    // A row's widget as a combo box, or nullptr when the index is out of range or the row holds
    // another kind of widget, so each set-up below is skipped rather than misapplied.
    auto comboEn = [this] (size_t i) {
        return i < componentes.size() ? dynamic_cast<juce::ComboBox*> (componentes[i].get()) : nullptr;
    };

    // Rows 1, 2, 3 with 4, and 9 with 12 are the combo boxes filled here; row 2 is also
    // `filaAcordes` and row 3 `filaEscalas`.
    if (auto* octava = comboEn (1))
        inicializarOctavas (*octava);
    if (auto* acordes = comboEn (2))
        inicializarAcordes (*acordes);
    if (auto* escalas = comboEn (3))
        if (auto* raiz = comboEn (4))
            inicializarEscalas (*escalas, *raiz);
    if (auto* generador = comboEn (9))
        if (auto* textura = comboEn (12))
            inicializarModelos (*generador, *textura);

    // Attached now, each box selects its parameter's item at once. Their
    // change callbacks are held back meanwhile: merely opening the window
    // must light no LED, open no slot editor and send nothing.
    for (size_t i = 0; i < componentes.size(); ++i)
    {
        if (auto* combo = comboEn (i))
        {
            // The handler is taken out, leaving none, and put back only after the attachment has
            // made its first selection.
            auto alCambiar = std::exchange (combo->onChange, nullptr);
            comboAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (procesador.apvts, parametros[i].id, *combo));
            combo->onChange = std::move (alCambiar);
        }
    }

    // What the boxes now show counts as the last choice, and the keyboard
    // shows that scale on that root.
    recordarIdReal (comboEn (2), ultimoAcordeId);
    recordarIdReal (comboEn (3), ultimaEscalaId);
    if (auto* escalas = comboEn (3))
        if (auto* raiz = comboEn (4))
            actualizarEscala (escalas->getText(), raiz->getSelectedId() - 1);

    addAndMakeVisible (cohete);
    addAndMakeVisible (teclado);
    addAndMakeVisible (ledGenerador);
    addAndMakeVisible (ledTextura);
    // Starts at 6, the value the click handler below gives while the toggle is off.
    ledFreeze.indice = 6;
    addAndMakeVisible (ledFreeze);

    // Row 19 is taken as the freeze toggle; without that row, or if it holds no TextButton, the
    // LED is left unwired.
    if (componentes.size() > 19)
    {
        if (auto* freeze = dynamic_cast<juce::TextButton*> (componentes[19].get()))
        {
            // The raw pointer stays valid for the callback's life, since `componentes` owns the
            // button for as long as the window exists.
            freeze->onClick = [this, freeze] {
                ledFreeze.indice = freeze->getToggleState() ? 0 : 6;
                ledFreeze.repaint();
            };
        }
    }

    // Space rows are all knobs and go into `slidersSpace` in the order of `parametros_space`,
    // which resized() relies on.
    for (auto& fila : parametros_space)
    {
        auto knob = nuevoKnob (fila);
        addAndMakeVisible (*knob);
        sliderAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (procesador.apvts, fila.id, *knob));
        slidersSpace.push_back (std::move (knob));
    }

    // The window opens in normal mode: the space knobs stay laid out but are transparent and let
    // clicks through to the widgets beneath.
    modoSpace = false;
    for (auto& knob : slidersSpace)
    {
        knob->setAlpha (0.0f);
        knob->setInterceptsMouseClicks (false, false);
    }

    // Loaded once every widget and attachment has been created.
    cargarDatos();

    // setSize triggers resized(), which needs every widget created above.
    setSize (anchoVentana, altoVentana);
}

QuelmoraProAudioProcessorEditor::~QuelmoraProAudioProcessorEditor()
{
    // Nothing opened from this window may outlive it.
    cerrarVentanaMidiCC (ventanaMidi, panelMidi);
    // A SafePointer holds nullptr once its dialog is gone, and deleting nullptr does nothing.
    delete dialogoSlots.getComponent();
    delete dialogoOndas.getComponent();

    // Saved while the widgets and attachments are still alive.
    guardarDatos();

    // Attachments go before the widgets they listen to, each list last first; the widgets are
    // members and die only after this body.
    while (! sliderAttachments.empty())
        sliderAttachments.pop_back();
    buttonAttachments.clear();
    while (! comboAttachments.empty())
        comboAttachments.pop_back();

    // Reset before the `lookAndFeel` member is destroyed, so no component is left pointing at a
    // dead default.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // The members go next, in reverse order: the decorations and the space
    // button, then the space knobs and the main widgets, each last first.
}

//==============================================================================
void QuelmoraProAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The cached image is 960 by 570, the window's fixed size, so it covers the whole window with
    // no further drawing.
    g.drawImageAt (imagenFondo, 0, 0);
}

void QuelmoraProAudioProcessorEditor::resized()
{
    const int w = getWidth();
    // At the 960-pixel width, p = 336: the preset bar starts at x = 312 and is 302 wide, the MIDI
    // button sits at 918 and the waves button at int(870.75) = 870.
    const float p = (float) w * 0.35f;

    presetSelector.setBounds ((int) (((float) w - p) * 0.5f), 5, (int) (p * 0.9f), 28);
    botonMidi.setBounds (w - 42, 5, 31, 31);
    botonOndas.setBounds ((int) (w - 42 - 47.25), 5, 31, 31);

    for (size_t i = 0; i < componentes.size(); ++i)
        componentes[i]->setBounds (limitesDeFila (parametros[i]));

    // Fixed pixels, matching the background drawn at the fixed window size.
    teclado.setBounds (414, 497, 132, 44);
    ledGenerador.setBounds (204, 339, 14, 14);
    ledTextura.setBounds (742, 339, 14, 14);
    ledFreeze.setBounds (868, 191, 14, 14);
    botonSpace.setBounds (448, 234, 64, 25);

    // Space knobs get their bounds whether or not they are shown, so switching modes needs no
    // other layout step.
    for (size_t i = 0; i < slidersSpace.size(); ++i)
        slidersSpace[i]->setBounds (limitesDeFila (parametros_space[i]));

    cohete.setBounds (457, 374, 46, 96);
}

// Drawn once: every later repaint of the window is a copy of this image.
void QuelmoraProAudioProcessorEditor::dibujarFondo()
{
    const auto estrella = dibujoSvg (BinaryData::estrella_svg);
    const auto logo = juce::Drawable::createFromImageData (BinaryData::isotipo_svg, (size_t) BinaryData::isotipo_svgSize);

    // A transparent ARGB image at the window's fixed size; fillAll below then covers it.
    imagenFondo = juce::Image (juce::Image::ARGB, anchoVentana, altoVentana, true);
    juce::Graphics g (imagenFondo);

    g.fillAll (colorDorado);

    g.setColour (colorDoradoOscuro);
    for (const auto& a : anillos)
        g.drawEllipse (a.x, a.y, a.d, a.d, 33.0f);

    g.setColour (juce::Colours::black);
    // The black top bar, 42 pixels high, where the preset bar and the two icon buttons sit.
    g.fillRect (0, 0, anchoVentana, 42);

    // 25.2 pixels high, centred in the height of the bar.
    if (logo != nullptr && logo->getHeight() > 0)
    {
        const auto alto = (float) logo->getHeight();
        const float s = 25.2f / alto;
        // After scaling the logo is 25.2 high, so t = 42 - 25.2 = 16.8 whatever its own size: it
        // is offset 16.8 to the right and 8.4 down, which centres it vertically in the bar.
        const float t = 42.0f - alto * s;
        logo->setTransform (juce::AffineTransform::scale (s).translated (t, t * 0.5f));
        logo->draw (g, 1.0f);
    }

    if (estrella != nullptr)
        for (const auto& e : estrellas)
            estrella->drawWithin (g, { e.x, e.y, e.lado, e.lado }, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (colorPizarra);
    for (const auto& l : lineas)
        g.drawLine (l[0], l[1], l[2], l[3], 1.0f);

    g.setFont (customFont);
    // Right-aligned in a 30 by 22 box that ends 10 pixels from the right edge and 8 from the
    // bottom.
    g.drawText (versionPlugin, juce::Rectangle<int> (920, 540, 30, 22), juce::Justification::bottomRight, true);
}

//==============================================================================
void QuelmoraProAudioProcessorEditor::inicializarOctavas (juce::ComboBox& octava)
{
    // Ids 1..9 in this order, so "FULL" is id 1 and octave 7 is id 9.
    octava.addItemList ({ "FULL", "OCT.", "1", "2", "3", "4", "5", "6", "7" }, 1);
}

void QuelmoraProAudioProcessorEditor::inicializarAcordes (juce::ComboBox& acordes)
{
    // Default chord names take ids from 1 upward; the "More ..." entry takes the fixed
    // `idMasEntradas`, which recordarIdReal never records.
    acordes.addItemList (acordesPorDefecto, 1);
    acordes.addItem (textoMasAcordes, idMasEntradas);
    acordes.onChange = [this] { cambioComboAcordes(); };

    // The instrument's decoding follows the list the box shows.
    procesador.numAcordes = acordesPorDefecto.size();
}

void QuelmoraProAudioProcessorEditor::inicializarEscalas (juce::ComboBox& escalas, juce::ComboBox& raiz)
{
    escalas.addItemList (escalasPorDefecto, 1);
    escalas.addItem (textoMasEscalas, idMasEntradas);
    procesador.numEscalas = escalasPorDefecto.size();

    // Root ids are 1..12 for C..B, so the selected id minus 1 is the pitch class 0..11.
    for (size_t i = 0; i < nombresNotas.size(); ++i)
        raiz.addItem (nombresNotas[i], (int) i + 1);

    escalas.onChange = [this] { cambioComboEscalas(); };
    // The boxes are captured by reference; `componentes` owns both for the window's life.
    raiz.onChange = [this, &escalas, &raiz] { actualizarEscala (escalas.getText(), raiz.getSelectedId() - 1); };

    // Twelve entries, one per pitch class, all false until actualizarEscala runs.
    mascaraEscala.assign (12, false);
}

void QuelmoraProAudioProcessorEditor::inicializarModelos (juce::ComboBox& generador, juce::ComboBox& textura)
{
    generador.addItemList (modelos, 1);
    textura.addItemList (efectos, 1);

    // Item ids 1..5 light colours 0..4; nothing selected lights colour 0.
    auto enlazarLed = [] (juce::ComboBox& combo, Leds& led) {
        combo.onChange = [&combo, &led] {
            led.indice = (juce::int8) juce::jmax (0, combo.getSelectedId() - 1);
            led.repaint();
        };
    };
    enlazarLed (generador, ledGenerador);
    enlazarLed (textura, ledTextura);
}

//==============================================================================
void QuelmoraProAudioProcessorEditor::alternarModoSpace()
{
    modoSpace = ! modoSpace;

    for (auto& widget : componentes)
    {
        // In space mode the envelope widget vanishes entirely and the others dim to 35%; none of
        // them takes clicks.
        const bool esEnvelope = widget->getComponentID() == "envelope";
        widget->setAlpha (modoSpace ? (esEnvelope ? 0.0f : 0.35f) : 1.0f);
        widget->setInterceptsMouseClicks (! modoSpace, false);
    }

    for (auto& knob : slidersSpace)
    {
        knob->setAlpha (modoSpace ? 1.0f : 0.0f);
        knob->setInterceptsMouseClicks (modoSpace, false);
    }

    botonSpace.setButtonText (modoSpace ? "BACK" : "SPACE!");

    // Called so the new alphas and button text show at once.
    resized();
    repaint();
}

void QuelmoraProAudioProcessorEditor::actualizarEscala (juce::String escala, int raiz)
{
    raizActual = raiz;
    // Cleared first, so an unknown scale name or a missing root leaves all twelve notes unmarked.
    mascaraEscala.assign (12, false);

    // Without a root (-1 while the root box shows nothing) no note is marked.
    const auto intervalos = intervalosEscala.find (escala);
    // Each interval is added to the root modulo 12: root 11 with an interval of 4 marks index 3.
    if (juce::isPositiveAndBelow (raiz, 12) && intervalos != intervalosEscala.end())
        for (int v : intervalos->second)
            mascaraEscala[(size_t) ((raiz + v) % 12)] = true;

    teclado.mascara = mascaraEscala;
    teclado.repaint();
    teclado.raiz = raizActual;
    teclado.repaint();
}

void QuelmoraProAudioProcessorEditor::seleccionarAcordeRecibido (int seleccion)
{
    // A received selection s shows as item id s + 1, so 0 picks the first chord; with
    // dontSendNotification no change callback or listener runs, so no slot editor opens.
    if (auto* acordes = dynamic_cast<juce::ComboBox*> (widgetDeFila (filaAcordes)))
        acordes->setSelectedId (seleccion + 1, juce::dontSendNotification);
}

void QuelmoraProAudioProcessorEditor::refrescarMapaRecibido()
{
    // Nothing is refreshed while `panelMidi` is nullptr.
    if (panelMidi != nullptr)
        panelMidi->refrescarCombosDesdeParametros();
}
