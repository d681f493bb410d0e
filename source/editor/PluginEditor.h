#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CargaOndas.h"
#include "ChordEditorComponent.h"
#include "Decorations.h"
#include "MidiCC.h"
#include "MinimalLookAndFeel.h"
#include "PresetSelector.h"
#include "ReportReceiver.h"
#include "SlotExchange.h"

#include <array>
#include <memory>
#include <vector>

class QuelmoraProAudioProcessor;

// Owned widgets that are destroyed last first, as members are: a plain
// vector's own order of destruction is unspecified (first to last in
// practice).
template <typename Widget>
struct WidgetsPropios : std::vector<std::unique_ptr<Widget>>
{
    WidgetsPropios() = default;
    ~WidgetsPropios()
    {
        while (! this->empty())
            this->pop_back();
    }

    WidgetsPropios (const WidgetsPropios&) = delete;
    WidgetsPropios& operator= (const WidgetsPropios&) = delete;
};

// Checks and corrects one preset value in place by its row's type and range;
// false when the id names no parameter.
bool verificarParametro (const juce::String& id, float& value);

// The plug-in window: the parameters' widgets, the space layer, the preset
// bar, the decorations and the doors to the dialogs.
class QuelmoraProAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuelmoraProAudioProcessorEditor (QuelmoraProAudioProcessor&);
    ~QuelmoraProAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Rows of `parametros` whose widgets are the chord and scale slot boxes.
    static constexpr size_t filaAcordes = 2;
    static constexpr size_t filaEscalas = 3;

    // The widget of row `fila` of `parametros`, or nullptr.
    juce::Component* widgetDeFila (size_t fila) const noexcept
    {
        return fila < componentes.size() ? componentes[fila].get() : nullptr;
    }

    // Combo set-up: items and change callbacks.
    void inicializarOctavas (juce::ComboBox& octava);
    void inicializarAcordes (juce::ComboBox& acordes);
    void inicializarEscalas (juce::ComboBox& escalas, juce::ComboBox& raiz);
    void inicializarModelos (juce::ComboBox& generador, juce::ComboBox& textura);

    void alternarModoSpace();

    // The settings file "data.json".
    void cargarDatos();
    EscrituraDatos guardarDatos();

    // "SAVE & SEND CC": the map to the instrument, then into the settings
    // file; a file not written is told in the control-change window.
    void enviarYGuardarMapaCC();

    // The scale keyboard: the notes of `escala` on `raiz` (-1: no root).
    void actualizarEscala (juce::String escala, int raiz);

    // Chord and scale slots: refill the combo boxes from 11 slot bytes.
    void actualizarComboboxAcorde (const unsigned char* slots);
    void actualizarComboboxEscala (const unsigned char* slots);

    // What the instrument's reports bring to the window.
    void seleccionarAcordeRecibido (int seleccion); // chord combo (componentes[2]), silently
    void refrescarMapaRecibido();                   // the open control-change window, via panelMidi

    // The preset bar's handlers.
    void aplicarPreset (std::vector<ParametroCarga> valores, std::array<uint8_t, 11> acordes,
                        std::array<uint8_t, 11> escalas);
    void guardarPresetActual (juce::String nombre);

    // A short message in the window, dismissed with OK, about a save that
    // did not do all it should (a refused name, a preset or settings file not written).
    void avisar (const juce::String& titulo, const juce::String& mensaje);

    // "SYNC PARAMS TO": the chord and scale slots from the combo boxes, then everything.
    void syncParamEnviarCallback();

    // The chord and scale combos' change handling and the slot editor dialog.
    // A "More ..." entry that a preset apply left selected (saved so, or the
    // only entry of a list the preset left empty) stays on show.
    void cambioComboAcordes();
    void cambioComboEscalas();
    bool masDePreset (const juce::ComboBox& combo) const;
    void abrirEditorSlots (const LadoSlots& lado, juce::ComboBox& combo);

    //==============================================================================
    QuelmoraProAudioProcessor& procesador;
    MinimalLookAndFeel lookAndFeel;
    juce::Image imagenFondo;
    PresetSelector presetSelector;
    juce::DrawableButton botonOndas { "Ondas", juce::DrawableButton::ImageFitted };
    juce::DrawableButton botonMidi { "Midi", juce::DrawableButton::ImageFitted };
    std::unique_ptr<MidiCCWindow> ventanaMidi;
    MidiCC* panelMidi = nullptr;
    int ultimoAcordeId = 1;
    int ultimaEscalaId = 1;
    std::vector<juce::String> nombresNotas { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
    std::vector<bool> mascaraEscala;
    int raizActual = 0;
    WidgetsPropios<juce::Component> componentes;
    WidgetsPropios<juce::Slider> slidersSpace;
    Cohete cohete;
    TecladoPuntos teclado;
    Leds ledGenerador;
    Leds ledTextura;
    Leds ledFreeze;
    juce::TextButton botonSpace { "SPACE!" };
    bool modoSpace = false;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    // Dialogs launched from the window; closed with it, so none outlives it.
    juce::Component::SafePointer<juce::DialogWindow> dialogoSlots;
    juce::Component::SafePointer<juce::DialogWindow> dialogoOndas;

    // The message of the last save that needed one, shown inside the window
    // until it is dismissed; it goes with the window.
    std::unique_ptr<juce::AlertWindow> avisoGuardar;

    // Preset applies whose deferred notifications are still to come; while
    // any is, a slot box showing its "More ..." entry opens no slot editor.
    int presetsEnCurso = 0;

    // The decoders' hand-offs for this window. Keep it the last member, so
    // that it stops before the widgets its callbacks reach are destroyed.
    ReportReceiver receptorInformes;

private:
    void dibujarFondo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelmoraProAudioProcessorEditor)
};
