#include "Dialogos.h"

void mostrarAviso (juce::Component& dentro, std::unique_ptr<juce::AlertWindow>& aviso,
                   const juce::String& titulo, const juce::String& mensaje)
{
    aviso = std::make_unique<juce::AlertWindow> (titulo, mensaje, juce::MessageBoxIconType::WarningIcon, &dentro);
    aviso->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    // The alert keeps a copy of its text for screen readers in a label made
    // transparent by its colours; this look and feel draws labels in its own
    // colours, so the copy is hidden by its opacity instead.
    for (auto* hijo : aviso->getChildren())
        if (dynamic_cast<juce::Label*> (hijo) != nullptr)
            hijo->setAlpha (0.0f);

    dentro.addAndMakeVisible (*aviso);
    aviso->setCentrePosition (dentro.getLocalBounds().getCentre());

    juce::Component::SafePointer<juce::Component> duenio (&dentro);
    juce::Component::SafePointer<juce::AlertWindow> este (aviso.get());
    auto* guardado = &aviso;
    aviso->enterModalState (true, juce::ModalCallbackFunction::create ([duenio, este, guardado] (int) {
        if (duenio != nullptr && este != nullptr && guardado->get() == este.getComponent())
            guardado->reset();
    }), false);
}
