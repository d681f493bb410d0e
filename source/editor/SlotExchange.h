#pragma once

// The chord and scale slots between the window's two combo boxes, the slot
// editor dialog and the instrument: slot bytes to names and back, filling a
// combo box, the combo's change rule and the dialog's launch.
//
// A slot array is 11 bytes, each the index of a name in the full list of its
// kind, 99 for an empty slot; on reading, any byte at or above the list's
// size is empty. A slot combo box lists n names (ids 1..n, slot order) and
// then its "More ..." entry (id 9999), which opens the editor.
//
// Message thread only, except that the counts are atomics read elsewhere.

#include "ChordEditorComponent.h"
#include "Constantes.h"

#include <array>
#include <atomic>

using SlotArray = std::array<unsigned char, 11>;

constexpr int idMasEntradas = 9999; // the "More ..." entry of a slot combo box

// Everything in which the chord side and the scale side differ.
struct LadoSlots
{
    const juce::StringArray& disponibles; // full list: slot bytes index it
    const juce::StringArray& porDefecto;  // a fresh window's slots
    const char* ultimaEntrada;            // "More chords..." / "More scales..."
    const char* tituloLista;              // the dialog's grid heading
    const char* tituloVentana;            // the dialog window's title
};

inline constexpr LadoSlots ladoAcordes { acordesDisponibles, acordesPorDefecto, textoMasAcordes,
                                         "All Chords", "Chord Selector" };
inline constexpr LadoSlots ladoEscalas { escalasDisponibles, escalasPorDefecto, textoMasEscalas,
                                         "All Scales", "Scale Selector" };

// Byte i = index of nombres[i] in disponibles (case-sensitive), or 99 when it
// is not there; slots past the names, and names past 11, give nothing but 99s.
SlotArray slotsDesdeNombres (const juce::StringArray& nombres, const juce::StringArray& disponibles);

// The names of the non-empty slots, in slot order, without gaps.
juce::StringArray nombresDesdeSlots (const unsigned char* slots, const juce::StringArray& disponibles);

// The texts of the column's tiles, in slot order.
juce::StringArray textosDeTiles (const juce::OwnedArray<ChordLabel>& tiles);

// The texts of all the box's items, in item order, its last entry included.
juce::StringArray textosDelCombo (const juce::ComboBox& combo);

// Clears the box (asynchronous notification), lists nombres with the ids
// 1..n and then ultimaEntrada with the id 9999, and selects ultimoId when it
// is at most n, else the id 1 (asynchronous notification). Returns n.
int rellenarComboSlots (juce::ComboBox& combo, const juce::StringArray& nombres,
                        const juce::String& ultimaEntrada, int ultimoId);

// The dialog's confirmation on one side: refills the box with the tiles'
// texts, stores their number in the count and returns the slot bytes that
// the instrument must be sent.
SlotArray confirmarSlots (juce::ComboBox& combo, const LadoSlots& lado, const juce::OwnedArray<ChordLabel>& tiles,
                          int ultimoId, std::atomic<int>& cuenta);

// A report or a preset on one side: refills the box from 11 slot bytes and
// stores the number of names listed in the count. Sends nothing.
void recargarComboSlots (juce::ComboBox& combo, const LadoSlots& lado, const unsigned char* slots,
                         int ultimoId, std::atomic<int>& cuenta);

// The start of a slot combo box's onChange: an ordinary entry becomes the last
// id; the "More ..." entry puts the last id back on show (asynchronous
// notification) and returns true, for the caller to open the editor.
bool cambioComboSlots (juce::ComboBox& combo, int& ultimoId);

// Opens the slot editor for one side as an asynchronous modal dialog window,
// drawn with lookAndFeel, starting from the box's texts. The window owns the
// editor and deletes itself when dismissed; the pointer is returned so that
// an owner that dies first can delete it (keep it in a SafePointer).
juce::DialogWindow* lanzarEditorSlots (const LadoSlots& lado, const juce::StringArray& actuales,
                                       juce::LookAndFeel& lookAndFeel, ChordEditorComponent::UpdateCallback alConfirmar);
