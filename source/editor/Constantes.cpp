// Definition order is construction order (and reverse destruction order):
// the fonts come last so that they are built after, and released before, the
// typeface they hold. Colours are made from their components here rather than
// copied from juce::Colours, whose own initialisation in another unit may not
// have run yet.

#include "Constantes.h"

#include "BinaryData.h"

const juce::String versionPlugin { "v1.0" };

// The position of each name is its parameter value, so reordering changes what saved values mean.
const juce::StringArray modelos { "ANALOG", "WAVETABLE", "FM", "PIANO", "STRINGS" };

const juce::StringArray efectos { "MULTIFILTER", "WAVESHAPER", "RESONATOR", "LOFI", "TAPE DELAY" };

// Each colour is built from three 8-bit components and is fully opaque.
const juce::Colour colorDorado       (201, 162, 39);
const juce::Colour colorDoradoOscuro (190, 154, 37);
const juce::Colour colorPizarra      (51, 61, 74);
const juce::Colour colorArena        (200, 178, 115);
const juce::Colour colorAzulNoche    (0, 0, 75);

// The order matches the names given in the header; Leds::paint indexes this array and draws
// nothing outside 0..6.
const std::array<juce::Colour, 7> coloresLed {
    juce::Colour (255, 0, 0),
    juce::Colour (255, 255, 0),
    juce::Colour (0, 255, 0),
    juce::Colour (0, 64, 255),
    juce::Colour (156, 0, 255),
    juce::Colour (255, 255, 255),
    juce::Colour (0, 0, 0)
};

// Eleven names, one per slot, and each matches an entry of acordesDisponibles exactly; the order
// here is the slot order and differs from the full list.
const juce::StringArray acordesPorDefecto {
    "UNISON", "OCTAVES", "FIFTHS", "FOURTHS", "MAJOR TRIAD", "MAJOR 7 (MINOR)",
    "MAJOR 7 (MAJOR)", "AUGMENTED", "MINOR TRIAD", "MINOR 7", "DIMINISHED"
};

// The 35 indices in the trailing comments are what slot bytes refer to: inserting or reordering
// changes stored slots, while appending keeps them.
const juce::StringArray acordesDisponibles {
    "UNISON", "OCTAVES", "FIFTHS", "FOURTHS", "MAJOR TRIAD",                       //  0..4
    "MINOR TRIAD", "AUGMENTED", "DIMINISHED", "TRITONE", "SUS2",                   //  5..9
    "SUS4", "7 SUS4", "ADD9", "MINOR ADD9", "MAJOR 6",                             // 10..14
    "MINOR 6", "DOMINANT 7", "MAJOR 7 (MAJOR)", "MAJOR 7 (MINOR)", "MINOR 7",      // 15..19
    "HALF-DIMINISHED 7", "DIMINISHED 7", "DOMINANT 9", "MAJOR 9", "MINOR 9",       // 20..24
    "MAJOR 11", "MINOR 11", "MAJOR 13", "MINOR 13", "AUGMENTED 7",                 // 25..29
    "DIMINISHED 9", "CLUSTER IMPR.", "CLUSTER JAZZ", "CLUSTER CLOSED", "CLUSTER OPEN" // 30..34
};

// Eleven names, each also found in escalasDisponibles.
const juce::StringArray escalasPorDefecto {
    "NONE", "CHROMATIC", "MAJOR", "NATURAL MINOR", "HARMONIC MINOR", "PENTATONIC MAJOR",
    "SPANISH", "IWATO", "BLUES", "WHOLE TONE", "FOURTHS"
};

// Thirty names, indexed as marked; the same rule on reordering applies as for the chord list.
const juce::StringArray escalasDisponibles {
    "NONE", "CHROMATIC", "MAJOR", "NATURAL MINOR", "HARMONIC MINOR",                       //  0..4
    "MELODIC MINOR", "PENTATONIC MAJOR", "PENTATONIC MINOR", "BLUES", "WHOLE TONE",        //  5..9
    "OCTAVES", "FOURTHS", "FIFTHS", "SPANISH", "HIRAJOSHI",                                // 10..14
    "KUMOI", "IWATO", "EGYPTIAN", "MIXOLYDIAN", "LYDIAN",                                  // 15..19
    "DORIAN", "PHRYGIAN", "LOCRIAN", "ENIGMATIC", "PROMETHEUS",                            // 20..24
    "ALTERED", "AUGMENTED", "OCTATONIC WHOLE-HALF", "OCTATONIC HALF-WHOLE", "NEAPOLITAN MINOR" // 25..29
};

// There is one key for each of the 30 names of escalasDisponibles, so renaming a scale means
// renaming it in both places. The map is ordered by name, not by list index. NONE has no
// intervals, and MAJOR, for example, marks 7 of the 12 pitch classes.
const std::map<juce::String, std::vector<int>> intervalosEscala {
    { "NONE",                 {} },
    { "CHROMATIC",            { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "MAJOR",                { 0, 2, 4, 5, 7, 9, 11 } },
    { "NATURAL MINOR",        { 0, 2, 3, 5, 7, 8, 10 } },
    { "HARMONIC MINOR",       { 0, 2, 3, 5, 7, 8, 11 } },
    { "MELODIC MINOR",        { 0, 2, 3, 5, 7, 9, 11 } },
    { "PENTATONIC MAJOR",     { 0, 2, 4, 7, 9 } },
    { "PENTATONIC MINOR",     { 0, 3, 5, 7, 10 } },
    { "BLUES",                { 0, 3, 5, 6, 7, 10 } },
    { "WHOLE TONE",           { 0, 2, 4, 6, 8, 10 } },
    { "OCTAVES",              { 0 } },
    { "FOURTHS",              { 0, 5, 10 } },
    { "FIFTHS",               { 0, 7 } },
    { "SPANISH",              { 0, 1, 4, 5, 7, 8, 10 } },
    { "HIRAJOSHI",            { 0, 2, 3, 7, 8 } },
    { "KUMOI",                { 0, 2, 3, 7, 9 } },
    { "IWATO",                { 0, 1, 5, 6, 10 } },
    { "EGYPTIAN",             { 0, 2, 5, 6, 7, 9 } },
    { "MIXOLYDIAN",           { 0, 2, 4, 5, 7, 9, 10 } },
    { "LYDIAN",               { 0, 2, 4, 6, 7, 9, 11 } },
    { "DORIAN",               { 0, 2, 3, 5, 7, 9, 10 } },
    { "PHRYGIAN",             { 0, 1, 3, 5, 7, 8, 10 } },
    { "LOCRIAN",              { 0, 1, 3, 5, 6, 8, 10 } },
    { "ENIGMATIC",            { 0, 1, 4, 6, 8, 10, 11 } },
    { "PROMETHEUS",           { 0, 2, 4, 6, 9, 10 } },
    { "ALTERED",              { 0, 1, 3, 4, 6, 8, 10 } },
    { "AUGMENTED",            { 0, 3, 4, 7, 8, 11 } },
    { "OCTATONIC WHOLE-HALF", { 0, 2, 3, 5, 6, 8, 9, 11 } },
    { "OCTATONIC HALF-WHOLE", { 0, 1, 3, 4, 6, 7, 9, 10 } },
    { "NEAPOLITAN MINOR",     { 0, 1, 3, 5, 7, 8, 11 } }
};

// Made once per process; every font below shares this one object.
const juce::Typeface::Ptr typeface =
    juce::Typeface::createSystemTypefaceFor (BinaryData::ancm_otf, (size_t) BinaryData::ancm_otfSize);

// The four fonts differ only in height; the tiles of the chord dialog use customFont, and its two
// labels use customFont26.
const juce::Font customFont   { juce::FontOptions (typeface).withHeight (18.0f) };
const juce::Font customFont22 { juce::FontOptions (typeface).withHeight (22.0f) };
const juce::Font customFont26 { juce::FontOptions (typeface).withHeight (26.0f) };
const juce::Font customFont32 { juce::FontOptions (typeface).withHeight (32.0f) };
