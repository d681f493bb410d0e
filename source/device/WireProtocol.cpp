/*
 * Builds the instrument's System Exclusive payloads, reads the reports it sends back, and turns
 * parameter values into control-change values. Every outgoing payload here starts with the
 * manufacturer byte and two command bytes from conCabecera, with its data from position 3.
 * Wavetables become 16-bit little-endian samples, are packed seven bits per byte and are cut into
 * chunks. Incoming payloads are recognised by exact length and header in clasificarInforme.
 * decodificarParametro runs that check itself, while decodificarMapaCC and decodificarSlots index
 * without bounds checks and expect a payload already classified.
 */
#include "WireProtocol.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace quelmora::wire
{

namespace
{
    // Limits to lo..hi; NaN (only reachable as inf * 0) falls to lo.
    float limitar (float v, float lo, float hi)
    {
        // Written as a negated comparison so that NaN, for which every comparison is false, also
        // lands here: limitar (NaN, 0, 1) gives 0.
        if (! (v > lo))
            return lo;
        return v > hi ? hi : v;
    }

    // Bytes past the three header bytes start at zero, so N must be at least 3.
    template <std::size_t N>
    std::array<std::uint8_t, N> conCabecera (std::uint8_t b1, std::uint8_t b2)
    {
        std::array<std::uint8_t, N> p {};
        p[0] = kFabricante;
        p[1] = b1;
        p[2] = b2;
        return p;
    }

    // Layout: the header, kSlots slot bytes from position 3, then at 3 + kSlots the count of slots
    // that are not kSlotVacio.
    PayloadSlots payloadSlots (std::uint8_t b1, std::uint8_t b2, const std::uint8_t* slots)
    {
        auto p = conCabecera<kLongitudSlots> (b1, b2);
        std::memcpy (p.data() + 3, slots, kSlots);
        p[3 + kSlots] = contarSlotsOcupados (slots);
        return p;
    }

    // Reads d[0] to d[2]; callers check the length before calling.
    bool tieneCabecera (const std::uint8_t* d, std::uint8_t b1, std::uint8_t b2)
    {
        return d[0] == kFabricante && d[1] == b1 && d[2] == b2;
    }

    std::string volcadoHex (const char* prefijo, const std::uint8_t* d, std::size_t longitud)
    {
        std::string linea (prefijo);
        linea.reserve (linea.size() + 3 * longitud + 1);
        // Room for two hex digits, a space and the terminator; each byte adds three characters,
        // which is what the reserve above counts, plus the newline.
        char hex[4];
        for (std::size_t i = 0; i < longitud; ++i)
        {
            std::snprintf (hex, sizeof (hex), "%02X ", static_cast<unsigned> (d[i]));
            linea += hex;
        }
        linea += '\n';
        return linea;
    }
} // namespace

//==============================================================================
bool ccValido (int cc) { return cc >= 0 && cc <= 127; }

int escalar127 (float y)
{
    const float r = std::fma (y, 127.0f, 0.5f);
    if (! (r > 0.0f)) // negative, or NaN
        return 0;
    if (r >= 127.0f)
        return 127;
    return static_cast<int> (r);
}

int valorCCBool (float x) { return x > 0.5f ? 127 : 0; }

// Maps min..max onto 0..1 first, so 3 in 0..6 becomes 0.5 and then 64.
int valorCCInt (float x, float min, float max) { return escalar127 ((x - min) / (max - min)); }

int valorCCFloat (float x) { return escalar127 (x); }

int valorCC (int tipo, float x, float min, float max)
{
    if (tipo == kTipoBool)
        return valorCCBool (x);
    if (tipo == kTipoInt)
        return valorCCInt (x, min, max);
    return valorCCFloat (x);
}

// Values of 11 or more, and NaN, send nothing. With n = 4, slot 2 is stored as round (22 / 4) = 6;
// 6 / 11 * 4 + 0.5 = 2.68 gives i = 2, and 2 / 3 scales to 85.
int valorCCSlot (float x, int cuenta)
{
    if (! (x < 11.0f))
        return kSinEnvio;

    // A count below 1 is treated as 1, and a single slot sends 0 for slot 0 and 127 for anything
    // else.
    const int n = cuenta < 1 ? 1 : cuenta;
    // The combo box stores slot k of n as round(11k / n); this recovers k.
    const double t = std::fma (static_cast<double> (x) / 11.0, static_cast<double> (n), 0.5);
    const long long i = t < 1.0 ? 0 : static_cast<long long> (t);

    if (n == 1)
        return i == 0 ? 0 : 127;
    return escalar127 (static_cast<float> (i) / static_cast<float> (n - 1));
}

// Rows from kFilasPrincipales up go out as plain 0..1 values. The chord and scale rows recover a
// slot using the current list sizes, and the other rows follow their type.
int valorCCCambio (int fila, int tipo, float x, float min, float max, int numAcordes, int numEscalas)
{
    if (fila >= kFilasPrincipales)
        return valorCCFloat (x);
    if (fila == kFilaChord)
        return valorCCSlot (x, numAcordes);
    if (fila == kFilaScale)
        return valorCCSlot (x, numEscalas);
    return valorCC (tipo, x, min, max);
}

// Same as valorCCCambio except that the chord and scale rows take the ordinary path by type, with
// no slot recovery.
int valorCCSync (int fila, int tipo, float x, float min, float max)
{
    if (fila >= kFilasPrincipales)
        return valorCCFloat (x);
    return valorCC (tipo, x, min, max);
}

//==============================================================================
PayloadPeticion payloadPedirMapaCC()     { return conCabecera<3> (0x09, 0x42); }
PayloadPeticion payloadPedirEscalas()    { return conCabecera<3> (0x61, 0x2A); }
PayloadPeticion payloadPedirAcordes()    { return conCabecera<3> (0x51, 0x4B); }
PayloadPeticion payloadPedirParametros() { return conCabecera<3> (0x79, 0x2D); }

// A control number outside 0..127 is written as 127.
std::uint8_t byteMapaCC (int cc) { return ccValido (cc) ? static_cast<std::uint8_t> (cc) : 127; }

PayloadMapaCC payloadMapaCC (const std::array<int, kFilas>& ccs)
{
    auto p = conCabecera<kLongitudMapaCC> (0x12, 0x23);
    for (int k = 0; k < kFilas; ++k)
        p[3 + static_cast<std::size_t> (k)] = byteMapaCC (ccs[static_cast<std::size_t> (k)]);
    return p;
}

std::uint8_t contarSlotsOcupados (const std::uint8_t* slots)
{
    std::uint8_t n = 0;
    for (int i = 0; i < kSlots; ++i)
        if (slots[i] != kSlotVacio)
            ++n;
    return n;
}

PayloadSlots payloadEscalas (const std::uint8_t* slots) { return payloadSlots (0x1A, 0x45, slots); }
PayloadSlots payloadAcordes (const std::uint8_t* slots) { return payloadSlots (0x2A, 0x55, slots); }

// The two flags go out as 0 or 1 at positions 3 and 4.
PayloadGuardar payloadGuardar (bool a, bool b)
{
    auto p = conCabecera<5> (0x17, 0x1D);
    p[3] = a ? 1 : 0;
    p[4] = b ? 1 : 0;
    return p;
}

//==============================================================================
std::int16_t muestraA16Bits (float x)
{
    // The cast truncates toward zero, so 0.5 gives 16383.5 and then 16383, and -1.0 gives -32767.
    const float p = x * 32767.0f;
    if (esNaN (p))
        return 0;
    // Saturating before the conversion gives the same result as truncating
    // first, and keeps out-of-range floats away from the integer cast.
    if (p >= 32767.0f)
        return 32767;
    if (p <= -32768.0f)
        return -32768;
    return static_cast<std::int16_t> (static_cast<int> (p));
}

// Low byte first, two's complement: -2 becomes 0xFFFE and is stored as FE FF.
BytesFuente bytesFuenteSegmento (const float* muestras)
{
    BytesFuente b {};
    for (int i = 0; i < kMuestrasSegmento; ++i)
    {
        const auto v = static_cast<std::uint16_t> (muestraA16Bits (muestras[i]));
        b[static_cast<std::size_t> (2 * i)]     = static_cast<std::uint8_t> (v & 0xFF);
        b[static_cast<std::size_t> (2 * i + 1)] = static_cast<std::uint8_t> (v >> 8);
    }
    return b;
}

// Each group of up to seven source bytes becomes one byte holding their top bits (bit k for byte
// k), followed by their low seven bits, so no output byte reaches 0x80. For example, 0x80 0x01
// becomes 0x01, 0x00, 0x01, and the last group may be shorter than seven.
Empaquetado empaquetar7Bits (const BytesFuente& fuente)
{
    Empaquetado out {};
    std::size_t o = 0;
    for (std::size_t g = 0; g < fuente.size(); g += 7)
    {
        const std::size_t cabecera = o++;
        std::uint8_t bits = 0;
        for (std::size_t k = 0; k < 7 && g + k < fuente.size(); ++k)
        {
            const std::uint8_t b = fuente[g + k];
            bits = static_cast<std::uint8_t> (bits | ((b >> 7) << k));
            out[o++] = static_cast<std::uint8_t> (b & 0x7F);
        }
        out[cabecera] = bits;
    }
    return out;
}

Corte corteEmpaquetado (const Empaquetado& empaquetado, int k)
{
    Corte c {};
    // k of 0 copies the first kBytesCorte bytes; any other k copies the bytes starting at
    // kBytesCorte.
    std::memcpy (c.data(), empaquetado.data() + kBytesCorte * (k == 0 ? 0 : 1), kBytesCorte);
    return c;
}

PayloadTrozo payloadTrozoTabla (std::uint8_t tabla, std::uint8_t segmento, int k, const Corte& corte)
{
    // The second command byte is 0x33 for the first cut and 0x34 for any other, with the table
    // number at 3, the segment number at 4 and the cut from 5.
    auto p = conCabecera<kLongitudTrozo> (0x29, static_cast<std::uint8_t> (0x33 + (k == 0 ? 0 : 1)));
    p[3] = tabla;
    p[4] = segmento;
    std::memcpy (p.data() + 5, corte.data(), corte.size());
    return p;
}

// muestras must hold kSegmentos * kMuestrasSegmento floats; the chunks come out segment by
// segment, and cut by cut within each segment.
std::vector<PayloadTrozo> payloadsTabla (std::uint8_t tabla, const float* muestras)
{
    std::vector<PayloadTrozo> trozos;
    trozos.reserve (kTrozosTabla);
    for (int s = 0; s < kSegmentos; ++s)
    {
        const auto empaquetado = empaquetar7Bits (bytesFuenteSegmento (muestras + s * kMuestrasSegmento));
        for (int k = 0; k < kCortesSegmento; ++k)
            trozos.push_back (payloadTrozoTabla (tabla, static_cast<std::uint8_t> (s), k,
                                                 corteEmpaquetado (empaquetado, k)));
    }
    return trozos;
}

//==============================================================================
TipoInforme clasificarInforme (const std::uint8_t* d, std::size_t longitud)
{
    if (d == nullptr)
        return TipoInforme::ninguno;

    // A parameter report is 5 bytes with a one-byte value or 9 bytes with a five-byte float. The
    // 34-byte map check looks only at the first two bytes.
    if ((longitud == 5 || longitud == 9) && tieneCabecera (d, 0x24, 0x31))
        return TipoInforme::parametro;
    if (longitud == 14 && tieneCabecera (d, 0x43, 0x1A))
        return TipoInforme::slotsAcordes;
    if (longitud == 14 && tieneCabecera (d, 0x33, 0x4A))
        return TipoInforme::slotsEscalas;
    if (longitud == 34 && d[0] == kFabricante && d[1] == 0x22)
        return TipoInforme::mapaCC;
    return TipoInforme::ninguno;
}

float floatLargo (const std::uint8_t* b)
{
    // Five 7-bit bytes carry the 32 bits: the low 4 bits of the first byte are the top nibble, and
    // 7 bits come from each of the other four.
    const std::uint32_t bits = (static_cast<std::uint32_t> (b[0] & 0x0F) << 28)
                             | (static_cast<std::uint32_t> (b[1] & 0x7F) << 21)
                             | (static_cast<std::uint32_t> (b[2] & 0x7F) << 14)
                             | (static_cast<std::uint32_t> (b[3] & 0x7F) << 7)
                             |  static_cast<std::uint32_t> (b[4] & 0x7F);
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

bool esNaN (float x)
{
    // Tested on the bits so that fast-math builds keep the test.
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // An all-ones exponent with a nonzero mantissa; infinity has a zero mantissa and does not
    // count.
    return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
}

EfectoParametro efectoParametro (int fila, float crudo, float porDefecto, int numAcordes, int numEscalas)
{
    EfectoParametro e;
    if (fila < 0 || fila >= kFilas || esNaN (crudo))
        return e;

    e.fila = fila;

    // The raw value is scaled by the count minus one, rounded and held to 0..m. With 11 chords,
    // 0.3 gives 3.0 + 0.5 and then 3.
    if (fila == kFilaChord)
    {
        const int m = (numAcordes > 1 ? numAcordes : 1) - 1;
        const float producto = crudo * static_cast<float> (m);
        const float t = producto + 0.5f;
        e.accion = EfectoParametro::Accion::seleccionarAcorde;
        e.seleccion = ! (t > 0.0f) ? 0 : (t >= static_cast<float> (m) ? m : static_cast<int> (t));
        return e;
    }

    // Generator and texture take a quarter of the raw value, freeze takes it held to 0..1, and any
    // other row takes porDefecto.
    e.accion = EfectoParametro::Accion::fijar;

    if (fila == kFilaScale)
    {
        // Scaled by n / (n + 1), so with 11 scales the top is 11 / 12, about 0.917.
        const float n = static_cast<float> (numEscalas > 0 ? numEscalas : 0);
        const float r = n / (n + 1.0f);
        e.valor = limitar (crudo * r, 0.0f, r);
    }
    else if (fila == kFilaGenerator || fila == kFilaTexture)
        e.valor = limitar (crudo * 0.25f, 0.0f, 1.0f);
    else if (fila == kFilaFreeze)
        e.valor = limitar (crudo, 0.0f, 1.0f);
    else
        e.valor = porDefecto;

    return e;
}

EfectoParametro decodificarParametro (const std::uint8_t* d, std::size_t longitud, int numAcordes, int numEscalas)
{
    if (clasificarInforme (d, longitud) != TipoInforme::parametro)
        return {};

    // The row is byte 3. The short form takes byte 4 as a plain 0..127 number with a default of 0.
    // The long form reads a float from bytes 4 to 8, and its default is that float held to 0..1.
    const int fila = d[3];
    if (longitud == 5)
        return efectoParametro (fila, static_cast<float> (d[4]), 0.0f, numAcordes, numEscalas);

    const float crudo = floatLargo (d + 4);
    return efectoParametro (fila, crudo, limitar (crudo, 0.0f, 1.0f), numAcordes, numEscalas);
}

std::array<int, kFilas> decodificarMapaCC (const std::uint8_t* d)
{
    std::array<int, kFilas> ccs {};
    for (std::size_t k = 0; k < ccs.size(); ++k)
        ccs[k] = d[2 + k] > 127 ? 127 : d[2 + k];
    return ccs;
}

std::array<std::uint8_t, kSlots> decodificarSlots (const std::uint8_t* d)
{
    std::array<std::uint8_t, kSlots> slots {};
    std::memcpy (slots.data(), d + 3, slots.size());
    return slots;
}

std::string lineaLogMapaCC  (const std::uint8_t* d, std::size_t n) { return volcadoHex ("Mensaje SysEx CC: ", d, n); }
std::string lineaLogEscalas (const std::uint8_t* d, std::size_t n) { return volcadoHex ("Mensaje SysEx Escalas: ", d, n); }
std::string lineaLogAcordes (const std::uint8_t* d, std::size_t n) { return volcadoHex ("Mensaje SysEx Acordes: ", d, n); }

// The line reports the counts of main and space rows and ends with a newline; the writer appends
// it after the map's hex dump.
std::string lineaMapaCCCargado()
{
    // UTF-8 spelled out so the text does not depend on the compiler's source charset.
    return std::string ("\xE2\x9C\x85" " Mapa CC cargado correctamente (")
         + std::to_string (kFilasPrincipales) + " + " + std::to_string (kFilasSpace)
         + " par" "\xC3\xA1" "metros)\n";
}

} // namespace quelmora::wire
