// The embedded resources: order, names, sizes, text form and name lookups.

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Selects which checks a resource gets: fonts skip the text checks, only svg entries get the SVG
// checks, and the JSON preset is checked as text and again in its own test.
enum class Kind { svg, json, font };

// One expected entry: the lookup name, its source file name, the data pointer and size taken from
// the BinaryData symbols, and what an SVG must declare.
struct Resource
{
    const char* name;
    const char* original;
    const char* data;
    int size;
    Kind kind;
    const char* viewBox;   // SVG only
    const char* fill;      // SVG only: the one colour every shape uses
};

// Fills are compared as exact text, so these must match the files' own spelling, lower case
// included.
const char* const estrellaFill = "#a5892f";  // 165, 137, 47
const char* const pizarra = "#333d4a";       // 51, 61, 74
const char* const arena = "#c8b273";         // 200, 178, 115

// Built once as a function-local static and returned by reference; the order must match
// BinaryData's lists, since the first test compares position i of both.
const std::vector<Resource>& expectedResources()
{
    using namespace BinaryData;
    static const std::vector<Resource> list {
        { "estrella_svg",   "estrella.svg",   estrella_svg,   estrella_svgSize,   Kind::svg,  "0 0 40 40",         estrellaFill },
        { "cohete_1_svg",   "cohete_1.svg",   cohete_1_svg,   cohete_1_svgSize,   Kind::svg,  "0 0 46 94",         pizarra },
        { "cohete_2_svg",   "cohete_2.svg",   cohete_2_svg,   cohete_2_svgSize,   Kind::svg,  "0 0 46 94",         pizarra },
        { "cohete_3_svg",   "cohete_3.svg",   cohete_3_svg,   cohete_3_svgSize,   Kind::svg,  "0 0 46 94",         pizarra },
        { "cohete_4_svg",   "cohete_4.svg",   cohete_4_svg,   cohete_4_svgSize,   Kind::svg,  "0 0 46 94",         pizarra },
        { "preset_json",    "preset.json",    preset_json,    preset_jsonSize,    Kind::json, nullptr,             nullptr },
        { "save_svg",       "save.svg",       save_svg,       save_svgSize,       Kind::svg,  "0 0 800 800",       arena },
        { "save_hover_svg", "save_hover.svg", save_hover_svg, save_hover_svgSize, Kind::svg,  "0 0 800 800",       arena },
        { "ondas_svg",      "ondas.svg",      ondas_svg,      ondas_svgSize,      Kind::svg,  "0 0 800 800",       arena },
        { "ondas_hover_svg","ondas_hover.svg",ondas_hover_svg,ondas_hover_svgSize,Kind::svg,  "0 0 800 800",       arena },
        { "midi_svg",       "midi.svg",       midi_svg,       midi_svgSize,       Kind::svg,  "0 0 800 800",       arena },
        { "midi_hover_svg", "midi_hover.svg", midi_hover_svg, midi_hover_svgSize, Kind::svg,  "0 0 800 800",       arena },
        { "ancm_otf",       "ancm.otf",       ancm_otf,       ancm_otfSize,       Kind::font, nullptr,             nullptr },
        { "isotipo_svg",    "isotipo.svg",    isotipo_svg,    isotipo_svgSize,    Kind::svg,  "0 0 623.1 717.6",   arena },
    };
    return list;
}

// Returns the value of every attribute="..." preceded by a space, in text order; for "viewBox" in
// <svg viewBox="0 0 40 40"> it gives "0 0 40 40". The leading space keeps names such as
// stroke-width from matching " width=".
std::vector<std::string> attributeValues (const std::string& text, const std::string& attribute)
{
    std::vector<std::string> values;
    const auto key = " " + attribute + "=\"";

    for (auto pos = text.find (key); pos != std::string::npos; pos = text.find (key, pos + 1))
    {
        const auto start = pos + key.size();
        values.push_back (text.substr (start, text.find ('"', start) - start));
    }

    return values;
}

} // namespace

TEST (Resources, AreListedInOrderWithTheirOriginalFileNames)
{
    const auto& expected = expectedResources();
    // ASSERT, not EXPECT, so the loop never indexes past the generated lists when the counts
    // differ.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected[i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], expected[i].original);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (expected[i].name), expected[i].original);

        // Starts at -1 so a lookup that leaves size untouched fails the size check.
        int size = -1;
        // Pointer equality: the name lookup must hand back the very array of the named symbol.
        EXPECT_EQ (BinaryData::getNamedResource (expected[i].name, size), expected[i].data);
        EXPECT_EQ (size, expected[i].size);
        EXPECT_GT (expected[i].size, 0);
        // Reads one byte past the data, so every generated array must end with an extra zero,
        // letting text resources serve as C strings.
        EXPECT_EQ (expected[i].data[expected[i].size], 0) << "no zero byte after the data";
    }
}

TEST (Resources, TextResourcesAreZeroTerminatedSevenBitText)
{
    for (const auto& r : expectedResources())
    {
        if (r.kind == Kind::font)
            continue;

        SCOPED_TRACE (r.name);
        // strlen reaching exactly size proves no zero byte sits inside the data.
        EXPECT_EQ (std::strlen (r.data), (size_t) r.size);

        // A failing ASSERT here ends the whole test, so only the first out-of-range byte is
        // reported.
        for (int i = 0; i < r.size; ++i)
            ASSERT_LT ((unsigned char) r.data[i], 128u) << "at byte " << i;
    }
}

TEST (Resources, SvgsHaveAViewBoxNoSizeAndOneFillColour)
{
    for (const auto& r : expectedResources())
    {
        if (r.kind != Kind::svg)
            continue;

        SCOPED_TRACE (r.name);
        const std::string text (r.data, (size_t) r.size);

        // rfind from position 0 only tests the prefix: the file must start with "<svg " with
        // nothing before it.
        EXPECT_EQ (text.rfind ("<svg ", 0), 0u);
        EXPECT_NE (text.find ("</svg>"), std::string::npos);
        // Exactly one viewBox in the whole file, equal to the expected one.
        EXPECT_EQ (attributeValues (text, "viewBox"), std::vector<std::string> { r.viewBox });
        EXPECT_TRUE (attributeValues (text, "width").empty());
        EXPECT_TRUE (attributeValues (text, "height").empty());

        // At least one fill, and every fill anywhere in the file must be the entry's single
        // colour.
        const auto fills = attributeValues (text, "fill");
        EXPECT_FALSE (fills.empty());
        for (const auto& fill : fills)
            EXPECT_EQ (fill, r.fill);

        // Plain substring searches, so these texts fail wherever they appear, inside a value too.
        for (const char* unsupported : { "<style", "<text", "<mask", "<filter", "style=" })
            EXPECT_EQ (text.find (unsupported), std::string::npos) << unsupported;
    }
}

TEST (Resources, DefaultPresetUsesCrLfAndNoFinalLineEnd)
{
    const std::string text (BinaryData::preset_json, (size_t) BinaryData::preset_jsonSize);

    EXPECT_EQ (BinaryData::preset_jsonSize, 2423);
    EXPECT_EQ (text.rfind ("{\r\n  \"version\": \"1.0\",\r\n  \"parameters\": [\r\n    {\r\n      \"id\": \"frequency\",\r\n"
                           "      \"value\": 0.37610936164856\r\n    },\r\n", 0), 0u);
    EXPECT_EQ (text.back(), '}');

    // Starts at 1 so text[i - 1] exists; a line feed at index 0 is caught by the check after the
    // loop.
    for (size_t i = 1; i < text.size(); ++i)
        EXPECT_FALSE (text[i] == '\n' && text[i - 1] != '\r') << "bare line feed at " << i;
    EXPECT_NE (text.front(), '\n');

    EXPECT_NE (text.find ("\"chords\": [\r\n    \"UNISON\","), std::string::npos);
    EXPECT_NE (text.find ("\"scales\": [\r\n    \"NONE\","), std::string::npos);
}

TEST (Resources, FontIsOpenTypeWithCffOutlines)
{
    // ASSERT keeps memcmp from reading four bytes of a shorter array.
    ASSERT_GT (BinaryData::ancm_otfSize, 4);
    EXPECT_EQ (std::memcmp (BinaryData::ancm_otf, "OTTO", 4), 0);
}

TEST (Resources, LookupsOfUnknownNamesGiveNothing)
{
    // Null, empty, a prefix, a trailing space, other case and an original file name must all miss.
    for (const char* name : { (const char*) nullptr, "", "nope", "save", "save_svg ", "SAVE_SVG", "ancm.otf" })
    {
        SCOPED_TRACE (name == nullptr ? "nullptr" : name);
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("nope"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (""), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("ancm.otf"), nullptr);
}

TEST (Resources, LookupMatchesByTheNameHashOverSignedBytes)
{
    // Names built to share the hash of "save_svg" (hash * 31 + byte): lookup
    // goes by hash alone, and bytes above 127 count as negative.
    for (const char* name : { "save_swH", "save_sz\xEB" })
    {
        int size = 0;
        // The same pointer as save_svg for a name that is not "save_svg" shows no string
        // comparison follows the hash match.
        EXPECT_EQ (BinaryData::getNamedResource (name, size), BinaryData::save_svg) << name;
        EXPECT_EQ (size, BinaryData::save_svgSize);
    }
}
