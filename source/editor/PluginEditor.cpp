#include "PluginEditor.h"

#include "../device/PluginProcessor.h"

QuelmoraProAudioProcessorEditor::QuelmoraProAudioProcessorEditor (QuelmoraProAudioProcessor& p)
    : juce::AudioProcessorEditor (p), procesador (p)
{
    setSize (960, 570);
}

QuelmoraProAudioProcessorEditor::~QuelmoraProAudioProcessorEditor() = default;

void QuelmoraProAudioProcessorEditor::paint (juce::Graphics&) {}

void QuelmoraProAudioProcessorEditor::resized() {}
