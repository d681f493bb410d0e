// The window's settings file and preset handlers.
#include "PluginEditor.h"

#include "../device/PluginProcessor.h"
#include "Dialogos.h"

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
    // box listing n names: 11 for its "More ..." entry (index n), for which
    // no control change goes out; 0 for an item the box does not have, which
    // leaves the box without a selection and its attachment then sets 0 as well.
    float valorDeItemSlot (float indice, int n)
    {
        const int k = (int) indice;
        if (k == n)
            return 11.0f;
        if (n < 1 || k < 0 || k > n)
            return 0.0f;
        return (float) juce::roundToInt (11.0f * ((float) k / (float) n));
    }

    // The end of a message saying what was done "but ": why the settings file
    // was not written, and what to do before `reintento`. `queNo` says what
    // was not saved when a kept file is in the way.
    juce::String motivoDatosNoGuardados (EscrituraDatos escritura, const juce::String& queNo, const juce::String& reintento)
    {
        const auto carpeta = carpetaQuelmora().getFullPathName();
        if (escritura == EscrituraDatos::ocupada)
            return queNo + ": \"data.json\" in " + carpeta + " holds settings this window could not take whole, and"
                   " \"data.json.unreadable\", where such a file is kept, is already there. Move \"data.json.unreadable\""
                   " away once you have looked at it, then " + reintento + ".";
        return "the settings file \"data.json\" could not be written in " + carpeta + ". Check that the folder exists and"
               " can be written and that the disk is not full, then " + reintento + ".";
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

EscrituraDatos QuelmoraProAudioProcessorEditor::guardarDatos()
{
    return guardarArchivoDatos (presetSelector.indiceActual);
}

void QuelmoraProAudioProcessorEditor::enviarYGuardarMapaCC()
{
    // The instrument gets the map whatever happens to the file.
    procesador.enviarMapaCC();

    const auto escritura = guardarDatos();
    if (escritura == EscrituraDatos::escrita || panelMidi == nullptr)
        return;

    panelMidi->avisar ("Settings not saved", "The control-change map was sent to the instrument, but "
                                                 + motivoDatosNoGuardados (escritura, "it was not saved", "press SAVE & SEND CC again"));
}

//==============================================================================
void QuelmoraProAudioProcessorEditor::aplicarPreset (std::vector<ParametroCarga> valores,
                                                     std::array<uint8_t, 11> acordes,
                                                     std::array<uint8_t, 11> escalas)
{
    // Until the notifications this apply leaves behind have been delivered
    // (they were posted before the call below), a slot box that lands on its
    // "More ..." entry keeps it on show: applying a preset opens no dialog.
    ++presetsEnCurso;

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
            auto* widget = widgetDeFila (i);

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
                {
                    // A slot box saved showing "More ..." shows it again.
                    const int k = (int) std::trunc (v);
                    const bool mas = (i == filaAcordes || i == filaEscalas) && combo->getItemId (k) == idMasEntradas;
                    combo->setSelectedId (mas ? idMasEntradas : k + 1, juce::sendNotification);
                }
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

    juce::Component::SafePointer<QuelmoraProAudioProcessorEditor> editor (this);
    juce::MessageManager::callAsync ([editor] {
        if (editor != nullptr)
            --editor->presetsEnCurso;
    });
}

void QuelmoraProAudioProcessorEditor::guardarPresetActual (juce::String nombre)
{
    if (nombre.isEmpty())
        return;

    // Used exactly as typed or not at all: a name rewritten to fit could
    // replace another preset's file. A listed preset's own name always
    // serves, whatever its file was called by hand ("Lead .json").
    const auto& listados = presetSelector.nombresPresets;
    const int indice = listados.indexOf (nombre);
    const bool listado = indice >= 0 && indice < listados.size() - 1;   // the last entry is the built-in template
    if (const auto motivo = motivoNombreNoValido (nombre); motivo.isNotEmpty() && ! listado)
    {
        avisar ("Preset not saved", motivo + " Nothing was saved and nothing was sent to the instrument.");
        return;
    }

    const bool escrito = guardarPreset (nombre, valoresDeWidgets (componentes, slidersSpace),
                                        textosDeLista (widgetDeFila (filaAcordes), textoMasAcordes),
                                        textosDeLista (widgetDeFila (filaEscalas), textoMasEscalas))
                         != juce::File();

    // The window already holds what was saved: nothing is loaded or applied,
    // so the instrument stores exactly these values and nothing else is sent.
    presetSelector.listarGuardado (nombre);
    const auto datos = guardarDatos();

    // The instrument's memory does not depend on the file: it stores either way.
    procesador.enviarGuardar (true, true);

    // One message at a time, as a newer one replaces an older: the preset
    // file's first; once that is written, a save tells about the settings.
    if (! escrito)
        avisar ("Preset file not written",
                "The instrument was told to store the sound, but the preset file \"" + nombre
                    + ".json\" could not be written in " + carpetaPresets().getFullPathName()
                    + ". Check that the folder exists and can be written and that the disk is not full, then save again.");
    else if (datos != EscrituraDatos::escrita)
        avisar ("Settings not saved", "The preset was saved and the instrument was told to store the sound, but "
                                          + motivoDatosNoGuardados (datos, "the settings were not saved", "save again"));
}

void QuelmoraProAudioProcessorEditor::avisar (const juce::String& titulo, const juce::String& mensaje)
{
    mostrarAviso (*this, avisoGuardar, titulo, mensaje);
}
