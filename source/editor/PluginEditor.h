#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuelmoraProAudioProcessor;

class QuelmoraProAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuelmoraProAudioProcessorEditor (QuelmoraProAudioProcessor&);
    ~QuelmoraProAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    QuelmoraProAudioProcessor& procesador;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelmoraProAudioProcessorEditor)
};
