/*
 * Defines the two process-wide definition tables, 21 main rows and 11 space rows, and the lookups
 * that treat them as one numbered list. A main row's index is its parameter number, and a space
 * row's number is 21 plus its index. filaPorNumero maps a number to its row, and numeroPorId walks
 * numbers 0..31 through filaPorNumero, so main rows are matched before space rows. Because the cc
 * field is atomic and rewritten at run time, the controller numbers written here are only starting
 * values.
 */
#include "parametros.h"

namespace
{
    // Height shared by every knob's bounds (the fourth value after centre x, centre y and width);
    // combo boxes and the toggle use 28 instead, and the "space" knob uses 125.
    constexpr float alturaKnob = 92.33f;
}

// Position is the parameter number, so moving a row renumbers it and breaks the wire layer's fixed
// rows (chord 2, scale 3, generator 9, texture 12, freeze 19). Each row gives id, label, control
// kind, bounds, controller number, min, max, default and type. For example, "octave" is an int
// over 0..8, so a value of 4 maps through (4 - 0) / (8 - 0) = 0.5 before scaling to 0..127.
ParametroDef parametros[numParametros] = {
    { "frequency", "FREQUENCY", tipoControl::knob,   { 85.f, 142.f, 80.f, alturaKnob }, 1,  0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "octave",    "OCTAVE",    tipoControl::combo,  { 58.f, 220.f, 45.f, 28.f },       2,  0.f, 8.f, 0.f,  tipoParametro::entero },
    { "chord",     "CHORD",     tipoControl::combo,  { 438.f, 484.f, 74.f, 28.f },      3,  0.f, 11.f, 0.f, tipoParametro::entero },
    { "scale",     "SCALE",     tipoControl::combo,  { 522.f, 484.f, 74.f, 28.f },      4,  0.f, 11.f, 0.f, tipoParametro::entero },
    { "root",      "ROOT",      tipoControl::combo,  { 112.f, 220.f, 45.f, 28.f },      5,  0.f, 11.f, 0.f, tipoParametro::entero },
    { "density",   "DENSITY",   tipoControl::knob,   { 344.f, 425.f, 80.f, alturaKnob }, 6,  0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "cluster",   "CLUSTER",   tipoControl::knob,   { 480.f, 322.f, 80.f, alturaKnob }, 7,  0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "life",      "LIFE",      tipoControl::knob,   { 616.f, 425.f, 80.f, alturaKnob }, 8,  0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "envelope",  "ENVELOPE",  tipoControl::knob,   { 196.f, 492.f, 80.f, alturaKnob }, 9,  0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "generator", "GENERATOR", tipoControl::combo,  { 211.f, 376.f, 98.f, 28.f },      10, 0.f, 4.f, 0.f,  tipoParametro::entero },
    { "shape",     "SHAPE",     tipoControl::knob,   { 211.f, 255.f, 80.f, alturaKnob }, 11, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "warp",      "WARP",      tipoControl::knob,   { 85.f, 366.f, 80.f, alturaKnob },  12, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "texture",   "TEXTURE",   tipoControl::combo,  { 749.f, 376.f, 98.f, 28.f },      13, 0.f, 4.f, 0.f,  tipoParametro::entero },
    { "color",     "COLOR",     tipoControl::knob,   { 749.f, 255.f, 80.f, alturaKnob }, 14, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "structure", "STRUCTURE", tipoControl::knob,   { 875.f, 366.f, 80.f, alturaKnob }, 15, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "fusion",    "FUSION",    tipoControl::knob,   { 764.f, 492.f, 80.f, alturaKnob }, 16, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "decay",     "DECAY",     tipoControl::knob,   { 319.f, 127.f, 80.f, alturaKnob }, 17, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "cutoff",    "CUTOFF",    tipoControl::knob,   { 641.f, 127.f, 80.f, alturaKnob }, 18, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "reverb",    "REVERB",    tipoControl::knob,   { 875.f, 142.f, 80.f, alturaKnob }, 19, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "freeze",    "FREEZE",    tipoControl::toggle, { 875.f, 229.f, 98.f, 28.f },      64, 0.f, 1.f, 0.f,  tipoParametro::booleano },
    { "space",     "",          tipoControl::knob,   { 480.f, 159.f, 136.f, 125.f },    20, 0.f, 1.f, 0.5f, tipoParametro::flotante },
};

// Space rows sit where their main knob sits; "chord_space" takes the place of
// "envelope", since the main chord is a combo box.
ParametroDef parametros_space[numParametrosSpace] = {
    { "frequency_space", "FREQUENCY", tipoControl::knob, { 85.f, 142.f, 80.f, alturaKnob },  80, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "shape_space",     "SHAPE",     tipoControl::knob, { 211.f, 255.f, 80.f, alturaKnob }, 81, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "warp_space",      "WARP",      tipoControl::knob, { 85.f, 366.f, 80.f, alturaKnob },  82, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "chord_space",     "CHORD",     tipoControl::knob, { 196.f, 492.f, 80.f, alturaKnob }, 83, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "density_space",   "DENSITY",   tipoControl::knob, { 344.f, 425.f, 80.f, alturaKnob }, 84, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "cluster_space",   "CLUSTER",   tipoControl::knob, { 480.f, 322.f, 80.f, alturaKnob }, 85, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "life_space",      "LIFE",      tipoControl::knob, { 616.f, 425.f, 80.f, alturaKnob }, 86, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "color_space",     "COLOR",     tipoControl::knob, { 749.f, 255.f, 80.f, alturaKnob }, 87, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "structure_space", "STRUCTURE", tipoControl::knob, { 875.f, 366.f, 80.f, alturaKnob }, 88, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "fusion_space",    "FUSION",    tipoControl::knob, { 764.f, 492.f, 80.f, alturaKnob }, 89, 0.f, 1.f, 0.5f, tipoParametro::flotante },
    { "reverb_space",    "REVERB",    tipoControl::knob, { 875.f, 142.f, 80.f, alturaKnob }, 90, 0.f, 1.f, 0.5f, tipoParametro::flotante },
};

// Numbers 0..20 index parametros directly and 21..31 index parametros_space at n - 21 (23 gives
// parametros_space[2], "warp_space"). A negative or larger number yields null, so callers must
// check before dereferencing.
ParametroDef* filaPorNumero (int n) noexcept
{
    if (n >= 0 && n < numParametros)
        return &parametros[n];
    if (n >= numParametros && n < numParametrosTotal)
        return &parametros_space[n - numParametros];
    return nullptr;
}

// Compares ids exactly, in number order, and returns the first match, so a duplicated id resolves
// to its lower number. The unchecked dereference holds because every i in 0..31 has a row. Each
// call costs up to 32 string comparisons.
int numeroPorId (const juce::String& id) noexcept
{
    for (int i = 0; i < numParametrosTotal; ++i)
        if (filaPorNumero (i)->id == id)
            return i;
    return -1;
}
