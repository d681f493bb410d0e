#include "PluginProcessor.h"

#include "../editor/PluginEditor.h"

namespace
{
    // Room for far more than the largest burst a sender queues between two
    // blocks (a wavetable chunk is 300 bytes, a full sync 35 short messages),
    // so appends and the drain never allocate in normal use.
    constexpr int capacidadSalida = 64 * 1024;

    std::unique_ptr<juce::RangedAudioParameter> crearParametro (const ParametroDef& fila, bool comoFlotante)
    {
        const juce::ParameterID pid { fila.id, 1 };

        if (! comoFlotante && fila.tipo == tipoParametro::booleano)
            return std::make_unique<juce::AudioParameterBool> (pid, fila.id, fila.defecto != 0.0f);

        if (! comoFlotante && fila.tipo == tipoParametro::entero)
            return std::make_unique<juce::AudioParameterInt> (pid, fila.id,
                                                              static_cast<int> (fila.min),
                                                              static_cast<int> (fila.max),
                                                              static_cast<int> (fila.defecto));

        return std::make_unique<juce::AudioParameterFloat> (pid, fila.id,
                                                            juce::NormalisableRange<float> (fila.min, fila.max, 0.0f, 1.0f),
                                                            fila.defecto);
    }
}

QuelmoraProAudioProcessor::QuelmoraProAudioProcessor()
    : juce::AudioProcessor (BusesProperties()),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    numAcordes = 11;
    numEscalas = 11;
    midiSalida.ensureSize (capacidadSalida);
    salidaEnVuelo.ensureSize (capacidadSalida);

    for (auto& r : recibiendo)
        r.store (std::thread::id {});

    for (auto& fila : parametros)
        apvts.addParameterListener (fila.id, this);
    for (auto& fila : parametros_space)
        apvts.addParameterListener (fila.id, this);
}

QuelmoraProAudioProcessor::~QuelmoraProAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QuelmoraProAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> lista;

    for (const auto& fila : parametros)
        lista.push_back (crearParametro (fila, false));
    for (const auto& fila : parametros_space)
        lista.push_back (crearParametro (fila, true));

    return { lista.begin(), lista.end() };
}

const juce::String QuelmoraProAudioProcessor::getName() const { return "Quelmora Pro"; }
void QuelmoraProAudioProcessor::prepareToPlay (double, int) {}
void QuelmoraProAudioProcessor::releaseResources() {}
double QuelmoraProAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuelmoraProAudioProcessor::acceptsMidi() const { return true; }
bool QuelmoraProAudioProcessor::producesMidi() const { return true; }
bool QuelmoraProAudioProcessor::isMidiEffect() const { return true; }
juce::AudioProcessorEditor* QuelmoraProAudioProcessor::createEditor() { return new QuelmoraProAudioProcessorEditor (*this); }
bool QuelmoraProAudioProcessor::hasEditor() const { return true; }
int QuelmoraProAudioProcessor::getNumPrograms() { return 1; }
int QuelmoraProAudioProcessor::getCurrentProgram() { return 0; }
void QuelmoraProAudioProcessor::setCurrentProgram (int) {}
const juce::String QuelmoraProAudioProcessor::getProgramName (int) { return {}; }
void QuelmoraProAudioProcessor::changeProgramName (int, const juce::String&) {}
void QuelmoraProAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void QuelmoraProAudioProcessor::setStateInformation (const void*, int) {}
bool QuelmoraProAudioProcessor::isBusesLayoutSupported (const BusesLayout&) const { return true; }

void QuelmoraProAudioProcessor::encolar (const juce::MidiMessage& mensaje) noexcept
{
    const juce::SpinLock::ScopedLockType lock (bloqueoSalida);
    midiSalida.addEvent (mensaje, 0);
}

void QuelmoraProAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    // A block of no samples has no sample 0 to carry the queue: it waits
    // for the next block rather than being dropped.
    if (buffer.getNumSamples() > 0)
    {
        {
            // Take the whole queue in O(1); everything appended from now on
            // waits for the next block.
            const juce::SpinLock::ScopedLockType lock (bloqueoSalida);
            salidaEnVuelo.swapWith (midiSalida);
        }

        midi.addEvents (salidaEnVuelo, 0, buffer.getNumSamples(), 0);
        salidaEnVuelo.clear();
    }

    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 2 || metadata.data[0] != 0xf0)
            continue;

        // Payload: the bytes between F0 and F7.
        const int fin = metadata.data[metadata.numBytes - 1] == 0xf7 ? metadata.numBytes - 1 : metadata.numBytes;
        despacharReporte (metadata.data + 1, fin - 1);
    }
}

void QuelmoraProAudioProcessor::despacharReporte (const juce::uint8*, int)
{
}

void QuelmoraProAudioProcessor::parameterChanged (const juce::String&, float)
{
}

// The framework's entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuelmoraProAudioProcessor();
}
