#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ReportReceiver.h"

class QuelmoraProAudioProcessor;

class QuelmoraProAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuelmoraProAudioProcessorEditor (QuelmoraProAudioProcessor&);
    ~QuelmoraProAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // What the instrument's reports bring to the window (message thread).
    void actualizarComboboxAcorde (const unsigned char* slots);
    void actualizarComboboxEscala (const unsigned char* slots);
    void seleccionarAcordeRecibido (int seleccion); // chord combo (componentes[2]), silently
    void refrescarMapaRecibido();                   // the open control-change window, via panelMidi

private:
    QuelmoraProAudioProcessor& procesador;

    // The decoders' hand-offs for this window. Keep it the last member, so
    // that it stops before the widgets its callbacks reach are destroyed.
    ReportReceiver receptorInformes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelmoraProAudioProcessorEditor)
};
