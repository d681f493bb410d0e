#pragma once

// The instrument's wire protocol as pure functions: control-change values,
// the System Exclusive payloads the plug-in sends, the wavetable chunks and
// the decoding of the instrument's reports.
//
// A payload is the bytes between F0 and F7 (the caller adds the framing).
// Nothing here touches the definition tables, the parameters or the MIDI
// queue: callers pass the row data in and act on the results.
// Everything except the log-line builders and payloadsTabla is free of
// allocation and safe on the audio thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelmora::wire
{

//==============================================================================
// Row layout: a row's position in the two tables is its parameter number.

constexpr int kFilasPrincipales = 21; // rows of parametros: numbers 0..20
constexpr int kFilasSpace       = 11; // rows of parametros_space: numbers 21..31
constexpr int kFilas            = kFilasPrincipales + kFilasSpace;

constexpr int kFilaChord     = 2;
constexpr int kFilaScale     = 3;
constexpr int kFilaGenerator = 9;
constexpr int kFilaTexture   = 12;
constexpr int kFilaFreeze    = 19;

// ParametroDef::tipo
constexpr int kTipoFloat = 0;
constexpr int kTipoInt   = 1;
constexpr int kTipoBool  = 2;

constexpr std::uint8_t kFabricante = 0x7D;
constexpr int kSlots               = 11;
constexpr std::uint8_t kSlotVacio  = 99;

//==============================================================================
// Control-change values

constexpr int kSinEnvio = -1; // "send no control change"

// A controller number the plug-in may send on (rows outside this send nothing).
bool ccValido (int cc);

// trunc(y * 127 + 0.5) as one single-precision fused multiply-add, limited to 0..127.
int escalar127 (float y);

int valorCCBool  (float x);                       // 127 when x > 0.5, else 0
int valorCCInt   (float x, float min, float max); // (x - min) / (max - min), scaled
int valorCCFloat (float x);                       // x (0..1), scaled

// By ParametroDef::tipo: bool, int over min..max, anything else float.
int valorCC (int tipo, float x, float min, float max);

// "chord" / "scale" combo value x (0..11) spread over the `cuenta` listed slots;
// kSinEnvio for x >= 11, the final "More..." item.
int valorCCSlot (float x, int cuenta);

// Value for a change of parameter number `fila` (0..31), as parameterChanged
// sends it: chord and scale through their slot counts, space rows as floats.
int valorCCCambio (int fila, int tipo, float x, float min, float max, int numAcordes, int numEscalas);

// Value for parameter number `fila` when everything is pushed at once:
// chord and scale take the plain int mapping, space rows are floats.
int valorCCSync (int fila, int tipo, float x, float min, float max);

//==============================================================================
// Messages to the instrument

using PayloadPeticion = std::array<std::uint8_t, 3>;

PayloadPeticion payloadPedirMapaCC();     // 7D 09 42
PayloadPeticion payloadPedirEscalas();    // 7D 61 2A
PayloadPeticion payloadPedirAcordes();    // 7D 51 4B
PayloadPeticion payloadPedirParametros(); // 7D 79 2D

constexpr std::size_t kLongitudMapaCC = 35;
using PayloadMapaCC = std::array<std::uint8_t, kLongitudMapaCC>;

// One map byte: the controller number, or 127 for any number outside 0..127.
std::uint8_t byteMapaCC (int cc);

// 7D 12 23 then one byte per parameter number: the 21 main rows, then the 11 space rows.
PayloadMapaCC payloadMapaCC (const std::array<int, kFilas>& ccs);

constexpr std::size_t kLongitudSlots = 15;
using PayloadSlots = std::array<std::uint8_t, kLongitudSlots>;

// Number of the 11 slot bytes that are not 99.
std::uint8_t contarSlotsOcupados (const std::uint8_t* slots);

// Header, the 11 slot bytes as given, then the count of occupied slots.
PayloadSlots payloadEscalas (const std::uint8_t* slots); // 7D 1A 45 ...
PayloadSlots payloadAcordes (const std::uint8_t* slots); // 7D 2A 55 ...

using PayloadGuardar = std::array<std::uint8_t, 5>;
PayloadGuardar payloadGuardar (bool a, bool b); // 7D 17 1D a b

//==============================================================================
// Wavetable upload

constexpr int kMuestrasTabla     = 4096;
constexpr int kMuestrasSegmento  = 256;
constexpr int kSegmentos         = kMuestrasTabla / kMuestrasSegmento; // 16
constexpr int kTablas            = 16;
constexpr int kBytesFuente       = 2 * kMuestrasSegmento;              // 512
constexpr int kBytesEmpaquetados = 586;                                // 73 groups of 8, then 2
constexpr int kBytesCorte        = kBytesEmpaquetados / 2;             // 293
constexpr int kCortesSegmento    = 2;
constexpr int kTrozosTabla       = kSegmentos * kCortesSegmento;       // 32
constexpr std::size_t kLongitudTrozo = 5 + kBytesCorte;                // 298

using BytesFuente   = std::array<std::uint8_t, kBytesFuente>;
using Empaquetado   = std::array<std::uint8_t, kBytesEmpaquetados>;
using Corte         = std::array<std::uint8_t, kBytesCorte>;
using PayloadTrozo  = std::array<std::uint8_t, kLongitudTrozo>;

// trunc(x * 32767) in single precision, saturated to -32768..32767 (NaN gives 0).
std::int16_t muestraA16Bits (float x);

// The 256 samples of one segment as 16-bit little-endian values, sample 0 first.
BytesFuente bytesFuenteSegmento (const float* muestras);

// Groups of 7 bytes, each preceded by a header holding their bit 7s (bit k for byte k).
Empaquetado empaquetar7Bits (const BytesFuente& fuente);

// Packed bytes 293k .. 293k + 292 (k = 0 or 1).
Corte corteEmpaquetado (const Empaquetado& empaquetado, int k);

// 7D 29 (33 + k) t s, then the cut.
PayloadTrozo payloadTrozoTabla (std::uint8_t tabla, std::uint8_t segmento, int k, const Corte& corte);

// All 32 chunk payloads of a 4096-sample table, in sending order
// (segment 0 cut 0, segment 0 cut 1, segment 1 cut 0, ...).
std::vector<PayloadTrozo> payloadsTabla (std::uint8_t tabla, const float* muestras);

//==============================================================================
// Reports from the instrument

enum class TipoInforme
{
    ninguno,
    parametro,    // 5 or 9 bytes: 7D 24 31 n value...
    slotsAcordes, // 14 bytes: 7D 43 1A + 11 slots
    slotsEscalas, // 14 bytes: 7D 33 4A + 11 slots
    mapaCC        // 34 bytes: 7D 22 + 32 controller numbers
};

TipoInforme clasificarInforme (const std::uint8_t* d, std::size_t longitud);

// The long form's five value bytes (4 + 7 + 7 + 7 + 7 bits, most significant first)
// as the single-precision number whose bits they carry.
float floatLargo (const std::uint8_t* cincoBytes);

bool esNaN (float x);

struct EfectoParametro
{
    enum class Accion
    {
        nada,             // the report changes nothing
        fijar,            // set parameter number `fila` to normalised `valor`
        seleccionarAcorde // chord report: select list entry `seleccion` (item id seleccion + 1) only
    };

    Accion accion = Accion::nada;
    int fila = -1;
    float valor = 0.0f;
    int seleccion = 0;
};

// What a value reported for parameter number `fila` does. `crudo` is the reported
// number, `porDefecto` the normalised value rows without a rule of their own take.
// A NaN `crudo` changes nothing.
EfectoParametro efectoParametro (int fila, float crudo, float porDefecto, int numAcordes, int numEscalas);

// Decodes a parameter report payload (5 bytes short form, 9 bytes long form).
EfectoParametro decodificarParametro (const std::uint8_t* d, std::size_t longitud, int numAcordes, int numEscalas);

// Map report (34 bytes): the controller number of each parameter number, limited to 127.
std::array<int, kFilas> decodificarMapaCC (const std::uint8_t* d);

// Slot report (14 bytes): its 11 slot bytes.
std::array<std::uint8_t, kSlots> decodificarSlots (const std::uint8_t* d);

// Diagnostic lines (these allocate: build them off the audio thread).
std::string lineaLogMapaCC   (const std::uint8_t* d, std::size_t longitud); // "Mensaje SysEx CC: 7D 22 ... \n"
std::string lineaLogEscalas  (const std::uint8_t* d, std::size_t longitud); // "Mensaje SysEx Escalas: ..."
std::string lineaLogAcordes  (const std::uint8_t* d, std::size_t longitud); // "Mensaje SysEx Acordes: ..."
std::string lineaMapaCCCargado();                                           // success line after a map

} // namespace quelmora::wire
