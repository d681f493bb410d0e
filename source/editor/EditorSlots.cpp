// The window's chord and scale combo boxes: slot exchange with the slot
// editor dialog and the instrument, and the push of every setting.
#include "PluginEditor.h"

#include "../device/PluginProcessor.h"

namespace
{
    constexpr size_t filaRaiz = 4;

    juce::ComboBox* comboEn (const QuelmoraProAudioProcessorEditor& editor, size_t fila)
    {
        return dynamic_cast<juce::ComboBox*> (editor.widgetDeFila (fila));
    }
}

bool QuelmoraProAudioProcessorEditor::masDePreset (const juce::ComboBox& combo) const
{
    return presetsEnCurso > 0 && combo.getSelectedId() == idMasEntradas;
}

void QuelmoraProAudioProcessorEditor::cambioComboAcordes()
{
    if (auto* combo = comboEn (*this, filaAcordes))
        if (! masDePreset (*combo) && cambioComboSlots (*combo, ultimoAcordeId))
            abrirEditorSlots (ladoAcordes, *combo);
}

void QuelmoraProAudioProcessorEditor::cambioComboEscalas()
{
    auto* combo = comboEn (*this, filaEscalas);
    if (combo == nullptr)
        return;

    if (! masDePreset (*combo) && cambioComboSlots (*combo, ultimaEscalaId))
        abrirEditorSlots (ladoEscalas, *combo);

    // Also after opening the editor: the box shows the reselected scale by now.
    const auto* raiz = comboEn (*this, filaRaiz);
    actualizarEscala (combo->getText(), raiz != nullptr ? raiz->getSelectedId() - 1 : -1);
}

void QuelmoraProAudioProcessorEditor::abrirEditorSlots (const LadoSlots& lado, juce::ComboBox& combo)
{
    // One slot editor at a time: a second request (a host or instrument change
    // landing on the last entry while one is open) leaves the open one, and
    // the user's unconfirmed work in it, alone.
    if (auto* abierto = dialogoSlots.getComponent())
    {
        abierto->toFront (true);
        return;
    }

    const bool acordes = (&lado == &ladoAcordes);
    juce::Component::SafePointer<QuelmoraProAudioProcessorEditor> editor (this);

    dialogoSlots = lanzarEditorSlots (lado, textosDelCombo (combo), lookAndFeel,
        [editor, acordes] (const juce::OwnedArray<ChordLabel>& tiles)
        {
            // The window closes its dialog when it goes; this is a second guard.
            if (editor == nullptr)
                return;

            auto* box = comboEn (*editor, acordes ? filaAcordes : filaEscalas);
            if (box == nullptr)
                return;

            auto& p = editor->procesador;
            auto slots = acordes ? confirmarSlots (*box, ladoAcordes, tiles, editor->ultimoAcordeId, p.numAcordes)
                                 : confirmarSlots (*box, ladoEscalas, tiles, editor->ultimaEscalaId, p.numEscalas);
            if (acordes)
                p.enviarAcordes (slots.data());
            else
                p.enviarEscalas (slots.data());
        });
}

void QuelmoraProAudioProcessorEditor::actualizarComboboxAcorde (const unsigned char* slots)
{
    if (auto* combo = comboEn (*this, filaAcordes))
        recargarComboSlots (*combo, ladoAcordes, slots, ultimoAcordeId, procesador.numAcordes);
}

void QuelmoraProAudioProcessorEditor::actualizarComboboxEscala (const unsigned char* slots)
{
    if (auto* combo = comboEn (*this, filaEscalas))
        recargarComboSlots (*combo, ladoEscalas, slots, ultimaEscalaId, procesador.numEscalas);
}

void QuelmoraProAudioProcessorEditor::syncParamEnviarCallback()
{
    sincronizarParametrosHacia (procesador, widgetDeFila (filaEscalas), widgetDeFila (filaAcordes));
}
