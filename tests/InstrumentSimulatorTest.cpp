/*
 * Drives the instrument simulator with messages built by the wire protocol's own encoders, and
 * reads its replies with the plugin's own decoders. Table chunks are fed in either from
 * wire::payloadsTabla or packed by hand, and read back from sim.tablas. Requests from the
 * payloadPedir functions are answered with reports, which are classified and decoded. Maps, slot
 * lists and save commands sent to the simulator end up in its public fields. Each test builds its
 * own simulator, feeds it through recibir or recibirTodos, then checks replies and counters such
 * as trozosRecibidos and mensajesIgnorados.
 */
#include "device/WireProtocol.h"
#include "support/InstrumentSimulator.h"
#include "support/SegmentoElegido.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace quelmora;
using test::InstrumentSimulator;
using test::Mensaje;

namespace
{
// Keeps the order of the payloads wire::payloadsTabla returns; SegmentNeedsBothCuts indexes the
// result and treats messages 2 and 3 as the two cuts of segment 1.
std::vector<Mensaje> mensajesTabla (std::uint8_t tabla, const std::vector<float>& muestras)
{
    std::vector<Mensaje> mensajes;
    for (const auto& p : wire::payloadsTabla (tabla, muestras.data()))
        mensajes.push_back (test::enSysEx (p));
    return mensajes;
}

// The same seed always gives the same table, so a failure repeats. The ±1.3 range pushes some
// samples past full scale, and three samples are pinned to exactly +1, exactly -1 and -2; writing
// index 4095 needs a table of at least 4096 samples.
std::vector<float> tablaAleatoria (unsigned semilla)
{
    std::mt19937 rng (semilla);
    std::uniform_real_distribution<float> dist (-1.3f, 1.3f); // some samples saturate
    std::vector<float> muestras (wire::kMuestrasTabla);
    for (auto& m : muestras)
        m = dist (rng);
    muestras[0] = 1.0f;
    muestras[1] = -1.0f;
    muestras[4095] = -2.0f;
    return muestras;
}

// Classifies a reply the way the plugin would, from the bytes test::payloadDe takes out of the
// message.
wire::TipoInforme tipo (const Mensaje& m)
{
    const auto d = test::payloadDe (m);
    return wire::clasificarInforme (d.data(), d.size());
}
} // namespace

// Chunks packed by hand, every segment the chosen one, read back as the
// chosen samples' 16-bit values.
TEST (Simulador, HandPackedTableArrivesAsItsValues)
{
    // One segment packs into 586 bytes, sent below as two cuts of 293 bytes each.
    const auto empaquetado = test::segmentoEmpaquetado();
    ASSERT_EQ (empaquetado.size(), 586u);
    std::vector<Mensaje> mensajes;
    // Two messages per segment. Each has header F0 7D 29, cut byte 0x33 or 0x34, table slot 5 and
    // segment index s, then that cut's 293 bytes. This gives the 32 chunks counted below.
    for (std::uint8_t s = 0; s < wire::kSegmentos; ++s)
        for (std::uint8_t k = 0; k < 2; ++k)
        {
            Mensaje m { 0xF0, 0x7D, 0x29, static_cast<std::uint8_t> (0x33 + k), 5, s };
            m.insert (m.end(), empaquetado.begin() + 293 * k, empaquetado.begin() + 293 * (k + 1));
            m.push_back (0xF7);
            mensajes.push_back (m);
        }

    InstrumentSimulator sim;
    EXPECT_TRUE (sim.recibirTodos (mensajes).empty());
    EXPECT_EQ (sim.trozosRecibidos, 32);
    EXPECT_EQ (sim.mensajesIgnorados, 0);

    const auto valores = test::valoresElegidos();
    const auto& tabla = sim.tablas[5];
    // Every segment carries the same packed samples, so sample i must equal chosen value i mod
    // 256: one segment holds 256 samples.
    for (int i = 0; i < wire::kMuestrasTabla; ++i)
        ASSERT_EQ (tabla[static_cast<std::size_t> (i)], valores[static_cast<std::size_t> (i % 256)]) << "sample " << i;

    // Writing slot 5 must leave every other slot equal to a default-constructed table.
    for (int t = 0; t < wire::kTablas; ++t)
    {
        if (t == 5)
            continue;
        EXPECT_EQ (sim.tablas[static_cast<std::size_t> (t)], InstrumentSimulator::Tabla {}) << "slot " << t;
    }
}

TEST (Simulador, SegmentNeedsBothCuts)
{
    InstrumentSimulator sim;
    const auto mensajes = mensajesTabla (0, tablaAleatoria (1));
    // With only the first cut of segment 1 in, the segment is incomplete and the table is
    // untouched: nothing is written until both cuts have arrived.
    sim.recibir (mensajes[2]); // segment 1, first cut only
    EXPECT_FALSE (sim.segmentoCompleto (0, 1));
    EXPECT_EQ (sim.tablas[0], InstrumentSimulator::Tabla {});

    // The second cut completes segment 1 only; segment 0 was never sent and stays incomplete.
    sim.recibir (mensajes[3]);
    EXPECT_TRUE (sim.segmentoCompleto (0, 1));
    EXPECT_FALSE (sim.segmentoCompleto (0, 0));
}

TEST (Simulador, AnswersRequestsWithReportsThePluginDecodes)
{
    InstrumentSimulator sim;
    // The state to be reported: row 19 remapped to 0x7F, chord and scale slots with 99 in the
    // places left empty, and three parameter values, one of them (2.0) above 1.
    sim.mapa[19] = 0x7F;
    sim.acordes = { 3, 1, 4, 1, 5, 9, 2, 6, 99, 99, 99 };
    sim.escalas = { 29, 0, 99, 99, 99, 99, 99, 99, 99, 99, 99 };
    sim.valores[0] = 0.25f;
    sim.valores[5] = 2.0f;
    sim.valores[24] = 0.75f;

    const auto mapa = sim.recibir (test::enSysEx (wire::payloadPedirMapaCC()));
    ASSERT_EQ (mapa.size(), 1u);
    ASSERT_EQ (tipo (mapa[0]), wire::TipoInforme::mapaCC);
    EXPECT_EQ (mapa[0].size(), 36u);
    const auto ccs = wire::decodificarMapaCC (test::payloadDe (mapa[0]).data());
    // Rows left alone report their own CCs (row 0 is 1, row 20 is 20, row 31 is 90), while row 19
    // shows the 127 set above.
    EXPECT_EQ (ccs[0], 1);
    EXPECT_EQ (ccs[19], 127);
    EXPECT_EQ (ccs[20], 20);
    EXPECT_EQ (ccs[31], 90);

    const auto acordes = sim.recibir (test::enSysEx (wire::payloadPedirAcordes()));
    ASSERT_EQ (acordes.size(), 1u);
    ASSERT_EQ (tipo (acordes[0]), wire::TipoInforme::slotsAcordes);
    EXPECT_EQ (wire::decodificarSlots (test::payloadDe (acordes[0]).data()), sim.acordes);

    const auto escalas = sim.recibir (test::enSysEx (wire::payloadPedirEscalas()));
    ASSERT_EQ (escalas.size(), 1u);
    ASSERT_EQ (tipo (escalas[0]), wire::TipoInforme::slotsEscalas);
    EXPECT_EQ (wire::decodificarSlots (test::payloadDe (escalas[0]).data()), sim.escalas);

    // A parameter request gets one 9-byte report per row, 32 in all. Byte 3 holds the row, and the
    // raw stored float is read from byte 4 on.
    const auto informes = sim.recibir (test::enSysEx (wire::payloadPedirParametros()));
    ASSERT_EQ (informes.size(), 32u);
    for (int n = 0; n < wire::kFilas; ++n)
    {
        const auto d = test::payloadDe (informes[static_cast<std::size_t> (n)]);
        ASSERT_EQ (d.size(), 9u);
        EXPECT_EQ (d[3], n);
        EXPECT_EQ (wire::floatLargo (d.data() + 4), sim.valores[static_cast<std::size_t> (n)]);
    }
    // The plugin's decoder clamps where the raw float does not: the 2.0 stored in row 5 comes back
    // as 1.0.
    const auto valor = [&] (int n) {
        const auto d = test::payloadDe (informes[static_cast<std::size_t> (n)]);
        return wire::decodificarParametro (d.data(), d.size(), 11, 11);
    };
    EXPECT_FLOAT_EQ (valor (0).valor, 0.25f);
    EXPECT_FLOAT_EQ (valor (5).valor, 1.0f);
    EXPECT_FLOAT_EQ (valor (24).valor, 0.75f);
    EXPECT_EQ (valor (2).accion, wire::EfectoParametro::Accion::seleccionarAcorde);
}

TEST (Simulador, AdoptsWhatThePluginSends)
{
    InstrumentSimulator sim;

    std::array<int, wire::kFilas> ccs {};
    for (int k = 0; k < wire::kFilas; ++k)
        ccs[static_cast<std::size_t> (k)] = 100 - k;
    // Rows 3 and 22 are set outside 0..127; the map read back holds 127 for both, and every other
    // row holds the 100 - k sent.
    ccs[3] = -1;
    ccs[22] = 300;
    sim.recibir (test::enSysEx (wire::payloadMapaCC (ccs)));
    EXPECT_EQ (sim.mapasRecibidos, 1);

    const auto informe = sim.recibir (test::enSysEx (wire::payloadPedirMapaCC()));
    ASSERT_EQ (informe.size(), 1u);
    const auto vuelta = wire::decodificarMapaCC (test::payloadDe (informe[0]).data());
    auto esperado = ccs;
    esperado[3] = 127;
    esperado[22] = 127;
    EXPECT_EQ (vuelta, esperado);

    const std::uint8_t acordes[11] = { 0, 1, 2, 99, 99, 99, 99, 99, 99, 99, 99 };
    const std::uint8_t escalas[11] = { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 };
    sim.recibir (test::enSysEx (wire::payloadAcordes (acordes)));
    sim.recibir (test::enSysEx (wire::payloadEscalas (escalas)));
    // Three chord slots are filled before the 99s, and the all-99 scale list counts as zero.
    EXPECT_EQ (sim.cuentaAcordes, 3);
    EXPECT_EQ (sim.cuentaEscalas, 0);
    EXPECT_EQ (sim.acordes, (std::array<std::uint8_t, 11> { 0, 1, 2, 99, 99, 99, 99, 99, 99, 99, 99 }));
    EXPECT_EQ (sim.escalas[0], 99);

    // Each save command adds one entry to guardados, in the order received.
    sim.recibir (test::enSysEx (wire::payloadGuardar (true, true)));
    sim.recibir (test::enSysEx (wire::payloadGuardar (false, true)));
    ASSERT_EQ (sim.guardados.size(), 2u);
    EXPECT_TRUE (sim.guardados[0].a && sim.guardados[0].b);
    EXPECT_TRUE (! sim.guardados[1].a && sim.guardados[1].b);
    EXPECT_EQ (sim.mensajesIgnorados, 0);
}

TEST (Simulador, RecordsControlChangesAndIgnoresTheRest)
{
    InstrumentSimulator sim;
    // Only status B0 control changes are recorded. controles keeps the latest value per
    // controller, with -1 where none came, and historialControles keeps every one in arrival
    // order.
    sim.recibir ({ 0xB0, 0x06, 0x40 });
    sim.recibir ({ 0xB0, 0x40, 0x7F });
    sim.recibir ({ 0xB0, 0x06, 0x20 });
    EXPECT_EQ (sim.controles[6], 0x20);
    EXPECT_EQ (sim.controles[64], 127);
    EXPECT_EQ (sim.controles[7], -1);
    ASSERT_EQ (sim.historialControles.size(), 3u);
    EXPECT_EQ (sim.historialControles[0].cc, 6);
    EXPECT_EQ (sim.historialControles[0].valor, 64);

    // Each of these must get no reply, add one to mensajesIgnorados and leave the control history
    // alone.
    const std::vector<Mensaje> ajenos = {
        { 0x90, 0x3C, 0x64 },                              // note on passing through
        { 0xB1, 0x06, 0x40 },                              // channel 2
        { 0xF0, 0x7E, 0x09, 0x42, 0xF7 },                  // other manufacturer
        test::informeParametroCorto (0, 1),                // a report is not a request
        test::informeSlotsAcordes ({}),
        { 0xF0, 0x7D, 0x09, 0x42, 0x00, 0xF7 },            // request with a trailing byte
    };
    for (const auto& m : ajenos)
        EXPECT_TRUE (sim.recibir (m).empty());
    EXPECT_EQ (sim.mensajesIgnorados, static_cast<int> (ajenos.size()));
    EXPECT_EQ (sim.historialControles.size(), 3u);

    // Slot 16 is out of range, so the chunk is dropped without being counted.
    auto trozo = wire::payloadsTabla (16, tablaAleatoria (2).data()).front(); // slot out of range
    sim.recibir (test::enSysEx (trozo));
    EXPECT_EQ (sim.trozosRecibidos, 0);
}
