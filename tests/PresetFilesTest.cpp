// Preset and settings files as bytes on disk: the layout they are written in,
// the reading rules for the settings file, the widget values a save collects,
// and names that must not lead a preset file out of its folder.
// Every file lives under the temporary HOME of the test binary.

#include "editor/Constantes.h"
#include "editor/LecturaJson.h"
#include "editor/PresetFiles.h"
#include "device/parametros.h"
#include "BinaryData.h"
#include "../tools/common/TextoDeClaves.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

// Every fsync of this process goes through here while a test watches: what
// was put on disk, by path, in order.
namespace
{
    // Guards the next two fields, because fsync can be called from any thread of the test binary.
    std::mutex mutexSincronizados;
    // Paths are recorded only while this is true. The test turns it on just around the saves it
    // checks.
    bool vigilandoSincronizados = false;
    std::vector<std::string> sincronizados;
}

// Declared with C linkage so that this process's calls to fsync resolve here rather than in the C
// library. The real function is still called every time, so data does reach the disk.
extern "C" int fsync (int fd)
{
    // The next fsync in link order is looked up once, on the first call. Initialising a static
    // local is thread-safe in C++.
    static const auto real = reinterpret_cast<int (*) (int)> (::dlsym (RTLD_NEXT, "fsync"));
    {
        const std::lock_guard<std::mutex> lock (mutexSincronizados);
        if (vigilandoSincronizados)
        {
            // Zeroed, with one byte kept spare, because readlink does not add a terminating NUL.
            char ruta[4096] {};
            // The descriptor's path is read from its /proc/self/fd link. The returned length is
            // used, and on error (-1) an empty path is recorded.
            const auto n = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), ruta, sizeof (ruta) - 1);
            sincronizados.emplace_back (ruta, n > 0 ? (size_t) n : 0);
        }
    }
    // Called whether or not recording is on.
    return real (fd);
}

namespace
{
    // Reads the whole file as raw bytes and decodes them as UTF-8, so CR LF pairs and any
    // byte-order mark stay visible to comparisons.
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
        // With every CR LF pair removed first, any CR or LF left over is a lone line end, and
        // indexOfAnyOf finds it.
        EXPECT_EQ (t.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "a lone CR or LF";
    }

    // Snapshot of every row's controller number, indexed by row number. It is used to restore the
    // tables and to compare them after a round trip.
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
        // Saves the tables and deletes the whole settings folder, so each test starts with no
        // presets folder and no settings file.
        void SetUp() override
        {
            guardado = mapaActual();
            carpetaQuelmora().deleteRecursively();
        }
        // TearDown runs even after a failed assertion, so the rows are restored in every case and
        // the folder is removed again.
        void TearDown() override
        {
            for (int n = 0; n < numParametrosTotal; ++n)
                filaPorNumero (n)->cc.store (guardado[(size_t) n]);
            carpetaQuelmora().deleteRecursively();
        }
        // Row numbers as they were at SetUp. MapReadingRules also compares rows with it to show
        // those rows were left untouched.
        std::array<int, numParametrosTotal> guardado {};
    };

    using PresetFiles = PresetFilesConTablas;
    using PresetSettingsFile = PresetFilesConTablas;
}

//==============================================================================
TEST_F (PresetFiles, WrittenPresetHasExactBytes)
{
    // guardarPreset does not create the folder, as the next test shows, so it is made first.
    ASSERT_TRUE (carpetaPresets().createDirectory());

    // The middle field is the control kind (0 knob, 1 combo, 2 toggle, as valoresDeWidgets reports
    // it). Chord's -1 is the value a combo with nothing selected gives.
    const std::vector<ParametroCarga> valores { { "frequency", 0, 0.37610936164856f },
                                                { "octave", 1, 2.0f },
                                                { "freeze", 2, 1.0f },
                                                { "chord", 1, -1.0f } };
    // The last two arguments are the chord and scale name lists. Both are written in the order
    // given.
    const auto archivo = guardarPreset ("Mine", valores, { "UNISON", "MAJOR 7 (MINOR)" }, {});
    ASSERT_EQ (archivo, carpetaPresets().getChildFile ("Mine.json"));

    // Parameters stay in the order passed, not table order. Whole values print with ".0", and the
    // float prints with the digits it was written with.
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
    // Empty lists are written as [] on one line.
    EXPECT_EQ (bytesDe (archivo), "{\r\n  \"version\": \"v1.0\",\r\n  \"parameters\": [],\r\n"
                                  "  \"chords\": [],\r\n  \"scales\": []\r\n}");
}

TEST_F (PresetFiles, SaveDoesNotCreateTheFolder)
{
    // Without a presets folder the save returns an empty File and creates nothing. An empty name
    // also returns an empty File.
    EXPECT_EQ (guardarPreset ("Mine", { { "density", 0, 0.5f } }, {}, {}), juce::File());
    EXPECT_FALSE (carpetaPresets().exists());
    EXPECT_EQ (guardarPreset ({}, {}, {}, {}), juce::File());
}

// A file written over keeps its permissions; a link in a file's place is
// replaced, never written through; and the new name is put on disk with the
// folder after the file itself, so that a power cut cannot take it away.
TEST_F (PresetFiles, WriterKeepsPermissionsReplacesLinksAndSyncsTheFolder)
{
    ASSERT_TRUE (carpetaPresets().createDirectory());
    const auto mio = carpetaPresets().getChildFile ("Mine.json");
    ASSERT_NE (guardarPreset ("Mine", {}, {}, {}), juce::File());
    // The unusual mode 0604 lets the check below detect a rewrite that came out with default
    // permissions.
    ASSERT_EQ (::chmod (mio.getFullPathName().toRawUTF8(), 0604), 0);

    // A file outside the presets folder that Link.json will point to. Writing through the link
    // would change its text.
    const auto fuera = carpetaQuelmora().getChildFile ("outside.json");
    ASSERT_TRUE (fuera.replaceWithText ("outside"));
    const auto enlace = carpetaPresets().getChildFile ("Link.json");
    ASSERT_EQ (::symlink (fuera.getFullPathName().toRawUTF8(), enlace.getFullPathName().toRawUTF8()), 0);

    {
        // Recording starts only now, so the setup save above is not counted.
        const std::lock_guard<std::mutex> lock (mutexSincronizados);
        sincronizados.clear();
        vigilandoSincronizados = true;
    }
    ASSERT_EQ (guardarPreset ("Mine", { { "density", 0, 0.5f } }, {}, {}), mio);
    ASSERT_EQ (guardarPreset ("Link", {}, {}, {}), enlace);
    {
        const std::lock_guard<std::mutex> lock (mutexSincronizados);
        vigilandoSincronizados = false;
    }

    struct stat info {};
    ASSERT_EQ (::stat (mio.getFullPathName().toRawUTF8(), &info), 0);
    // Only the permission bits are compared.
    EXPECT_EQ (info.st_mode & 07777, 0604u);

    // The link was replaced by a regular file holding the new preset, and the link's target kept
    // its text.
    EXPECT_FALSE (enlace.isSymbolicLink());
    EXPECT_TRUE (bytesDe (enlace).contains ("\"parameters\": []"));
    EXPECT_EQ (bytesDe (fuera), "outside");

    // Per save: the temporary file, then the folder.
    const auto carpeta = carpetaPresets().getFullPathName().toStdString();
    // Two saves with two syncs each: first a temporary file in the presets folder whose name
    // starts with ".quelmora-", then the folder itself.
    ASSERT_EQ (sincronizados.size(), 4u);
    for (size_t i = 0; i < 4; i += 2)
    {
        // rfind from position 0 returns 0 only when the string starts with the prefix.
        EXPECT_EQ (sincronizados[i].rfind (carpeta + "/.quelmora-", 0), 0u) << sincronizados[i];
        EXPECT_EQ (sincronizados[i + 1], carpeta);
    }
}

// The embedded preset, read and written back with the default lists, is byte
// for byte the embedded text but for its version: the writer's layout and
// number printing, the reader's float values and the slot lookup agree.
TEST_F (PresetFiles, EmbeddedPresetReadAndWrittenBackIsByteIdentical)
{
    const auto embebido = juce::String::fromUTF8 (BinaryData::preset_json, BinaryData::preset_jsonSize);
    // The built-in preset text is read through the same strict parser and interpreter used for
    // files.
    const auto preset = interpretarPreset (parsearJsonEstricto (embebido));
    ASSERT_TRUE (preset.has_value());

    // All 32 rows are present, but the space rows are in the file's own order, not table order.
    ASSERT_EQ (preset->valores.size(), 32u);
    EXPECT_EQ (preset->valores[0].id, "frequency");
    EXPECT_FLOAT_EQ (preset->valores[0].valor, 0.37610936164856f);
    EXPECT_EQ (preset->valores[21].id, "frequency_space");
    EXPECT_EQ (preset->valores[22].id, "chord_space");   // space rows not in table order
    EXPECT_EQ (preset->valores[31].id, "reverb_space");
    // Each of the 11 slots holds the index of its name in the list of available names.
    EXPECT_EQ (preset->acordes, (SlotsPreset { 0, 1, 2, 3, 4, 18, 17, 6, 5, 19, 7 }));
    EXPECT_EQ (preset->escalas, (SlotsPreset { 0, 1, 2, 3, 4, 6, 13, 16, 8, 9, 11 }));

    const auto archivo = carpetaQuelmora().getChildFile ("rewritten.json");
    ASSERT_TRUE (carpetaQuelmora().createDirectory());
    ASSERT_TRUE (escribirJson (archivo, presetComoJson (preset->valores, acordesPorDefecto, escalasPorDefecto)));
    // The one expected difference is the version text, "1.0" in the embedded file and "v1.0" as
    // written.
    EXPECT_EQ (bytesDe (archivo), embebido.replace ("\"version\": \"1.0\"", "\"version\": \"v1.0\""));
}

// Every kind of file the plug-in writes reads back exactly: the strict reader
// gives the values and types the framework's own reader gave, and what it
// read writes the same bytes again.
TEST_F (PresetFiles, EveryFileWrittenReadsBackExactly)
{
    ASSERT_TRUE (carpetaPresets().createDirectory());
    // Values that stress number printing: a small negative, a large one, one with a large negative
    // exponent, and zero.
    const std::vector<ParametroCarga> valores { { "frequency", 0, 0.37610936164856f }, { "octave", 1, 8.0f },
                                                { "chord", 1, -1.0f }, { "freeze", 2, 1.0f },
                                                { "density", 0, -0.000123f }, { "cutoff", 0, 12345.678f },
                                                { "warp", 0, 1e-20f }, { "reverb_space", 0, 0.0f } };
    // Names with multi-byte UTF-8, characters JSON must escape, and control characters. The writer
    // has to escape them and the reader has to restore them exactly.
    const juce::StringArray nombres { "UNISON", juce::CharPointer_UTF8 ("\xc3\x9cn\xc3\xaf c\xc3\xb8" "d\xc3\xa9 \xe2\x99\xab \xf0\x9f\x98\x80"),
                                      "quote \" backslash \\ slash / tab \t newline \n return \r", "\x01 \x1f \x7f" };
    const auto preset = guardarPreset ("Round trip", valores, nombres, {});
    ASSERT_NE (preset, juce::File());

    // Extreme controller numbers, including both int limits, go into the first six rows. The
    // fixture puts the old numbers back afterwards.
    const int numeros[] = { -1, 0, 127, 200, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };
    for (int i = 0; i < (int) std::size (numeros); ++i)
        parametros[(size_t) i].cc.store (numeros[i]);
    // 7 is stored as the last preset index.
    ASSERT_EQ (guardarArchivoDatos (7), EscrituraDatos::escrita);

    // Same types, same values, same order.
    std::function<void (const juce::var&, const juce::var&, const juce::String&)> igual;
    // Kept in a std::function so the lambda can call itself. It requires the same var kind on both
    // sides, descends into arrays by index and objects by property order, compares doubles exactly
    // and other scalars by their text.
    igual = [&igual] (const juce::var& a, const juce::var& b, const juce::String& donde) {
        ASSERT_EQ (a.isInt(), b.isInt()) << donde;
        ASSERT_EQ (a.isInt64(), b.isInt64()) << donde;
        ASSERT_EQ (a.isDouble(), b.isDouble()) << donde;
        ASSERT_EQ (a.isString(), b.isString()) << donde;
        ASSERT_EQ (a.isArray(), b.isArray()) << donde;
        ASSERT_EQ (a.isObject(), b.isObject()) << donde;
        if (auto* lista = a.getArray())
        {
            ASSERT_EQ (lista->size(), b.size()) << donde;
            for (int i = 0; i < lista->size(); ++i)
                igual ((*lista)[i], b[i], donde + "[" + juce::String (i) + "]");
        }
        else if (auto* objeto = a.getDynamicObject())
        {
            const auto& pa = objeto->getProperties();
            // b must also be an object here, because the isObject check above passed.
            const auto& pb = b.getDynamicObject()->getProperties();
            ASSERT_EQ (pa.size(), pb.size()) << donde;
            for (int i = 0; i < pa.size(); ++i)
            {
                ASSERT_EQ (pa.getName (i), pb.getName (i)) << donde;
                igual (*pa.getVarPointerAt (i), *pb.getVarPointerAt (i), donde + "." + pa.getName (i).toString());
            }
        }
        else if (a.isDouble())
            EXPECT_EQ ((double) a, (double) b) << donde;
        else
            EXPECT_EQ (a.toString(), b.toString()) << donde;
    };

    // For the preset file and the settings file, the strict reader must agree with
    // juce::JSON::parse on the written text, and rewriting what it read must give the same bytes.
    for (const auto& archivo : { preset, archivoDatos() })
    {
        SCOPED_TRACE (archivo.getFileName());
        const auto texto = bytesDe (archivo);
        const auto leido = leerJsonAcotado (archivo);
        ASSERT_TRUE (leido.isObject());
        igual (leido, juce::JSON::parse (texto), "");

        const auto copia = carpetaQuelmora().getChildFile ("copy");
        ASSERT_TRUE (escribirJson (copia, leido));
        EXPECT_EQ (bytesDe (copia), texto);
    }

    const auto leido = interpretarPreset (leerJsonAcotado (preset));
    ASSERT_TRUE (leido.has_value());
    ASSERT_EQ (leido->valores.size(), valores.size());
    for (size_t i = 0; i < valores.size(); ++i)
        EXPECT_EQ (leido->valores[i].valor, valores[i].valor) << valores[i].id;
    EXPECT_EQ (leerJsonAcotado (preset)["chords"][1].toString(), nombres[1]);
    EXPECT_EQ (leerJsonAcotado (preset)["chords"][2].toString(), nombres[2]);

    const auto datos = leerArchivoDatos();
    ASSERT_TRUE (datos.has_value());
    // The file was written by guardarArchivoDatos with nothing added, so it is taken whole.
    EXPECT_TRUE (datos->completo);
    EXPECT_EQ (datos->ultimoPreset, 7);
    for (int i = 0; i < (int) std::size (numeros); ++i)
        EXPECT_EQ (datos->mapaCC[(size_t) i].cc, numeros[i]);
}

TEST_F (PresetFiles, InterpretKeepsFileOrderDuplicatesAndUnknownIds)
{
    // Keys in any order, one entry that is not an object, an unknown id, a repeated id, an id that
    // is a number, and a version that is not text.
    const auto preset = interpretarPreset (parsearJsonEstricto (R"({"scales": ["major", "blues"], "chords": [],
        "parameters": [ {"id": "density", "value": 1}, "not an object", {"id": "nope", "value": 0.25},
                        {"id": "density", "value": 0.75}, {"id": 7, "value": 3} ], "version": 2})"));
    ASSERT_TRUE (preset.has_value());

    // Only the non-object entry is dropped. The unknown id, both density entries in file order and
    // the numeric id, read as the text "7", are all kept.
    ASSERT_EQ (preset->valores.size(), 4u);
    const std::vector<std::pair<juce::String, float>> esperados { { "density", 1.0f }, { "nope", 0.25f },
                                                                  { "density", 0.75f }, { "7", 3.0f } };
    for (size_t i = 0; i < esperados.size(); ++i)
    {
        EXPECT_EQ (preset->valores[i].id, esperados[i].first) << i;
        EXPECT_EQ (preset->valores[i].valor, esperados[i].second) << i;
    }
    // An empty chord list leaves every slot at 99, the slot value for no name. Scale names match
    // regardless of case, so "major" finds MAJOR.
    EXPECT_EQ (preset->acordes, (SlotsPreset { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 }));
    EXPECT_EQ (preset->escalas[0], escalasDisponibles.indexOf ("MAJOR"));
    EXPECT_EQ (preset->escalas[1], escalasDisponibles.indexOf ("BLUES"));
    EXPECT_EQ (preset->escalas[2], 99);

    // Without a scales key, or with a list at the top level, no preset is read.
    EXPECT_FALSE (interpretarPreset (parsearJsonEstricto (R"({"parameters": [], "chords": []})")).has_value());
    EXPECT_FALSE (interpretarPreset (parsearJsonEstricto ("[1, 2]")).has_value());
}

TEST_F (PresetFiles, SlotsFromNames)
{
    // The first 14 available chord names, in reverse order and lower case.
    juce::StringArray catorce;
    for (int i = 13; i >= 0; --i)
        catorce.add (acordesDisponibles[i].toLowerCase());

    // Unknown names and non-strings are skipped rather than taking a slot, so known names fill the
    // slots from the first one. For example, 14 known names fill only 11 slots.
    const struct { const char* caso; juce::var nombres; SlotsPreset esperado; } casos[] = {
        { "unknown names use no slot", parsearJsonEstricto (R"(["major triad", "Foo", "fifths"])"),
          { 4, 2, 99, 99, 99, 99, 99, 99, 99, 99, 99 } },
        { "only the first 11 known names", juce::var (catorce),
          { 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3 } },
        { "empty", parsearJsonEstricto ("[]"), { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 } },
        { "non-strings skipped", parsearJsonEstricto (R"([1, "UNISON", null, "octaves"])"),
          { 0, 1, 99, 99, 99, 99, 99, 99, 99, 99, 99 } },
    };
    for (auto& c : casos)
        EXPECT_EQ (slotsDeNombres (c.nombres, acordesDisponibles), c.esperado) << c.caso;
}

// Text from files is strict JSON or nothing. What the framework's lenient
// reader took and strict JSON does not is refused, and so is whatever could
// overflow the stack, a number or the text's end in that reader; whole
// numbers keep the types that reader gave them.
TEST_F (PresetFiles, StrictJsonOrNothing)
{
    const auto repetido = [] (const char* t, int n) { return juce::String::repeatedString (t, n).toStdString(); };
    // n opening brackets followed by n closing ones, which nests n deep.
    const auto anidado = [&] (int n) { return repetido ("[", n) + repetido ("]", n); };
    // n different keys in one object; n different keys in a list of objects
    // each as full as allowed.
    const auto objeto = [] (int n) { return textoDeClaves (n, n, n); };
    const auto claves = [] (int n) { return textoDeClaves (n, clavesMaximasPorObjetoJson, n); };
    // A one-byte string holding NUL, which a plain string literal would cut off.
    const std::string nul (1, '\0');

    // Bytes as they stand in a file.
    const struct { const char* caso; std::string texto; bool aceptado; } casos[] = {
        { "as deep as allowed", anidado (profundidadMaximaJson), true },
        { "one deeper", anidado (profundidadMaximaJson + 1), false },
        { "100,000 times [-],", repetido ("[-],", 100000), false },
        { "[-\" then 100,000 [", "[-\"," + repetido ("[", 100000), false },
        { "a number behind a minus", "[-x999999999999999999999999999999]", false },
        { "a minus at the end", "[ -", false },
        { "a minus and a blank", "[- 1]", false },
        { "only a byte-order mark", "\xef\xbb\xbf", false },
        { "a byte-order mark before the text", "\xef\xbb\xbf{\"a\": 1}", true },
        { "a trailing comma", "[1, 2,]", false },
        { "a comment", "{\"a\": 1 // one\n}", false },
        { "single quotes", "['a']", false },
        { "an unquoted key", "{a: 1}", false },
        { "NaN", "[NaN]", false },
        { "anything after the value", "{} {}", false },
        { "nothing", "", false },
        { "an empty key", "{\"\": 1}", false },
        { "a NUL in a string", "[\"a\\u0000b\"]", false },
        // The parser would take a NUL byte for the end of the text.
        { "a NUL byte after the value, then more", "{\"a\": 1}" + nul + "{\"b\": 2}", false },
        { "a NUL byte at the end", "{\"a\": 1}" + nul, false },
        { "a NUL byte in a string", "[\"a" + nul + "b\"]", false },
        { "a lone high surrogate", "[\"\\ud800\"]", false },
        { "a lone low surrogate", "[\"\\udc00\"]", false },
        { "invalid UTF-8", "[\"\xff\"]", false },
        { "a whole number beyond 64 bits", "[18446744073709551617]", false },
        { "2^63", "[9223372036854775808]", false },
        { "-2^63 - 1", "[-9223372036854775809]", false },
        { "a double beyond its range", "[1e999]", false },
        { "1e400", "[1e400]", false },
        { "-1e400", "[-1e400]", false },
        { "more values than allowed", "[" + repetido ("0,", valoresMaximosJson) + "0]", false },
        { "as many values as allowed", "[" + repetido ("0,", valoresMaximosJson - 2) + "0]", true },
        { "as many keys in an object as allowed", objeto (clavesMaximasPorObjetoJson), true },
        { "one key more", objeto (clavesMaximasPorObjetoJson + 1), false },
        { "one key as often as allowed", "{" + repetido ("\"a\":0,", clavesMaximasPorObjetoJson - 1) + "\"a\":0}", true },
        { "one key once more", "{" + repetido ("\"a\":0,", clavesMaximasPorObjetoJson) + "\"a\":0}", false },
        { "as many different keys as allowed", claves (clavesDistintasMaximasJson), true },
        { "one different key more", claves (clavesDistintasMaximasJson + 1), false },
        { "the embedded preset", std::string (BinaryData::preset_json, (size_t) BinaryData::preset_jsonSize), true },
    };
    // Each text is passed as pointer and length, so NUL bytes reach the parser. A void result
    // means refused. Repeats of one key count toward the per-object limit:
    // clavesMaximasPorObjetoJson occurrences of "a" are accepted, and one more is refused.
    for (auto& c : casos)
    {
        const auto v = parsearJsonEstricto (c.texto.data(), c.texto.size());
        EXPECT_EQ (! v.isVoid(), c.aceptado) << c.caso;
    }

    // Whole numbers within int read as int, and larger ones within 64 bits as int64. -2147483648
    // reads as int64 even though -2147483647 reads as int, and "-0" reads as int 0. A fraction or
    // exponent gives a double, so "1e2" becomes 100.0.
    const struct { const char* texto; const char* tipo; juce::String valor; } numeros[] = {
        { "2147483647", "int", "2147483647" },
        { "-2147483647", "int", "-2147483647" },
        { "-0", "int", "0" },
        { "2147483648", "int64", "2147483648" },
        { "-2147483648", "int64", "-2147483648" },
        { "9223372036854775807", "int64", "9223372036854775807" },
        { "-9223372036854775808", "int64", "-9223372036854775808" },
        { "2.0", "double", "2.0" },
        { "-0.37610936164856", "double", "-0.37610936164856" },
        { "1e2", "double", "100.0" },
    };
    for (auto& n : numeros)
    {
        // Each number is wrapped in a list and taken back out as element 0.
        const auto v = parsearJsonEstricto (juce::String ("[") + n.texto + "]")[0];
        const char* tipo = v.isInt() ? "int" : v.isInt64() ? "int64" : v.isDouble() ? "double" : "other";
        EXPECT_STREQ (tipo, n.tipo) << n.texto;
        EXPECT_EQ (juce::JSON::toString (v), n.valor) << n.texto;
    }

    // A repeated key keeps its last value, whatever the earlier one was (one
    // equal to it, an empty list), and is told when asked for.
    bool repetida = false;
    // Without the flag pointer a repeated key is still accepted, and the last value wins.
    EXPECT_EQ ((int) parsearJsonEstricto (R"({"a": 1, "a": 2})")["a"], 2);
    EXPECT_EQ ((int) parsearJsonEstricto (R"({"a": 1, "a": 2})", &repetida)["a"], 2);
    EXPECT_TRUE (repetida);
    const struct { const char* texto; bool repetida; const char* leido; } repeticiones[] = {
        { R"({"a": 1, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})", false, nullptr },
        { R"({"a": {"b": 1, "b": 2}})", true, R"({"a": {"b": 2}})" },
        { R"({"a": {"b": 1}, "c": 2, "a": 3})", true, R"({"a": 3, "c": 2})" },
        { R"([{"a": 1}, {"a": null, "a": null}])", true, nullptr },
        { R"({"a": [], "b": [], "a": ["x"]})", true, R"({"a": ["x"], "b": []})" },
        { R"({"a": [1], "a": [], "a": [[], 2]})", true, R"({"a": [[], 2]})" },
        { R"({"a": {}, "a": {"b": 1}})", true, R"({"a": {"b": 1}})" },
        { R"({"a": 1, "a": 1.0})", true, R"({"a": 1.0})" },
        { R"({"a": 1.0, "a": 1})", true, R"({"a": 1})" },
        { R"({"a": "x", "a": "x"})", true, R"({"a": "x"})" },
    };
    for (auto& r : repeticiones)
    {
        // The flag is preset to the opposite of the expected answer, so the test sees the parser
        // write false as well as true.
        repetida = ! r.repetida;
        const auto v = parsearJsonEstricto (r.texto, &repetida);
        EXPECT_FALSE (v.isVoid()) << r.texto;
        EXPECT_EQ (repetida, r.repetida) << r.texto;
        if (r.leido != nullptr)
            EXPECT_EQ (juce::JSON::toString (v, true), juce::String (r.leido)) << r.texto;
    }
}

TEST_F (PresetFiles, WidgetsAreReadAsTheirRowsKind)
{
    std::vector<std::unique_ptr<juce::Component>> componentes;
    // One widget per row, of the kind the row's control field names.
    for (int i = 0; i < numParametros; ++i)
    {
        switch (parametros[i].control)
        {
            case tipoControl::knob:
            {
                auto k = std::make_unique<juce::Slider>();
                k->setRange (0.0, 1.0);
                // Distinct knob values of 0.25 + i / 100, so frequency (row 0) holds 0.25.
                k->setValue (0.25 + i / 100.0, juce::dontSendNotification);
                componentes.push_back (std::move (k));
                break;
            }
            case tipoControl::combo:
            {
                auto c = std::make_unique<juce::ComboBox>();
                // Combo items get ids 1..4, and none is selected.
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
    // The value saved for scale is the selected item's index, 4, even though its id is 9999.
    escala->setSelectedId (9999, juce::dontSendNotification);   // the entry after 4 names
    static_cast<juce::Button*> (componentes[19].get())->setToggleState (true, juce::dontSendNotification);
    // A slider in a combo row's place is the wrong kind, so the row is left out rather than read.
    componentes[4] = std::make_unique<juce::Slider>();   // "root" is a combo row: wrong kind, left out
    componentes[9].reset();                              // "generator": missing, left out

    std::vector<std::unique_ptr<juce::Slider>> space;
    for (int i = 0; i < numParametrosSpace; ++i)
    {
        space.push_back (std::make_unique<juce::Slider>());
        space.back()->setRange (0.0, 1.0);
        // Space slider i holds i / 10, so reverb_space (index 10) holds 1.0.
        space.back()->setValue (i / 10.0, juce::dontSendNotification);
    }

    const auto valores = valoresDeWidgets (componentes, space);
    // 32 rows minus root and generator leave 30 values. The main rows come first in table order,
    // so space is at 18 and frequency_space at 19.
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
    // An empty combo gives no texts.
    EXPECT_TRUE (textosDeLista (&combo, "More chords...").isEmpty());

    combo.addItemList ({ "UNISON", "MORE CHORDS...", "FIFTHS" }, 1);
    combo.addItem ("More chords...", 9999);
    // Only a last entry whose text equals the given extra text exactly is dropped. The capitalised
    // item in the middle stays.
    EXPECT_EQ (textosDeLista (&combo, "More chords...").joinIntoString ("|"), "UNISON|MORE CHORDS...|FIFTHS");
    // With a different extra text, the trailing "More chords..." entry stays, giving 4 texts.
    EXPECT_EQ (textosDeLista (&combo, "More scales...").size(), 4);

    juce::ComboBox soloExtra;
    soloExtra.addItem ("More scales...", 9999);
    // A combo holding only the extra entry gives an empty list.
    EXPECT_TRUE (textosDeLista (&soloExtra, "More scales...").isEmpty());

    juce::Slider noEsCombo;
    EXPECT_TRUE (textosDeLista (&noEsCombo, "More chords...").isEmpty());
    // A component that is not a combo, and null, both give an empty list.
    EXPECT_TRUE (textosDeLista (nullptr, "More chords...").isEmpty());
}

//==============================================================================
TEST_F (PresetSettingsFile, WrittenFileHasExactLayoutAndTableNumbers)
{
    // chord_space is space row 3, so controller 83 in the expected list below becomes -1.
    parametros_space[3].cc.store (-1);   // a row without an assignment
    ASSERT_EQ (EscrituraDatos::escrita, guardarArchivoDatos (3));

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
    // 4 header lines, 4 lines for each of the 32 entries, and 2 closing lines make 134. There is
    // no line end after the last brace, so no empty final line is counted.
    EXPECT_EQ (juce::StringArray::fromLines (texto).size(), 4 + 32 * 4 + 2);

    // The numbers of the unchanged tables (but the one set to -1), in table order.
    std::vector<int> esperados;
    for (int i = 1; i <= 19; ++i)
        esperados.push_back (i);
    esperados.insert (esperados.end(), { 64, 20 });
    for (int i = 80; i <= 90; ++i)
        esperados.push_back (i == 83 ? -1 : i);

    // Read back, the entries come in table order with the numbers as written.
    const auto datos = interpretarDatos (parsearJsonEstricto (texto));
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
    // Three rows move off their built-in numbers, including to -1 and 0, so the round trip carries
    // more than the defaults.
    parametros_space[10].cc.store (0);
    const auto escrito = mapaActual();
    ASSERT_EQ (EscrituraDatos::escrita, guardarArchivoDatos (5));

    // Every row is overwritten with 127, so matching numbers afterwards must have come from the
    // file.
    for (int n = 0; n < numParametrosTotal; ++n)
        filaPorNumero (n)->cc.store (127);

    const auto datos = leerArchivoDatos();
    ASSERT_TRUE (datos.has_value());
    // Each entry's number goes to the row with the same id.
    aplicarMapaCC (datos->mapaCC);
    EXPECT_EQ (mapaActual(), escrito);
    EXPECT_EQ (datos->ultimoPreset, 5);
}

TEST_F (PresetSettingsFile, NoFileReadsNothingButCreatesTheFolder)
{
    // With no file, reading returns nothing but leaves the settings folder created.
    EXPECT_FALSE (leerArchivoDatos().has_value());
    EXPECT_TRUE (carpetaQuelmora().isDirectory());
}

TEST_F (PresetSettingsFile, UnusableFilesReadNothing)
{
    // Text that does not parse, a list, an object without version, an object without cc_map, and
    // blank text all read as nothing.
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
    ASSERT_EQ (EscrituraDatos::escrita, guardarArchivoDatos (0));
    // Removing the first comma makes the written file invalid JSON.
    const auto roto = archivoDatos().loadFileAsString().replaceFirstOccurrenceOf (",", "");
    ASSERT_TRUE (archivoDatos().replaceWithText (roto));
    ASSERT_FALSE (leerArchivoDatos().has_value());

    // The first write over an unreadable file copies it to archivoDatosIlegible byte for byte,
    // then writes the new settings.
    ASSERT_EQ (EscrituraDatos::escrita, guardarArchivoDatos (2));
    EXPECT_EQ (bytesDe (archivoDatosIlegible()), roto);
    EXPECT_EQ (leerArchivoDatos()->ultimoPreset, 2);

    // Later writes over a good file leave the copy alone.
    ASSERT_EQ (EscrituraDatos::escrita, guardarArchivoDatos (3));
    EXPECT_EQ (bytesDe (archivoDatosIlegible()), roto);
    EXPECT_EQ (leerArchivoDatos()->ultimoPreset, 3);

    // A second unreadable file, with the copy still there: both stay as they are.
    ASSERT_TRUE (archivoDatos().replaceWithText ("{ not json"));
    // With a kept copy already present, an unreadable file is not written over, and the save
    // reports ocupada.
    EXPECT_EQ (guardarArchivoDatos (4), EscrituraDatos::ocupada);
    EXPECT_EQ (bytesDe (archivoDatos()), "{ not json");
    EXPECT_EQ (bytesDe (archivoDatosIlegible()), roto);
    // The folder holds just the settings file and the kept copy.
    EXPECT_EQ (carpetaQuelmora().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

// A settings file that reads but holds anything the window does not take as
// it stands is the user's too: kept beside before the window first writes its
// own over it. One the window takes whole is simply rewritten. Numbers beyond
// int saturate, so that they name no controller, and never wrap.
TEST_F (PresetSettingsFile, FileNotTakenWholeIsKeptBesideBeforeItIsWrittenOver)
{
    constexpr int maxInt = std::numeric_limits<int>::max();
    constexpr int minInt = std::numeric_limits<int>::min();
    // Builds settings text with the given cc_map and any extra keys spliced in before the closing
    // brace.
    const auto conMapa = [] (const juce::String& mapa, const juce::String& otros = {}) {
        return R"({"version": "v1.0", "last_preset": 0, "cc_map": )" + mapa + otros + "}";
    };
    // 33 entries cycling through the rows, one more than the table holds. The 33rd names row 0
    // again.
    juce::String treintaYTres = "[";
    for (int n = 0; n < 33; ++n)
        treintaYTres << (n > 0 ? ", " : "") << R"({"id": ")" << filaPorNumero (n % numParametrosTotal)->id << R"(", "cc": 1})";
    treintaYTres << "]";

    // entero says whether the file is taken whole. primerCC is the first entry's cc as read: a
    // fraction truncates (33.5 gives 33), values beyond int saturate, and 0 means no entry was
    // read.
    const struct { const char* caso; juce::String texto; bool entero; int primerCC; } casos[] = {
        { "as written", textoJson (datosComoJson (0)), true, 1 },
        { "fewer entries, no index", R"({"version": "v1.0", "cc_map": [{"id": "density", "cc": 33}]})", true, 33 },
        { "a whole double", conMapa (R"([{"id": "density", "cc": 33.0}])"), true, 33 },
        { "an int64 within int", conMapa (R"([{"id": "density", "cc": -2147483648}])"), true, minInt },
        { "a list where none belongs", conMapa (R"({"density": 33})"), false, 0 },
        { "a misspelled id", conMapa (R"([{"id": "densty", "cc": 33}])"), false, 33 },
        { "an id that is no text", conMapa (R"([{"id": 5, "cc": 33}])"), false, 33 },
        { "a cc as text", conMapa (R"([{"id": "density", "cc": "33"}])"), false, 33 },
        { "no cc", conMapa (R"([{"id": "density"}])"), false, 0 },
        { "a fraction", conMapa (R"([{"id": "density", "cc": 33.5}])"), false, 33 },
        { "a cc beyond int", conMapa (R"([{"id": "density", "cc": 4294967297}])"), false, maxInt },
        { "a cc below int", conMapa (R"([{"id": "density", "cc": -4294967297}])"), false, minInt },
        { "a cc far beyond int", conMapa (R"([{"id": "density", "cc": 1e300}])"), false, maxInt },
        { "text far beyond int", conMapa (R"([{"id": "density", "cc": "99999999999999999999"}])"), false, maxInt },
        { "an id named twice", conMapa (R"([{"id": "density", "cc": 33}, {"id": "density", "cc": 34}])"), false, 33 },
        { "an entry that is no object", conMapa (R"([{"id": "density", "cc": 33}, 7])"), false, 33 },
        { "an entry with another key", conMapa (R"([{"id": "density", "cc": 33, "note": "mine"}])"), false, 33 },
        { "another key", conMapa ("[]", R"(, "note": "mine")"), false, 0 },
        { "an index as text", R"({"version": "v1.0", "last_preset": "2", "cc_map": []})", false, 0 },
        { "a version that is no text", R"({"version": 1, "cc_map": []})", false, 0 },
        { "33 entries", conMapa (treintaYTres), false, 1 },
        { "cc_map given twice", R"({"version": "v1.0", "cc_map": [{"id": "density", "cc": 40}], "last_preset": 0, )"
                                R"("cc_map": [{"id": "density", "cc": 33}]})", false, 33 },
        { "a cc given twice", conMapa (R"([{"id": "density", "cc": 40, "cc": 33}])"), false, 33 },
        { "cc_map given twice, empty first", R"({"version": "v1.0", "cc_map": [], "last_preset": 0, )"
                                             R"("cc_map": [{"id": "density", "cc": 33}]})", false, 33 },
    };

    // Each case starts from a fresh folder. After a save, the kept copy exists exactly when the
    // file was not taken whole, and the rewritten file is always taken whole.
    for (auto& c : casos)
    {
        SCOPED_TRACE (c.caso);
        carpetaQuelmora().deleteRecursively();
        ASSERT_TRUE (carpetaQuelmora().createDirectory());
        ASSERT_TRUE (archivoDatos().replaceWithText (c.texto));

        const auto datos = leerArchivoDatos();
        ASSERT_TRUE (datos.has_value());
        EXPECT_EQ (datos->completo, c.entero);
        // 0 stands for no entry read, as with a cc_map that is an object or an entry without cc.
        EXPECT_EQ (datos->mapaCC.empty() ? 0 : datos->mapaCC[0].cc, c.primerCC);

        ASSERT_EQ (guardarArchivoDatos (1), EscrituraDatos::escrita);
        EXPECT_EQ (archivoDatosIlegible().exists(), ! c.entero);
        if (! c.entero)
            EXPECT_EQ (bytesDe (archivoDatosIlegible()), c.texto);
        EXPECT_TRUE (leerArchivoDatos()->completo);
    }
}

TEST_F (PresetSettingsFile, LastPresetReadingRules)
{
    // Doubles truncate toward zero (2.9 gives 2, -0.7 gives 0) and values beyond int saturate.
    // Text, booleans, null and lists give 0.
    const struct { const char* valor; int esperado; } casos[] = {
        { "2.9", 2 }, { "-3", -3 }, { "-0.7", 0 }, { "\"2\"", 0 }, { "true", 0 }, { "null", 0 },
        { "[4]", 0 }, { "7", 7 }, { "1e30", std::numeric_limits<int>::max() },
    };
    for (auto& c : casos)
    {
        // Here version and cc_map only need to be present; their types do not matter.
        const auto datos = interpretarDatos (parsearJsonEstricto (juce::String (R"({"version": 0, "cc_map": 0, "last_preset": )")
                                                                + c.valor + "}"));
        ASSERT_TRUE (datos.has_value()) << c.valor;
        EXPECT_EQ (datos->ultimoPreset, c.esperado) << c.valor;
        EXPECT_TRUE (datos->mapaCC.empty()) << "a cc_map that is not an array reads no entry";
    }

    // A missing last_preset reads as 0.
    const auto sinIndice = interpretarDatos (parsearJsonEstricto (R"({"version": 0, "cc_map": []})"));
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
    // Putting version last shows that key order does not matter.
    mapa << R"(], "version": "anything"})";

    const auto datos = interpretarDatos (parsearJsonEstricto (mapa));
    ASSERT_TRUE (datos.has_value());
    // Of the first 32 entries, only "skip me" is dropped, leaving 31. The last 8 padding entries
    // are never read.
    EXPECT_EQ (datos->mapaCC.size(), 31u);   // 32 read, one not an object
    // The entry without id reads as an empty id with cc 5.
    EXPECT_EQ (datos->mapaCC[2].id, "");      // an entry without "id"
    EXPECT_EQ (datos->mapaCC[2].cc, 5);

    aplicarMapaCC (datos->mapaCC);
    EXPECT_EQ (parametros_space[10].cc.load(), 200);
    EXPECT_EQ (parametros[19].cc.load(), 0);   // freeze without "cc"
    // A text cc converts as a var does, keeping its leading digits, so "12abc" gives 12. true
    // gives 1, and 7.9 truncates to 7.
    EXPECT_EQ (parametros[5].cc.load(), 12);   // density
    EXPECT_EQ (parametros[6].cc.load(), 1);    // cluster
    EXPECT_EQ (parametros[7].cc.load(), 7);    // life
    // Ids match case-sensitively, so "Decay" changes no row.
    EXPECT_EQ (parametros[16].cc.load(), guardado[16]);   // "Decay" names no row
    EXPECT_EQ (parametros[1].cc.load(), 31);   // octave named twice: the later entry
    // Several entries name shape. The last one read, entry 32, wins with cc 31.
    EXPECT_EQ (parametros[10].cc.load(), 31);  // shape: entry 32 of 40 carried 31
    EXPECT_EQ (parametros[0].cc.load(), guardado[0]);     // unnamed rows keep their number
}
