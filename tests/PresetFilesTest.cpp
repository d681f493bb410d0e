// Preset and settings files as bytes on disk: the layout they are written in,
// the reading rules for the settings file, the widget values a save collects,
// and names that must not lead a preset file out of its folder.
// Every file lives under the temporary HOME of the test binary.

#include "editor/Constantes.h"
#include "editor/PresetFiles.h"
#include "device/parametros.h"
#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
    juce::String bytesDe (const juce::File& f)
    {
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return juce::String::fromUTF8 (static_cast<const char*> (mb.getData()), (int) mb.getSize());
    }

    // Every line end is CR LF, there is no byte-order mark and no line end after the last brace.
    void esperarFormaDeArchivo (const juce::String& t)
    {
        EXPECT_TRUE (t.startsWithChar ('{'));
        EXPECT_TRUE (t.endsWithChar ('}'));
        EXPECT_EQ (t.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "a lone CR or LF";
    }

    std::array<int, numParametrosTotal> mapaActual()
    {
        std::array<int, numParametrosTotal> m {};
        for (int n = 0; n < numParametrosTotal; ++n)
            m[(size_t) n] = filaPorNumero (n)->cc.load();
        return m;
    }

    // The tables are process-wide: every test leaves them as it found them.
    class PresetFilesConTablas : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            guardado = mapaActual();
            carpetaQuelmora().deleteRecursively();
        }
        void TearDown() override
        {
            for (int n = 0; n < numParametrosTotal; ++n)
                filaPorNumero (n)->cc.store (guardado[(size_t) n]);
            carpetaQuelmora().deleteRecursively();
        }
        std::array<int, numParametrosTotal> guardado {};
    };

    using PresetFiles = PresetFilesConTablas;
    using PresetSettingsFile = PresetFilesConTablas;
}

//==============================================================================
TEST_F (PresetFiles, WrittenPresetHasExactBytes)
{
    ASSERT_TRUE (carpetaPresets().createDirectory());

    const std::vector<ParametroCarga> valores { { "frequency", 0, 0.37610936164856f },
                                                { "octave", 1, 2.0f },
                                                { "freeze", 2, 1.0f },
                                                { "chord", 1, -1.0f } };
    const auto archivo = guardarPreset ("Mine", valores, { "UNISON", "MAJOR 7 (MINOR)" }, {});
    ASSERT_EQ (archivo, carpetaPresets().getChildFile ("Mine.json"));

    const juce::String esperado = "{\r\n"
                                  "  \"version\": \"v1.0\",\r\n"
                                  "  \"parameters\": [\r\n"
                                  "    {\r\n"
                                  "      \"id\": \"frequency\",\r\n"
                                  "      \"value\": 0.37610936164856\r\n"
                                  "    },\r\n"
                                  "    {\r\n"
                                  "      \"id\": \"octave\",\r\n"
                                  "      \"value\": 2.0\r\n"
                                  "    },\r\n"
                                  "    {\r\n"
                                  "      \"id\": \"freeze\",\r\n"
                                  "      \"value\": 1.0\r\n"
                                  "    },\r\n"
                                  "    {\r\n"
                                  "      \"id\": \"chord\",\r\n"
                                  "      \"value\": -1.0\r\n"
                                  "    }\r\n"
                                  "  ],\r\n"
                                  "  \"chords\": [\r\n"
                                  "    \"UNISON\",\r\n"
                                  "    \"MAJOR 7 (MINOR)\"\r\n"
                                  "  ],\r\n"
                                  "  \"scales\": []\r\n"
                                  "}";
    EXPECT_EQ (bytesDe (archivo), esperado);

    // An existing file is replaced without asking.
    ASSERT_EQ (guardarPreset ("Mine", {}, {}, {}), archivo);
    EXPECT_EQ (bytesDe (archivo), "{\r\n  \"version\": \"v1.0\",\r\n  \"parameters\": [],\r\n"
                                  "  \"chords\": [],\r\n  \"scales\": []\r\n}");
}

TEST_F (PresetFiles, SaveDoesNotCreateTheFolder)
{
    EXPECT_EQ (guardarPreset ("Mine", { { "density", 0, 0.5f } }, {}, {}), juce::File());
    EXPECT_FALSE (carpetaPresets().exists());
    EXPECT_EQ (guardarPreset ({}, {}, {}, {}), juce::File());
}

// The embedded preset, read and written back with the default lists, is byte
// for byte the embedded text but for its version: the writer's layout and
// number printing, the reader's float values and the slot lookup agree.
TEST_F (PresetFiles, EmbeddedPresetReadAndWrittenBackIsByteIdentical)
{
    const auto embebido = juce::String::fromUTF8 (BinaryData::preset_json, BinaryData::preset_jsonSize);
    const auto preset = interpretarPreset (juce::JSON::parse (embebido));
    ASSERT_TRUE (preset.has_value());

    ASSERT_EQ (preset->valores.size(), 32u);
    EXPECT_EQ (preset->valores[0].id, "frequency");
    EXPECT_FLOAT_EQ (preset->valores[0].valor, 0.37610936164856f);
    EXPECT_EQ (preset->valores[21].id, "frequency_space");
    EXPECT_EQ (preset->valores[22].id, "chord_space");   // space rows not in table order
    EXPECT_EQ (preset->valores[31].id, "reverb_space");
    EXPECT_EQ (preset->acordes, (SlotsPreset { 0, 1, 2, 3, 4, 18, 17, 6, 5, 19, 7 }));
    EXPECT_EQ (preset->escalas, (SlotsPreset { 0, 1, 2, 3, 4, 6, 13, 16, 8, 9, 11 }));

    const auto archivo = carpetaQuelmora().getChildFile ("rewritten.json");
    ASSERT_TRUE (carpetaQuelmora().createDirectory());
    ASSERT_TRUE (escribirJson (archivo, presetComoJson (preset->valores, acordesPorDefecto, escalasPorDefecto)));
    EXPECT_EQ (bytesDe (archivo), embebido.replace ("\"version\": \"1.0\"", "\"version\": \"v1.0\""));
}

TEST_F (PresetFiles, InterpretKeepsFileOrderDuplicatesAndUnknownIds)
{
    const auto preset = interpretarPreset (juce::JSON::parse (R"({"scales": ["major", "blues"], "chords": [],
        "parameters": [ {"id": "density", "value": 1}, "not an object", {"id": "nope", "value": 0.25},
                        {"id": "density", "value": 0.75}, {"id": 7, "value": 3} ], "version": 2})"));
    ASSERT_TRUE (preset.has_value());

    ASSERT_EQ (preset->valores.size(), 4u);
    const std::vector<std::pair<juce::String, float>> esperados { { "density", 1.0f }, { "nope", 0.25f },
                                                                  { "density", 0.75f }, { "7", 3.0f } };
    for (size_t i = 0; i < esperados.size(); ++i)
    {
        EXPECT_EQ (preset->valores[i].id, esperados[i].first) << i;
        EXPECT_EQ (preset->valores[i].valor, esperados[i].second) << i;
    }
    EXPECT_EQ (preset->acordes, (SlotsPreset { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 }));
    EXPECT_EQ (preset->escalas[0], escalasDisponibles.indexOf ("MAJOR"));
    EXPECT_EQ (preset->escalas[1], escalasDisponibles.indexOf ("BLUES"));
    EXPECT_EQ (preset->escalas[2], 99);

    EXPECT_FALSE (interpretarPreset (juce::JSON::parse (R"({"parameters": [], "chords": []})")).has_value());
    EXPECT_FALSE (interpretarPreset (juce::JSON::parse ("[1, 2]")).has_value());
}

TEST_F (PresetFiles, SlotsFromNames)
{
    juce::StringArray catorce;
    for (int i = 13; i >= 0; --i)
        catorce.add (acordesDisponibles[i].toLowerCase());

    const struct { const char* caso; juce::var nombres; SlotsPreset esperado; } casos[] = {
        { "unknown names use no slot", juce::JSON::parse (R"(["major triad", "Foo", "fifths"])"),
          { 4, 2, 99, 99, 99, 99, 99, 99, 99, 99, 99 } },
        { "only the first 11 known names", juce::var (catorce),
          { 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3 } },
        { "empty", juce::JSON::parse ("[]"), { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 } },
        { "non-strings skipped", juce::JSON::parse (R"([1, "UNISON", null, "octaves"])"),
          { 0, 1, 99, 99, 99, 99, 99, 99, 99, 99, 99 } },
    };
    for (auto& c : casos)
        EXPECT_EQ (slotsDeNombres (c.nombres, acordesDisponibles), c.esperado) << c.caso;
}

// Only what juce::JSON::parse cannot bear is refused before parsing: nesting
// deeper than the limit and numbers it would overflow, wherever strings and
// escapes do not hide them.
TEST_F (PresetFiles, JsonIsRefusedBeforeParsingOnlyWhenTheParserCouldNotBearIt)
{
    const auto anidado = [] (int n) {
        return juce::String::repeatedString ("[", n) + juce::String::repeatedString ("]", n);
    };
    const struct { const char* caso; juce::String texto; bool aceptable; } casos[] = {
        { "16 deep", anidado (profundidadMaximaJson), true },
        { "17 deep", anidado (profundidadMaximaJson + 1), false },
        { "17 deep, unclosed", juce::String::repeatedString ("{\"a\":", 17), false },
        { "brackets in strings", "[\"" + juce::String::repeatedString ("[", 50) + "\", '" + juce::String::repeatedString ("{", 50) + "']", true },
        { "escaped quotes keep the string open", "[\"\\\"" + juce::String::repeatedString ("[", 50) + "\"]", true },
        { "an escaped backslash closes it", "[\"\\\\\"" + juce::String::repeatedString ("[", 50), false },
        { "18 digits", "[999999999999999999, -999999999999999999]", true },
        { "19 digits", "[1000000000000000000]", false },
        { "19 digits, negative", "[- 9223372036854775809]", false },
        { "20 digits before a fraction", "[18446744073709551617.5]", false },
        { "leading zeros do not count", "[0000000000000000000000012, 1e0000000000009]", true },
        { "long fractions are read as doubles", "[0.12345678901234567890123, 1.5e-300]", true },
        { "9 exponent digits", "[1e999999999, 2E-999999999, 3e+999999999]", true },
        { "10 exponent digits", "[1e1000000000]", false },
        { "10 exponent digits, negative", "[1.5E-2147483649]", false },
        { "digits in strings", "[\"18446744073709551617\", \"1e99999999999\"]", true },
        { "the embedded preset", juce::String::fromUTF8 (BinaryData::preset_json, BinaryData::preset_jsonSize), true },
    };
    for (auto& c : casos)
        EXPECT_EQ (jsonAceptable (c.texto), c.aceptable) << c.caso;
}

TEST_F (PresetFiles, WidgetsAreReadAsTheirRowsKind)
{
    std::vector<std::unique_ptr<juce::Component>> componentes;
    for (int i = 0; i < numParametros; ++i)
    {
        switch (parametros[i].control)
        {
            case tipoControl::knob:
            {
                auto k = std::make_unique<juce::Slider>();
                k->setRange (0.0, 1.0);
                k->setValue (0.25 + i / 100.0, juce::dontSendNotification);
                componentes.push_back (std::move (k));
                break;
            }
            case tipoControl::combo:
            {
                auto c = std::make_unique<juce::ComboBox>();
                c->addItemList ({ "a", "b", "c", "d" }, 1);
                componentes.push_back (std::move (c));
                break;
            }
            default:
                componentes.push_back (std::make_unique<juce::ToggleButton>());
        }
    }
    static_cast<juce::ComboBox*> (componentes[1].get())->setSelectedId (3, juce::dontSendNotification); // octave
    auto* escala = static_cast<juce::ComboBox*> (componentes[3].get());
    escala->addItem ("More scales...", 9999);
    escala->setSelectedId (9999, juce::dontSendNotification);   // the entry after 4 names
    static_cast<juce::Button*> (componentes[19].get())->setToggleState (true, juce::dontSendNotification);
    componentes[4] = std::make_unique<juce::Slider>();   // "root" is a combo row: wrong kind, left out
    componentes[9].reset();                              // "generator": missing, left out

    std::vector<std::unique_ptr<juce::Slider>> space;
    for (int i = 0; i < numParametrosSpace; ++i)
    {
        space.push_back (std::make_unique<juce::Slider>());
        space.back()->setRange (0.0, 1.0);
        space.back()->setValue (i / 10.0, juce::dontSendNotification);
    }

    const auto valores = valoresDeWidgets (componentes, space);
    ASSERT_EQ (valores.size(), 30u);
    juce::StringArray ids;
    for (auto& v : valores)
        ids.add (v.id);
    EXPECT_EQ (ids.indexOf ("root"), -1);
    EXPECT_EQ (ids.indexOf ("generator"), -1);
    EXPECT_EQ (ids[0], "frequency");
    EXPECT_EQ (ids[18], "space");
    EXPECT_EQ (ids[19], "frequency_space");
    EXPECT_EQ (ids[29], "reverb_space");

    auto valorDe = [&] (const char* id) { return valores[(size_t) ids.indexOf (id)]; };
    EXPECT_FLOAT_EQ (valorDe ("frequency").valor, 0.25f);
    EXPECT_EQ (valorDe ("octave").valor, 2.0f);      // item id 3 - 1
    EXPECT_EQ (valorDe ("octave").control, 1);
    EXPECT_EQ (valorDe ("chord").valor, -1.0f);      // nothing selected
    EXPECT_EQ (valorDe ("scale").valor, 4.0f);       // its index, not id - 1
    EXPECT_EQ (valorDe ("freeze").valor, 1.0f);
    EXPECT_EQ (valorDe ("freeze").control, 2);
    EXPECT_FLOAT_EQ (valorDe ("reverb_space").valor, 1.0f);
    EXPECT_EQ (valorDe ("reverb_space").control, 0);
}

TEST_F (PresetFiles, ListTextsLeaveOutOnlyTheTrailingExtraEntry)
{
    juce::ComboBox combo;
    EXPECT_TRUE (textosDeLista (&combo, "More chords...").isEmpty());

    combo.addItemList ({ "UNISON", "MORE CHORDS...", "FIFTHS" }, 1);
    combo.addItem ("More chords...", 9999);
    EXPECT_EQ (textosDeLista (&combo, "More chords...").joinIntoString ("|"), "UNISON|MORE CHORDS...|FIFTHS");
    EXPECT_EQ (textosDeLista (&combo, "More scales...").size(), 4);

    juce::ComboBox soloExtra;
    soloExtra.addItem ("More scales...", 9999);
    EXPECT_TRUE (textosDeLista (&soloExtra, "More scales...").isEmpty());

    juce::Slider noEsCombo;
    EXPECT_TRUE (textosDeLista (&noEsCombo, "More chords...").isEmpty());
    EXPECT_TRUE (textosDeLista (nullptr, "More chords...").isEmpty());
}

//==============================================================================
TEST_F (PresetSettingsFile, WrittenFileHasExactLayoutAndTableNumbers)
{
    parametros_space[3].cc.store (-1);   // a row without an assignment
    ASSERT_TRUE (guardarArchivoDatos (3));

    const auto texto = bytesDe (archivoDatos());
    esperarFormaDeArchivo (texto);
    EXPECT_TRUE (texto.startsWith ("{\r\n"
                                   "  \"version\": \"v1.0\",\r\n"
                                   "  \"last_preset\": 3,\r\n"
                                   "  \"cc_map\": [\r\n"
                                   "    {\r\n"
                                   "      \"id\": \"frequency\",\r\n"
                                   "      \"cc\": 1\r\n"
                                   "    },\r\n"
                                   "    {\r\n"
                                   "      \"id\": \"octave\",\r\n"));
    EXPECT_TRUE (texto.contains ("      \"id\": \"chord_space\",\r\n      \"cc\": -1\r\n"));
    EXPECT_TRUE (texto.endsWith ("    {\r\n"
                                 "      \"id\": \"reverb_space\",\r\n"
                                 "      \"cc\": 90\r\n"
                                 "    }\r\n"
                                 "  ]\r\n"
                                 "}"));
    EXPECT_EQ (juce::StringArray::fromLines (texto).size(), 4 + 32 * 4 + 2);

    // The numbers of the unchanged tables (but the one set to -1), in table order.
    std::vector<int> esperados;
    for (int i = 1; i <= 19; ++i)
        esperados.push_back (i);
    esperados.insert (esperados.end(), { 64, 20 });
    for (int i = 80; i <= 90; ++i)
        esperados.push_back (i == 83 ? -1 : i);

    const auto datos = interpretarDatos (juce::JSON::parse (texto));
    ASSERT_TRUE (datos.has_value());
    EXPECT_EQ (datos->ultimoPreset, 3);
    ASSERT_EQ (datos->mapaCC.size(), 32u);
    for (size_t n = 0; n < 32; ++n)
    {
        EXPECT_EQ (datos->mapaCC[n].id, filaPorNumero ((int) n)->id) << n;
        EXPECT_EQ (datos->mapaCC[n].cc, esperados[n]) << n;
    }
}

TEST_F (PresetSettingsFile, RoundTripRestoresTheTables)
{
    parametros[0].cc.store (100);
    parametros[19].cc.store (-1);
    parametros_space[10].cc.store (0);
    const auto escrito = mapaActual();
    ASSERT_TRUE (guardarArchivoDatos (5));

    for (int n = 0; n < numParametrosTotal; ++n)
        filaPorNumero (n)->cc.store (127);

    const auto datos = leerArchivoDatos();
    ASSERT_TRUE (datos.has_value());
    aplicarMapaCC (datos->mapaCC);
    EXPECT_EQ (mapaActual(), escrito);
    EXPECT_EQ (datos->ultimoPreset, 5);
}

TEST_F (PresetSettingsFile, NoFileReadsNothingButCreatesTheFolder)
{
    EXPECT_FALSE (leerArchivoDatos().has_value());
    EXPECT_TRUE (carpetaQuelmora().isDirectory());
}

TEST_F (PresetSettingsFile, UnusableFilesReadNothing)
{
    const char* casos[] = {
        "not json at all",
        "[1, 2, 3]",
        R"({"cc_map": []})",
        R"({"version": "v1.0", "last_preset": 1})",
        "  ",
    };
    ASSERT_TRUE (carpetaQuelmora().createDirectory());
    for (auto* texto : casos)
    {
        ASSERT_TRUE (archivoDatos().replaceWithText (texto));
        EXPECT_FALSE (leerArchivoDatos().has_value()) << texto;
    }
}

// A settings file that does not read is the user's: before it is first
// written over it is kept beside, once, and an earlier kept copy is never
// replaced (the unreadable file then stays where it is, unwritten).
TEST_F (PresetSettingsFile, UnreadableFileIsKeptBesideOnceBeforeItIsWrittenOver)
{
    ASSERT_TRUE (guardarArchivoDatos (0));
    const auto roto = archivoDatos().loadFileAsString().replaceFirstOccurrenceOf (",", "");
    ASSERT_TRUE (archivoDatos().replaceWithText (roto));
    ASSERT_FALSE (leerArchivoDatos().has_value());

    ASSERT_TRUE (guardarArchivoDatos (2));
    EXPECT_EQ (bytesDe (archivoDatosIlegible()), roto);
    EXPECT_EQ (leerArchivoDatos()->ultimoPreset, 2);

    // Later writes over a good file leave the copy alone.
    ASSERT_TRUE (guardarArchivoDatos (3));
    EXPECT_EQ (bytesDe (archivoDatosIlegible()), roto);
    EXPECT_EQ (leerArchivoDatos()->ultimoPreset, 3);

    // A second unreadable file, with the copy still there: both stay as they are.
    ASSERT_TRUE (archivoDatos().replaceWithText ("{ not json"));
    EXPECT_FALSE (guardarArchivoDatos (4));
    EXPECT_EQ (bytesDe (archivoDatos()), "{ not json");
    EXPECT_EQ (bytesDe (archivoDatosIlegible()), roto);
    EXPECT_EQ (carpetaQuelmora().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (PresetSettingsFile, LastPresetReadingRules)
{
    const struct { const char* valor; int esperado; } casos[] = {
        { "2.9", 2 }, { "-3", -3 }, { "-0.7", 0 }, { "\"2\"", 0 }, { "true", 0 }, { "null", 0 },
        { "[4]", 0 }, { "7", 7 }, { "1e30", std::numeric_limits<int>::max() },
    };
    for (auto& c : casos)
    {
        const auto datos = interpretarDatos (juce::JSON::parse (juce::String (R"({"version": 0, "cc_map": 0, "last_preset": )")
                                                                + c.valor + "}"));
        ASSERT_TRUE (datos.has_value()) << c.valor;
        EXPECT_EQ (datos->ultimoPreset, c.esperado) << c.valor;
        EXPECT_TRUE (datos->mapaCC.empty()) << "a cc_map that is not an array reads no entry";
    }

    const auto sinIndice = interpretarDatos (juce::JSON::parse (R"({"version": 0, "cc_map": []})"));
    ASSERT_TRUE (sinIndice.has_value());
    EXPECT_EQ (sinIndice->ultimoPreset, 0);
}

TEST_F (PresetSettingsFile, MapReadingRules)
{
    // Key order does not matter, other keys are ignored, entries that are not
    // objects are skipped, and "cc" converts the way a var does.
    juce::String mapa = R"({"extra": {"a": 1}, "cc_map": [
        {"id": "reverb_space", "cc": 200}, {"id": "freeze"}, "skip me", {"cc": 5},
        {"id": "density", "cc": "12abc"}, {"id": "cluster", "cc": true}, {"id": "life", "cc": 7.9},
        {"id": "Decay", "cc": 3}, {"id": "octave", "cc": 30}, {"id": "octave", "cc": 31})";
    // Padding up to 40 entries: only the first 32 are read.
    for (int i = 10; i < 40; ++i)
        mapa << R"(, {"id": "shape", "cc": )" << i << "}";
    mapa << R"(], "version": "anything"})";

    const auto datos = interpretarDatos (juce::JSON::parse (mapa));
    ASSERT_TRUE (datos.has_value());
    EXPECT_EQ (datos->mapaCC.size(), 31u);   // 32 read, one not an object
    EXPECT_EQ (datos->mapaCC[2].id, "");      // an entry without "id"
    EXPECT_EQ (datos->mapaCC[2].cc, 5);

    aplicarMapaCC (datos->mapaCC);
    EXPECT_EQ (parametros_space[10].cc.load(), 200);
    EXPECT_EQ (parametros[19].cc.load(), 0);   // freeze without "cc"
    EXPECT_EQ (parametros[5].cc.load(), 12);   // density
    EXPECT_EQ (parametros[6].cc.load(), 1);    // cluster
    EXPECT_EQ (parametros[7].cc.load(), 7);    // life
    EXPECT_EQ (parametros[16].cc.load(), guardado[16]);   // "Decay" names no row
    EXPECT_EQ (parametros[1].cc.load(), 31);   // octave named twice: the later entry
    EXPECT_EQ (parametros[10].cc.load(), 31);  // shape: entry 32 of 40 carried 31
    EXPECT_EQ (parametros[0].cc.load(), guardado[0]);     // unnamed rows keep their number
}
