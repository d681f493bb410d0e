#pragma once

// The preset bar at the top of the window: "<" and ">", an editable combo box
// listing the preset files of the presets folder (then the built-in
// template), and a save button.
//
// It touches no widget of the window, no parameter and no instrument message:
// a loaded preset goes out through onPresetCargado, the save button hands the
// current name to onGuardar, and the window does the rest.

#include "PresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetSelector : public juce::Component,
                       private juce::Button::Listener,
                       private juce::ComboBox::Listener
{
public:
    PresetSelector();
    ~PresetSelector() override;

    // At most this many preset files are listed: the first valid ones in name order.
    static constexpr int maxPresetsListados = 128;

    // The entry of the built-in template in nombresPresets, and its item in the combo.
    static inline const juce::String nombrePlantilla { "Template" };
    static inline const juce::String textoItemPlantilla { "New template" };

    std::function<void (juce::String)> onGuardar;
    std::function<void (std::vector<ParametroCarga>, std::array<uint8_t, 11>, std::array<uint8_t, 11>)> onPresetCargado;

    juce::TextButton botonAnterior { "<" };
    juce::TextButton botonSiguiente { ">" };
    juce::DrawableButton botonGuardar { "Guardar", juce::DrawableButton::ImageFitted };
    juce::ComboBox comboPresets;

    juce::StringArray nombresPresets;   // listed names, then "Template"
    int indiceActual = 0;               // current entry = item index in comboPresets
    juce::String nombreActual;          // current entry's name, or the text typed into the combo
    juce::String presetPorDefecto;      // the embedded default preset

    // Rescans the folder, rebuilds the list and the combo, then makes the
    // entry that was current (found again by name, else entry 0) current and
    // loads it.
    void findAvailablePresets();

    // The rescan after a save under `nombre`, which loads nothing: the window
    // already shows what was saved. The entry of that name becomes current
    // when it is listed; otherwise (a file that could not be written, or past
    // the first 128) the combo goes on showing the name, which stays the one a
    // save uses, while indiceActual keeps the entry that was current (found
    // again by name, else entry 0).
    void listarGuardado (const juce::String& nombre);

    // Read through the bounded reader: a file that cannot be read, or is
    // refused before parsing, is not a preset.
    static bool isValidPresetFile (const juce::File&);

    // Loads entry `index` (the last one is the template) and hands it to
    // onPresetCargado when that is set. A file that no longer passes the test
    // hands on nothing; the file is read once, and what was tested is what is
    // handed on.
    void cargarPreset (int index);

    // Limits i to the combo's items and makes it current without a change
    // message; seleccionarYCargar then loads it.
    void seleccionar (int i);
    void seleccionarYCargar (int i);

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // Lists the folder into nombresPresets and the combo; selects nothing.
    void escanear();
    juce::String nombreEntradaActual() const;
    int indiceDe (const juce::String& nombre) const;   // -1 when empty or not listed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSelector)
};
