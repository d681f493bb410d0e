// The preset bar against a real presets folder under the temporary HOME:
// which files it lists and in what order, what it hands to the window when an
// entry is loaded, how "<", ">", the combo and the save button move the current
// entry, and how it looks.

#include "editor/Constantes.h"
#include "editor/MinimalLookAndFeel.h"
#include "editor/PresetSelector.h"
#include "BinaryData.h"
#include "support/PruebasVentana.h"
#include "../tools/common/TextoDeClaves.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace juce::detail
{
    // Declared here by hand so the tests can deliver queued messages one at a time without running
    // a message loop; each call reports whether it found and dispatched a message.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // Lets posted clicks and combo notifications arrive.
    void bombearMensajes()
    {
        // Stops only after three empty polls in a row, each followed by a 2 ms sleep; any
        // dispatched message resets the count, so messages posted while earlier ones are handled
        // also arrive (message, empty, empty, message puts the count back to 0).
        for (int vacias = 0; vacias < 3;)
            if (juce::detail::dispatchNextMessageOnSystemQueue (true))
                vacias = 0;
            else
                ++vacias, std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    // A valid preset that carries `marca` as its only value, so a load shows which file it came from.
    juce::String presetMarcado (double marca)
    {
        // The preset has exactly one parameter, so a load hands on a one-element list whose value
        // ultimaCarga reads as the marker; its chord and scale lists are empty.
        return R"({"version": "v1.0", "parameters": [{"id": "density", "value": )" + juce::String (marca)
             + R"(}], "chords": [], "scales": []})";
    }

    // A fatal assertion here ends only this helper, not the calling test, so a failed write shows
    // up as a failure but the test goes on.
    void escribir (const juce::String& nombreArchivo, const juce::String& texto)
    {
        // Runs before every write, so the first file of a test creates the folder and later calls
        // find it already there.
        ASSERT_TRUE (carpetaPresets().createDirectory());
        // Not getChildFile: it would read a leading '~' as a home folder.
        ASSERT_TRUE (juce::File (carpetaPresets().getFullPathName() + "/" + nombreArchivo).replaceWithText (texto));
    }

    // The three arguments of one onPresetCargado call, kept together so a test can inspect every
    // load in order.
    struct Carga
    {
        std::vector<ParametroCarga> valores;
        // Eleven slots, matching the arrays the bar's callback passes.
        std::array<uint8_t, 11> acordes;
        std::array<uint8_t, 11> escalas;
    };

    class PresetSelectorTest : public ::testing::Test
    {
    protected:
        // Deleting the whole app folder before and after each test means every test starts with no
        // presets folder, which the first test asserts.
        void SetUp() override { carpetaQuelmora().deleteRecursively(); }
        void TearDown() override { carpetaQuelmora().deleteRecursively(); }

        // Records every preset the bar hands on.
        void escuchar (PresetSelector& barra)
        {
            // The vector is moved into the record and the two arrays are copied, so each record
            // owns its data after the callback returns.
            barra.onPresetCargado = [this] (std::vector<ParametroCarga> v, std::array<uint8_t, 11> a,
                                            std::array<uint8_t, 11> e) { cargas.push_back ({ std::move (v), a, e }); };
        }

        // What was loaded since the last call: the marker of a marked preset,
        // `plantilla` for the built-in template, `ninguna` when nothing, `varias` for more than one load.
        float ultimaCarga()
        {
            // Moving leaves `cargas` valid but unspecified, so the clear makes it certainly empty
            // for the next call.
            const auto todas = std::move (cargas);
            cargas.clear();
            if (todas.size() != 1)
                return todas.empty() ? ninguna : varias;
            const auto& v = todas[0].valores;
            // The embedded preset has 32 parameters (checked in
            // TemplateEntryLoadsTheEmbeddedPreset), so a 32-value load counts as the template; a
            // one-value load gives its marker, and any other size counts as `varias`.
            return v.size() == 32 ? plantilla : (v.size() == 1 ? v[0].valor : varias);
        }

        // Negative sentinels, apart from every marker these tests write (0 to 129), so a marker is
        // never mistaken for one.
        static constexpr float plantilla = -100.0f, ninguna = -200.0f, varias = -300.0f;
        std::vector<Carga> cargas;
    };

    // Walks the combo's root menu, separators included, as "text #id", so a test checks names, ids
    // and the separator in one string.
    juce::StringArray itemsDe (const juce::ComboBox& combo)
    {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu()); it.next();)
        {
            auto& item = it.getItem();
            items.add (item.isSeparator ? juce::String ("---") : item.text + " #" + juce::String (item.itemID));
        }
        return items;
    }
}

//==============================================================================
TEST_F (PresetSelectorTest, EmptyOrMissingFolderListsOnlyTheTemplate)
{
    ASSERT_FALSE (carpetaPresets().exists());
    PresetSelector barra;

    // Constructing the bar creates the missing presets folder.
    EXPECT_TRUE (carpetaPresets().isDirectory());
    // The list names the built-in entry "Template" while the combo shows it as "New template".
    EXPECT_EQ (barra.nombresPresets.joinIntoString ("|"), "Template");
    // The template's item id is the number of listed files plus 2: 0 files give 2, 11 give 13 and
    // 128 give 130. The separator appears only when files are listed.
    EXPECT_EQ (itemsDe (barra.comboPresets).joinIntoString ("|"), "New template #2");   // no separator
    EXPECT_EQ (barra.indiceActual, 0);
    EXPECT_EQ (barra.nombreActual, "Template");
    EXPECT_EQ (barra.comboPresets.getText(), "New template");
}

TEST_F (PresetSelectorTest, ValidityTest)
{
    // Integers must fit in 32 bits: 2147483647 passes and 3000000000 fails. A version may be a
    // number or a string, extra keys and unknown chord names pass, and a numeric id passes, but a
    // non-string chord fails.
    const struct { const char* caso; const char* texto; bool valido; } casos[] = {
        { "minimal", R"({"version": 1, "parameters": [], "chords": [], "scales": []})", true },
        { "full", R"({"scales": ["NONE"], "chords": ["UNISON", "foo"], "version": "x", "extra": null,
                      "parameters": [{"id": "density", "value": 0.5}, {"id": 3, "value": -2}]})", true },
        { "int32 limit", R"({"version": 1, "parameters": [{"id": "a", "value": 2147483647}], "chords": [], "scales": []})", true },
        { "no scales", R"({"version": 1, "parameters": [], "chords": []})", false },
        { "no version", R"({"parameters": [], "chords": [], "scales": []})", false },
        { "value string", R"({"version": 1, "parameters": [{"id": "a", "value": "0.5"}], "chords": [], "scales": []})", false },
        { "value true", R"({"version": 1, "parameters": [{"id": "a", "value": true}], "chords": [], "scales": []})", false },
        { "value 3000000000", R"({"version": 1, "parameters": [{"id": "a", "value": 3000000000}], "chords": [], "scales": []})", false },
        { "value null", R"({"version": 1, "parameters": [{"id": "a", "value": null}], "chords": [], "scales": []})", false },
        { "value missing", R"({"version": 1, "parameters": [{"id": "a"}], "chords": [], "scales": []})", false },
        { "id missing", R"({"version": 1, "parameters": [{"value": 1}], "chords": [], "scales": []})", false },
        { "parameter not object", R"({"version": 1, "parameters": [1], "chords": [], "scales": []})", false },
        { "parameters not array", R"({"version": 1, "parameters": {}, "chords": [], "scales": []})", false },
        { "chord a number", R"({"version": 1, "parameters": [], "chords": ["UNISON", 4], "scales": []})", false },
        { "scales a string", R"({"version": 1, "parameters": [], "chords": [], "scales": "NONE"})", false },
        { "root an array", R"([{"version": 1, "parameters": [], "chords": [], "scales": []}])", false },
        { "broken text", R"({"version": 1, "parameters": [], "chords": [], "scales": [])", false },
        // The parser would read this one as 1.
        { "value past 64 bits", R"({"version": 1, "parameters": [{"id": "a", "value": 18446744073709551617}], "chords": [], "scales": []})", false },
        { "exponent past 32 bits", R"({"version": 1, "parameters": [{"id": "a", "value": 1e4294967297}], "chords": [], "scales": []})", false },
    };

    // Every case overwrites the same file, and `<< c.caso` names the case that failed.
    for (auto& c : casos)
    {
        escribir ("caso.json", c.texto);
        EXPECT_EQ (PresetSelector::isValidPresetFile (carpetaPresets().getChildFile ("caso.json")), c.valido) << c.caso;
    }

    // A name that is absent, or that belongs to a directory, is rejected even with the .json
    // extension.
    EXPECT_FALSE (PresetSelector::isValidPresetFile (carpetaPresets().getChildFile ("missing.json")));
    ASSERT_TRUE (carpetaPresets().getChildFile ("folder.json").createDirectory());
    EXPECT_FALSE (PresetSelector::isValidPresetFile (carpetaPresets().getChildFile ("folder.json")));
}

TEST_F (PresetSelectorTest, ListsValidJsonFilesByCodePointOrder)
{
    // The order compares whole file names, extension included, by code point. "Lead.json" sorts
    // after "Lead 2.json" and "Lead-2.json" because '.' (0x2E) is above ' ' and '-', and before
    // "Lead2.json" and "Lead_2.json" because '.' is below '2' and '_'.
    for (auto* nombre : { "a", "B", "Lead", "Lead 2", "Lead-2", "Lead2", "Lead_2", "Template", ".hidden" })
        escribir (juce::String (nombre) + ".json", presetMarcado (1));
    escribir ("~tilde.json", presetMarcado (5));   // read from the folder, not from a home folder
    escribir ("broken.json", "{");
    escribir ("notes.txt", presetMarcado (1));
    // Only the last extension is dropped, so this lists as "double.json".
    escribir ("double.json.json", presetMarcado (1));
    escribir (".json", presetMarcado (1));   // no name to list
    // Neither a directory with a .json name nor a file in a subfolder is listed: the scan reads
    // only plain files directly in the folder.
    ASSERT_TRUE (carpetaPresets().getChildFile ("folder.json").createDirectory());
    ASSERT_TRUE (carpetaPresets().getChildFile ("sub").createDirectory());
    ASSERT_TRUE (carpetaPresets().getChildFile ("sub/deep.json").replaceWithText (presetMarcado (1)));

    PresetSelector barra;
    // Eleven files are listed, so the built-in template follows them at index 11.
    const juce::StringArray esperados { ".hidden", "B", "Lead 2", "Lead-2", "Lead", "Lead2", "Lead_2",
                                        "Template", "a", "double.json", "~tilde" };
    auto conPlantilla = esperados;
    conPlantilla.add ("Template");
    EXPECT_EQ (barra.nombresPresets.joinIntoString ("|"), conPlantilla.joinIntoString ("|"));

    // Files get item ids 1 to 11 in list order, then a separator, then the template with id 11 + 2
    // = 13.
    juce::StringArray items;
    for (int i = 0; i < esperados.size(); ++i)
        items.add (esperados[i] + " #" + juce::String (i + 1));
    items.add ("---");
    items.add ("New template #13");
    EXPECT_EQ (itemsDe (barra.comboPresets).joinIntoString ("|"), items.joinIntoString ("|"));

    // The file "Template" is an ordinary entry; the built-in template stays last.
    EXPECT_EQ (barra.nombresPresets.indexOf ("Template"), 7);
    EXPECT_EQ (barra.comboPresets.getItemText (barra.comboPresets.getNumItems() - 1), "New template");

    escuchar (barra);
    // Index 10 is "~tilde", whose marker 5 differs from every other file's 1, showing the file was
    // read from the presets folder.
    barra.cargarPreset (10);
    EXPECT_EQ (ultimaCarga(), 5.0f);
}

TEST_F (PresetSelectorTest, ListsAtMostTheFirst128ValidFiles)
{
    // Invalid files sort between the valid ones and do not count.
    for (int i = 0; i < 130; ++i)
    {
        // Zero-padded names so list order equals number order. Each invalid "pNN0x.json" sorts
        // right after "pNN0.json", because '.' is below 'x', and before the next valid name.
        const auto base = "p" + juce::String (i).paddedLeft ('0', 3);
        escribir (base + ".json", presetMarcado (i));
        if (i % 10 == 0)
            escribir (base + "x.json", R"({"version": 1})");
    }

    PresetSelector barra;
    // 130 valid files, but only p000 to p127 are listed, plus the template: 129 entries. The 13
    // invalid files take no places.
    ASSERT_EQ (barra.nombresPresets.size(), 129);
    EXPECT_EQ (barra.nombresPresets[0], "p000");
    EXPECT_EQ (barra.nombresPresets[127], "p127");
    EXPECT_EQ (barra.nombresPresets[128], "Template");
    EXPECT_EQ (barra.comboPresets.getNumItems(), 129);
    // The template's id is 128 + 2 = 130.
    EXPECT_EQ (barra.comboPresets.getItemId (128), 130);
}

TEST_F (PresetSelectorTest, TemplateEntryLoadsTheEmbeddedPreset)
{
    escribir ("Template.json", presetMarcado (7));
    PresetSelector barra;
    escuchar (barra);
    // The embedded preset's UTF-8 byte count equals the resource's size, so the bar holds that
    // text at its full length.
    EXPECT_EQ (barra.presetPorDefecto.getNumBytesAsUTF8(), (size_t) BinaryData::preset_jsonSize);

    // With one file listed, index 1 is the built-in template.
    barra.cargarPreset (1);   // the built-in one
    ASSERT_EQ (cargas.size(), 1u);
    const auto& c = cargas[0];
    ASSERT_EQ (c.valores.size(), 32u);
    EXPECT_EQ (c.valores[0].id, "frequency");
    EXPECT_FLOAT_EQ (c.valores[0].valor, 0.37610936164856f);
    EXPECT_EQ (c.valores[2].id, "chord");
    EXPECT_EQ (c.valores[2].valor, 2.0f);
    EXPECT_EQ (c.valores[20].id, "space");
    EXPECT_EQ (c.valores[22].id, "chord_space");
    EXPECT_EQ (c.acordes, (std::array<uint8_t, 11> { 0, 1, 2, 3, 4, 18, 17, 6, 5, 19, 7 }));
    EXPECT_EQ (c.escalas, (std::array<uint8_t, 11> { 0, 1, 2, 3, 4, 6, 13, 16, 8, 9, 11 }));
    cargas.clear();

    // A file named "Template" is an ordinary entry at index 0 and loads the file's own marker, 7.
    barra.cargarPreset (0);   // the file called Template
    EXPECT_EQ (ultimaCarga(), 7.0f);

    // Both indexes fall outside the two entries, 0 and 1, so neither call hands anything on.
    barra.cargarPreset (-1);
    barra.cargarPreset (2);
    EXPECT_EQ (ultimaCarga(), ninguna);
}

TEST_F (PresetSelectorTest, LoadHandsOnValuesInFileOrderAndSlots)
{
    // A key given twice counts with its last value, an empty list before it too.
    escribir ("x.json", R"({"version": "v1.0", "chords": ["unison"], "chords": ["major triad", "Foo", "fifths"], "scales": [],
        "parameters": [{"id": "density", "value": 0.2}, {"id": "unknown", "value": 3},
                       {"id": "density", "value": 1}, {"id": "octave", "value": 9, "value": 2.5}],
        "scales": ["blues", "major"]})");
    // Per the expectations: for the "chords", "scales" and "value" keys the last occurrence wins,
    // repeated parameter ids are all kept in file order, and unknown ids are passed on.
    PresetSelector barra;
    escuchar (barra);
    barra.cargarPreset (0);

    ASSERT_EQ (cargas.size(), 1u);
    const auto& c = cargas[0];
    ASSERT_EQ (c.valores.size(), 4u);
    const std::pair<const char*, float> esperados[] = { { "density", 0.2f }, { "unknown", 3.0f },
                                                        { "density", 1.0f }, { "octave", 2.5f } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (c.valores[i].id, esperados[i].first) << i;
        EXPECT_EQ (c.valores[i].valor, esperados[i].second) << i;
    }
    // The three chord names fill two slots, so the unknown "Foo" takes no slot; lower-case names
    // still match, and every unused slot holds 99.
    EXPECT_EQ (c.acordes, (std::array<uint8_t, 11> { 4, 2, 99, 99, 99, 99, 99, 99, 99, 99, 99 }));
    EXPECT_EQ (c.escalas, (std::array<uint8_t, 11> { 8, 2, 99, 99, 99, 99, 99, 99, 99, 99, 99 }));
}

TEST_F (PresetSelectorTest, ArrowsStepAndWrapThroughTheTemplate)
{
    for (int i = 0; i < 3; ++i)
        escribir ("p" + juce::String (i) + ".json", presetMarcado (i + 1));
    PresetSelector barra;
    escuchar (barra);

    // triggerClick only posts the click, so messages must be pumped before the load arrives.
    auto pulsar = [&] (juce::Button& b) {
        b.triggerClick();
        bombearMensajes();
        return ultimaCarga();
    };

    // The bar starts on p0, index 0, marker 1, so ">" moves to p1, marker 2.
    EXPECT_EQ (pulsar (barra.botonSiguiente), 2.0f);
    EXPECT_EQ (barra.indiceActual, 1);
    EXPECT_EQ (barra.nombreActual, "p1");
    EXPECT_EQ (barra.comboPresets.getText(), "p1");

    EXPECT_EQ (pulsar (barra.botonAnterior), 1.0f);
    // With three files the template sits at index 3, so "<" from index 0 wraps onto it.
    EXPECT_EQ (pulsar (barra.botonAnterior), plantilla);   // entry 0 back to the template
    EXPECT_EQ (barra.indiceActual, 3);
    EXPECT_EQ (barra.nombreActual, "Template");
    EXPECT_EQ (barra.comboPresets.getText(), "New template");
    EXPECT_EQ (pulsar (barra.botonSiguiente), 1.0f);   // the template on to entry 0
    EXPECT_EQ (barra.indiceActual, 0);
}

TEST_F (PresetSelectorTest, WithoutPresetsBothArrowsStayOnTheTemplate)
{
    // With no files the list holds only the template at index 0, so each arrow wraps onto it and
    // loads it again.
    PresetSelector barra;
    escuchar (barra);
    for (auto* b : { &barra.botonAnterior, &barra.botonSiguiente })
    {
        b->triggerClick();
        bombearMensajes();
        EXPECT_EQ (ultimaCarga(), plantilla);
        EXPECT_EQ (barra.indiceActual, 0);
        EXPECT_EQ (barra.nombreActual, "Template");
    }
}

TEST_F (PresetSelectorTest, TypingOnlyRenamesAndPickingFromTheListLoads)
{
    for (int i = 0; i < 3; ++i)
        escribir ("p" + juce::String (i) + ".json", presetMarcado (i + 1));
    PresetSelector barra;
    escuchar (barra);

    // Typing goes through the combo's own text label, as the keyboard does.
    auto* etiqueta = dynamic_cast<juce::Label*> (barra.comboPresets.getChildComponent (0));
    ASSERT_NE (etiqueta, nullptr);
    ASSERT_TRUE (etiqueta->isEditable());
    // The synchronous notification renames the current entry right away; the index stays 0 and
    // nothing loads.
    etiqueta->setText ("My new sound", juce::sendNotificationSync);
    bombearMensajes();
    EXPECT_EQ (ultimaCarga(), ninguna);
    EXPECT_EQ (barra.nombreActual, "My new sound");
    EXPECT_EQ (barra.indiceActual, 0);

    // An asynchronous selection reaches the bar only after the pump; index 2 is p2, marker 3.
    barra.comboPresets.setSelectedItemIndex (2, juce::sendNotificationAsync);   // a pick from the list
    bombearMensajes();
    EXPECT_EQ (ultimaCarga(), 3.0f);
    EXPECT_EQ (barra.indiceActual, 2);
    EXPECT_EQ (barra.nombreActual, "p2");

    // Picking the item already selected changes nothing in the combo, so nothing loads.
    barra.comboPresets.setSelectedItemIndex (2, juce::sendNotificationAsync);   // the same item again
    bombearMensajes();
    EXPECT_EQ (ultimaCarga(), ninguna);

    // With three files, index 3 is the built-in template.
    barra.comboPresets.setSelectedItemIndex (3, juce::sendNotificationAsync);   // "New template"
    bombearMensajes();
    EXPECT_EQ (ultimaCarga(), plantilla);
    EXPECT_EQ (barra.nombreActual, "Template");
}

TEST_F (PresetSelectorTest, SaveButtonPassesTheCurrentName)
{
    escribir ("Pad.json", presetMarcado (1));
    PresetSelector barra;
    juce::StringArray nombres;
    barra.onGuardar = [&] (juce::String n) { nombres.add (n); };

    auto guardar = [&] {
        barra.botonGuardar.triggerClick();
        bombearMensajes();
    };

    // The first save passes the initial entry "Pad", the second the template's list name
    // "Template" rather than the combo text, and the third the typed name.
    guardar();
    barra.seleccionarYCargar (1);
    guardar();
    auto* etiqueta = dynamic_cast<juce::Label*> (barra.comboPresets.getChildComponent (0));
    ASSERT_NE (etiqueta, nullptr);
    etiqueta->setText ("Brass", juce::sendNotificationSync);
    bombearMensajes();
    guardar();

    EXPECT_EQ (nombres.joinIntoString ("|"), "Pad|Template|Brass");

    // With no callback set, a click must do nothing.
    barra.onGuardar = nullptr;
    guardar();   // no callback, nothing happens
}

TEST_F (PresetSelectorTest, RescanKeepsTheCurrentEntryByName)
{
    escribir ("b.json", presetMarcado (2));
    escribir ("c.json", presetMarcado (3));
    PresetSelector barra;
    escuchar (barra);
    barra.seleccionarYCargar (1);   // "c"
    cargas.clear();

    // "a" sorts before "c", so the rescan finds "c" at index 2 instead of 1 and loads it again
    // (marker 3).
    escribir ("a.json", presetMarcado (1));
    barra.findAvailablePresets();
    EXPECT_EQ (barra.indiceActual, 2);
    EXPECT_EQ (barra.nombreActual, "c");
    EXPECT_EQ (barra.comboPresets.getText(), "c");
    EXPECT_EQ (ultimaCarga(), 3.0f);   // reloaded

    // The rescan after a save makes the saved entry current and loads nothing.
    barra.listarGuardado ("a");
    // listarGuardado("a") makes the saved entry current at its listed index without loading it.
    EXPECT_EQ (barra.indiceActual, 0);
    EXPECT_EQ (barra.nombreActual, "a");
    EXPECT_EQ (barra.comboPresets.getText(), "a");
    EXPECT_EQ (ultimaCarga(), ninguna);

    // A saved name the list does not show stays shown and named, while the
    // current entry stays the one that was current, not the first.
    barra.seleccionarYCargar (1);   // "b"
    cargas.clear();
    barra.listarGuardado ("not listed");
    // The index stays on "b" (1) while the name and the combo text show the name that was passed
    // in.
    EXPECT_EQ (barra.indiceActual, 1);
    EXPECT_EQ (barra.nombreActual, "not listed");
    EXPECT_EQ (barra.comboPresets.getText(), "not listed");
    EXPECT_EQ (ultimaCarga(), ninguna);

    // The template stays current across a rescan that adds entries before it.
    barra.seleccionarYCargar (3);
    cargas.clear();
    escribir ("d.json", presetMarcado (4));
    barra.findAvailablePresets();
    EXPECT_EQ (barra.indiceActual, 4);
    EXPECT_EQ (barra.comboPresets.getText(), "New template");
    EXPECT_EQ (ultimaCarga(), plantilla);

    // A current entry that is gone falls back to entry 0.
    barra.seleccionarYCargar (2);
    ASSERT_TRUE (carpetaPresets().getChildFile ("c.json").deleteFile());
    cargas.clear();
    barra.findAvailablePresets();
    EXPECT_EQ (barra.indiceActual, 0);
    EXPECT_EQ (barra.nombreActual, "a");
    EXPECT_EQ (ultimaCarga(), 1.0f);
}

TEST_F (PresetSelectorTest, SelectLimitsTheIndexToTheList)
{
    for (int i = 0; i < 3; ++i)
        escribir ("p" + juce::String (i) + ".json", presetMarcado (i + 1));
    PresetSelector barra;
    escuchar (barra);

    // The request is clamped to the list: -3 gives 0, and 999 gives 3, the template after three
    // files.
    const struct { int pedido, indice; float marca; } casos[] = {
        { -3, 0, 1.0f }, { 2, 2, 3.0f }, { 3, 3, plantilla }, { 999, 3, plantilla },
    };
    for (auto& c : casos)
    {
        barra.seleccionarYCargar (c.pedido);
        EXPECT_EQ (barra.indiceActual, c.indice) << c.pedido;
        // The combo's selection follows the current index, and the current name is the one listed
        // there.
        EXPECT_EQ (barra.comboPresets.getSelectedItemIndex(), c.indice) << c.pedido;
        EXPECT_EQ (barra.nombreActual, barra.nombresPresets[c.indice]) << c.pedido;
        EXPECT_EQ (ultimaCarga(), c.marca) << c.pedido;
    }
}

// Each name a file read put into the framework's process-wide pool of names
// is let go once the file has been read, so that a folder of files of many
// different names never slows a scan down. A name still in use stays.
TEST_F (PresetSelectorTest, NamesOfTheFilesReadAreLetGo)
{
    // Whether the pool holds the name: a name it does not hold is kept as the
    // very string it is asked with.
    const auto enElPool = [] (const juce::String& nombre) {
        // Building from raw UTF-8 gives a new buffer, so the pointer test cannot succeed just by
        // sharing a buffer with the caller's string. The check itself puts the name into the pool,
        // so each name is checked only once.
        const juce::String propia (nombre.toRawUTF8());
        return juce::Identifier (propia).getCharPointer() != propia.getCharPointer();
    };
    // An extra member of 250 keys named `prefijo` and five digits.
    const auto conClaves = [] (const juce::String& principio, const juce::String& prefijo) {
        // The result closes the JSON object, so `principio` must end just where a new member can
        // start.
        return principio + R"("extra": )" + juce::String (textoDeClaves (250, 250, 250, prefijo.toStdString())) + "}";
    };
    // Both openings end in ", " so that conClaves can append the extra member.
    const juce::String preset = R"({"version": "v1.0", "parameters": [{"id": "density", "value": 5}], "chords": [], "scales": [], )";
    const juce::String datos = R"({"version": "v1.0", "cc_map": [], )";

    const struct { const char* caso; std::function<void (const juce::String& prefijo)> leer; } casos[] = {
        { "the scan of a file that is no preset", [&] (const juce::String& p) {
              // Only the extra member is present, so the scan reads this file but lists only the
              // template.
              escribir ("a.json", conClaves ("{", p));
              PresetSelector barra;
              EXPECT_EQ (barra.nombresPresets, juce::StringArray { "Template" });
          } },
        { "the load of a preset", [&] (const juce::String& p) {
              // The scan sees a plain marked preset; the key-heavy text is written only
              // afterwards, so only the load reads those keys. Its density value 5 shows the load
              // still worked.
              escribir ("a.json", presetMarcado (1));
              PresetSelector barra;
              escuchar (barra);
              escribir ("a.json", conClaves (preset, p));
              barra.cargarPreset (0);
              EXPECT_EQ (ultimaCarga(), 5.0f);
          } },
        { "the settings read", [&] (const juce::String& p) {
              ASSERT_TRUE (archivoDatos().replaceWithText (conClaves (datos, p)));
              EXPECT_TRUE (leerArchivoDatos().has_value());
          } },
        { "the settings save", [&] (const juce::String& p) {
              ASSERT_TRUE (archivoDatos().replaceWithText (conClaves (datos, p)));
              EXPECT_EQ (guardarArchivoDatos (0), EscrituraDatos::escrita);
              EXPECT_TRUE (archivoDatosIlegible().existsAsFile());
          } },
    };

    int ronda = 0;
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.caso);
        // A fresh app folder for each case, so files from an earlier case cannot be read.
        carpetaQuelmora().deleteRecursively();
        ASSERT_TRUE (carpetaQuelmora().createDirectory());
        // A different prefix each round, so names left by an earlier round, including those put in
        // the pool by its checks, cannot match this round's names.
        const juce::String prefijo = "sonda" + juce::String (ronda++) + "k";
        // Kept alive for the whole round, so this one key name is in use and has to stay in the
        // pool.
        const juce::Identifier enUso (prefijo + "00001");

        // The pool also lets go of names by itself, at most every 30 s: not
        // while this case runs.
        juce::StringPool::getGlobalPool().garbageCollect();
        c.leer (prefijo);

        // The first and last of the 250 key names must be gone once the read has finished.
        EXPECT_FALSE (enElPool (prefijo + "00000"));
        EXPECT_FALSE (enElPool (prefijo + "00249"));
        EXPECT_TRUE (enElPool (enUso.toString()));
    }
}

TEST_F (PresetSelectorTest, EntryThatBecameInvalidIsCurrentButAppliesNothing)
{
    escribir ("a.json", presetMarcado (1));
    escribir ("b.json", presetMarcado (2));
    PresetSelector barra;
    escuchar (barra);

    // The file turns invalid after the scan listed it. Moving to it still makes it current under
    // its name, but hands nothing on.
    escribir ("b.json", R"({"version": 1, "parameters": [{"id": "x", "value": "no"}], "chords": [], "scales": []})");
    barra.botonSiguiente.triggerClick();
    bombearMensajes();
    EXPECT_EQ (barra.indiceActual, 1);
    EXPECT_EQ (barra.nombreActual, "b");
    EXPECT_EQ (ultimaCarga(), ninguna);

    // Loading a listed entry whose file is gone also hands nothing on.
    ASSERT_TRUE (carpetaPresets().getChildFile ("a.json").deleteFile());
    barra.cargarPreset (0);
    EXPECT_EQ (ultimaCarga(), ninguna);
}

// What the save writes, the bar lists and loads back unchanged.
TEST_F (PresetSelectorTest, SavedPresetLoadsBackThroughTheBar)
{
    PresetSelector barra;
    escuchar (barra);

    // Values include a fraction with many digits and a negative one; equality is tested exactly,
    // so each value must come back unchanged.
    const std::vector<ParametroCarga> valores { { "frequency", 0, 0.123456789f }, { "octave", 1, 8.0f },
                                                { "chord", 1, -1.0f }, { "reverb_space", 0, 1.0f } };
    ASSERT_NE (guardarPreset ("Saved", valores, { "MINOR 7", "UNISON" }, { "BLUES" }), juce::File());
    // The rescan can reload the current entry, so earlier loads are cleared before the load being
    // checked.
    barra.findAvailablePresets();
    cargas.clear();
    barra.cargarPreset (0);

    EXPECT_EQ (barra.nombresPresets.joinIntoString ("|"), "Saved|Template");
    ASSERT_EQ (cargas.size(), 1u);
    const auto& c = cargas[0];
    ASSERT_EQ (c.valores.size(), valores.size());
    for (size_t i = 0; i < valores.size(); ++i)
    {
        EXPECT_EQ (c.valores[i].id, valores[i].id);
        EXPECT_EQ (c.valores[i].valor, valores[i].valor);
    }
    // UNISON fills slot value 0, and the third slot, unused, holds 99.
    EXPECT_EQ (c.acordes[0], acordesDisponibles.indexOf ("MINOR 7"));
    EXPECT_EQ (c.acordes[1], 0);
    EXPECT_EQ (c.acordes[2], 99);
    EXPECT_EQ (c.escalas[0], escalasDisponibles.indexOf ("BLUES"));
}

TEST_F (PresetSelectorTest, LayoutStyleAndLook)
{
    for (auto* nombre : { "Deep Pad", "Glass Bells" })
        escribir (juce::String (nombre) + ".json", presetMarcado (1));

    MinimalLookAndFeel lf;
    // Set before the bar is built, so the bar and its children use this look and feel; it is reset
    // after the inner block has destroyed the bar and before `lf` goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    {
        PresetSelector barra;
        barra.setBounds (312, 5, 302, 28);

        EXPECT_EQ (barra.botonAnterior.getBounds(), juce::Rectangle<int> (0, 0, 28, 28));
        EXPECT_EQ (barra.botonSiguiente.getBounds(), juce::Rectangle<int> (33, 0, 28, 28));
        // 302 px split as arrow 28, gap 5, arrow 28, gap 10, combo, gap 10, save 28, so the combo
        // gets 302 − 84 − 25 = 193 px, from x 71 to 264.
        EXPECT_EQ (barra.comboPresets.getBounds(), juce::Rectangle<int> (71, 0, 193, 28));
        EXPECT_EQ (barra.botonGuardar.getBounds(), juce::Rectangle<int> (274, 0, 28, 28));

        EXPECT_EQ (barra.botonAnterior.getButtonText(), "<");
        EXPECT_EQ (barra.botonSiguiente.getButtonText(), ">");
        EXPECT_EQ (barra.botonGuardar.getName(), "Guardar");
        EXPECT_EQ (barra.botonGuardar.getStyle(), juce::DrawableButton::ImageFitted);
        EXPECT_NE (barra.botonGuardar.getNormalImage(), nullptr);
        EXPECT_NE (barra.botonGuardar.getOverImage(), nullptr);
        EXPECT_TRUE (barra.comboPresets.isTextEditable());
        EXPECT_EQ (barra.comboPresets.getJustificationType(), juce::Justification (juce::Justification::centred));
        for (auto* hijo : { (juce::Component*) &barra.botonAnterior, (juce::Component*) &barra.botonSiguiente,
                            (juce::Component*) &barra.comboPresets })
        {
            EXPECT_TRUE (hijo->isVisible());
            // Only the arrows and the combo carry the "invertido" property; the save button and
            // the bar itself do not.
            EXPECT_EQ ((int) hijo->getProperties()["invertido"], 1);
        }
        EXPECT_FALSE (barra.botonGuardar.getProperties().contains ("invertido"));
        EXPECT_FALSE (barra.getProperties().contains ("invertido"));

        // Rendered on the window's black top band, three times the size, for a look by eye.
        auto pintar = [&] (const char* archivo) {
            // Three times the bar's size plus 12 px, which the 6 px shift below leaves as a band
            // above and below the bar.
            juce::Image img (juce::Image::ARGB, 302 * 3, 28 * 3 + 12, true);
            {
                juce::Graphics g (img);
                g.fillAll (juce::Colours::black);
                g.addTransform (juce::AffineTransform::scale (3.0f).translated (0.0f, 6.0f));
                barra.paintEntireComponent (g, false);
            }
            quelmora::test::guardarPng (img, archivo);
        };

        pintar ("bar-first-entry.png");
        // 99 is clamped to the last entry, the template at index 2 after two files.
        barra.seleccionarYCargar (99);
        pintar ("bar-template.png");
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
