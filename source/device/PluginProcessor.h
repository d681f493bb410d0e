#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ColaFija.h"
#include "ColaSalida.h"
#include "RegistroDiagnostico.h"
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

    //==============================================================================
    // Messages to the instrument; the editor calls these on the message thread.
    void pedirMapaCC();
    void enviarMapaCC();
    void enviarEscalas (unsigned char* escalas);
    void enviarAcordes (unsigned char* acordes);
    void enviarGuardar (bool a, bool b);
    void syncParamsEnviar (unsigned char* escalas, unsigned char* acordes);
    void syncParamsRecibir();

    // Uploads 4096 samples into table slot `table`, one chunk every 75 ms;
    // returns after the last pause (about 2.4 s).
    void enviarTabla (unsigned char table, float* samples);

    // Appends one message for the instrument at sample 0; safe from any
    // thread. False if the queue refused it (see ColaSalida::encolar).
    bool encolar (const juce::MidiMessage& mensaje) noexcept { return midiSalida.encolar (mensaje); }

    //==============================================================================
    // Reports from the instrument, decoded on the audio thread.

    // Recognises and decodes one System Exclusive payload (bytes between F0
    // and F7) from the instrument, on the calling thread.
    void despacharReporte (const juce::uint8* datos, int longitud);

    void leerPot (const unsigned char* data, unsigned long size);
    void leerMapaCC (const unsigned char* data, unsigned long size);
    void cargarEscalas (const unsigned char* data, unsigned long size);
    void cargarAcordes (const unsigned char* data, unsigned long size);

    //==============================================================================
    // Hand-offs from the decoders to the open editor. The audio thread queues
    // them, tagged with the generation of the editor open at decode time (or
    // drops them when none is open); the editor collects them on the message
    // thread and drops any tagged for an earlier window.
    struct Entrega
    {
        enum class Tipo : juce::uint8
        {
            seleccionAcorde, // select chord list entry `seleccion`
            refrescoMapa,    // the control-change map changed
            slotsEscalas,    // `slots` holds the scale slots
            slotsAcordes     // `slots` holds the chord slots
        };

        Tipo tipo = Tipo::refrescoMapa;
        juce::uint8 seleccion = 0;
        std::array<juce::uint8, 11> slots {};
        int generacion = 0;
    };

    // Message thread. An opening editor takes a new generation, which is the
    // open one until it closes; closing a generation that is no longer the
    // open one changes nothing.
    int abrirEditor() noexcept;
    void cerrarEditor (int generacion) noexcept;
    int editorAbierto() const noexcept { return generacionAbierta.load(); }

    // Message thread: the oldest pending hand-off, if any.
    bool tomarEntrega (Entrega& entrega) noexcept { return entregas.tomar (entrega); }

    // Hand-offs refused because the editor had not collected earlier ones.
    int entregasPerdidas() const noexcept { return entregasDescartadas.load(); }

    juce::AudioProcessorValueTreeState apvts;
    std::atomic<int> numAcordes { 11 };
    std::atomic<int> numEscalas { 11 };
    ColaSalida midiSalida;

private:
    void encolarSysEx (const juce::uint8* payload, size_t longitud);
    void entregar (Entrega::Tipo tipo, juce::uint8 seleccion = 0,
                   const std::array<juce::uint8, 11>& slots = {}) noexcept;

    // Echo flag per row: the thread that is applying a value the instrument
    // reported for that row. Kept per instance and per thread, so a change
    // made by another instance or by host automation on another thread is
    // never swallowed.
    std::array<std::atomic<std::thread::id>, numParametrosTotal> recibiendo;

    // The host parameter of each parameter number, looked up once.
    std::array<juce::RangedAudioParameter*, numParametrosTotal> parametrosHost {};

    std::atomic<int> generacionAbierta { 0 };
    int ultimaGeneracion = 0; // message thread only
    ColaFija<Entrega, 1024> entregas;
    std::atomic<int> entregasDescartadas { 0 };

    RegistroDiagnostico registro;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelmoraProAudioProcessor)
};
