// The window's preset handlers and settings file, with a real processor and
// window: what a preset apply puts into the widgets, the parameters and the
// instrument's queue; what a save writes, lists and sends; what opening and
// closing the window read and write.

#include "device/WireProtocol.h"
#include "editor/PluginEditor.h"
#include "support/ProcessorHarness.h"
#include "support/PruebasVentana.h"
#include "support/Vigia.h"
#include "../tools/common/TextoDeClaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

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

juce::File casa() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// Everything under HOME, by path: a folder, a link and its target, another
// kind of entry (a FIFO is never opened), or a file's size and a hash of its
// bytes. The desktop libraries' own cache (".cache", made at the first window
// of a process) is left out.
std::map<juce::String, std::string> fotoDeCasa()
{
    namespace fs = std::filesystem;
    std::map<juce::String, std::string> foto;
    const fs::path raiz = casa().getFullPathName().toStdString();
    for (auto it = fs::recursive_directory_iterator (raiz); it != fs::recursive_directory_iterator(); ++it)
    {
        if (it.depth() == 0 && it->path().filename() == ".cache")
        {
            it.disable_recursion_pending();
            continue;
        }
        const auto tipo = it->symlink_status();
        std::string d = "other";
        if (fs::is_symlink (tipo))
            d = "link to " + fs::read_symlink (it->path()).string();
        else if (fs::is_directory (tipo))
            d = "folder";
        else if (fs::is_regular_file (tipo))
        {
            std::ifstream f (it->path(), std::ios::binary);
            const std::string bytes { std::istreambuf_iterator<char> (f), {} };
            d = std::to_string (bytes.size()) + " bytes #" + std::to_string (std::hash<std::string>() (bytes));
        }
        foto[fs::relative (it->path(), raiz).string()] = d;
    }
    return foto;
}

juce::String rutaEnCasa (const juce::File& f) { return f.getRelativePathFrom (casa()); }

void escribirBytes (const juce::File& f, const juce::String& texto)
{
    ASSERT_TRUE (f.getParentDirectory().createDirectory());
    ASSERT_TRUE (f.replaceWithText (texto));
}

// A full disk, as far as this process's writes go: files cannot grow past a
// few hundred bytes, and the write fails instead of the signal ending the run.
struct DiscoLleno
{
    DiscoLleno()
    {
        senal = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &antes);
        rlimit lleno = antes;
        lleno.rlim_cur = 300;
        ::setrlimit (RLIMIT_FSIZE, &lleno);
    }
    ~DiscoLleno()
    {
        ::setrlimit (RLIMIT_FSIZE, &antes);
        std::signal (SIGXFSZ, senal);
    }
    rlimit antes {};
    void (*senal) (int) = nullptr;
};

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

    // Types the name into the preset bar and clicks its save button, as a
    // user does, then lets the message loop run.
    void guardarComo (const juce::String& nombre)
    {
        auto* etiqueta = dynamic_cast<juce::Label*> (editor->presetSelector.comboPresets.getChildComponent (0));
        ASSERT_NE (etiqueta, nullptr);
        etiqueta->setText (nombre, juce::sendNotificationSync);
        bombearMensajes (20);
        ASSERT_EQ (editor->presetSelector.nombreActual, nombre);
        editor->presetSelector.botonGuardar.triggerClick();
        bombearMensajes (60);
    }

    // The message shown in the window, on top of any other.
    juce::AlertWindow* alerta()
    {
        juce::AlertWindow* ultima = nullptr;
        for (auto* hijo : editor->getChildren())
            if (auto* a = dynamic_cast<juce::AlertWindow*> (hijo); a != nullptr && a->isCurrentlyModal())
                ultima = a;
        return ultima;
    }

    // Its text as a screen reader reads it ("title. message"); empty when there is none.
    juce::String aviso()
    {
        auto* a = alerta();
        return a != nullptr ? a->getDescription() : juce::String();
    }

    // Dismisses it with its OK button, as the user does.
    void cerrarAviso()
    {
        if (auto* a = alerta())
        {
            ASSERT_EQ (a->getNumButtons(), 1);
            a->getButton (0)->triggerClick();
            bombearMensajes (40);
        }
        ASSERT_EQ (alerta(), nullptr);
    }

    // What every widget shows (the slot boxes' lists too) and every parameter's value.
    std::vector<std::string> estado()
    {
        std::vector<std::string> r;
        auto mostrar = [&] (const juce::Component& w) {
            juce::String t = w.getComponentID() + " ";
            if (auto* knob = dynamic_cast<const juce::Slider*> (&w))
                t << juce::String (knob->getValue(), 9);
            else if (auto* combo = dynamic_cast<const juce::ComboBox*> (&w))
                t << combo->getText() << " #" << combo->getSelectedId() << " of " << textosDelCombo (*combo).joinIntoString ("|");
            else if (auto* boton = dynamic_cast<const juce::Button*> (&w))
                t << (boton->getToggleState() ? "on" : "off");
            r.push_back (t.toStdString());
        };
        for (auto& w : editor->componentes)
            mostrar (*w);
        for (auto& k : editor->slidersSpace)
            mostrar (*k);
        for (int n = 0; n < numParametrosTotal; ++n)
        {
            const juce::String id = filaPorNumero (n)->id;
            r.push_back (("parameter " + id + " " + juce::String (proc.apvts.getRawParameterValue (id)->load())).toStdString());
        }
        return r;
    }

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

    // Nothing is re-applied: the store command is all that leaves, and the
    // window keeps what it showed.
    EXPECT_EQ (bloque (proc), std::vector<Evento> { guardarEnInstrumento });
    bombearMensajes (40);
    EXPECT_TRUE (bloque (proc).empty());
    EXPECT_EQ (widget<juce::Slider> ("density").getValue(), 0.8f);
    EXPECT_EQ (widget<juce::ComboBox> ("chord").getSelectedId(), 4);
}

TEST_F (EditorPresets, SaveWithAnEmptyNameDoesNothing)
{
    abrir();
    editor->guardarPresetActual ({});

    EXPECT_TRUE (carpetaPresets().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_FALSE (archivoDatos().exists());
    EXPECT_TRUE (bloque (proc).empty());
}

// Typed names through the real bar and save handler. A name is used exactly
// as typed or refused with a message, and a refused one writes, overwrites
// and sends nothing; an accepted one adds its file to the presets folder and
// rewrites the settings file, and nothing else under HOME changes.
TEST_F (EditorPresets, TypedNamesAreSavedExactlyAsTypedOrRefused)
{
    escribirPreset ("a_b", { { "density", 0, 0.1f } });
    const auto aB = carpetaPresets().getChildFile ("a_b.json").loadFileAsString();
    abrir();
    aplicar ({ { "density", 0, 0.7f } });
    bloque (proc);

    const juce::String separador = "A preset name cannot contain \"/\" or \"\\\".";
    const juce::String control = "A preset name cannot contain control characters";
    const juce::String puntos = "A preset cannot be named \".\" or \"..\".";
    const juce::String borde = "A preset name cannot start or end with a space or a dot.";
    const juce::String largo = "The preset name is too long to be a file name.";
    const juce::String e = juce::CharPointer_UTF8 ("\xc3\xa9");   // two bytes in UTF-8

    const struct { juce::String nombre; juce::String motivo; } casos[] = {
        { "Lead 2", {} },
        { "Template", {} },
        { "~", {} },
        { juce::CharPointer_UTF8 ("Pad \xc3\xb1 \xe2\x98\x83"), {} },
        { juce::String::repeatedString ("x", 250), {} },   // 255 bytes with ".json"
        { juce::String::repeatedString (e, 125), {} },
        { juce::String::repeatedString ("x", 251), largo },
        { juce::String::repeatedString (e, 126), largo },
        { "a/b", separador },                               // would have replaced a_b.json
        { "../x", separador },
        { "/tmp/abs", separador },
        { "..\\y", separador },
        { "two\nlines", control },
        { "tab\there", control },
        { juce::String ("del") + juce::String::charToString (0x7f), control },
        { ".", puntos },
        { "..", puntos },
        { " lead", borde },
        { "lead ", borde },
        { ".hidden", borde },
        { "end.", borde },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre.toStdString());
        const auto antes = fotoDeCasa();
        const auto ventana = estado();

        guardarComo (c.nombre);

        auto despues = fotoDeCasa();
        EXPECT_EQ (estado(), ventana);
        if (c.motivo.isEmpty())
        {
            const auto archivo = archivoPreset (c.nombre);
            EXPECT_EQ (archivo.getParentDirectory(), carpetaPresets());
            EXPECT_EQ ((float) (double) leerJson (archivo)["parameters"][5]["value"], 0.7f);
            EXPECT_EQ (bloque (proc), std::vector<Evento> { guardarEnInstrumento });
            EXPECT_EQ (aviso(), "");
            EXPECT_EQ (editor->presetSelector.nombreActual, c.nombre);
            EXPECT_EQ (editor->presetSelector.comboPresets.getText(), c.nombre);

            // Only the new file and the settings file changed.
            EXPECT_EQ (despues.erase (rutaEnCasa (archivo)), 1u);
            despues.erase (rutaEnCasa (archivoDatos()));
            auto previa = antes;
            previa.erase (rutaEnCasa (archivoDatos()));
            EXPECT_EQ (despues, previa);
        }
        else
        {
            EXPECT_EQ (despues, antes);
            EXPECT_TRUE (bloque (proc).empty());
            EXPECT_TRUE (aviso().startsWith ("Preset not saved. " + c.motivo)) << aviso();
            EXPECT_TRUE (aviso().endsWith ("Nothing was saved and nothing was sent to the instrument.")) << aviso();
            cerrarAviso();
        }
    }
    EXPECT_EQ (carpetaPresets().getChildFile ("a_b.json").loadFileAsString(), aB);
}

// A save changes nothing in the window and sends the store command and
// nothing else, whatever happens to the file; a file that was not written is
// told in the window, and the store command still goes out.
TEST_F (EditorPresets, SaveKeepsTheWindowAndSendsOnlyTheStoreWhateverHappensToTheFile)
{
    const juce::String noEscrito = "Preset file not written. The instrument was told to store the sound, but the preset file \"B.json\" could not be written";

    struct Caso
    {
        const char* caso;
        std::function<void()> preparar;      // after opening, before the save
        bool listado;                        // "B" is listed and current afterwards
        juce::String aviso;
    };
    const auto b = [] { return carpetaPresets().getChildFile ("B.json"); };
    const Caso casos[] = {
        { "new name", [] {}, true, {} },
        { "over an existing file", [&] { escribirPreset ("B", {}); }, true, {} },
        { "a folder named like the file", [&] { ASSERT_TRUE (b().getChildFile ("keep").create()); }, false, noEscrito },
        { "the presets folder gone", [] { ASSERT_TRUE (carpetaPresets().deleteRecursively()); }, false, noEscrito },
        { "beyond the first 128 names", [] {
              for (int i = 0; i < 128; ++i)
                  escribirPreset ("A" + juce::String (i).paddedLeft ('0', 3), {});
          }, false, {} },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.caso);
        carpetaQuelmora().deleteRecursively();
        escribirPreset ("A", { { "density", 0, 0.1f } });
        escribirDatos (0, {});
        abrir();
        aplicar ({ { "density", 0, 0.8f }, { "freeze", 2, 1.0f }, { "chord", 1, 3.0f }, { "frequency_space", 0, 0.3f } },
                 slots ({ 0, 1, 2, 3, 4 }));
        bombearMensajes (40);
        bloque (proc);
        c.preparar();
        const auto ventana = estado();
        const int indiceAntes = editor->presetSelector.indiceActual;

        guardarComo ("B");

        EXPECT_EQ (estado(), ventana);
        EXPECT_EQ (bloque (proc), std::vector<Evento> { guardarEnInstrumento });
        EXPECT_TRUE (aviso().startsWith (c.aviso)) << aviso();
        EXPECT_EQ (aviso().isEmpty(), c.aviso.isEmpty()) << aviso();

        // The bar shows the name saved, which a second save uses again, and
        // the settings file indexes the entry that is current.
        const auto& barra = editor->presetSelector;
        EXPECT_EQ (barra.comboPresets.getText(), "B");
        EXPECT_EQ (barra.nombreActual, "B");
        EXPECT_EQ (barra.nombresPresets.contains ("B"), c.listado);
        EXPECT_EQ (barra.indiceActual, c.listado ? barra.nombresPresets.indexOf ("B") : indiceAntes);
        EXPECT_EQ ((int) leerJson (archivoDatos())["last_preset"], barra.indiceActual);
        if (c.aviso.isEmpty())
            EXPECT_EQ ((float) (double) leerJson (b())["parameters"][5]["value"], 0.8f);

        editor.reset();
    }
}

// A full disk in the middle of a save: the preset file and the settings file
// are either as they were or complete, never cut short, and no temporary file
// is left behind.
TEST_F (EditorPresets, FullDiskLeavesEveryFileWhole)
{
    escribirPreset ("B", { { "density", 0, 0.25f } });
    escribirDatos (0, { { "density", 33 } });
    abrir();
    aplicar ({ { "density", 0, 0.8f } });
    bloque (proc);
    const auto antes = fotoDeCasa();

    {
        DiscoLleno lleno;
        editor->guardarPresetActual ("B");
    }
    bombearMensajes (60);

    EXPECT_EQ (fotoDeCasa(), antes);
    EXPECT_EQ (bloque (proc), std::vector<Evento> { guardarEnInstrumento });
    EXPECT_TRUE (aviso().startsWith ("Preset file not written.")) << aviso();

    // Room again: the same save writes both files whole.
    editor->guardarPresetActual ("B");
    EXPECT_EQ ((float) (double) leerJson (carpetaPresets().getChildFile ("B.json"))["parameters"][5]["value"], 0.8f);
    EXPECT_EQ (carpetaPresets().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ ((int) leerJson (archivoDatos())["cc_map"][5]["cc"], 33);
}

// A slot box showing its "More ..." entry is saved as that entry's index,
// and the saved preset applied later shows it again, as every other widget,
// without opening the slot editor or sending a chord or scale change.
TEST_F (EditorPresets, MoreEntriesAreSavedAndAppliedAsShown)
{
    for (auto* id : { "chord", "scale" })
        proc.apvts.getParameter (id)->setValueNotifyingHost (1.0f);   // value 11: the last entry
    abrir();
    ASSERT_EQ (widget<juce::ComboBox> ("chord").getText(), "More chords...");
    ASSERT_EQ (widget<juce::ComboBox> ("scale").getText(), "More scales...");
    const auto ventana = estado();

    guardarComo ("M");

    EXPECT_EQ (estado(), ventana);
    EXPECT_EQ (bloque (proc), std::vector<Evento> { guardarEnInstrumento });
    const auto guardado = leerJson (carpetaPresets().getChildFile ("M.json"))["parameters"];
    EXPECT_EQ ((double) guardado[2]["value"], 11.0);   // 11 names, then "More chords..."
    EXPECT_EQ ((double) guardado[3]["value"], 11.0);

    // The template, then the saved preset again, through the bar's buttons.
    auto& barra = editor->presetSelector;
    barra.botonSiguiente.triggerClick();
    bombearMensajes (60);
    ASSERT_EQ (barra.nombreActual, "Template");
    ASSERT_NE (estado(), ventana);
    bloque (proc);

    barra.botonAnterior.triggerClick();
    bombearMensajes (60);
    EXPECT_EQ (barra.nombreActual, "M");
    EXPECT_EQ (estado(), ventana);
    EXPECT_EQ (editor->dialogoSlots.getComponent(), nullptr);
    for (const auto& e : soloCC (bloque (proc)))
        EXPECT_TRUE (e.bytes[1] != parametros[2].cc.load() && e.bytes[1] != parametros[3].cc.load()) << (int) e.bytes[1];
}

// Files a user could be handed, made here: each is opened through the real
// window, as a preset in the folder and as the settings file. None may crash,
// block or exhaust the window. A refused preset is not listed, and a listed
// one that turned hostile applies nothing; a refused settings file reads
// nothing and applies nothing, and is kept beside, as it was, when the window
// writes its settings. Nothing outside the plug-in's folder changes.
TEST_F (EditorPresets, HostileFilesNeitherCrashNorBlockNorApply)
{
    const juce::String mib (std::string (1 << 20, ' '));
    using Texto = std::function<juce::String (const juce::String&)>;
    const auto sinCambio = [] (const juce::String& t) { return t; };
    const auto conMiembro = [] (juce::String miembro) {
        return Texto ([miembro] (const juce::String& t) { return "{\"n\": " + miembro + "," + t.substring (1); });
    };
    // porObjeto keys in each of `objetos` objects in a list (one object alone
    // when objetos is 1), all different.
    const auto claves = [] (int porObjeto, int objetos) {
        return juce::String (textoDeClaves (porObjeto * objetos, porObjeto, porObjeto * objetos));
    };
    struct Caso { const char* caso; Texto texto; const char* especial; };
    const Caso casos[] = {
        { "nested 100,000 deep", [] (const juce::String&) { return juce::String::repeatedString ("[", 100000); }, "" },
        { "nested 100,000 deep in a member", conMiembro (juce::String::repeatedString ("[", 100000)), "" },
        { "a FIFO", sinCambio, "fifo" },
        { "a link to /dev/zero", sinCambio, "zero" },
        { "over 1 MiB", [&] (const juce::String& t) { return "{" + mib + t.substring (1); }, "" },
        { "an integer of 20 digits", conMiembro ("18446744073709551617"), "" },
        { "a negative integer of 19 digits", conMiembro ("-9223372036854775809"), "" },
        { "an exponent of 11 digits", conMiembro ("1e99999999999"), "" },
        { "one comma missing", [] (const juce::String& t) { return t.replaceFirstOccurrenceOf (",", ""); }, "" },
        // The framework's parser read a minus as the start of a number
        // whatever followed it, and these overflowed its stack or its numbers.
        { "100,000 times [-],", [] (const juce::String&) { return juce::String::repeatedString ("[-],", 100000); }, "" },
        { "[-\" then 100,000 [", [] (const juce::String&) { return "[-\"," + juce::String::repeatedString ("[", 100000); }, "" },
        { "30 digits behind a minus", conMiembro ("[-x999999999999999999999999999999]"), "" },
        { "only a byte-order mark", [] (const juce::String&) { return juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")); }, "" },
        { "a minus at the end", [] (const juce::String&) { return juce::String ("[ -"); }, "" },
        // What that parser let pass and strict JSON does not.
        { "a trailing comma", [] (const juce::String& t) { return t.trimEnd().dropLastCharacters (1) + ", }"; }, "" },
        { "single quotes", [] (const juce::String& t) { return t.replace ("\"version\"", "'version'"); }, "" },
        { "a comment", [] (const juce::String& t) { return "// mine\n" + t; }, "" },
        { "hand edits after a NUL byte", sinCambio, "nul" },
        // Each key cost a walk through its object's keys and a place in the
        // framework's sorted pool of names: seconds for one such file.
        { "one object of 65,000 keys", conMiembro (claves (65000, 1)), "" },
        { "65,024 different keys in objects of 256", conMiembro (claves (256, 254)), "" },
    };

    // Makes `f` the case's file from the valid text it spoils.
    const auto hacer = [] (const Caso& c, const juce::File& f, const juce::String& valido) {
        f.deleteFile();
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        const std::string ruta = f.getFullPathName().toStdString();
        if (juce::String (c.especial) == "fifo")
            ASSERT_EQ (::mkfifo (ruta.c_str(), 0644), 0);
        else if (juce::String (c.especial) == "zero")
            ASSERT_EQ (::symlink ("/dev/zero", ruta.c_str()), 0);
        else if (juce::String (c.especial) == "nul")   // the text, then a NUL byte and more
        {
            const auto bytes = c.texto (valido).toStdString() + std::string (1, '\0') + R"({"mine": 1})";
            ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        }
        else
            escribirBytes (f, c.texto (valido));
    };
    const auto presetValido = textoJson (presetComoJson ({ { "density", 0, 0.5f } }, acordesPorDefecto, escalasPorDefecto));

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.caso);
        const Vigia vigia (c.caso);

        // A preset in the folder: not listed; the window opens and closes.
        carpetaQuelmora().deleteRecursively();
        escribirPreset ("g", { { "density", 0, 0.2f } });
        const auto hostil = carpetaPresets().getChildFile ("h.json");
        hacer (c, hostil, presetValido);
        auto fuera = fotoDeCasa();
        EXPECT_TRUE (abrir().empty());
        EXPECT_EQ (editor->presetSelector.nombresPresets.joinIntoString ("|"), "g|Template");
        editor.reset();
        auto despues = fotoDeCasa();
        despues.erase (rutaEnCasa (archivoDatos()));
        EXPECT_EQ (despues, fuera);

        // A listed preset that turned hostile: chosen, it applies nothing.
        escribirPreset ("h", { { "density", 0, 0.9f } });
        abrir();
        ASSERT_EQ (editor->presetSelector.nombresPresets.joinIntoString ("|"), "g|h|Template");
        const auto ventana = estado();
        hacer (c, hostil, presetValido);
        editor->presetSelector.botonSiguiente.triggerClick();
        bombearMensajes (40);
        EXPECT_EQ (editor->presetSelector.nombreActual, "h");
        EXPECT_EQ (estado(), ventana);
        EXPECT_TRUE (bloque (proc).empty());
        editor.reset();

        // The settings file: nothing read, nothing applied; kept beside as it
        // was, with a fresh one in its place, once the window has closed.
        carpetaQuelmora().deleteRecursively();
        escribirPreset ("g", { { "density", 0, 0.2f } });
        parametros[5].cc = 33;
        const auto datosValidos = textoJson (datosComoJson (0));
        parametros[5].cc = mapa.ccs[5];
        hacer (c, archivoDatos(), datosValidos);
        fuera = fotoDeCasa();
        const auto original = fuera[rutaEnCasa (archivoDatos())];

        EXPECT_TRUE (abrir().empty());
        EXPECT_EQ (parametros[5].cc.load(), mapa.ccs[5]);
        editor.reset();

        despues = fotoDeCasa();
        EXPECT_EQ (despues[rutaEnCasa (archivoDatosIlegible())], original);
        EXPECT_TRUE (leerArchivoDatos().has_value());
        despues.erase (rutaEnCasa (archivoDatos()));
        despues.erase (rutaEnCasa (archivoDatosIlegible()));
        fuera.erase (rutaEnCasa (archivoDatos()));
        EXPECT_EQ (despues, fuera);
    }
}

// Settings files a user edited by hand into shapes the window cannot take
// whole, through the real window: what it can take is applied, and closing
// it keeps the file as it was beside the fresh one, so nothing is lost. A
// number too large for a controller sends nothing, and never wraps round to
// another controller's number.
TEST_F (EditorPresets, SettingsTheWindowCannotTakeWholeAreKeptWhenItCloses)
{
    const auto conMapa = [] (const juce::String& mapa) {
        return R"({"version": "v1.0", "last_preset": 0, "cc_map": )" + mapa + "}";
    };
    const struct { const char* caso; juce::String texto; int densidad; } casos[] = {
        { "a list given as an object", conMapa (R"({"density": 33})"), mapa.ccs[5] },
        { "a misspelled id", conMapa (R"([{"id": "densty", "cc": 33}])"), mapa.ccs[5] },
        { "a cc that is no number", conMapa (R"([{"id": "density", "cc": "thirty"}])"), 0 },
        { "a cc beyond int", conMapa (R"([{"id": "density", "cc": 4294967297}])"), std::numeric_limits<int>::max() },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.caso);
        carpetaQuelmora().deleteRecursively();
        parametros[5].cc = mapa.ccs[5];
        escribirPreset ("g", { { "density", 0, 0.2f } });
        escribirBytes (archivoDatos(), c.texto);

        const auto salida = abrir();
        EXPECT_EQ (parametros[5].cc.load(), c.densidad);
        EXPECT_EQ (editor->presetSelector.nombreActual, "g");
        ASSERT_EQ (salida.size(), c.densidad == std::numeric_limits<int>::max() ? 2u : 3u);   // slots, then density if it has a number
        if (salida.size() == 3)
            EXPECT_EQ (salida[2], cc (c.densidad, 25));

        editor.reset();
        EXPECT_EQ (archivoDatosIlegible().loadFileAsString(), c.texto);
        const auto datos = leerArchivoDatos();
        ASSERT_TRUE (datos.has_value());
        EXPECT_TRUE (datos->completo);
    }
}

// A listed preset keeps its name, however its file was named by hand: saved
// under it, the file is written again, without a word.
TEST_F (EditorPresets, AListedPresetIsAlwaysSavedUnderItsOwnName)
{
    for (auto* nombre : { "Lead ", "Pad.", " Bass" })
        escribirPreset (nombre, { { "density", 0, 0.1f } });
    abrir();
    auto& barra = editor->presetSelector;
    ASSERT_EQ (barra.nombresPresets.joinIntoString ("|"), " Bass|Lead |Pad.|Template");

    for (int i = 0; i < 3; ++i)
    {
        barra.seleccionarYCargar (i);
        bombearMensajes (40);
        const auto nombre = barra.nombreActual;
        SCOPED_TRACE (nombre.toStdString());
        aplicar ({ { "density", 0, 0.6f } });
        bloque (proc);

        barra.botonGuardar.triggerClick();
        bombearMensajes (60);

        EXPECT_EQ (aviso(), "");
        EXPECT_EQ (bloque (proc), std::vector<Evento> { guardarEnInstrumento });
        EXPECT_EQ ((float) (double) leerJson (archivoPreset (nombre))["parameters"][5]["value"], 0.6f);
        EXPECT_EQ (barra.nombreActual, nombre);
    }
    EXPECT_EQ (carpetaPresets().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
}

// A preset whose chord or scale list is empty, or names nothing known, leaves
// that box with only its "More ..." entry, which its attachment then selects:
// applying the preset still opens no slot editor, and the box shows the entry.
TEST_F (EditorPresets, ApplyingAPresetNeverOpensTheSlotEditor)
{
    escribirPreset ("A", { { "chord", 1, 3.0f }, { "density", 0, 0.3f } }, {}, { "NO SUCH SCALE" });
    for (auto* id : { "chord", "scale" })
        proc.apvts.getParameter (id)->setValueNotifyingHost (5.0f / 11.0f);
    escribirDatos (0, {});

    abrir();   // applies "A"
    bombearMensajes (60);
    EXPECT_EQ (editor->dialogoSlots.getComponent(), nullptr);
    EXPECT_EQ (widget<juce::ComboBox> ("chord").getText(), "More chords...");
    EXPECT_EQ (widget<juce::ComboBox> ("scale").getText(), "More scales...");
    EXPECT_EQ (proc.numAcordes.load(), 0);
    EXPECT_EQ (proc.numEscalas.load(), 0);

    // Picked by the user afterwards, the entry opens the editor as ever.
    widget<juce::ComboBox> ("chord").setSelectedId (idMasEntradas - 1, juce::dontSendNotification);
    widget<juce::ComboBox> ("chord").setSelectedId (idMasEntradas, juce::sendNotification);
    bombearMensajes (60);
    EXPECT_NE (editor->dialogoSlots.getComponent(), nullptr);
}

// "SAVE & SEND CC" sends the map whatever happens to the settings file; when
// the file could not be written the control-change window says so and why.
// Closing the window still says nothing.
TEST_F (EditorPresets, SaveAndSendTellsWhenTheSettingsFileWasNotWritten)
{
    const struct { const char* caso; std::function<void()> preparar; bool discoLleno; juce::String aviso; } casos[] = {
        { "a hand-edited file with its earlier copy still kept", [] {
              escribirBytes (archivoDatos(), "{ not json");
              escribirBytes (archivoDatosIlegible(), "kept");
          }, false, "Settings not saved. The control-change map was sent to the instrument, but it was not saved: \"data.json\" in " },
        { "a full disk", [] {}, true,
          "Settings not saved. The control-change map was sent to the instrument, but the settings file \"data.json\" could not be written in " },
        { "nothing wrong", [] {}, false, {} },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.caso);
        carpetaQuelmora().deleteRecursively();
        abrir();
        editor->botonMidi.triggerClick();
        ASSERT_TRUE (bombearHasta ([&] { return editor->panelMidi != nullptr; }));
        bombearMensajes (30);
        c.preparar();
        const auto antes = fotoDeCasa();

        {
            std::optional<DiscoLleno> lleno;
            if (c.discoLleno)
                lleno.emplace();
            botonConTexto (*editor->panelMidi, "SAVE & SEND CC")->triggerClick();
            bombearMensajes (30);
        }

        ASSERT_EQ (bloque (proc).size(), 1u);   // the map
        juce::String texto;
        for (auto* hijo : editor->panelMidi->getChildren())
            if (auto* a = dynamic_cast<juce::AlertWindow*> (hijo); a != nullptr && a->isCurrentlyModal())
                texto = a->getDescription();
        EXPECT_TRUE (texto.startsWith (c.aviso)) << texto;
        EXPECT_EQ (texto.isEmpty(), c.aviso.isEmpty()) << texto;
        if (c.aviso.isEmpty())
            EXPECT_TRUE (leerArchivoDatos().has_value());
        else
            EXPECT_EQ (fotoDeCasa(), antes);

        editor.reset();
    }
}

// A preset save whose settings file could not be written, because the copy
// of a hand-edited one is still kept, says so in the window; the preset and
// the store command are not held back. Once that copy has gone, the next
// save writes the settings and says nothing.
TEST_F (EditorPresets, PresetSaveTellsWhenTheSettingsFileWasNotWritten)
{
    abrir();
    escribirBytes (archivoDatos(), "{ not json");
    escribirBytes (archivoDatosIlegible(), "kept");

    guardarComo ("B");

    EXPECT_EQ (bloque (proc), std::vector<Evento> { guardarEnInstrumento });
    EXPECT_TRUE (aviso().startsWith ("Settings not saved. The preset was saved and the instrument was told to store the"
                                     " sound, but the settings were not saved: \"data.json\" in "
                                     + carpetaQuelmora().getFullPathName() + " holds settings"))
        << aviso();
    EXPECT_TRUE (aviso().endsWith (", then save again.")) << aviso();
    EXPECT_TRUE (leerJson (carpetaPresets().getChildFile ("B.json")).isObject());
    EXPECT_EQ (archivoDatos().loadFileAsString(), "{ not json");
    EXPECT_EQ (archivoDatosIlegible().loadFileAsString(), "kept");

    cerrarAviso();
    ASSERT_TRUE (archivoDatosIlegible().deleteFile());
    editor->guardarPresetActual ("B");
    bombearMensajes (40);

    EXPECT_EQ (aviso(), "");
    EXPECT_EQ (archivoDatosIlegible().loadFileAsString(), "{ not json");
    EXPECT_TRUE (leerArchivoDatos().has_value());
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
