#pragma once

// Preset files and the settings file "data.json": where they live, what they
// hold and how they are written and read. Plain functions over JSON values,
// files and the parameter tables, so that the window's handlers only collect
// and hand over.
//
// Everything here runs on the message thread. A file that cannot be read is
// skipped without a word; whether a failed write is told is the caller's
// choice: the writers answer truthfully.

#include "ArchivosSeguros.h"
#include "LecturaJson.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One preset value. A loaded preset travels as a vector of them in file order.
struct ParametroCarga
{
    juce::String id;
    int control = 0;      // widget kind: 0 knob, 1 combo box, 2 toggle; only the save fills it
    float valor = 0.5f;
};

// Chord or scale slots: indices into acordesDisponibles / escalasDisponibles, 99 = empty.
using SlotsPreset = std::array<uint8_t, 11>;

// A preset as the bar hands it to the window.
struct PresetLeido
{
    std::vector<ParametroCarga> valores;
    SlotsPreset acordes {};
    SlotsPreset escalas {};
};

//==============================================================================
// Locations in the user's documents folder.

juce::File carpetaQuelmora();   // "Quelmora Pro"
juce::File carpetaPresets();    // "Quelmora Pro/Presets"
juce::File archivoDatos();      // "Quelmora Pro/data.json"

//==============================================================================
// Reading files that come from outside. Every preset and settings read goes
// through here, so that no file, however it was made, can crash, block or
// exhaust the window: only regular files (links followed) of at most
// tamanoMaximoArchivo bytes are read, and their text is parsed by the strict
// parser of LecturaJson.h, never by the framework's lenient one.

constexpr juce::int64 tamanoMaximoArchivo = 1 << 20;   // far above any real preset or settings file

// The file parsed as strict JSON, or a void var for a missing file, a folder,
// a FIFO, a device, anything larger than tamanoMaximoArchivo, and text the
// strict parser refuses. claveRepetida as parsearJsonEstricto tells it.
juce::var leerJsonAcotado (const juce::File&, bool* claveRepetida = nullptr);

// What `usar` makes of the file as leerJsonAcotado reads it. Once that var is
// gone, the names of its keys are let go (devolverNombresJson), so that
// reading many files never slows down: what `usar` returns must not hold it.
template <typename Uso>
auto usarJsonAcotado (const juce::File& archivo, Uso&& usar, bool* claveRepetida = nullptr)
{
    auto resultado = usar (leerJsonAcotado (archivo, claveRepetida));
    devolverNombresJson();
    return resultado;
}

//==============================================================================
// Writing JSON the way every file of the plug-in is written: JUCE's multi-line
// layout with at most 15 decimal places, UTF-8 without byte-order mark, CR LF
// line ends and none after the closing brace.

juce::String textoJson (const juce::var&);

// Written whole or not at all (escribirArchivoCompleto); false when it failed.
bool escribirJson (const juce::File&, const juce::var&);

//==============================================================================
// Preset files.

// The validity test of a parsed preset: an object with "version", "parameters"
// (objects with "id" and an int or floating "value"), and "chords" and
// "scales" (arrays of strings).
bool esPresetValido (const juce::var&);

// Values, chord slots and scale slots of a parsed preset; nothing when it is
// not an object or one of its three arrays is missing.
std::optional<PresetLeido> interpretarPreset (const juce::var&);

// The first 11 of these names that the list knows (upper-cased before the
// lookup) as slot bytes, then 99s. Non-string entries are skipped.
SlotsPreset slotsDeNombres (const juce::var& nombres, const juce::StringArray& disponibles);

// The preset object: "version", "parameters" (id and value of each, in order),
// "chords", "scales".
juce::var presetComoJson (const std::vector<ParametroCarga>&,
                          const juce::StringArray& acordes, const juce::StringArray& escalas);

// Why a typed name cannot be a preset's file name exactly as typed, in a
// sentence for the user; empty when it can. Refused: the empty name, "/" and
// "\", control characters, "." and "..", a leading or trailing blank or dot,
// and a name that with ".json" is longer than the file system takes. Nothing
// is ever rewritten, so two different names never become one file.
juce::String motivoNombreNoValido (const juce::String& nombre);

// The preset file of this name: "<nombre>.json" directly inside the presets
// folder, whatever the name starts with; an invalid File for an empty name or
// one that would address anything else.
juce::File archivoPreset (const juce::String& nombre);

// Writes the preset file of this name (archivoPreset) into the presets
// folder, which is not created here; whether a typed name may be used is the
// caller's to decide (motivoNombreNoValido). Returns the file written, or an
// invalid File when the name addresses no preset file or the write failed.
juce::File guardarPreset (const juce::String& nombre, const std::vector<ParametroCarga>& valores,
                          const juce::StringArray& acordes, const juce::StringArray& escalas);

//==============================================================================
// What the save reads from the window's widgets.

// The value of one widget read as the kind `control` names (knob value, the
// selected item's index or -1 with nothing selected, toggle 1 or 0); false
// when the widget is missing or of another kind. A slot box's "More ..."
// entry is its index too, the number of names listed before it.
bool leerWidget (const juce::Component* widget, int control, float& valor);

// One value per widget: the main rows in table order (a widget that is missing
// or of the wrong kind leaves its row out), then the space knobs in table order.
std::vector<ParametroCarga> valoresDeWidgets (const std::vector<std::unique_ptr<juce::Component>>& componentes,
                                              const std::vector<std::unique_ptr<juce::Slider>>& slidersSpace);

// The item texts of a chord or scale combo box, without its last item when
// that is exactly `entradaExtra` ("More chords..."); empty for anything that is
// not a combo box.
juce::StringArray textosDeLista (const juce::Component* combo, const juce::String& entradaExtra);

//==============================================================================
// The settings file.

struct AsignacionCC
{
    juce::String id;
    int cc = 0;
};

struct DatosGuardados
{
    std::vector<AsignacionCC> mapaCC;   // in file order, at most 32
    int ultimoPreset = 0;               // 0 when missing or not a number

    // False when the file held anything the window does not take as it
    // stands, and so would not write back: another key, a key given twice in
    // any object (only the last is read), a "cc_map" that is no list or
    // longer than 32, an entry that is no object, has other keys, names no
    // row or a row already named, a "cc" that is not a whole number within
    // int (it is still read as a var converts it, saturated), or a "version"
    // or "last_preset" of another type.
    bool completo = true;
};

// The settings object built from the tables' current numbers and the preset index.
juce::var datosComoJson (int ultimoPreset);

// "data.json.unreadable": where a settings file that the window could not
// read, or not read whole, is kept before it is first written over.
juce::File archivoDatosIlegible();

enum class EscrituraDatos
{
    escrita,
    ocupada,   // a settings file to keep aside, and "data.json.unreadable" is taken
    fallida    // the folder, the move aside or the write failed
};

// Creates the folder when missing and writes "data.json". A "data.json" that
// is there and does not read as a settings object, or not whole (see
// DatosGuardados::completo), is first moved aside to "data.json.unreadable",
// which is never replaced: when that name is taken, or the move fails, the
// file is left as it is and nothing is written.
EscrituraDatos guardarArchivoDatos (int ultimoPreset);

// Reads a parsed settings object; nothing when it is not an object or lacks
// "version" or "cc_map". A key given twice does not show in the var;
// leerArchivoDatos and guardarArchivoDatos tell it from the file.
std::optional<DatosGuardados> interpretarDatos (const juce::var&);

// Creates the folder when missing, then reads "data.json" through the bounded
// reader; nothing when there is no usable file. A key given twice in any of
// its objects makes it not whole.
std::optional<DatosGuardados> leerArchivoDatos();

// Stores each assignment's number in the first main row and the first space
// row with that id; unknown ids are skipped, unnamed rows keep their number.
void aplicarMapaCC (const std::vector<AsignacionCC>&);
