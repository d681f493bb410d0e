/*
 * Moves chord or scale slots between three forms: slot bytes as the wire carries them, the names
 * those bytes index in a side's list, and a combo box's items ending in an extra entry under
 * idMasEntradas. confirmarSlots goes from tile texts to the combo and bytes, recargarComboSlots
 * from received bytes to the combo; both publish the name count through an atomic.
 */
#include "SlotExchange.h"

#include "Dialogos.h"

#include "device/WireProtocol.h"

#include <memory>

// nombresDesdeSlots reads kSlots bytes while slotsDesdeNombres fills a SlotArray, so both sizes
// must agree.
static_assert (std::tuple_size_v<SlotArray> == quelmora::wire::kSlots);

SlotArray slotsDesdeNombres (const juce::StringArray& nombres, const juce::StringArray& disponibles)
{
    SlotArray slots;
    slots.fill (quelmora::wire::kSlotVacio);

    for (int i = 0; i < juce::jmin (nombres.size(), (int) slots.size()); ++i)
        if (const int indice = disponibles.indexOf (nombres[i]); indice >= 0)
            slots[(size_t) i] = (unsigned char) indice;

    return slots;
}

juce::StringArray nombresDesdeSlots (const unsigned char* slots, const juce::StringArray& disponibles)
{
    juce::StringArray nombres;
    for (int i = 0; i < quelmora::wire::kSlots; ++i)
        if (slots[i] < disponibles.size())
            nombres.add (disponibles[slots[i]]);
    return nombres;
}

juce::StringArray textosDeTiles (const juce::OwnedArray<ChordLabel>& tiles)
{
    juce::StringArray textos;
    for (const auto* tile : tiles)
        textos.add (tile->text);
    return textos;
}

juce::StringArray textosDelCombo (const juce::ComboBox& combo)
{
    juce::StringArray textos;
    for (int i = 0; i < combo.getNumItems(); ++i)
        textos.add (combo.getItemText (i));
    return textos;
}

int rellenarComboSlots (juce::ComboBox& combo, const juce::StringArray& nombres,
                        const juce::String& ultimaEntrada, int ultimoId)
{
    combo.clear (juce::sendNotificationAsync);

    const int n = nombres.size();
    for (int i = 0; i < n; ++i)
        combo.addItem (nombres[i], i + 1);
    combo.addItem (ultimaEntrada, idMasEntradas);

    // The previous id is kept while it still names an item, otherwise the first item is selected;
    // the change message goes out at once.
    combo.setSelectedId (ultimoId <= n ? ultimoId : 1, juce::sendNotification);
    return n;
}

SlotArray confirmarSlots (juce::ComboBox& combo, const LadoSlots& lado, const juce::OwnedArray<ChordLabel>& tiles,
                          int ultimoId, std::atomic<int>& cuenta)
{
    const auto nombres = textosDeTiles (tiles);
    cuenta.store (rellenarComboSlots (combo, nombres, lado.ultimaEntrada, ultimoId), std::memory_order_release);
    return slotsDesdeNombres (nombres, lado.disponibles);
}

void recargarComboSlots (juce::ComboBox& combo, const LadoSlots& lado, const unsigned char* slots,
                         int ultimoId, std::atomic<int>& cuenta)
{
    const auto nombres = nombresDesdeSlots (slots, lado.disponibles);
    cuenta.store (rellenarComboSlots (combo, nombres, lado.ultimaEntrada, ultimoId), std::memory_order_release);
}

bool cambioComboSlots (juce::ComboBox& combo, int& ultimoId)
{
    const int id = combo.getSelectedId();
    if (id != idMasEntradas)
    {
        ultimoId = id;
        return false;
    }

    // This sends a change message again; on that pass the id is not the extra entry, so ultimoId
    // is set to itself and false is returned.
    combo.setSelectedId (ultimoId, juce::sendNotification);
    return true;
}

juce::DialogWindow* lanzarEditorSlots (const LadoSlots& lado, const juce::StringArray& actuales,
                                       juce::LookAndFeel& lookAndFeel, ChordEditorComponent::UpdateCallback alConfirmar)
{
    auto contenido = std::make_unique<ChordEditorComponent> (lado.disponibles, lado.porDefecto, actuales,
                                                             lado.tituloLista, std::move (alConfirmar));
    contenido->setLookAndFeel (&lookAndFeel);
    // The size is read before release hands the content over to the options.
    const auto ancho = contenido->getWidth();
    const auto alto = contenido->getHeight();

    juce::DialogWindow::LaunchOptions opciones;
    opciones.content.setOwned (contenido.release());
    opciones.dialogTitle = lado.tituloVentana;
    opciones.escapeKeyTriggersCloseButton = true;
    opciones.useNativeTitleBar = true;
    opciones.resizable = false;
    opciones.componentToCentreAround = nullptr;
    return lanzarDialogoDeTamanoFijo (opciones, ancho, alto);
}
