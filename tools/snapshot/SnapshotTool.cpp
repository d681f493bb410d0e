// Renders the plug-in window, with no host and nothing on screen, into PNG
// files for review:
//
//     quelmora_snapshot [output folder]        (default: ./snapshots)
//
// quelmora-normal.png   a fresh window at the parameters' defaults
// quelmora-space.png    the same window after "SPACE!"
// quelmora-changed.png  a fresh window after a few parameters were moved the
//                       way host automation moves them (knobs, octave, chord,
//                       scale, root, generator, texture, freeze)
//
// Each image is 960 x 570, of a window opened without a settings file. The
// tool runs with a temporary HOME, so no settings file or preset of the
// user's is read or written.
#include "../common/CasaTemporal.h"

#include "device/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace
{
    bool guardarPng (const juce::Image& imagen, const juce::File& archivo)
    {
        archivo.deleteFile();
        juce::FileOutputStream salida (archivo);
        juce::PNGImageFormat png;
        return salida.openedOk() && png.writeImageToStream (imagen, salida);
    }

    // What the parameter `id` holds afterwards is `real`, in its own range.
    void moverParametro (QuelmoraProAudioProcessor& p, const char* id, float real)
    {
        if (auto* parametro = p.apvts.getParameter (id))
            parametro->setValueNotifyingHost (parametro->convertTo0to1 (real));
    }

    // Each picture starts from a first run: no settings file, so the window
    // applies no preset and shows the parameters as they stand.
    bool fotografiar (const quelmora::herramientas::CasaTemporal& casa, const juce::File& carpeta, const char* nombre,
                      const std::function<void (QuelmoraProAudioProcessor&, QuelmoraProAudioProcessorEditor&)>& preparar)
    {
        casa.vaciar();
        QuelmoraProAudioProcessor procesador;
        auto ventana = std::make_unique<QuelmoraProAudioProcessorEditor> (procesador);
        preparar (procesador, *ventana);
        quelmora::herramientas::bombearMensajes (100); // deferred combo notifications

        const auto imagen = ventana->createComponentSnapshot (ventana->getLocalBounds(), true, 1.0f);
        ventana.reset();

        const auto archivo = carpeta.getChildFile (nombre);
        const bool ok = guardarPng (imagen, archivo);
        std::printf ("%s %s\n", ok ? "wrote" : "could not write", archivo.getFullPathName().toRawUTF8());
        return ok;
    }
}

int main (int argc, char** argv)
{
    const auto carpeta = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");

    quelmora::herramientas::CasaTemporal casa;
    juce::ScopedJuceInitialiser_GUI juce;

    if (! carpeta.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", carpeta.getFullPathName().toRawUTF8());
        return 1;
    }

    bool ok = fotografiar (casa, carpeta, "quelmora-normal.png", [] (auto&, auto&) {});

    ok = fotografiar (casa, carpeta, "quelmora-space.png", [] (auto&, auto& ventana) { ventana.alternarModoSpace(); }) && ok;

    ok = fotografiar (casa, carpeta, "quelmora-changed.png", [] (auto& p, auto&) {
        moverParametro (p, "frequency", 0.85f);
        moverParametro (p, "density", 0.15f);
        moverParametro (p, "cluster", 1.0f);
        moverParametro (p, "decay", 0.0f);
        moverParametro (p, "space", 0.3f);
        moverParametro (p, "octave", 4.0f);    // "3"
        moverParametro (p, "chord", 4.0f);     // MAJOR TRIAD
        moverParametro (p, "scale", 2.0f);     // MAJOR
        moverParametro (p, "root", 2.0f);      // D
        moverParametro (p, "generator", 2.0f); // FM: green LED
        moverParametro (p, "texture", 3.0f);   // LOFI: blue LED
        moverParametro (p, "freeze", 1.0f);    // red LED
    }) && ok;

    return ok ? 0 : 1;
}
