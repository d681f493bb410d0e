// Every test program runs under a temporary HOME (see support/TestMain.cpp).
// What JUCE starts to read the desktop's settings may outlive its wait, and
// the program: it must write nothing there, or the folder comes back after it
// was removed.
#include "../tools/common/CasaTemporal.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdlib>

TEST (CasaTemporal, TheDesktopSettingsHelperWritesNothingIntoIt)
{
    const juce::File gsettings ("/usr/bin/gsettings");
    if (! gsettings.existsAsFile())
        GTEST_SKIP() << "no gsettings here, so JUCE starts none";

    const juce::File casa (std::getenv ("HOME"));
    ASSERT_TRUE (casa.getFileName().startsWith ("quelmora-tool-"));

    // The questions JUCE asks, with no runtime folder (as under CI), where
    // dconf would write instead of HOME.
    for (const char* clave : { "scaling-factor", "gtk-theme" })
    {
        SCOPED_TRACE (clave);
        juce::ChildProcess proceso;
        ASSERT_TRUE (proceso.start (juce::StringArray { "/usr/bin/env", "-u", "XDG_RUNTIME_DIR", gsettings.getFullPathName(),
                                                        "get", "org.gnome.desktop.interface", clave }));
        ASSERT_TRUE (proceso.waitForProcessToFinish (20000));
    }

    juce::Array<juce::File> escrito;
    casa.findChildFiles (escrito, juce::File::findFilesAndDirectories, true, "*");
    for (const auto& f : escrito)
        ADD_FAILURE() << "written: " << f.getFullPathName();
}
