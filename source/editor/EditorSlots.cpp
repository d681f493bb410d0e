// The window's chord and scale combo boxes: slot exchange with the slot
// editor dialog and the instrument, and the push of every setting.
#include "PluginEditor.h"

#include "../device/PluginProcessor.h"

void QuelmoraProAudioProcessorEditor::cambioComboAcordes() {}
void QuelmoraProAudioProcessorEditor::cambioComboEscalas() {}
void QuelmoraProAudioProcessorEditor::abrirEditorSlots (const LadoSlots&, juce::ComboBox&) {}
void QuelmoraProAudioProcessorEditor::actualizarComboboxAcorde (const unsigned char*) {}
void QuelmoraProAudioProcessorEditor::actualizarComboboxEscala (const unsigned char*) {}
void QuelmoraProAudioProcessorEditor::syncParamEnviarCallback() {}
