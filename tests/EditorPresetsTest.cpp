// The window's preset handlers and settings file, with a real processor and
// window: what a preset apply puts into the widgets, the parameters and the
// instrument's queue; what a save writes, lists and sends; what opening and
// closing the window read and write.

#include "device/WireProtocol.h"
#include "editor/PluginEditor.h"
#include "support/ProcessorHarness.h"
#include "support/PruebasVentana.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

using namespace quelmora::test;
namespace wire = quelmora::wire;

using Editor = QuelmoraProAudioProcessorEditor;

SlotArray slots (std::initializer_list<int> v)
{
    SlotArray s;
    s.fill (99);
    size_t i = 0;
    for (int b : v)
        s[i++] = (unsigned char) b;
    return s;
}

// Functions, not constants: the name lists belong to another unit's static initialisation.
SlotArray acordesDefecto() { return slotsDesdeNombres (acordesPorDefecto, acordesDisponibles); }
SlotArray escalasDefecto() { return slotsDesdeNombres (escalasPorDefecto, escalasDisponibles); }

Evento mensajeAcordes (const SlotArray& s) { const auto p = wire::payloadAcordes (s.data()); return sysEx ({ p.begin(), p.end() }); }
Evento mensajeEscalas (const SlotArray& s) { const auto p = wire::payloadEscalas (s.data()); return sysEx ({ p.begin(), p.end() }); }
const Evento guardarEnInstrumento = sysEx ({ 0x7D, 0x17, 0x1D, 0x01, 0x01 });

std::vector<Evento> soloCC (const std::vector<Evento>& ev)
{
    std::vector<Evento> r;
    std::copy_if (ev.begin(), ev.end(), std::back_inserter (r), [] (const Evento& e) { return e.bytes[0] == 0xB0; });
    return r;
}

std::vector<Evento> ordenados (std::vector<Evento> ev)
{
    std::sort (ev.begin(), ev.end(), [] (const Evento& a, const Evento& b) { return a.bytes < b.bytes; });
    return ev;
}

juce::var leerJson (const juce::File& f) { return juce::JSON::parse (f.loadFileAsString()); }

juce::StringArray textos (const juce::var& lista)
{
    juce::StringArray r;
    for (int i = 0; i < lista.size(); ++i)
        r.add (lista[i].toString());
    return r;
}

void escribirPreset (const juce::String& nombre, std::vector<ParametroCarga> valores,
                     const juce::StringArray& acordes = acordesPorDefecto,
                     const juce::StringArray& escalas = escalasPorDefecto)
{
    ASSERT_TRUE (carpetaPresets().createDirectory());
    ASSERT_TRUE (escribirJson (carpetaPresets().getChildFile (nombre + ".json"), presetComoJson (valores, acordes, escalas)));
}

void escribirDatos (const juce::var& ultimo, std::vector<AsignacionCC> mapa)
{
    juce::Array<juce::var> cc;
    for (auto& a : mapa)
    {
        auto e = std::make_unique<juce::DynamicObject>();
        e->setProperty ("id", a.id);
        e->setProperty ("cc", a.cc);
        cc.add (e.release());
    }
    auto raiz = std::make_unique<juce::DynamicObject>();
    raiz->setProperty ("version", "v1.0");
    if (! ultimo.isVoid())
        raiz->setProperty ("last_preset", ultimo);
    raiz->setProperty ("cc_map", cc);
    ASSERT_TRUE (carpetaQuelmora().createDirectory());
    ASSERT_TRUE (escribirJson (archivoDatos(), raiz.release()));
}

//==============================================================================
TEST (EditorPresetsVerificar, CorrectsByTypeThenRangeAndRefusesUnknownIds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Caso { const char* id; float entrada; bool conocido; float salida; };
    const Caso casos[] = {
        { "freeze", 0.49f, true, 0.0f },  { "freeze", 0.5f, true, 1.0f },   { "freeze", nan, true, 0.0f },
        { "freeze", 7.0f, true, 1.0f },   { "freeze", -2.0f, true, 0.0f },
        { "octave", 2.5f, true, 3.0f },   { "octave", 2.49f, true, 2.0f },  { "octave", -0.4f, true, 0.0f },
        { "octave", -0.5f, true, 0.0f },  { "octave", 12.0f, true, 8.0f },  { "octave", inf, true, 8.0f },
        { "chord", 5.5f, true, 6.0f },    { "generator", 4.6f, true, 4.0f },
        { "density", 1.7f, true, 1.0f },  { "density", -3.0f, true, 0.0f }, { "density", 0.25f, true, 0.25f },
        { "density", nan, true, 0.0f },
        { "frequency_space", 1.5f, true, 1.0f }, { "frequency_space", -0.2f, true, 0.0f },
        { "reverb_space", 0.7f, true, 0.7f },    { "chord_space", 0.5f, true, 0.5f },
        { "Density", 0.3f, false, 0.3f }, { "bogus", 0.3f, false, 0.3f }, { "", 0.3f, false, 0.3f },
        { "density ", 0.3f, false, 0.3f },
    };
    for (const auto& c : casos)
    {
        float v = c.entrada;
        EXPECT_EQ (verificarParametro (c.id, v), c.conocido) << c.id << " " << c.entrada;
        EXPECT_EQ (v, c.salida) << c.id << " " << c.entrada;
    }
}

//==============================================================================
// A processor with its window, in a documents folder of its own.
struct EditorPresets : ::testing::Test
{
    void SetUp() override { carpetaQuelmora().deleteRecursively(); }

    void TearDown() override
    {
        editor.reset();
        carpetaQuelmora().deleteRecursively();
    }

    // Opens the window and returns what that sent, once the message loop has run.
    std::vector<Evento> abrir()
    {
        editor = std::make_unique<Editor> (proc);
        bombearMensajes (40);
        return bloque (proc);
    }

    void aplicar (std::vector<ParametroCarga> valores, const SlotArray& acordes = acordesDefecto(),
                  const SlotArray& escalas = escalasDefecto())
    {
        editor->aplicarPreset (std::move (valores), acordes, escalas);
    }

    template <typename T>
    T& widget (const char* id)
    {
        const int n = numeroPorId (id);
        auto* w = n < numParametros ? editor->componentes[(size_t) n].get()
                                    : editor->slidersSpace[(size_t) (n - numParametros)].get();
        auto* t = dynamic_cast<T*> (w);
        EXPECT_NE (t, nullptr) << id;
        return *t;
    }

    float parametro (const char* id) { return proc.apvts.getRawParameterValue (id)->load(); }

    GuardaMapaCC mapa;
    QuelmoraProAudioProcessor proc;
    std::unique_ptr<Editor> editor;
};

TEST_F (EditorPresets, ApplySendsSlotsThenOneControlChangePerValueInFileOrder)
{
    abrir();
    const auto acordes = slots ({ 0, 1, 2, 3, 4 });
    const auto escalas = slots ({ 5, 99, 6, 7 });

    aplicar ({ { "density", 0, 1.7f }, { "bogus", 0, 0.3f }, { "octave", 1, 2.5f }, { "chord", 1, 2.0f },
               { "frequency_space", 0, 0.25f }, { "density", 0, 0.2f } },
             acordes, escalas);

    // Chord 2 of 5 listed slots goes out as that slot (64), as the box shows it.
    EXPECT_EQ (bloque (proc), (std::vector<Evento> { mensajeAcordes (acordes), mensajeEscalas (escalas), cc (6, 127),
                                                     cc (2, 48), cc (3, 64), cc (80, 32), cc (6, 25) }));
    EXPECT_EQ (proc.numAcordes.load(), 5);
    EXPECT_EQ (proc.numEscalas.load(), 3);

    // Knobs show the preset while their parameters keep their values.
    EXPECT_EQ (widget<juce::Slider> ("density").getValue(), 0.2f);
    EXPECT_EQ (widget<juce::Slider> ("frequency_space").getValue(), 0.25f);
    EXPECT_EQ (parametro ("density"), 0.5f);
    EXPECT_EQ (parametro ("frequency_space"), 0.5f);

    // The combo boxes' parameters follow from the message loop, each sending once more.
    EXPECT_EQ (widget<juce::ComboBox> ("octave").getSelectedId(), 4);
    EXPECT_EQ (widget<juce::ComboBox> ("chord").getText(), acordesDisponibles[2]);
    bombearMensajes (40);
    EXPECT_EQ (ordenados (bloque (proc)), ordenados ({ cc (2, 48), cc (3, 64) }));
    EXPECT_EQ (parametro ("octave"), 3.0f);
    EXPECT_EQ (parametro ("chord"), 4.0f);
    EXPECT_EQ (parametro ("scale"), 0.0f);
}

TEST_F (EditorPresets, ToggleSendsTwiceWhenItsStateChangesAndLightsTheLed)
{
    abrir();
    const auto encendido = cc (64, 127), apagado = cc (64, 0);
    struct Paso { float valor; std::vector<Evento> esperado; bool on; juce::int8 led; };
    const Paso pasos[] = {
        { 0.5f, { encendido, encendido }, true, 0 },
        { 1.0f, { encendido }, true, 0 },
        { 0.49f, { apagado, apagado }, false, 6 },
        { 0.0f, { apagado }, false, 6 },
    };
    for (const auto& p : pasos)
    {
        aplicar ({ { "freeze", 2, p.valor } });
        EXPECT_EQ (soloCC (bloque (proc)), p.esperado) << p.valor;
        EXPECT_EQ (widget<juce::Button> ("freeze").getToggleState(), p.on) << p.valor;
        EXPECT_EQ (parametro ("freeze"), p.on ? 1.0f : 0.0f) << p.valor;
        EXPECT_EQ (editor->ledFreeze.indice, p.led) << p.valor;
    }
}

TEST_F (EditorPresets, ComboValuesSelectTheItemOfTheCorrectedIndex)
{
    abrir();
    struct Caso { const char* id; float valor; int idEsperado; };
    const Caso casos[] = {
        { "octave", 2.5f, 4 }, { "octave", -0.4f, 1 }, { "octave", 12.0f, 9 }, { "generator", 3.2f, 4 },
        { "chord", -1.0f, 1 }, // what a save stores for a box with no selection
        { "chord", 7.0f, 0 },  // no such item among 5 listed chords: no selection
    };
    for (const auto& c : casos)
    {
        aplicar ({ { c.id, 1, c.valor } }, slots ({ 0, 1, 2, 3, 4 }));
        EXPECT_EQ (widget<juce::ComboBox> (c.id).getSelectedId(), c.idEsperado) << c.id << " " << c.valor;
        bombearMensajes (20);
    }

    // A chord with no item sends what its box's attachment will set: slot 0.
    bloque (proc);
    aplicar ({ { "chord", 1, 7.0f } }, slots ({ 0, 1, 2, 3, 4 }));
    EXPECT_EQ (soloCC (bloque (proc)), std::vector<Evento> { cc (3, 0) });
}

//==============================================================================
TEST_F (EditorPresets, SaveWritesTheWindowMakesTheSavedPresetCurrentAndStores)
{
    escribirPreset ("A", { { "density", 0, 0.1f } });
    abrir();
    ASSERT_EQ (editor->presetSelector.nombreActual, "A");

    aplicar ({ { "density", 0, 0.8f }, { "freeze", 2, 1.0f }, { "chord", 1, 3.0f }, { "reverb_space", 0, 0.3f } },
             slots ({ 0, 1, 2, 3, 4 }));
    bombearMensajes (40);
    bloque (proc);

    editor->guardarPresetActual ("B");

    const auto archivo = carpetaPresets().getChildFile ("B.json");
    const auto texto = archivo.loadFileAsString();
    EXPECT_TRUE (texto.contains ("\r\n"));
    const auto preset = leerJson (archivo);
    EXPECT_EQ (preset["version"].toString(), "v1.0");
    const auto* valores = preset["parameters"].getArray();
    ASSERT_NE (valores, nullptr);
    ASSERT_EQ (valores->size(), numParametrosTotal);
    for (int n = 0; n < numParametrosTotal; ++n)
        EXPECT_EQ ((*valores)[n]["id"].toString(), filaPorNumero (n)->id);
    EXPECT_EQ ((float) (double) (*valores)[5]["value"], 0.8f);    // density: the knob, not its parameter
    EXPECT_EQ ((double) (*valores)[19]["value"], 1.0);            // freeze
    EXPECT_EQ ((double) (*valores)[2]["value"], 3.0);             // chord: item id - 1
    EXPECT_EQ ((float) (double) (*valores)[21 + 10]["value"], 0.3f);
    EXPECT_EQ (textos (preset["chords"]), nombresDesdeSlots (slots ({ 0, 1, 2, 3, 4 }).data(), acordesDisponibles));
    EXPECT_EQ (textos (preset["scales"]), escalasPorDefecto);

    // The saved preset is current, and the settings file says so.
    EXPECT_EQ (editor->presetSelector.nombreActual, "B");
    EXPECT_EQ (editor->presetSelector.indiceActual, 1);
    EXPECT_EQ (editor->presetSelector.comboPresets.getText(), "B");
    EXPECT_EQ ((int) leerJson (archivoDatos())["last_preset"], 1);

    // Re-applied before the store command, which comes last.
    const auto salida = bloque (proc);
    ASSERT_GE (salida.size(), 3u);
    EXPECT_EQ (salida.front(), mensajeAcordes (slots ({ 0, 1, 2, 3, 4 })));
    EXPECT_EQ (salida.back(), guardarEnInstrumento);
    EXPECT_EQ (std::count (salida.begin(), salida.end(), guardarEnInstrumento), 1);
}

TEST_F (EditorPresets, SaveWithAnEmptyNameDoesNothing)
{
    abrir();
    editor->guardarPresetActual ({});

    EXPECT_TRUE (carpetaPresets().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_FALSE (archivoDatos().exists());
    EXPECT_TRUE (bloque (proc).empty());
}

TEST_F (EditorPresets, SaveUnderAPathLikeNameOrThatCannotWrite)
{
    escribirPreset ("A", {});
    abrir();

    // Separators are replaced in the file name, and that entry becomes current.
    editor->guardarPresetActual ("x/y");
    EXPECT_TRUE (carpetaPresets().getChildFile ("x_y.json").existsAsFile());
    EXPECT_EQ (editor->presetSelector.nombreActual, "x_y");
    bloque (proc);

    // A write that fails leaves the current entry, and still rewrites the
    // settings file and sends the store command.
    ASSERT_TRUE (carpetaPresets().getChildFile ("B.json/keep").create());
    archivoDatos().deleteFile();
    editor->guardarPresetActual ("B");
    EXPECT_EQ (editor->presetSelector.nombreActual, "x_y");
    EXPECT_EQ ((int) leerJson (archivoDatos())["last_preset"], 1);
    EXPECT_EQ (bloque (proc).back(), guardarEnInstrumento);
}

//==============================================================================
TEST_F (EditorPresets, OpeningWithSettingsLoadsTheMapAndAppliesTheLastPreset)
{
    escribirPreset ("A", { { "density", 0, 0.1f } });
    escribirPreset ("B", { { "density", 0, 0.9f }, { "freeze", 2, 1.0f } }, { "UNISON", "FIFTHS", "TRITONE" });
    escribirDatos (1, { { "density", 33 }, { "bogus", 5 }, { "reverb_space", 200 } });

    const auto salida = abrir();

    EXPECT_EQ (parametros[5].cc.load(), 33);
    EXPECT_EQ (parametros_space[10].cc.load(), 200);
    EXPECT_EQ (parametros[0].cc.load(), 1); // not named: unchanged
    EXPECT_EQ (editor->presetSelector.indiceActual, 1);
    EXPECT_EQ (editor->presetSelector.nombreActual, "B");
    EXPECT_EQ (editor->presetSelector.comboPresets.getText(), "B");
    EXPECT_EQ (widget<juce::Slider> ("density").getValue(), 0.9f);
    EXPECT_EQ (proc.numAcordes.load(), 3);

    ASSERT_GE (salida.size(), 4u);
    EXPECT_EQ (salida[0], mensajeAcordes (slots ({ 0, 2, 8 })));
    EXPECT_EQ (salida[1], mensajeEscalas (escalasDefecto()));
    EXPECT_EQ (salida[2], cc (33, 114));
    EXPECT_EQ (salida[3], cc (64, 127));
}

TEST_F (EditorPresets, LastPresetIsClampedToTheList)
{
    for (auto* n : { "A", "B", "C" })
        escribirPreset (n, {});

    struct Caso { juce::var valor; int indice; };
    const Caso casos[] = { { 2.9, 2 }, { -3, 0 }, { "2", 0 }, { juce::var(), 0 }, { 3, 3 }, { 99, 3 } };
    for (const auto& c : casos)
    {
        escribirDatos (c.valor, {});
        const auto salida = abrir();
        EXPECT_EQ (editor->presetSelector.indiceActual, c.indice) << c.valor.toString();
        EXPECT_EQ (editor->presetSelector.comboPresets.getSelectedItemIndex(), c.indice) << c.valor.toString();
        // Every entry, the template too, applies: its slots go out first.
        ASSERT_FALSE (salida.empty());
        EXPECT_EQ (salida[0].bytes[2], 0x2A) << c.valor.toString();
        editor.reset();
    }
}

TEST_F (EditorPresets, WithoutSettingsNothingIsAppliedAndClosingWritesThem)
{
    escribirPreset ("A", { { "density", 0, 0.1f } });

    EXPECT_TRUE (abrir().empty());
    EXPECT_EQ (editor->presetSelector.nombreActual, "A");
    EXPECT_EQ (widget<juce::Slider> ("density").getValue(), 0.5);
    EXPECT_FALSE (archivoDatos().exists());

    parametros[5].cc = -1;
    editor.reset();

    const auto datos = leerJson (archivoDatos());
    EXPECT_EQ (datos["version"].toString(), "v1.0");
    EXPECT_EQ ((int) datos["last_preset"], 0);
    ASSERT_EQ (datos["cc_map"].size(), numParametrosTotal);
    EXPECT_EQ (datos["cc_map"][5]["id"].toString(), "density");
    EXPECT_EQ ((int) datos["cc_map"][5]["cc"], -1);
    EXPECT_EQ ((int) datos["cc_map"][19]["cc"], 64);
}

} // namespace
