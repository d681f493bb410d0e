#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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

// A short message inside `dentro`, dismissed with OK, without a modal loop so
// that the host keeps running. `aviso` holds it and must be a member of
// `dentro`, so that the message goes with it; a newer message replaces an
// older one.
void mostrarAviso (juce::Component& dentro, std::unique_ptr<juce::AlertWindow>& aviso,
                   const juce::String& titulo, const juce::String& mensaje);
