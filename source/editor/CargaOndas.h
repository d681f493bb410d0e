#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class QuelmoraProAudioProcessor;

// The wavetable loader: reads a WAV or AIFF file of exactly 4096 frames,
// previews it as 16 waves of 256 samples (tables 1..8 on top, 9..16 below)
// and hands the samples and the chosen table slot (0..15) to the upload
// callback. Files come in through LOAD or by dropping them on the component.
class CargaOndas : public juce::Component,
                   public juce::FileDragAndDropTarget,
                   public juce::Button::Listener
{
public:
    static constexpr int numMuestras = 4096;
    static constexpr int muestrasPorOnda = 256;

    // The callback gets the 4096 samples and the table slot; it returns once
    // the upload is over.
    explicit CargaOndas (std::function<void (float*, int)> alSubir);
    ~CargaOndas() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void buttonClicked (juce::Button*) override;

    // Reads the table from a file; failures are reported in the status line
    // and leave the previous samples in place.
    void loadFile (const juce::File& file);

    // What the loader holds: whether the last load succeeded, and the samples.
    bool tablaValida() const noexcept { return valida; }
    const std::array<float, numMuestras>& muestrasTabla() const noexcept { return muestras; }

private:
    void elegirArchivo();

    juce::Label estado;
    juce::TextButton botonCargar { "LOAD" };
    juce::TextButton botonSubir { "UPLOAD" };
    juce::TextButton botonCancelar { "CANCEL" };
    juce::ComboBox comboTabla;
    bool valida = false;
    std::array<float, numMuestras> muestras {};
    std::unique_ptr<juce::FileChooser> selector;
    std::function<void (float*, int)> alSubir;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CargaOndas)
};

// The upload callback the editor gives the loader: the processor's table
// upload. It holds the processor, which outlives every window of the plug-in,
// so a dialog left open never reaches a closed editor.
std::function<void (float*, int)> subidaDeTabla (QuelmoraProAudioProcessor& procesador);

// Opens the loader as a modal dialog of its own ("Load Wavetable") without
// blocking; the dialog owns the loader and deletes itself when dismissed.
// The editor keeps the returned window (as a SafePointer) only to close it
// when the editor goes away.
juce::DialogWindow* abrirDialogoOndas (std::function<void (float*, int)> alSubir);
