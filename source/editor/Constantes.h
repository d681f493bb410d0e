#pragma once

// The editor's fixed vocabulary: name lists, scale intervals, palette, LED
// colours, the version text, the embedded typeface and the four fonts made
// from it.
//
// All of it is built once per process, during the static initialisation of
// Constantes.cpp, and never changes afterwards. Nothing may read these objects
// during static initialisation of another source unit: their order relative to
// other units is unspecified.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>
#include <vector>

// Written into the settings file and into every saved preset.
extern const juce::String versionPlugin;

// Generator models and texture effects: index = parameter value, item id = index + 1.
extern const juce::StringArray modelos;
extern const juce::StringArray efectos;

// Palette.
extern const juce::Colour colorDorado;        // gold: backgrounds, gold lettering
extern const juce::Colour colorDoradoOscuro;  // dark gold: the background rings
extern const juce::Colour colorPizarra;       // slate: shapes, outlines, text on gold
extern const juce::Colour colorArena;         // sand: knob track, dots outside the scale
extern const juce::Colour colorAzulNoche;     // night blue: far end of the knob body

// LED colours, indices 0..6: red, yellow, green, blue, purple, white, black.
extern const std::array<juce::Colour, 7> coloresLed;

// Chord and scale names. A slot byte is an index into the full list of its
// kind; the default lists give the slots a fresh window shows.
extern const juce::StringArray acordesPorDefecto;
extern const juce::StringArray acordesDisponibles;
extern const juce::StringArray escalasPorDefecto;
extern const juce::StringArray escalasDisponibles;

// Semitones above the root (ascending, 0..11) for every name of
// escalasDisponibles; keys compare exactly and case-sensitively.
extern const std::map<juce::String, std::vector<int>> intervalosEscala;

// The embedded typeface and the fonts built on it (heights 18, 22, 26, 32).
extern const juce::Typeface::Ptr typeface;
extern const juce::Font customFont;
extern const juce::Font customFont22;
extern const juce::Font customFont26;
extern const juce::Font customFont32;
