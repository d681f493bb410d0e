// The window's settings file and preset handlers.
#include "PluginEditor.h"

#include "../device/PluginProcessor.h"

#include <cmath>

namespace
{
    // Within min..max; a NaN, which no comparison places, becomes min so that
    // it never reaches a widget or the control-change scaling.
    float limitado (float v, const ParametroDef& fila)
    {
        if (std::isnan (v) || v < fila.min)
            return fila.min;
        return v > fila.max ? fila.max : v;
    }

    // The value the chord or scale box's attachment gives item index k of a
    // box listing n names; 0 for an item the box does not have, which leaves
    // the box without a selection and its attachment then sets 0 as well.
    float valorDeItemSlot (float indice, int n)
    {
        const int k = (int) indice;
        if (n < 1 || k < 0 || k >= n)
            return 0.0f;
        return (float) juce::roundToInt (11.0f * ((float) k / (float) n));
    }
}

bool verificarParametro (const juce::String& id, float& value)
{
    const int n = numeroPorId (id);
    const auto* fila = filaPorNumero (n);
    if (fila == nullptr)
        return false;

    // Main rows are corrected by type first; space rows are only limited.
    if (n < numParametros)
    {
        if (fila->tipo == tipoParametro::booleano)
            value = value >= 0.5f ? 1.0f : 0.0f;   // a NaN fails the test: 0
        else if (fila->tipo == tipoParametro::entero)
            value = std::round (value);           // halves away from zero
    }

    value = limitado (value, *fila);
    return true;
}

//==============================================================================
void QuelmoraProAudioProcessorEditor::cargarDatos()
{
    const auto datos = leerArchivoDatos();
    if (! datos)
        return;   // no usable file: no map read, no preset applied

    aplicarMapaCC (datos->mapaCC);
    presetSelector.seleccionarYCargar (datos->ultimoPreset);
}

void QuelmoraProAudioProcessorEditor::guardarDatos()
{
    guardarArchivoDatos (presetSelector.indiceActual);
}

//==============================================================================
void QuelmoraProAudioProcessorEditor::aplicarPreset (std::vector<ParametroCarga> valores,
                                                     std::array<uint8_t, 11> acordes,
                                                     std::array<uint8_t, 11> escalas)
{
    // The slot lists first: the chord and scale values below index them.
    actualizarComboboxAcorde (acordes.data());
    procesador.enviarAcordes (acordes.data());
    actualizarComboboxEscala (escalas.data());
    procesador.enviarEscalas (escalas.data());

    for (const auto& valor : valores)
    {
        float v = valor.valor;
        if (! verificarParametro (valor.id, v))
            continue;

        const int n = numeroPorId (valor.id);
        if (n < numParametros)
        {
            const auto i = (size_t) n;
            const auto* fila = &parametros[n];
            auto* widget = i < componentes.size() ? componentes[i].get() : nullptr;

            if (fila->control == tipoControl::toggle)
            {
                // A change of state runs the attachment and the LED's click handler at once.
                if (auto* boton = dynamic_cast<juce::Button*> (widget))
                    boton->setToggleState (v >= 0.5f, juce::sendNotification);
            }
            else if (fila->control == tipoControl::combo)
            {
                // Its attachment follows later, from the message loop.
                if (auto* combo = dynamic_cast<juce::ComboBox*> (widget))
                    combo->setSelectedId ((int) std::trunc (v) + 1, juce::sendNotification);
            }
            else if (auto* knob = dynamic_cast<juce::Slider*> (widget))
            {
                // The knob shows the preset; its parameter is left as it is.
                knob->setValue (v, juce::dontSendNotification);
            }

            // For chord and scale the value is an item index: send the slot the
            // box shows, as the attachment would, rather than the index read
            // as a parameter value, which picks a lower slot in a shorter list.
            float directo = v;
            if (fila->id == "chord")
                directo = valorDeItemSlot (v, procesador.numAcordes.load());
            else if (fila->id == "scale")
                directo = valorDeItemSlot (v, procesador.numEscalas.load());

            procesador.parameterChanged (valor.id, directo);
        }
        else
        {
            const auto i = (size_t) (n - numParametros);
            if (i < slidersSpace.size() && slidersSpace[i] != nullptr)
                slidersSpace[i]->setValue (v, juce::dontSendNotification);
            procesador.parameterChanged (valor.id, v);
        }
    }
}

void QuelmoraProAudioProcessorEditor::guardarPresetActual (juce::String nombre)
{
    if (nombre.isEmpty())
        return;

    const auto escrito = guardarPreset (nombre, valoresDeWidgets (componentes, slidersSpace),
                                        textosDeLista (componentes.size() > 2 ? componentes[2].get() : nullptr,
                                                       textoMasAcordes),
                                        textosDeLista (componentes.size() > 3 ? componentes[3].get() : nullptr,
                                                       textoMasEscalas));

    // The preset just saved becomes the current one (and is applied again,
    // so the instrument holds exactly the saved state before it stores).
    // When nothing was written, the entry that was current stays current.
    if (escrito.existsAsFile())
        presetSelector.findAvailablePresets (nombreArchivoSeguro (nombre));
    else
        presetSelector.findAvailablePresets();

    guardarDatos();
    procesador.enviarGuardar (true, true);
}
