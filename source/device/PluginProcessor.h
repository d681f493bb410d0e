#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "parametros.h"

#include <array>
#include <atomic>
#include <thread>

// The plug-in's processor: publishes the instrument's 32 parameters, turns
// their changes into control changes, speaks the instrument's System
// Exclusive protocol and passes every incoming MIDI event through.
class QuelmoraProAudioProcessor : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener
{
public:
    QuelmoraProAudioProcessor();
    ~QuelmoraProAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Appends one message for the instrument at sample 0; safe from any thread.
    void encolar (const juce::MidiMessage& mensaje) noexcept;

    // Recognises and decodes one System Exclusive payload (bytes between F0
    // and F7) from the instrument, on the calling thread.
    void despacharReporte (const juce::uint8* datos, int longitud);

    juce::AudioProcessorValueTreeState apvts;
    std::atomic<int> numAcordes { 11 };
    std::atomic<int> numEscalas { 11 };
    juce::MidiBuffer midiSalida;

private:
    // Appenders and the drain meet only here, for the copy of one message
    // or for the swap of the queue with the preallocated spare buffer.
    juce::SpinLock bloqueoSalida;
    juce::MidiBuffer salidaEnVuelo;

    // Echo flag per row: the thread that is applying a value the instrument
    // reported for that row. Kept per instance and per thread, so a change
    // made by another instance or by host automation on another thread is
    // never swallowed.
    std::array<std::atomic<std::thread::id>, numParametrosTotal> recibiendo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelmoraProAudioProcessor)
};
