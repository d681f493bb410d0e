// Test entry point: every test binary runs with JUCE's message manager
// initialised and with HOME pointing at a fresh temporary folder, so no test
// ever reads or writes the real user's documents.
#include "PruebasVentana.h"
#include "../../tools/common/CasaTemporal.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const quelmora::herramientas::CasaTemporal casa;

    // Before JUCE connects to the display, so desktop windows can open on a
    // bare Xvfb.
    quelmora::test::crearAtomosDelGestorDeVentanas();

    int resultado = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        resultado = RUN_ALL_TESTS();
    }

    return resultado;
}
