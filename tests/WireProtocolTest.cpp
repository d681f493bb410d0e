/*
 * Checks the wire protocol's functions against hand-computed values: parameter values turned into
 * controller values, request and setting payloads, recognition and decoding of the instrument's
 * reports, log lines, and the wavetable path from float samples to 16-bit bytes, 7-bit packing,
 * two cuts per segment and 32 chunks. Every payload checked here starts at its 0x7D byte. Expected
 * bytes are literals or rebuilt from the same lower-level functions, and long-form reports come
 * from the simulator's encoder, so decoding is checked as a round trip.
 */
#include "device/WireProtocol.h"
#include "support/InstrumentSimulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace quelmora;
using Bytes = std::vector<std::uint8_t>;

namespace
{
// Copies any container into a byte vector so std::array results compare with Bytes literals.
template <typename C>
Bytes bytes (const C& c) { return Bytes (c.begin(), c.end()); }

// a is taken by value, so the caller's vector is left as it was.
Bytes concat (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// One controller number per row: rows 0..18 get 1..19, row 19 gets 64, row 20 gets 20 and rows
// 21..31 get 80..90; payload and decoding tests use it as the baseline map.
const std::array<int, wire::kFilas> kMapaDeFabrica {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 64, 20,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90
};
} // namespace

//==============================================================================
// Control-change values

TEST (ValorCC, SlotMappingByListedCount)
{
    struct Caso { int cuenta; float x; int v; };
    // With eleven listed the value is round(127x / 10): x = 3 gives 38.1, so 38, and x = 5 gives
    // 63.5, so 64. With five, item k goes out as round(127k / 4): stored 7 is item 3, 95.25, so
    // 95. With one listed, 0..5 send 0 and 6..10 send 127.
    const Caso casos[] = {
        // eleven slots listed: each slot value lands on its own step, 11 is "More..."
        { 11, 0, 0 }, { 11, 1, 13 }, { 11, 2, 25 }, { 11, 3, 38 }, { 11, 4, 51 }, { 11, 5, 64 },
        { 11, 6, 76 }, { 11, 7, 89 }, { 11, 8, 102 }, { 11, 9, 114 }, { 11, 10, 127 },
        { 11, 11, wire::kSinEnvio }, { 11, 12, wire::kSinEnvio },
        // five listed: the combo stores item k as round(11k/5) = 0, 2, 4, 7, 9
        { 5, 0, 0 }, { 5, 2, 32 }, { 5, 4, 64 }, { 5, 7, 95 }, { 5, 9, 127 }, { 5, 10, 127 },
        { 5, 11, wire::kSinEnvio },
        // one listed, and a count below one behaves like one
        { 1, 0, 0 }, { 1, 5, 0 }, { 1, 6, 127 }, { 1, 10, 127 }, { 1, 11, wire::kSinEnvio },
        { 0, 0, 0 }, { 0, 5, 0 }, { 0, 6, 127 }, { 0, 10, 127 }, { 0, 11, wire::kSinEnvio },
        { -3, 5, 0 }, { -3, 6, 127 },
    };
    for (const auto& c : casos)
        EXPECT_EQ (wire::valorCCSlot (c.x, c.cuenta), c.v) << "count " << c.cuenta << " x " << c.x;
}

// Expected values follow round(127 (x - min) / (max - min)): octave 5 is 79.375, so 79; root 5 is
// 57.7, so 58.
TEST (ValorCC, IntRowsScaleOverTheirRange)
{
    struct Caso { float min, max, x; int v; };
    const Caso casos[] = {
        // octave 0..8
        { 0, 8, 0, 0 }, { 0, 8, 1, 16 }, { 0, 8, 2, 32 }, { 0, 8, 3, 48 }, { 0, 8, 4, 64 },
        { 0, 8, 5, 79 }, { 0, 8, 6, 95 }, { 0, 8, 7, 111 }, { 0, 8, 8, 127 },
        // root 0..11
        { 0, 11, 0, 0 }, { 0, 11, 1, 12 }, { 0, 11, 2, 23 }, { 0, 11, 3, 35 }, { 0, 11, 4, 46 },
        { 0, 11, 5, 58 }, { 0, 11, 6, 69 }, { 0, 11, 7, 81 }, { 0, 11, 8, 92 }, { 0, 11, 9, 104 },
        { 0, 11, 10, 115 }, { 0, 11, 11, 127 },
        // generator / texture 0..4
        { 0, 4, 0, 0 }, { 0, 4, 1, 32 }, { 0, 4, 2, 64 }, { 0, 4, 3, 95 }, { 0, 4, 4, 127 },
        // outside the range is limited
        { 0, 4, 9, 127 }, { 0, 4, -1, 0 },
    };
    for (const auto& c : casos)
        EXPECT_EQ (wire::valorCC (wire::kTipoInt, c.x, c.min, c.max), c.v) << c.min << ".." << c.max << " x " << c.x;
}

TEST (ValorCC, FloatAndBoolRows)
{
    struct Caso { int tipo; float x; int v; };
    // Floats send round(127x) after limiting to 0..1 (0.75 gives 95.25, so 95) and NaN sends 0;
    // bools send 127 only above 0.5, so 0.5 itself sends 0.
    const Caso casos[] = {
        { wire::kTipoFloat, 0.0f, 0 }, { wire::kTipoFloat, 0.25f, 32 }, { wire::kTipoFloat, 0.5f, 64 },
        { wire::kTipoFloat, 0.75f, 95 }, { wire::kTipoFloat, 1.0f, 127 },
        { wire::kTipoFloat, 1.5f, 127 }, { wire::kTipoFloat, -0.5f, 0 }, { wire::kTipoFloat, -0.001f, 0 },
        { wire::kTipoFloat, std::numeric_limits<float>::quiet_NaN(), 0 },
        { wire::kTipoBool, 0.0f, 0 }, { wire::kTipoBool, 0.5f, 0 }, { wire::kTipoBool, 0.51f, 127 },
        { wire::kTipoBool, 1.0f, 127 },
    };
    for (const auto& c : casos)
        EXPECT_EQ (wire::valorCC (c.tipo, c.x, 0.0f, 1.0f), c.v) << "tipo " << c.tipo << " x " << c.x;
}

TEST (ValorCC, ChangeRoutesChordAndScaleThroughTheirCounts)
{
    // chord counts 1, scale counts 11: the same value gives each its own step
    EXPECT_EQ (wire::valorCCCambio (wire::kFilaChord, wire::kTipoInt, 6, 0, 11, 1, 11), 127);
    // Arguments after the range are the chord count then the scale count: x = 6 on the chord row
    // with one chord listed gives 127, as in the slot table's one-listed case, and on the scale
    // row with 11 listed gives 76.
    EXPECT_EQ (wire::valorCCCambio (wire::kFilaScale, wire::kTipoInt, 6, 0, 11, 1, 11), 76);
    // 11 is the "More..." position, so nothing is sent.
    EXPECT_EQ (wire::valorCCCambio (wire::kFilaChord, wire::kTipoInt, 11, 0, 11, 11, 11), wire::kSinEnvio);
    // root keeps the plain int mapping
    EXPECT_EQ (wire::valorCCCambio (4, wire::kTipoInt, 5, 0, 11, 1, 1), 58);
    // freeze, density and a space row
    EXPECT_EQ (wire::valorCCCambio (wire::kFilaFreeze, wire::kTipoBool, 1, 0, 1, 11, 11), 127);
    EXPECT_EQ (wire::valorCCCambio (5, wire::kTipoFloat, 0.5f, 0, 1, 11, 11), 64);
    EXPECT_EQ (wire::valorCCCambio (20, wire::kTipoFloat, 1.0f, 0, 1, 11, 11), 127);
    // space rows are floats whatever tipo they are given
    EXPECT_EQ (wire::valorCCCambio (24, wire::kTipoBool, 0.25f, 0, 11, 11, 11), 32);
    // Row 21 with range 0..11 would give 6 under the int mapping; 64 shows the float mapping of
    // 0.5.
    EXPECT_EQ (wire::valorCCCambio (21, wire::kTipoInt, 0.5f, 0, 11, 11, 11), 64);
}

TEST (ValorCC, SyncUsesPlainIntMappingForChordAndScale)
{
    // Unlike a change, a sync sends 11 on the scale row as 127 rather than kSinEnvio, and 5 on the
    // chord row as the root-style 58.
    EXPECT_EQ (wire::valorCCSync (wire::kFilaScale, wire::kTipoInt, 11, 0, 11), 127);
    EXPECT_EQ (wire::valorCCSync (wire::kFilaChord, wire::kTipoInt, 5, 0, 11), 58);
    EXPECT_EQ (wire::valorCCSync (1, wire::kTipoInt, 0, 0, 8), 0);
    EXPECT_EQ (wire::valorCCSync (wire::kFilaFreeze, wire::kTipoBool, 0, 0, 1), 0);
    // Rows 31 and 21 still map as floats in a sync whatever tipo says.
    EXPECT_EQ (wire::valorCCSync (31, wire::kTipoInt, 0.75f, 0, 11), 95);
    EXPECT_EQ (wire::valorCCSync (21, wire::kTipoBool, 0.25f, 0, 1), 32);
}

TEST (ValorCC, ValidControllerNumbers)
{
    EXPECT_FALSE (wire::ccValido (-1));
    EXPECT_TRUE (wire::ccValido (0));
    EXPECT_TRUE (wire::ccValido (127));
    EXPECT_FALSE (wire::ccValido (128));
    EXPECT_FALSE (wire::ccValido (300));
}

//==============================================================================
// Messages to the instrument

TEST (Payloads, Requests)
{
    // Each request is three fixed bytes.
    EXPECT_EQ (bytes (wire::payloadPedirMapaCC()), (Bytes { 0x7D, 0x09, 0x42 }));
    EXPECT_EQ (bytes (wire::payloadPedirEscalas()), (Bytes { 0x7D, 0x61, 0x2A }));
    EXPECT_EQ (bytes (wire::payloadPedirAcordes()), (Bytes { 0x7D, 0x51, 0x4B }));
    EXPECT_EQ (bytes (wire::payloadPedirParametros()), (Bytes { 0x7D, 0x79, 0x2D }));
}

TEST (Payloads, BuiltInMap)
{
    // Three header bytes, then one byte per row in row order: row 19's 64 appears as 0x40 between
    // 0x13 and 0x14.
    const Bytes esperado { 0x7D, 0x12, 0x23,
                           0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                           0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x40, 0x14,
                           0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A };
    EXPECT_EQ (bytes (wire::payloadMapaCC (kMapaDeFabrica)), esperado);
}

TEST (Payloads, MapBytesOutsideControllerRangeAre127)
{
    struct Caso { int cc; std::uint8_t byte; };
    // 256 is included because a plain byte cast would give 0 there; it must still give 0x7F.
    const Caso casos[] = { { 0, 0x00 }, { 127, 0x7F }, { -1, 0x7F }, { 128, 0x7F }, { 200, 0x7F },
                           { 300, 0x7F }, { 256, 0x7F }, { -129, 0x7F } };
    for (const auto& c : casos)
    {
        EXPECT_EQ (wire::byteMapaCC (c.cc), c.byte) << c.cc;

        auto ccs = kMapaDeFabrica;
        ccs[19] = c.cc; // freeze
        ccs[31] = c.cc; // reverb_space
        const auto p = wire::payloadMapaCC (ccs);
        // The map's bytes start at index 3, after the header.
        EXPECT_EQ (p[3 + 19], c.byte) << c.cc;
        EXPECT_EQ (p[3 + 31], c.byte) << c.cc;
        // Row 20 keeps its 0x14, so only the changed rows are affected.
        EXPECT_EQ (p[3 + 20], 0x14); // neighbours untouched
    }
}

TEST (Payloads, SlotMessagesCarryBytesAndOccupiedCount)
{
    const std::uint8_t vacias[11] = { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 };
    // Three header bytes, the eleven slot bytes unchanged, then the number of slots not holding
    // 99; all empty gives 0.
    EXPECT_EQ (bytes (wire::payloadEscalas (vacias)),
               (Bytes { 0x7D, 0x1A, 0x45, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x00 }));

    const std::uint8_t tres[11] = { 0, 1, 2, 99, 99, 99, 99, 99, 99, 99, 99 };
    EXPECT_EQ (bytes (wire::payloadAcordes (tres)),
               (Bytes { 0x7D, 0x2A, 0x55, 0x00, 0x01, 0x02, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x03 }));

    // only 99 marks an empty slot; bytes are not checked against the name lists
    const std::uint8_t mezcla[11] = { 34, 99, 100, 7, 99, 98, 0, 99, 99, 29, 99 };
    const auto p = wire::payloadEscalas (mezcla);
    EXPECT_EQ (Bytes (p.begin() + 3, p.begin() + 14), Bytes (mezcla, mezcla + 11));
    // The non-99 bytes in mezcla are 34, 100, 7, 98, 0 and 29, so the count is 6.
    EXPECT_EQ (p[14], 6);
}

TEST (Payloads, StoreCommandFlags)
{
    // The two flag bytes follow the header in argument order, 1 for true and 0 for false.
    EXPECT_EQ (bytes (wire::payloadGuardar (true, true)), (Bytes { 0x7D, 0x17, 0x1D, 0x01, 0x01 }));
    EXPECT_EQ (bytes (wire::payloadGuardar (false, true)), (Bytes { 0x7D, 0x17, 0x1D, 0x00, 0x01 }));
    EXPECT_EQ (bytes (wire::payloadGuardar (true, false)), (Bytes { 0x7D, 0x17, 0x1D, 0x01, 0x00 }));
}

//==============================================================================
// Reports: recognition

TEST (Informes, RecognisedOnlyByExactLengthAndHeader)
{
    struct Caso { const char* nombre; Bytes d; wire::TipoInforme tipo; };
    const Bytes mapa34 = concat ({ 0x7D, 0x22 }, Bytes (32, 0x05));
    const Bytes slots11 (11, 0x01);
    // Recognition needs the exact length (5 or 9 for a parameter, 14 for slot reports, 34 for the
    // map) and header; the map checks only its first two bytes, so its third may be anything.
    const std::vector<Caso> casos = {
        { "short parameter", { 0x7D, 0x24, 0x31, 0x00, 0x40 }, wire::TipoInforme::parametro },
        { "long parameter", { 0x7D, 0x24, 0x31, 0x00, 0x03, 0x74, 0x00, 0x00, 0x00 }, wire::TipoInforme::parametro },
        { "chord slots", concat ({ 0x7D, 0x43, 0x1A }, slots11), wire::TipoInforme::slotsAcordes },
        { "scale slots", concat ({ 0x7D, 0x33, 0x4A }, slots11), wire::TipoInforme::slotsEscalas },
        { "map", mapa34, wire::TipoInforme::mapaCC },
        { "map, any third byte", concat ({ 0x7D, 0x22, 0x23 }, Bytes (31, 0x05)), wire::TipoInforme::mapaCC },

        { "parameter, 4 bytes", { 0x7D, 0x24, 0x31, 0x00 }, wire::TipoInforme::ninguno },
        { "parameter, 6 bytes", { 0x7D, 0x24, 0x31, 0x00, 0x40, 0x00 }, wire::TipoInforme::ninguno },
        { "parameter, 8 bytes", { 0x7D, 0x24, 0x31, 0x00, 0x03, 0x74, 0x00, 0x00 }, wire::TipoInforme::ninguno },
        { "parameter, 10 bytes", { 0x7D, 0x24, 0x31, 0x00, 0x03, 0x74, 0x00, 0x00, 0x00, 0x00 }, wire::TipoInforme::ninguno },
        { "parameter, other manufacturer", { 0x7E, 0x24, 0x31, 0x00, 0x40 }, wire::TipoInforme::ninguno },
        { "parameter, wrong second byte", { 0x7D, 0x25, 0x31, 0x00, 0x40 }, wire::TipoInforme::ninguno },
        { "parameter, wrong third byte", { 0x7D, 0x24, 0x30, 0x00, 0x40 }, wire::TipoInforme::ninguno },
        { "chord slots, header 7D 43 1B", concat ({ 0x7D, 0x43, 0x1B }, slots11), wire::TipoInforme::ninguno },
        { "scale slots, 15 bytes", concat ({ 0x7D, 0x33, 0x4A, 0x00 }, slots11), wire::TipoInforme::ninguno },
        { "chord slots, 13 bytes", concat ({ 0x7D, 0x43, 0x1A }, Bytes (10, 1)), wire::TipoInforme::ninguno },
        { "map, 33 bytes", concat ({ 0x7D, 0x22 }, Bytes (31, 0x05)), wire::TipoInforme::ninguno },
        { "map, 35 bytes", concat ({ 0x7D, 0x22 }, Bytes (33, 0x05)), wire::TipoInforme::ninguno },
        { "map, other manufacturer", concat ({ 0x7C, 0x22 }, Bytes (32, 0x05)), wire::TipoInforme::ninguno },
        { "empty", {}, wire::TipoInforme::ninguno },
    };
    for (const auto& c : casos)
        EXPECT_EQ (wire::clasificarInforme (c.d.data(), c.d.size()), c.tipo) << c.nombre;

    // A null pointer with length 0 is recognised as nothing.
    EXPECT_EQ (wire::clasificarInforme (nullptr, 0), wire::TipoInforme::ninguno);
}

TEST (Informes, ThePluginsOwnMessagesAreNotReports)
{
    const std::uint8_t slots[11] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    std::vector<float> silencio (wire::kMuestrasTabla, 0.0f);
    // The plugin's own payloads differ from every report in length or header (the map payload has
    // 35 bytes against the report's 34, slot payloads 15 against 14), so an echo of them is
    // classed as no report.
    const std::vector<Bytes> propios = {
        bytes (wire::payloadPedirMapaCC()), bytes (wire::payloadPedirEscalas()),
        bytes (wire::payloadPedirAcordes()), bytes (wire::payloadPedirParametros()),
        bytes (wire::payloadMapaCC (kMapaDeFabrica)),
        bytes (wire::payloadEscalas (slots)), bytes (wire::payloadAcordes (slots)),
        bytes (wire::payloadGuardar (true, true)),
        bytes (wire::payloadsTabla (3, silencio.data()).front()),
    };
    for (const auto& p : propios)
        EXPECT_EQ (wire::clasificarInforme (p.data(), p.size()), wire::TipoInforme::ninguno) << p.size() << " bytes";
}

//==============================================================================
// Reports: values

TEST (Informes, LongFormValueBits)
{
    struct Caso { Bytes v; float f; };
    // Five bytes: the low 4 bits of the first hold the float's top 4 bits and the other four hold
    // 7 bits each. 0.25f is 0x3E800000: top 0x3, then 0xE800000 splits into 0x74, 0, 0, 0.
    const std::vector<Caso> casos = {
        { { 0x00, 0x00, 0x00, 0x00, 0x00 }, 0.0f },
        { { 0x03, 0x74, 0x00, 0x00, 0x00 }, 0.25f },
        { { 0x03, 0x78, 0x00, 0x00, 0x00 }, 0.5f },
        { { 0x03, 0x7C, 0x00, 0x00, 0x00 }, 1.0f },
        { { 0x04, 0x04, 0x00, 0x00, 0x00 }, 4.0f },
        { { 0x0B, 0x7C, 0x00, 0x00, 0x00 }, -1.0f },
        // bits 4..7 of the first byte and bit 7 of the others are not part of the number
        { { 0x73, 0x74, 0x00, 0x00, 0x00 }, 0.25f },
        { { 0xF3, 0xF8, 0x80, 0x80, 0x80 }, 0.5f },
    };
    for (const auto& c : casos)
        EXPECT_EQ (wire::floatLargo (c.v.data()), c.f);

    // Fixed seed, so the 200 random round trips through the simulator's encoder are the same on
    // every run.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1000.0f, 1000.0f);
    for (int i = 0; i < 200; ++i)
    {
        const float f = dist (rng);
        EXPECT_EQ (wire::floatLargo (test::bytesFloatLargo (f).data()), f);
    }
}

namespace
{
// One decoding case: report bytes, the chord and scale counts in force, and the expected action
// with its row and either the value (fijar) or the selection index (chord).
struct CasoParametro
{
    const char* nombre;
    Bytes d;
    int numAcordes, numEscalas;
    wire::EfectoParametro::Accion accion;
    int fila;
    float valor;
    int seleccion;
};

// Long form built by the simulator for row n and value v.
Bytes largo (int n, float v) { return test::payloadDe (test::informeParametroLargo (n, v)); }
// Short form: three header bytes, the row, then one value byte.
Bytes corto (int n, std::uint8_t v) { return { 0x7D, 0x24, 0x31, static_cast<std::uint8_t> (n), v }; }

constexpr auto fijar = wire::EfectoParametro::Accion::fijar;
constexpr auto nada = wire::EfectoParametro::Accion::nada;
constexpr auto acorde = wire::EfectoParametro::Accion::seleccionarAcorde;

// For nada only the action is compared; fijar values compare with float tolerance.
void comprobar (const std::vector<CasoParametro>& casos)
{
    for (const auto& c : casos)
    {
        const auto e = wire::decodificarParametro (c.d.data(), c.d.size(), c.numAcordes, c.numEscalas);
        EXPECT_EQ (e.accion, c.accion) << c.nombre;
        if (c.accion == nada)
            continue;
        EXPECT_EQ (e.fila, c.fila) << c.nombre;
        if (c.accion == fijar)
            EXPECT_FLOAT_EQ (e.valor, c.valor) << c.nombre;
        else
            EXPECT_EQ (e.seleccion, c.seleccion) << c.nombre;
    }
}
} // namespace

TEST (Informes, ParameterValuesByRow)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Expected scale values follow limit(v, 0, 1) × n / (n + 1): 0.5 of 4 is 2 / 5 = 0.4, 1.0 and
    // 2.0 of 11 both give 11/12, and none listed gives 0. Generator and texture map 0..4 onto 0..1
    // (long 1.0 gives 0.25, short 2 gives 0.5); freeze short 1 and 0x7F both give 1. Rows 32 and
    // 127 and an 8-byte report change nothing.
    comprobar ({
        { "frequency 0.25, long", { 0x7D, 0x24, 0x31, 0x00, 0x03, 0x74, 0x00, 0x00, 0x00 }, 11, 11, fijar, 0, 0.25f, 0 },
        { "density 2.0 limited", largo (5, 2.0f), 11, 11, fijar, 5, 1.0f, 0 },
        { "density -1.0 limited", largo (5, -1.0f), 11, 11, fijar, 5, 0.0f, 0 },
        { "cutoff +inf limited", largo (17, inf), 11, 11, fijar, 17, 1.0f, 0 },
        { "octave 0.5, long", largo (1, 0.5f), 11, 11, fijar, 1, 0.5f, 0 },
        { "generator short 2", { 0x7D, 0x24, 0x31, 0x09, 0x02 }, 11, 11, fijar, 9, 0.5f, 0 },
        { "generator short 7", { 0x7D, 0x24, 0x31, 0x09, 0x07 }, 11, 11, fijar, 9, 1.0f, 0 },
        { "texture long 1.0", largo (12, 1.0f), 11, 11, fijar, 12, 0.25f, 0 },
        { "texture long -3", largo (12, -3.0f), 11, 11, fijar, 12, 0.0f, 0 },
        { "freeze short 1", { 0x7D, 0x24, 0x31, 0x13, 0x01 }, 11, 11, fijar, 19, 1.0f, 0 },
        { "freeze short 0", corto (19, 0x00), 11, 11, fijar, 19, 0.0f, 0 },
        { "freeze short 7F", corto (19, 0x7F), 11, 11, fijar, 19, 1.0f, 0 },
        { "freeze long 0.3", largo (19, 0.3f), 11, 11, fijar, 19, 0.3f, 0 },
        { "scale 1.0 of 11", largo (3, 1.0f), 11, 11, fijar, 3, 11.0f / 12.0f, 0 },
        { "scale 2.0 of 11", largo (3, 2.0f), 11, 11, fijar, 3, 11.0f / 12.0f, 0 },
        { "scale 0.5 of 4", largo (3, 0.5f), 11, 4, fijar, 3, 0.4f, 0 },
        { "scale short 1 of 5", corto (3, 1), 11, 5, fijar, 3, 5.0f / 6.0f, 0 },
        { "scale with none listed", largo (3, 1.0f), 11, 0, fijar, 3, 0.0f, 0 },
        { "scale +inf, none listed", largo (3, inf), 11, 0, fijar, 3, 0.0f, 0 },
        // short form: rows without a rule of their own go to 0 whatever the byte says
        { "frequency short 40", { 0x7D, 0x24, 0x31, 0x00, 0x40 }, 11, 11, fijar, 0, 0.0f, 0 },
        { "octave short 5", corto (1, 5), 11, 11, fijar, 1, 0.0f, 0 },
        { "space row short", corto (24, 0x40), 11, 11, fijar, 24, 0.0f, 0 },
        { "chord_space long", largo (24, 0.75f), 11, 11, fijar, 24, 0.75f, 0 },
        { "reverb_space long", largo (31, 0.1f), 11, 11, fijar, 31, 0.1f, 0 },
        { "n = 32", largo (32, 0.5f), 11, 11, nada, 0, 0, 0 },
        { "n = 127 short", corto (127, 1), 11, 11, nada, 0, 0, 0 },
        { "wrong length", { 0x7D, 0x24, 0x31, 0x00, 0x03, 0x74, 0x00, 0x00 }, 11, 11, nada, 0, 0, 0 },
    });
}

TEST (Informes, ChordReportOnlySelects)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The chord row yields an index, not a value: round(limit(v, 0, 1) × (n - 1)). 0.5 of 6 is
    // 2.5, so 3; 0.35 of 11 is 3.5, so 4; a count of 0 or 1 gives 0, and short 3 is limited to 10.
    comprobar ({
        { "1.0 of 6", largo (2, 1.0f), 6, 11, acorde, 2, 0, 5 },
        { "0.5 of 6", largo (2, 0.5f), 6, 11, acorde, 2, 0, 3 },
        { "0.0 of 6", largo (2, 0.0f), 6, 11, acorde, 2, 0, 0 },
        { "2.0 of 6 limited", largo (2, 2.0f), 6, 11, acorde, 2, 0, 5 },
        { "-1.0 of 6 limited", largo (2, -1.0f), 6, 11, acorde, 2, 0, 0 },
        { "0.3 of 11", largo (2, 0.3f), 11, 11, acorde, 2, 0, 3 },
        { "0.35 of 11", largo (2, 0.35f), 11, 11, acorde, 2, 0, 4 },
        { "1.0 of 1", largo (2, 1.0f), 1, 11, acorde, 2, 0, 0 },
        { "1.0 of 0", largo (2, 1.0f), 0, 11, acorde, 2, 0, 0 },
        { "+inf of 0", largo (2, inf), 0, 11, acorde, 2, 0, 0 },
        { "short 3 of 11 limited", corto (2, 3), 11, 11, acorde, 2, 0, 10 },
    });
}

TEST (Informes, NaNChangesNothingOnAnyRow)
{
    const Bytes nanBits { 0x07, 0x7E, 0x00, 0x00, 0x00 }; // 0x7FC00000
    const Bytes nanNegativo { 0x0F, 0x7F, 0x7F, 0x7F, 0x7F }; // 0xFFFFFFFF
    ASSERT_TRUE (wire::esNaN (wire::floatLargo (nanBits.data())));
    ASSERT_TRUE (wire::esNaN (wire::floatLargo (nanNegativo.data())));

    // Rows with their own rules and plain rows alike ignore NaN, whatever its sign bit.
    for (int n : { 0, 1, 2, 3, 9, 12, 19, 20, 21, 31 })
        for (const auto& v : { nanBits, nanNegativo })
        {
            const Bytes d = concat ({ 0x7D, 0x24, 0x31, static_cast<std::uint8_t> (n) }, v);
            EXPECT_EQ (wire::decodificarParametro (d.data(), d.size(), 11, 11).accion, nada) << "n " << n;
        }
}

TEST (Informes, MapReportLimitsTo127)
{
    Bytes d { 0x7D, 0x22 };
    for (int k = 0; k < wire::kFilas; ++k)
        d.push_back (static_cast<std::uint8_t> (kMapaDeFabrica[static_cast<std::size_t> (k)] + 10));
    // Bytes above 127 (0x80, 0xFF) become 127 while 0x7F is kept; the map's bytes start at index 2
    // here, after the two header bytes.
    d[2 + 19] = 0x7F;
    d[2 + 0] = 0x80;
    d[2 + 31] = 0xFF;

    auto esperado = kMapaDeFabrica;
    for (auto& cc : esperado)
        cc += 10;
    esperado[19] = 127;
    esperado[0] = 127;
    esperado[31] = 127;
    EXPECT_EQ (wire::decodificarMapaCC (d.data()), esperado);
}

TEST (Informes, SlotReportBytesCopied)
{
    const Bytes d { 0x7D, 0x43, 0x1A, 5, 99, 34, 0, 1, 2, 3, 99, 99, 120, 7 };
    const std::array<std::uint8_t, 11> esperado { 5, 99, 34, 0, 1, 2, 3, 99, 99, 120, 7 };
    // The eleven bytes after the three header bytes come back unchanged, 99 and out-of-list 120
    // included.
    EXPECT_EQ (wire::decodificarSlots (d.data()), esperado);
}

TEST (Informes, LogLines)
{
    const Bytes escalas { 0x7D, 0x33, 0x4A, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x63 };
    // Each byte as two upper-case hex digits and a space, trailing space kept, then a newline.
    EXPECT_EQ (wire::lineaLogEscalas (escalas.data(), escalas.size()),
               "Mensaje SysEx Escalas: 7D 33 4A 00 01 02 03 04 05 06 07 08 09 63 \n");

    const Bytes acordes { 0x7D, 0x43, 0x1A, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x20, 0x22, 0x2F, 0x7F };
    EXPECT_EQ (wire::lineaLogAcordes (acordes.data(), acordes.size()),
               "Mensaje SysEx Acordes: 7D 43 1A 0A 0B 0C 0D 0E 0F 10 20 22 2F 7F \n");

    Bytes mapa { 0x7D, 0x22 };
    std::string esperado = "Mensaje SysEx CC: 7D 22 ";
    for (int k = 0; k < 32; ++k)
    {
        mapa.push_back (static_cast<std::uint8_t> (0x60 + k));
        char hex[4];
        // Four bytes hold two digits, the space and the terminator.
        std::snprintf (hex, sizeof (hex), "%02X ", 0x60 + k);
        esperado += hex;
    }
    EXPECT_EQ (wire::lineaLogMapaCC (mapa.data(), mapa.size()), esperado + "\n");

    // Compared byte for byte, multibyte characters included.
    const char exacto[] = "\xE2\x9C\x85 Mapa CC cargado correctamente (21 + 11 par\xC3\xA1" "metros)\n";
    EXPECT_EQ (wire::lineaMapaCCCargado(), std::string (exacto));
}

//==============================================================================
// Wavetable

TEST (Tabla, SampleConversionTruncatesAndSaturates)
{
    struct Caso { float x; std::int16_t v; Bytes fuente; };
    // Expected values follow x × 32767 truncated toward zero then limited to -32768..32767, stored
    // low byte first: 0.5 gives 16383.5, so 16383 = 0x3FFF, bytes FF 3F; -2.0 reaches the lower
    // limit -32768 while -1.0 gives only -32767.
    const std::vector<Caso> casos = {
        { 1.0f, 32767, { 0xFF, 0x7F } },
        { -1.0f, -32767, { 0x01, 0x80 } },
        { 0.5f, 16383, { 0xFF, 0x3F } },
        { 2.0f, 32767, { 0xFF, 0x7F } },
        { -2.0f, -32768, { 0x00, 0x80 } },
        { 0.0f, 0, { 0x00, 0x00 } },
        { -0.5f, -16383, { 0x01, 0xC0 } },
        { 1.0e-6f, 0, { 0x00, 0x00 } },
        { -1.0e-6f, 0, { 0x00, 0x00 } },
        { -1.00002f, -32767, { 0x01, 0x80 } }, // -32767.65 truncates toward zero
        { -1.00005f, -32768, { 0x00, 0x80 } },
        { std::numeric_limits<float>::infinity(), 32767, { 0xFF, 0x7F } },
        { -std::numeric_limits<float>::infinity(), -32768, { 0x00, 0x80 } },
        { std::numeric_limits<float>::quiet_NaN(), 0, { 0x00, 0x00 } },   // a defined value on the wire
    };
    for (const auto& c : casos)
    {
        EXPECT_EQ (wire::muestraA16Bits (c.x), c.v) << c.x;
        float segmento[256] = {};
        // Only sample 0 is set, so its two bytes are the first two of the source.
        segmento[0] = c.x;
        const auto b = wire::bytesFuenteSegmento (segmento);
        EXPECT_EQ (Bytes (b.begin(), b.begin() + 2), c.fuente) << c.x;
    }
}

TEST (Tabla, WorkedExamplePacksFirstGroup)
{
    float segmento[256] = { 1.0f, -1.0f, 0.5f, 0.0f };
    const auto fuente = wire::bytesFuenteSegmento (segmento);
    EXPECT_EQ (Bytes (fuente.begin(), fuente.begin() + 8), (Bytes { 0xFF, 0x7F, 0x01, 0x80, 0xFF, 0x3F, 0x00, 0x00 }));

    const auto p = wire::empaquetar7Bits (fuente);
    // Each group is a header then seven source bytes with bit 7 cleared; header bit k holds bit 7
    // of the group's byte k. The first group is FF 7F 01 80 FF 3F 00, bit 7 set in bytes 0, 3 and
    // 4, so the header is 1 + 8 + 16 = 0x19.
    EXPECT_EQ (Bytes (p.begin(), p.begin() + 8), (Bytes { 0x19, 0x7F, 0x7F, 0x01, 0x00, 0x7F, 0x3F, 0x00 }));
}

TEST (Tabla, SilenceAndSmallSamplesPackWithZeroHeaders)
{
    float silencio[256] = {};
    const auto p = wire::empaquetar7Bits (wire::bytesFuenteSegmento (silencio));
    // 512 source bytes make 73 full groups (584 bytes) and a last group of a header and one byte,
    // 586 in all; silence packs to zeros.
    EXPECT_EQ (bytes (p), Bytes (586, 0x00));

    // every sample 0..127 / 32767 keeps every source byte below 128
    float pequenos[256];
    // The small nudge keeps x × 32767 from landing just below i and truncating to i - 1.
    for (int i = 0; i < 256; ++i)
        pequenos[i] = static_cast<float> (i % 128) / 32767.0f + 1.0e-7f;
    const auto fuente = wire::bytesFuenteSegmento (pequenos);
    const auto q = wire::empaquetar7Bits (fuente);
    // Groups 0..73, the one-byte group included, all have zero headers since no source byte
    // reaches 128.
    for (int g = 0; g <= 73; ++g)
        EXPECT_EQ (q[static_cast<std::size_t> (8 * g)], 0x00) << "group " << g;
    for (int g = 0; g < 73; ++g)
        for (int k = 0; k < 7; ++k)
            ASSERT_EQ (q[static_cast<std::size_t> (8 * g + 1 + k)], fuente[static_cast<std::size_t> (7 * g + k)]);
    // The last packed byte is the last source byte.
    EXPECT_EQ (q[585], fuente[511]);
    // Sample 127 gives bytes 254 and 255 as 127 and 0.
    EXPECT_EQ (fuente[2 * 127], 127);
}

TEST (Tabla, LastGroupHoldsOneByte)
{
    float segmento[256] = {};
    segmento[255] = -1.0f; // bytes 510, 511 = 01 80
    const auto p = wire::empaquetar7Bits (wire::bytesFuenteSegmento (segmento));
    // Group 72 sits at 576..583; group 73's header is at 584 with the single byte 511 at 585.
    EXPECT_EQ (p[576], 0x00); // group 72 covers bytes 504..510: 510 = 01 has bit 7 clear
    EXPECT_EQ (p[583], 0x01);
    EXPECT_EQ (p[584], 0x01); // only bit 0 can be set
    EXPECT_EQ (p[585], 0x00);

    segmento[255] = 1.0f; // FF 7F
    const auto q = wire::empaquetar7Bits (wire::bytesFuenteSegmento (segmento));
    EXPECT_EQ (q[576], 0x40); // byte 510 = FF is the group's byte 6
    EXPECT_EQ (q[584], 0x00);
    // FF 7F puts 0xFF at byte 510 (group 72's byte 6, header bit 0x40) and 0x7F at 511, which
    // needs no header bit.
    EXPECT_EQ (q[585], 0x7F);
}

TEST (Tabla, SecondCutStartsInsideGroup36)
{
    float segmento[256] = {};
    // sample 126 gives bytes 252, 253; sample 128 gives bytes 256 (= packed 293), 257
    segmento[126] = static_cast<float> (0x1111) / 32767.0f + 1.0e-6f;
    segmento[128] = static_cast<float> (0x92B4 - 0x10000) / 32767.0f - 1.0e-6f; // bytes B4 92
    const auto fuente = wire::bytesFuenteSegmento (segmento);
    ASSERT_EQ (fuente[256], 0xB4);
    ASSERT_EQ (fuente[257], 0x92);

    const auto p = wire::empaquetar7Bits (fuente);
    EXPECT_EQ (p[288], (1 << 4) | (1 << 5)); // header of group 36: bytes 256 and 257 have bit 7 set
    EXPECT_EQ (p[289], 0x11);                // byte 252

    // Each cut is 293 packed bytes; 293 = 36 × 8 + 5, so the second cut starts at group 36's fifth
    // data byte, which is source byte 256.
    const auto c0 = wire::corteEmpaquetado (p, 0);
    const auto c1 = wire::corteEmpaquetado (p, 1);
    EXPECT_EQ (c0[0], p[0]);
    EXPECT_EQ (c0[292], p[292]);
    EXPECT_EQ (c1[0], 0x34); // byte 256 with bit 7 cleared, not a header
    EXPECT_EQ (c1[1], 0x12);
    // The two cuts together give back the whole packed segment.
    EXPECT_EQ (concat (bytes (c0), bytes (c1)), bytes (p));
}

TEST (Tabla, ChunkHeadersForSlot3)
{
    std::vector<float> muestras (wire::kMuestrasTabla);
    std::mt19937 rng (3);
    // Samples reach ±1.2, so some saturate.
    std::uniform_real_distribution<float> dist (-1.2f, 1.2f);
    for (auto& m : muestras)
        m = dist (rng);

    // Chunk j carries cut j % 2 of the 256 samples of segment j / 2.
    const auto trozos = wire::payloadsTabla (3, muestras.data());
    ASSERT_EQ (trozos.size(), 32u);
    for (std::size_t j = 0; j < trozos.size(); ++j)
    {
        const auto s = static_cast<std::uint8_t> (j / 2);
        const int k = static_cast<int> (j % 2);
        const auto& t = trozos[j];
        // Five header bytes: two fixed, 0x33 plus the cut number, the table slot (3), then the
        // segment.
        EXPECT_EQ (Bytes (t.begin(), t.begin() + 5), (Bytes { 0x7D, 0x29, static_cast<std::uint8_t> (0x33 + k), 0x03, s })) << j;

        const auto empaquetado = wire::empaquetar7Bits (wire::bytesFuenteSegmento (muestras.data() + 256 * s));
        const auto corte = wire::corteEmpaquetado (empaquetado, k);
        EXPECT_EQ (Bytes (t.begin() + 5, t.end()), bytes (corte)) << j;
        // Every byte, header included, must fit in 7 bits.
        for (const auto b : t)
            ASSERT_LE (b, 0x7F) << "chunk " << j;
    }
}
