// The editor's constants: name lists and their slot numbers, scale intervals,
// colours, the typeface and fonts, and the embedded images and default preset
// as the editor reads them.

#include "editor/Constantes.h"

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <set>

namespace
{

// Looks up each name in the full list in the order of nombres; a name the list lacks comes back as
// -1, so a default that the full list does not hold shows up in the compared vector instead of
// being skipped.
std::vector<int> slotsDe (const juce::StringArray& nombres, const juce::StringArray& lista)
{
    std::vector<int> slots;
    for (const auto& n : nombres)
        slots.push_back (lista.indexOf (n));
    return slots;
}

// The set's insert returns false as its second member for a name already seen, so a list holding
// "MAJOR" twice fails once, at the second copy, with "repeated: MAJOR"; each name must also equal
// its upper-cased form and be non-empty.
void expectNombresUnicosEnMayusculas (const juce::StringArray& lista)
{
    std::set<juce::String> vistos;
    for (const auto& n : lista)
    {
        EXPECT_TRUE (vistos.insert (n).second) << "repeated: " << n;
        EXPECT_EQ (n, n.toUpperCase());
        EXPECT_TRUE (n.isNotEmpty());
    }
}

// Puts the four channels into text so that a failed comparison prints readable numbers; alpha is
// included, and juce::Colour built from three channels is opaque, so every colour checked below
// must be fully opaque too.
juce::String rgb (juce::Colour c)
{
    return juce::String (c.getRed()) + ", " + juce::String (c.getGreen()) + ", " + juce::String (c.getBlue())
         + " a" + juce::String (c.getAlpha());
}

} // namespace

TEST (EditorConstants, VersionModelsAndEffects)
{
    EXPECT_EQ (versionPlugin, "v1.0");
    EXPECT_EQ (modelos, juce::StringArray ({ "ANALOG", "WAVETABLE", "FM", "PIANO", "STRINGS" }));
    EXPECT_EQ (efectos, juce::StringArray ({ "MULTIFILTER", "WAVESHAPER", "RESONATOR", "LOFI", "TAPE DELAY" }));
}

TEST (EditorConstants, NameListsHaveTheirSizesAndUniqueUpperCaseNames)
{
    // Holds a reference to each global list, so each case checks the list itself and not a copy of
    // it.
    struct Caso { const char* nombre; const juce::StringArray& lista; int tamano; };
    for (const auto& c : { Caso { "acordesDisponibles", acordesDisponibles, 35 },
                           Caso { "acordesPorDefecto", acordesPorDefecto, 11 },
                           Caso { "escalasDisponibles", escalasDisponibles, 30 },
                           Caso { "escalasPorDefecto", escalasPorDefecto, 11 } })
    {
        SCOPED_TRACE (c.nombre);
        EXPECT_EQ (c.lista.size(), c.tamano);
        expectNombresUnicosEnMayusculas (c.lista);
    }
}

TEST (EditorConstants, NamesAreNumberedInTheListOfTheirOwnKind)
{
    // -1 is what indexOf returns for a name that is not in that list.
    struct Caso { const char* nombre; int acorde; int escala; };  // -1: not of that kind
    const Caso casos[] = {
        { "AUGMENTED", 6, 26 },   { "FOURTHS", 3, 11 },     { "OCTAVES", 1, 10 },  { "FIFTHS", 2, 12 },
        { "UNISON", 0, -1 },      { "MAJOR 7 (MAJOR)", 17, -1 }, { "MAJOR 7 (MINOR)", 18, -1 },
        { "CLUSTER OPEN", 34, -1 }, { "AUGMENTED 7", 29, -1 },
        { "NONE", -1, 0 },        { "MAJOR", -1, 2 },       { "IWATO", -1, 16 },   { "NEAPOLITAN MINOR", -1, 29 },
        { "augmented", -1, -1 },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        EXPECT_EQ (acordesDisponibles.indexOf (c.nombre), c.acorde);
        EXPECT_EQ (escalasDisponibles.indexOf (c.nombre), c.escala);
    }
}

TEST (EditorConstants, DefaultSlotsAsBytes)
{
    // The same two slot vectors are expected from the embedded default preset further down, so the
    // default name lists and the preset have to agree.
    EXPECT_EQ (slotsDe (acordesPorDefecto, acordesDisponibles),
               (std::vector<int> { 0, 1, 2, 3, 4, 18, 17, 6, 5, 19, 7 }));
    EXPECT_EQ (slotsDe (escalasPorDefecto, escalasDisponibles),
               (std::vector<int> { 0, 1, 2, 3, 4, 6, 13, 16, 8, 9, 11 }));
}

TEST (EditorConstants, EveryScaleHasOneAscendingIntervalListFromTheRoot)
{
    // Note counts per scale, in the order of escalasDisponibles.
    const int notas[] = { 0, 12, 7, 7, 7, 7, 5, 5, 6, 6, 1, 3, 2, 7, 5, 5, 5, 6, 7, 7, 7, 7, 7, 7, 6, 7, 6, 8, 8, 7 };

    // With the sizes equal and every listed name found below, the map can hold no key outside
    // escalasDisponibles; the second assert keeps notas[i] inside the array.
    ASSERT_EQ (intervalosEscala.size(), (size_t) escalasDisponibles.size());
    ASSERT_EQ (std::size (notas), (size_t) escalasDisponibles.size());

    for (int i = 0; i < escalasDisponibles.size(); ++i)
    {
        const auto& nombre = escalasDisponibles[i];
        SCOPED_TRACE (nombre);

        const auto it = intervalosEscala.find (nombre);
        ASSERT_NE (it, intervalosEscala.end());

        const auto& v = it->second;
        EXPECT_EQ ((int) v.size(), notas[i]);

        // Only an empty list ("NONE", with 0 notes) skips the check that the root comes first.
        if (! v.empty())
            EXPECT_EQ (v.front(), 0);

        // Values in 0..11 that strictly increase cannot repeat, so a list holds at most 12
        // intervals; "CHROMATIC" fills all twelve.
        for (size_t k = 0; k < v.size(); ++k)
        {
            EXPECT_GE (v[k], 0);
            EXPECT_LE (v[k], 11);
            if (k > 0)
                EXPECT_LT (v[k - 1], v[k]);
        }
    }
}

TEST (EditorConstants, ScaleLookupIsExactAndCaseSensitive)
{
    struct Caso { const char* nombre; bool existe; std::vector<int> intervalos; };
    const Caso casos[] = {
        { "NONE",      true,  {} },
        { "OCTAVES",   true,  { 0 } },
        { "CHROMATIC", true,  { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "MAJOR",     true,  { 0, 2, 4, 5, 7, 9, 11 } },
        { "AUGMENTED", true,  { 0, 3, 4, 7, 8, 11 } },
        { "major",     false, {} },
        { "MAJOR ",    false, {} },
        { "",          false, {} },
        { "MAJOR TRIAD", false, {} },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        const auto it = intervalosEscala.find (c.nombre);
        // An ASSERT inside the loop ends the whole test at the first mismatch; "MAJOR " with its
        // trailing space and "MAJOR TRIAD" show that find takes only an exact key.
        ASSERT_EQ (it != intervalosEscala.end(), c.existe);
        if (c.existe)
            EXPECT_EQ (it->second, c.intervalos);
    }
}

TEST (EditorConstants, ColoursAndLedColours)
{
    struct Caso { const char* nombre; juce::Colour color; juce::uint8 r, g, b; };
    const Caso casos[] = {
        { "colorDorado",       colorDorado,       201, 162, 39 },
        { "colorDoradoOscuro", colorDoradoOscuro, 190, 154, 37 },
        { "colorPizarra",      colorPizarra,      51, 61, 74 },
        { "colorArena",        colorArena,        200, 178, 115 },
        { "colorAzulNoche",    colorAzulNoche,    0, 0, 75 },
        { "led 0 red",         coloresLed[0],     255, 0, 0 },
        { "led 1 yellow",      coloresLed[1],     255, 255, 0 },
        { "led 2 green",       coloresLed[2],     0, 255, 0 },
        { "led 3 blue",        coloresLed[3],     0, 64, 255 },
        { "led 4 purple",      coloresLed[4],     156, 0, 255 },
        { "led 5 white",       coloresLed[5],     255, 255, 255 },
        { "led 6 black (freeze off)", coloresLed[6], 0, 0, 0 },
    };

    // Checked at compile time: the LED array has exactly 7 entries, the seven LED cases listed
    // above.
    static_assert (std::tuple_size_v<std::decay_t<decltype (coloresLed)>> == 7);

    for (const auto& c : casos)
        EXPECT_EQ (rgb (c.color), rgb (juce::Colour (c.r, c.g, c.b))) << c.nombre;
}

TEST (EditorConstants, FontsShareTheEmbeddedTypeface)
{
    // Asserted rather than expected, because every later line dereferences typeface.
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().isNotEmpty());

    // Every printable ASCII character has a glyph of its own.
    for (juce::juce_wchar ch = 32; ch < 127; ++ch)
        EXPECT_TRUE (typeface->getNominalGlyphForCodepoint (ch).has_value()) << (char) ch;

    struct Caso { const char* nombre; const juce::Font& fuente; float altura; };
    for (const auto& c : { Caso { "customFont", customFont, 18.0f },
                           Caso { "customFont22", customFont22, 22.0f },
                           Caso { "customFont26", customFont26, 26.0f },
                           Caso { "customFont32", customFont32, 32.0f } })
    {
        SCOPED_TRACE (c.nombre);
        // Compares pointers, so each font must hold the one shared typeface object; an equal
        // typeface loaded separately fails here.
        EXPECT_EQ (c.fuente.getTypefacePtr(), typeface) << "a font made its own typeface";
        EXPECT_FLOAT_EQ (c.fuente.getHeight(), c.altura);
        EXPECT_EQ (c.fuente, juce::Font (juce::FontOptions (typeface).withHeight (c.altura)));
        // A positive width for the button's text shows that the font resolves glyphs for letters,
        // spaces and "&".
        EXPECT_GT (juce::GlyphArrangement::getStringWidth (c.fuente, "SAVE & SEND CC"), 0.0f);
    }

    // Widths scale with height on one face.
    EXPECT_NEAR (juce::GlyphArrangement::getStringWidth (customFont32, "QUELMORA")
                     / juce::GlyphArrangement::getStringWidth (customFont, "QUELMORA"),
                 32.0 / 18.0, 0.05);
}

TEST (EditorResources, EverySvgBecomesADrawableTheWayTheEditorReadsIt)
{
    // Walks every embedded resource and keeps only those whose name ends in "_svg".
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String nombre (BinaryData::namedResourceList[i]);
        if (! nombre.endsWith ("_svg"))
            continue;

        SCOPED_TRACE (nombre);
        int tamano = 0;
        const char* datos = BinaryData::getNamedResource (nombre.toRawUTF8(), tamano);
        ASSERT_NE (datos, nullptr);

        std::unique_ptr<juce::Drawable> dibujo;
        // "isotipo_svg" goes through createFromImageData; every other SVG is first parsed as XML
        // and then given to createFromSVG.
        if (nombre == "isotipo_svg")
        {
            dibujo = juce::Drawable::createFromImageData (datos, (size_t) tamano);
        }
        else
        {
            const auto xml = juce::XmlDocument::parse (juce::String (datos));
            // A null document means the text did not parse as XML; the assert stops before
            // createFromSVG is given nothing.
            ASSERT_NE (xml, nullptr);
            dibujo = juce::Drawable::createFromSVG (*xml);
        }

        ASSERT_NE (dibujo, nullptr);
        const auto caja = dibujo->getDrawableBounds();
        EXPECT_GT (caja.getWidth(), 0.0f);
        EXPECT_GT (caja.getHeight(), 0.0f);

        // It actually paints something.
        juce::Image imagen (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType());
        {
            // The Graphics lives only inside these braces, so the drawing context has ended before
            // the pixels are counted.
            juce::Graphics g (imagen);
            dibujo->drawWithin (g, imagen.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        // Counts pixels with alpha above 128 among the 4096 of a 64 x 64 image; at least 41 are
        // needed, so a drawable that leaves only faint edges fails.
        int pintados = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                pintados += imagen.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        EXPECT_GT (pintados, 40);
    }
}

TEST (EditorResources, DefaultPresetHoldsItsValuesAndSlots)
{
    // Takes the resource's stored size rather than reading up to a terminating zero.
    const auto texto = juce::String::fromUTF8 (BinaryData::preset_json, BinaryData::preset_jsonSize);
    const auto preset = juce::JSON::parse (texto);
    ASSERT_TRUE (preset.isObject());

    // The embedded preset's version is "1.0" here, while the window's files carry versionPlugin,
    // "v1.0".
    EXPECT_EQ (preset["version"].toString(), "1.0");

    struct Valor { const char* id; double valor; };
    const Valor esperados[] = {
        { "frequency", 0.37610936164856 }, { "octave", 0.0 }, { "chord", 2.0 }, { "scale", 0.0 },
        { "root", 0.0 }, { "density", 1.0 }, { "cluster", 1.0 }, { "life", 1.0 }, { "envelope", 0.5 },
        { "generator", 0.0 }, { "shape", 1.0 }, { "warp", 0.5 }, { "texture", 0.0 }, { "color", 1.0 },
        { "structure", 0.0 }, { "fusion", 1.0 }, { "decay", 0.5 }, { "cutoff", 0.5 }, { "reverb", 0.5 },
        { "freeze", 0.0 }, { "space", 1.0 }, { "frequency_space", 0.0 }, { "chord_space", 0.0 },
        { "density_space", 0.0 }, { "cluster_space", 0.0 }, { "life_space", 0.0 }, { "shape_space", 0.0 },
        { "warp_space", 0.0 }, { "color_space", 0.0 }, { "structure_space", 0.0 }, { "fusion_space", 0.0 },
        { "reverb_space", 0.0 },
    };

    // getArray gives null when "parameters" is missing or is not an array, hence the assert before
    // it is used.
    const auto* parametros = preset["parameters"].getArray();
    ASSERT_NE (parametros, nullptr);
    // Equal counts keep esperados[i] in range, and the loop then also pins the order: the i-th
    // entry must carry the i-th id.
    ASSERT_EQ (parametros->size(), (int) std::size (esperados));

    for (int i = 0; i < parametros->size(); ++i)
    {
        const auto& p = parametros->getReference (i);
        SCOPED_TRACE (esperados[i].id);
        EXPECT_EQ (p["id"].toString(), esperados[i].id);
        // The JSON parser yields an int for whole numbers such as 0 and a double for 0.5, so
        // either one counts as a number.
        EXPECT_TRUE (p["value"].isDouble() || p["value"].isInt()) << "value must be a number";
        EXPECT_DOUBLE_EQ ((double) p["value"], esperados[i].valor);
    }

    // Names become slots by upper-cased lookup in the full list of their kind.
    const auto slots = [] (const juce::var& nombres, const juce::StringArray& lista)
    {
        std::vector<int> v;
        if (auto* a = nombres.getArray())
            for (const auto& n : *a)
            {
                EXPECT_TRUE (n.isString());
                // Upper-casing first means "major" in the file still finds "MAJOR"; an unknown
                // name turns into -1, and a member that is not an array adds nothing.
                v.push_back (lista.indexOf (n.toString().toUpperCase()));
            }
        return v;
    };

    // The same vectors as in DefaultSlotsAsBytes, so the preset names resolve to the editor's
    // default slots.
    EXPECT_EQ (slots (preset["chords"], acordesDisponibles), (std::vector<int> { 0, 1, 2, 3, 4, 18, 17, 6, 5, 19, 7 }));
    EXPECT_EQ (slots (preset["scales"], escalasDisponibles), (std::vector<int> { 0, 1, 2, 3, 4, 6, 13, 16, 8, 9, 11 }));
}
