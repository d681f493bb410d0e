/*
 * Checks that the processor exposes exactly 32 parameters to the host in the order of the
 * esperados table, each with the expected parameter class, range and default. It also checks that
 * the shared parameter tables behind them hold unique ids and the built-in controller numbers. The
 * esperados array is the one reference both tests read. The first test compares it with
 * getParameters, the second with filaPorNumero, numeroPorId, parametros and parametros_space. A
 * change to the layout therefore has to change this array as well.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // One expected row. The switch in the first test reads tipo 0 as a float parameter, 1 as an
    // int parameter and anything else as a bool.
    struct Esperado
    {
        const char* id;
        int tipo;
        // min and max are the normalisable range bounds. defecto is in parameter units, not 0..1,
        // because the test converts the normalised default back before comparing.
        float min, max, defecto;
    };

    // The host's view of the layout, in order.
    const Esperado esperados[] = {
        { "frequency", 0, 0, 1, 0.5f }, { "octave", 1, 0, 8, 0 },     { "chord", 1, 0, 11, 0 },
        { "scale", 1, 0, 11, 0 },       { "root", 1, 0, 11, 0 },      { "density", 0, 0, 1, 0.5f },
        { "cluster", 0, 0, 1, 0.5f },   { "life", 0, 0, 1, 0.5f },    { "envelope", 0, 0, 1, 0.5f },
        { "generator", 1, 0, 4, 0 },    { "shape", 0, 0, 1, 0.5f },   { "warp", 0, 0, 1, 0.5f },
        { "texture", 1, 0, 4, 0 },      { "color", 0, 0, 1, 0.5f },   { "structure", 0, 0, 1, 0.5f },
        { "fusion", 0, 0, 1, 0.5f },    { "decay", 0, 0, 1, 0.5f },   { "cutoff", 0, 0, 1, 0.5f },
        { "reverb", 0, 0, 1, 0.5f },    { "freeze", 2, 0, 1, 0 },     { "space", 0, 0, 1, 0.5f },
        { "frequency_space", 0, 0, 1, 0.5f }, { "shape_space", 0, 0, 1, 0.5f },   { "warp_space", 0, 0, 1, 0.5f },
        { "chord_space", 0, 0, 1, 0.5f },     { "density_space", 0, 0, 1, 0.5f }, { "cluster_space", 0, 0, 1, 0.5f },
        { "life_space", 0, 0, 1, 0.5f },      { "color_space", 0, 0, 1, 0.5f },   { "structure_space", 0, 0, 1, 0.5f },
        { "fusion_space", 0, 0, 1, 0.5f },    { "reverb_space", 0, 0, 1, 0.5f },
    };
}

TEST (ParameterLayout, HostSeesTheTableRowsInOrderWithTheirKindsRangesAndDefaults)
{
    // A freshly constructed processor, so its current value must still equal the default.
    QuelmoraProAudioProcessor p;
    const auto& params = p.getParameters();
    // Stops here if the count differs, since the loop below indexes 32 rows of both lists.
    ASSERT_EQ (params.size(), 32);

    for (int i = 0; i < 32; ++i)
    {
        // Tags every failure in this iteration with the row's id.
        SCOPED_TRACE (esperados[i].id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), esperados[i].id);
        // The display name, allowed up to 100 characters, must be the id itself.
        EXPECT_EQ (ranged->getName (100), esperados[i].id);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getVersionHint(), 1);

        const auto& rango = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (rango.start, esperados[i].min);
        EXPECT_FLOAT_EQ (rango.end, esperados[i].max);
        // For an int row such as octave (0..8, default 0), the normalised default must map back to
        // 0.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), esperados[i].defecto);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getValue()), esperados[i].defecto);

        switch (esperados[i].tipo)
        {
            case 0:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                // A float row must be continuous and linear, with no step and no skew.
                EXPECT_EQ (rango.interval, 0.0f);
                EXPECT_EQ (rango.skew, 1.0f);
                break;
            case 1: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr); break;
            default: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
        }
    }
}

TEST (ParameterTables, RowsHoldTheBuiltInAssignmentAndDistinctIds)
{
    std::set<juce::String> ids;
    // Each row number must map back to itself through numeroPorId, and its id must match the host
    // order checked above.
    for (int n = 0; n < numParametrosTotal; ++n)
    {
        const auto* fila = filaPorNumero (n);
        ASSERT_NE (fila, nullptr);
        ids.insert (fila->id);
        EXPECT_EQ (fila->id, esperados[n].id);
        EXPECT_EQ (numeroPorId (fila->id), n);
    }
    EXPECT_EQ (ids.size(), 32u);
    // Numbers past either end give null rather than a row.
    EXPECT_EQ (filaPorNumero (32), nullptr);
    EXPECT_EQ (filaPorNumero (-1), nullptr);

    // Built-in numbers: rows 0..18 get 1..19, row 19 gets 64, row 20 gets 20, and space row i gets
    // 80 + i.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (parametros[i].cc.load(), i + 1);
    EXPECT_EQ (parametros[19].cc.load(), 64);
    EXPECT_EQ (parametros[20].cc.load(), 20);
    for (int i = 0; i < numParametrosSpace; ++i)
    {
        EXPECT_EQ (parametros_space[i].cc.load(), 80 + i);
        // Cutting at the last "_space" and appending it again must give back the same id, so every
        // space id ends in "_space".
        EXPECT_EQ (parametros_space[i].id, parametros_space[i].id.upToLastOccurrenceOf ("_space", false, false) + "_space");
        // Dropping the six characters of "_space" must leave the id of an existing row, for
        // example cluster_space gives cluster.
        EXPECT_GE (numeroPorId (parametros_space[i].id.dropLastCharacters (6)), 0);
    }

    // chord_space sits where envelope sits, not where the chord combo sits.
    const auto& chordSpace = parametros_space[3];
    EXPECT_EQ (chordSpace.id, "chord_space");
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (chordSpace.bounds[k], parametros[8].bounds[k]);
    // Equal bounds alone could also hold for chord's row, so this line requires the first bound to
    // differ from row 2's.
    EXPECT_NE (chordSpace.bounds[0], parametros[2].bounds[0]);
}
