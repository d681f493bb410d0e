#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

#include "../device/parametros.h"

class QuelmoraProAudioProcessor;

// The control-change assignment panel: one combo per parameter showing the
// controller number of its row (item id = number + 1, "NONE" for 0, no item
// for 127 or -1), and the four exchanges with the instrument. The rows' `cc`
// fields are the only store: a choice writes its row at once and sends nothing.
class MidiCC : public juce::Component,
               public juce::Button::Listener,
               public juce::ComboBox::Listener
{
public:
    // Callbacks for "REQUEST CC", "SAVE & SEND CC", "SYNC PARAMS TO" and
    // "SYNC PARAMS FROM", in that order.
    MidiCC (QuelmoraProAudioProcessor& procesador,
            std::function<void()> pedirMapa,
            std::function<void()> enviarMapa,
            std::function<void()> syncEnviar,
            std::function<void()> syncRecibir);
    ~MidiCC() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // Shows every row's current number without reporting a change; a number
    // without an item shows an empty box and stays in its row.
    void refrescarCombosDesdeParametros();

    // A short message in the panel, dismissed with OK (a map not saved).
    void avisar (const juce::String& titulo, const juce::String& mensaje);

private:
    QuelmoraProAudioProcessor& procesador;
    juce::TextButton botonPedirCC { "REQUEST CC" };
    juce::TextButton botonEnviarCC { "SAVE & SEND CC" };
    std::array<juce::ComboBox, numParametrosTotal> combosCC; // element = parameter number
    std::function<void()> onPedirMapa, onEnviarMapa, onSyncEnviar, onSyncRecibir;
    juce::TextButton botonSyncEnviar { "SYNC PARAMS TO" };
    juce::TextButton botonSyncRecibir { "SYNC PARAMS FROM" };
    std::unique_ptr<juce::AlertWindow> aviso;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCC)
};

// The top-level window that holds the panel. Its close button and Escape both
// go to `onCerrar`, which may destroy the window.
class MidiCCWindow : public juce::DialogWindow
{
public:
    MidiCCWindow (const juce::String& titulo, juce::Colour fondo, bool escapeCierra,
                  bool enEscritorio = true, float escala = 1.0f);
    ~MidiCCWindow() override;

    void closeButtonPressed() override;

    // DialogWindow only hides itself on Escape; here it closes like the close button.
    bool escapeKeyPressed() override;

    std::function<void()> onCerrar;

private:
    const bool escapeCierra;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCCWindow)
};

//==============================================================================
// The editor's side of the window.

// Builds the window around the panel: not modal, native title bar with a
// close button, fixed 680 x 490, centred on the main display, still hidden.
std::unique_ptr<MidiCCWindow> crearVentanaMidiCC (std::unique_ptr<MidiCC> panel);

// The "Midi" button: opens the window when `ventana` is empty, closes it
// otherwise. `ventana` and `panel` are the editor's members, set and cleared
// together; the window's close button and Escape close it through them, so
// they must outlive the window (the editor closes it in its destructor).
void alternarVentanaMidiCC (std::unique_ptr<MidiCCWindow>& ventana, MidiCC*& panel,
                            const std::function<std::unique_ptr<MidiCC>()>& crearPanel);

// Hides and destroys an open window at once and clears both members.
void cerrarVentanaMidiCC (std::unique_ptr<MidiCCWindow>& ventana, MidiCC*& panel);

// The slot bytes a chord or scale combo lists: for its first 11 items, the
// position of the item text in `disponibles` (exact match), 99 where it has
// none or there is no item.
std::array<unsigned char, 11> slotsDesdeCombo (const juce::ComboBox& combo, const juce::StringArray& disponibles);

// "SYNC PARAMS TO": gathers the scale and chord slots from the editor's scale
// and chord widgets and pushes everything. Sends nothing, and returns false,
// when either widget is missing or not a combo box.
bool sincronizarParametrosHacia (QuelmoraProAudioProcessor& procesador,
                                 juce::Component* comboEscalas, juce::Component* comboAcordes);
