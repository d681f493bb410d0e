// What opening and repainting the plug-in window costs, beside a plain
// juce::AudioProcessorEditor holding the same 32 widgets (25 knobs, 6 combo
// boxes, 1 toggle) attached to the same parameters, drawn with the same look
// and feel, with no background, decorations, preset bar or settings file.
//
//     quelmora_editor_bench [rounds]      (default 40)
//
// Before that it times the parsing of files full of keys, the costliest
// shapes a settings or preset file can take, and the preset bar's scan of a
// folder of such files.
//
// Per case it prints the median, the fastest and the 90th percentile. Times
// are in-process, with no window on screen: painting goes into an image the
// size of the window, as a host's back buffer would take it. The window runs
// with a temporary HOME (no settings file of the user's is read or written).
#include "../tools/common/CasaTemporal.h"
#include "../tools/common/TextoDeClaves.h"

#include "device/PluginProcessor.h"
#include "editor/LecturaJson.h"
#include "editor/PluginEditor.h"
#include "editor/PresetSelector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Reloj = std::chrono::steady_clock;

    double microsegundos (const std::function<void()>& f)
    {
        const auto t0 = Reloj::now();
        f();
        return std::chrono::duration<double, std::micro> (Reloj::now() - t0).count();
    }

    void informar (const char* caso, std::vector<double> t)
    {
        std::sort (t.begin(), t.end());
        const auto p90 = t[(size_t) ((double) (t.size() - 1) * 0.9)];
        std::printf ("  %-52s median %9.1f us   min %9.1f us   p90 %9.1f us\n", caso, t[t.size() / 2], t.front(), p90);
    }

    // The same widgets in the same places, nothing else.
    class EditorSimple : public juce::AudioProcessorEditor
    {
    public:
        EditorSimple (QuelmoraProAudioProcessor& p, juce::LookAndFeel& lf) : juce::AudioProcessorEditor (p)
        {
            setLookAndFeel (&lf);
            auto colocar = [this] (juce::Component& c, const ParametroDef& fila) {
                const int w = (int) fila.bounds[2], h = (int) fila.bounds[3];
                c.setBounds ((int) (fila.bounds[0] - (float) (w / 2)), (int) (fila.bounds[1] - (float) (h / 2)), w, h);
                addAndMakeVisible (c);
            };
            auto knob = [&] (const ParametroDef& fila) {
                auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
                s->setName (fila.nombre);
                colocar (*s, fila);
                knobs.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.apvts, fila.id, *s));
                widgets.push_back (std::move (s));
            };

            for (auto& fila : parametros)
            {
                if (fila.control == tipoControl::knob)
                    knob (fila);
                else if (fila.control == tipoControl::combo)
                {
                    auto c = std::make_unique<juce::ComboBox> (fila.nombre);
                    const int n = (int) fila.max + 1;
                    for (int i = 0; i < n; ++i)
                        c->addItem (juce::String (i), i + 1);
                    colocar (*c, fila);
                    combos.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (p.apvts, fila.id, *c));
                    widgets.push_back (std::move (c));
                }
                else
                {
                    auto b = std::make_unique<juce::TextButton> (fila.nombre);
                    b->setClickingTogglesState (true);
                    colocar (*b, fila);
                    botones.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.apvts, fila.id, *b));
                    widgets.push_back (std::move (b));
                }
            }
            for (auto& fila : parametros_space)
                knob (fila);

            setSize (960, 570);
        }

        ~EditorSimple() override
        {
            knobs.clear();
            combos.clear();
            botones.clear();
            setLookAndFeel (nullptr);
        }

    private:
        std::vector<std::unique_ptr<juce::Component>> widgets;
        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> knobs;
        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> combos;
        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> botones;
    };

    void vaciarSalida (QuelmoraProAudioProcessor& p)
    {
        juce::AudioBuffer<float> audio (0, 64);
        juce::MidiBuffer midi;
        p.processBlock (audio, midi);
    }
}

int main (int argc, char** argv)
{
    const int rondas = argc > 1 ? std::max (3, std::atoi (argv[1])) : 40;

    quelmora::herramientas::CasaTemporal casa;
    juce::ScopedJuceInitialiser_GUI juce;

    QuelmoraProAudioProcessor procesador;
    juce::Image lienzo (juce::Image::ARGB, 960, 570, true);
    auto pintarTodo = [&lienzo] (juce::Component& c) {
        juce::Graphics g (lienzo);
        c.paintEntireComponent (g, true);
    };

    // Each round with names the pool has not seen (a fresh prefix, the pool
    // emptied of unused names first), as at the first opening of a window.
    {
        const auto porObjeto = std::to_string (clavesMaximasPorObjetoJson);
        const struct { std::string caso; int porObjeto, distintas; } casos[] = {
            { "one object of 65,535 keys", valoresMaximosJson - 1, valoresMaximosJson - 1 },
            { "objects of " + porObjeto + " keys, all different", clavesMaximasPorObjetoJson, 99999 },
            { "objects of " + porObjeto + " keys, " + std::to_string (clavesDistintasMaximasJson) + " different",
              clavesMaximasPorObjetoJson, clavesDistintasMaximasJson },
            { "objects of one key", 1, 1 },
        };
        std::printf ("Parsing a text of %d values, %d rounds\n", valoresMaximosJson, std::min (rondas, 10));
        for (auto& c : casos)
        {
            std::vector<double> t;
            std::string texto;
            bool leido = false;
            for (int i = 0; i < std::min (rondas, 10); ++i)
            {
                // As many objects as the value limit takes; one object alone at the limit.
                const int objetos = c.porObjeto >= valoresMaximosJson - 1 ? 1 : (valoresMaximosJson - 1) / (c.porObjeto + 1);
                texto = textoDeClaves (objetos * c.porObjeto, c.porObjeto, c.distintas, "r" + std::to_string (i) + "k");
                juce::StringPool::getGlobalPool().garbageCollect();
                t.push_back (microsegundos ([&] { leido = ! parsearJsonEstricto (texto.data(), texto.size()).isVoid(); }));
            }
            char caso[96];
            std::snprintf (caso, sizeof (caso), "%s, %zu KB: %s", c.caso.c_str(), texto.size() / 1024, leido ? "read" : "refused");
            informar (caso, t);
        }
    }

    // The bar's scan reads every file of the folder: 400 files of 1,020
    // different names each, every file a name pattern of its own, all new to
    // the pool in each round.
    {
        constexpr int archivos = 400, nombres = 1020;
        const int rondasCarpeta = std::min (rondas, 5);
        std::vector<double> t;
        size_t tamano = 0;
        for (int i = 0; i < rondasCarpeta; ++i)
        {
            casa.vaciar();
            carpetaPresets().createDirectory();
            for (int f = 0; f < archivos; ++f)
            {
                const auto texto = textoDeClaves (nombres, 255, nombres, "r" + std::to_string (i) + "f" + std::to_string (f) + "k");
                carpetaPresets().getChildFile ("p" + juce::String (f) + ".json").replaceWithText (texto);
                tamano = texto.size();
            }
            t.push_back (microsegundos ([] { PresetSelector barra; }) / 1000.0 / archivos);
        }
        casa.vaciar();

        std::sort (t.begin(), t.end());
        std::printf ("Preset bar scanning %d files of %d different names, %zu KB each, %d rounds\n", archivos, nombres,
                     tamano / 1024, rondasCarpeta);
        std::printf ("  %-52s median %9.3f ms   min %9.3f ms   max %9.3f ms\n", "folder scan, per file", t[t.size() / 2],
                     t.front(), t.back());
    }

    std::printf ("Plug-in window vs a plain editor with the same 32 widgets, %d rounds\n", rondas);

    // Opening and first paint, without and with a settings file.
    for (const bool conDatos : { false, true })
    {
        std::vector<double> abrir, cerrar;
        for (int i = 0; i < rondas; ++i)
        {
            if (! conDatos)
                casa.vaciar();
            std::unique_ptr<QuelmoraProAudioProcessorEditor> ventana;
            abrir.push_back (microsegundos ([&] {
                ventana = std::make_unique<QuelmoraProAudioProcessorEditor> (procesador);
                pintarTodo (*ventana);
            }));
            quelmora::herramientas::bombearMensajes (2);
            cerrar.push_back (microsegundos ([&] { ventana.reset(); }));
            vaciarSalida (procesador);
        }
        informar (conDatos ? "window: open + first paint (settings file)" : "window: open + first paint (first run)", abrir);
        informar ("window: close, writing the settings file", cerrar);
    }

    {
        QuelmoraProAudioProcessorEditor ventana (procesador);
        quelmora::herramientas::bombearMensajes (20);
        pintarTodo (ventana);

        std::vector<double> todo, propio, space;
        for (int i = 0; i < rondas * 10; ++i)
        {
            todo.push_back (microsegundos ([&] { pintarTodo (ventana); }));
            propio.push_back (microsegundos ([&] {
                juce::Graphics g (lienzo);
                ventana.paint (g);
            }));
        }
        ventana.alternarModoSpace();
        for (int i = 0; i < rondas * 10; ++i)
            space.push_back (microsegundos ([&] { pintarTodo (ventana); }));

        informar ("window: one repaint, whole window", todo);
        informar ("window: one repaint, space mode", space);
        informar ("window: its own paint (the background copy)", propio);
    }
    vaciarSalida (procesador);

    {
        MinimalLookAndFeel lf;
        std::vector<double> abrir, repintar;
        for (int i = 0; i < rondas; ++i)
        {
            std::unique_ptr<EditorSimple> simple;
            abrir.push_back (microsegundos ([&] {
                simple = std::make_unique<EditorSimple> (procesador, lf);
                pintarTodo (*simple);
            }));
            if (i == 0)
                for (int k = 0; k < rondas * 10; ++k)
                    repintar.push_back (microsegundos ([&] { pintarTodo (*simple); }));
        }
        informar ("plain editor: open + first paint", abrir);
        informar ("plain editor: one repaint, whole window", repintar);
    }
    return 0;
}
