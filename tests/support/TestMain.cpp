// Test entry point: every test binary runs with JUCE's message manager
// initialised and with HOME pointing at a fresh temporary folder, so no test
// ever reads or writes the real user's documents.
#include "PruebasVentana.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    std::string plantilla = (std::filesystem::temp_directory_path() / "quelmora-home-XXXXXX").string();
    if (::mkdtemp (plantilla.data()) == nullptr)
        return 2;
    ::setenv ("HOME", plantilla.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DOCUMENTS_DIR");

    // Before JUCE connects to the display, so desktop windows can open on a
    // bare Xvfb.
    quelmora::test::crearAtomosDelGestorDeVentanas();

    int resultado = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        resultado = RUN_ALL_TESTS();
    }

    std::error_code ignorado;
    std::filesystem::remove_all (plantilla, ignorado);
    return resultado;
}
