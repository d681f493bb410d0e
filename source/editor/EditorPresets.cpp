// The window's settings file and preset handlers.
#include "PluginEditor.h"

#include "../device/PluginProcessor.h"

bool verificarParametro (const juce::String&, float&) { return false; }

void QuelmoraProAudioProcessorEditor::cargarDatos() {}
void QuelmoraProAudioProcessorEditor::guardarDatos() {}
void QuelmoraProAudioProcessorEditor::aplicarPreset (std::vector<ParametroCarga>, std::array<uint8_t, 11>, std::array<uint8_t, 11>) {}
void QuelmoraProAudioProcessorEditor::guardarPresetActual (juce::String) {}
