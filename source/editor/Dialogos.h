#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Launches a dialog whose content keeps its own size. The launcher fits the
// window around the content with the framework's own title bar and border,
// then switches to the native title bar, which hands that room to the
// content; give it back its size, centred again.
inline juce::DialogWindow* lanzarDialogoDeTamanoFijo (juce::DialogWindow::LaunchOptions& opciones, int ancho, int alto)
{
    auto* dialogo = opciones.launchAsync();
    dialogo->setContentComponentSize (ancho, alto);
    dialogo->centreWithSize (dialogo->getWidth(), dialogo->getHeight());
    return dialogo;
}
