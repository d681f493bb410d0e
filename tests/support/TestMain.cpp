// Test entry point: every test binary runs with JUCE's message manager
// initialised and with HOME pointing at a fresh temporary folder, so no test
// ever reads or writes the real user's documents.
#include "PruebasVentana.h"
#include "../../tools/common/CasaTemporal.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

// Read by the sanitizers' runtimes in sanitizer builds, unused otherwise.
// LeakSanitizer: the X display connection that Xlib and xcb keep for the life
// of the process (opened here and by JUCE) is never closed, on purpose.
// ThreadSanitizer: JUCE's MessageManagerLock, taken on the message thread
// itself, leaves its entry mutex locked when it is destroyed (the framework's
// own, in the plug-in and in the test host alike).
extern "C" __attribute__ ((visibility ("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\n"
           "leak:libxcb.so\n";
}

extern "C" __attribute__ ((visibility ("default"), used)) const char* __tsan_default_suppressions()
{
    return "mutex:juce::MessageManager::Lock::~Lock\n";
}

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
