#include "PluginEditor.h"

#include "../device/PluginProcessor.h"

QuelmoraProAudioProcessorEditor::QuelmoraProAudioProcessorEditor (QuelmoraProAudioProcessor& p)
    : juce::AudioProcessorEditor (p), procesador (p),
      receptorInformes (p, { [this] (int sel) { seleccionarAcordeRecibido (sel); },
                             [this] { refrescarMapaRecibido(); },
                             [this] (const unsigned char* s) { actualizarComboboxEscala (s); },
                             [this] (const unsigned char* s) { actualizarComboboxAcorde (s); } })
{
    setSize (960, 570);
}

QuelmoraProAudioProcessorEditor::~QuelmoraProAudioProcessorEditor() = default;

void QuelmoraProAudioProcessorEditor::paint (juce::Graphics&) {}

void QuelmoraProAudioProcessorEditor::resized() {}

//==============================================================================
// Reports from the instrument. The widgets they update are not built yet.
void QuelmoraProAudioProcessorEditor::actualizarComboboxAcorde (const unsigned char*) {}
void QuelmoraProAudioProcessorEditor::actualizarComboboxEscala (const unsigned char*) {}
void QuelmoraProAudioProcessorEditor::seleccionarAcordeRecibido (int) {}
void QuelmoraProAudioProcessorEditor::refrescarMapaRecibido() {}
