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
void QuelmoraProAudioProcessorEditor::dibujarFondo() {}
void QuelmoraProAudioProcessorEditor::inicializarOctavas (juce::ComboBox&) {}
void QuelmoraProAudioProcessorEditor::inicializarAcordes (juce::ComboBox&) {}
void QuelmoraProAudioProcessorEditor::inicializarEscalas (juce::ComboBox&, juce::ComboBox&) {}
void QuelmoraProAudioProcessorEditor::inicializarModelos (juce::ComboBox&, juce::ComboBox&) {}
void QuelmoraProAudioProcessorEditor::alternarModoSpace() {}
void QuelmoraProAudioProcessorEditor::actualizarEscala (juce::String, int) {}
void QuelmoraProAudioProcessorEditor::seleccionarAcordeRecibido (int) {}
void QuelmoraProAudioProcessorEditor::refrescarMapaRecibido() {}
