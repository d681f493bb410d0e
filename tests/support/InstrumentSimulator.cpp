/*
 * Simulates the instrument's side of the wire for tests. `recibir` records a channel-1 control
 * change, or hands a SysEx payload to `recibirSysEx`. That function answers the four exact
 * requests with reports built from `mapa`, `acordes`, `escalas` and `valores`, applies each write
 * recognised by header and length to the simulator's state and counters, and counts anything else
 * in `mensajesIgnorados`. Table chunks collect per segment in `empaquetados`, with one bit per cut
 * in `cortesRecibidos`. Once both cuts are in, the segment is unpacked into `tablas`.
 */
#include "support/InstrumentSimulator.h"

#include <algorithm>
#include <cstring>

namespace quelmora::test
{

namespace
{
    // Built-in assignments the constructor copies into `mapa`, one byte per row.
    constexpr std::array<std::uint8_t, wire::kFilas> kMapaDeFabrica {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 64, 20,
        80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90
    };

    bool esCabecera (const std::vector<std::uint8_t>& d, std::uint8_t b1, std::uint8_t b2)
    {
        // The size check keeps the three indexes in range for short payloads.
        return d.size() >= 3 && d[0] == wire::kFabricante && d[1] == b1 && d[2] == b2;
    }

    bool esPeticion (const std::vector<std::uint8_t>& d, const wire::PayloadPeticion& p)
    {
        // Requests must match byte for byte, length included, so a request with extra bytes falls
        // through to the write cases.
        return d.size() == p.size() && std::equal (p.begin(), p.end(), d.begin());
    }

    // The instrument's own unpacking, apart from the plug-in's packing code:
    // each header byte gives the (up to) 7 bytes after it their bit 7.
    std::array<std::uint8_t, wire::kBytesFuente> desempaquetar (const wire::Empaquetado& empaquetado)
    {
        std::array<std::uint8_t, wire::kBytesFuente> fuente {};
        std::size_t o = 0;
        // Example: header 0x05 followed by 10 20 30 gives 90 20 B0, since bits 0 and 2 of the
        // header are set. Output stops at `kBytesFuente`, and bytes that never arrive stay 0.
        for (std::size_t i = 0; i < empaquetado.size() && o < fuente.size();)
        {
            const std::uint8_t cabecera = empaquetado[i++];
            for (int k = 0; k < 7 && i < empaquetado.size() && o < fuente.size(); ++k)
                fuente[o++] = static_cast<std::uint8_t> ((empaquetado[i++] & 0x7F) | (((cabecera >> k) & 1) << 7));
        }
        return fuente;
    }

    Mensaje informeSlots (std::uint8_t b1, std::uint8_t b2, const std::array<std::uint8_t, wire::kSlots>& slots)
    {
        // The first three bytes are set here; the copy fills the remaining `kSlots` bytes.
        std::array<std::uint8_t, 3 + wire::kSlots> p { wire::kFabricante, b1, b2 };
        std::copy (slots.begin(), slots.end(), p.begin() + 3);
        return enSysEx (p);
    }
} // namespace

//==============================================================================
Mensaje enSysEx (const std::uint8_t* payload, std::size_t longitud)
{
    Mensaje m;
    m.reserve (longitud + 2);
    m.push_back (0xF0);
    m.insert (m.end(), payload, payload + longitud);
    m.push_back (0xF7);
    return m;
}

std::vector<std::uint8_t> payloadDe (const Mensaje& m)
{
    // A bare F0 F7 also yields an empty payload, which `recibir` counts as ignored like any
    // non-SysEx message.
    if (m.size() < 2 || m.front() != 0xF0 || m.back() != 0xF7)
        return {};
    return { m.begin() + 1, m.end() - 1 };
}

std::array<std::uint8_t, 5> bytesFloatLargo (float valor)
{
    std::uint32_t bits;
    std::memcpy (&bits, &valor, sizeof (bits));
    // Example: 1.0f has bits 0x3F800000, which gives 03 7C 00 00 00; every byte keeps bit 7 clear.
    return { static_cast<std::uint8_t> ((bits >> 28) & 0x0F),
             static_cast<std::uint8_t> ((bits >> 21) & 0x7F),
             static_cast<std::uint8_t> ((bits >> 14) & 0x7F),
             static_cast<std::uint8_t> ((bits >> 7) & 0x7F),
             static_cast<std::uint8_t> (bits & 0x7F) };
}

Mensaje informeParametroLargo (int n, float valor)
{
    const auto v = bytesFloatLargo (valor);
    const std::array<std::uint8_t, 9> p { 0x7D, 0x24, 0x31, static_cast<std::uint8_t> (n), v[0], v[1], v[2], v[3], v[4] };
    return enSysEx (p);
}

Mensaje informeParametroCorto (int n, std::uint8_t valor)
{
    const std::array<std::uint8_t, 5> p { 0x7D, 0x24, 0x31, static_cast<std::uint8_t> (n), valor };
    return enSysEx (p);
}

Mensaje informeMapaCC (const std::array<std::uint8_t, wire::kFilas>& mapa)
{
    std::array<std::uint8_t, 2 + wire::kFilas> p { 0x7D, 0x22 };
    std::copy (mapa.begin(), mapa.end(), p.begin() + 2);
    return enSysEx (p);
}

Mensaje informeSlotsAcordes (const std::array<std::uint8_t, wire::kSlots>& s) { return informeSlots (0x43, 0x1A, s); }
Mensaje informeSlotsEscalas (const std::array<std::uint8_t, wire::kSlots>& s) { return informeSlots (0x33, 0x4A, s); }

//==============================================================================
InstrumentSimulator::InstrumentSimulator()
    : mapa (kMapaDeFabrica),
      tablas (wire::kTablas, Tabla {}),
      empaquetados (wire::kTablas * wire::kSegmentos, wire::Empaquetado {}),
      cortesRecibidos (wire::kTablas * wire::kSegmentos, 0)
{
    // Slots start as the identity, slot i holding i.
    for (std::uint8_t i = 0; i < wire::kSlots; ++i)
        acordes[i] = escalas[i] = i;

    valores.fill (0.5f);
    // These rows start at 0.0 rather than 0.5.
    for (const int fila : { 1, wire::kFilaChord, wire::kFilaScale, 4, wire::kFilaGenerator, wire::kFilaTexture, wire::kFilaFreeze })
        valores[static_cast<std::size_t> (fila)] = 0.0f;

    // -1 marks a controller that has not been sent.
    controles.fill (-1);
}

std::vector<Mensaje> InstrumentSimulator::recibirTodos (const std::vector<Mensaje>& mensajes)
{
    std::vector<Mensaje> respuestas;
    for (const auto& m : mensajes)
        for (auto& r : recibir (m))
            respuestas.push_back (std::move (r));
    return respuestas;
}

std::vector<Mensaje> InstrumentSimulator::recibir (const Mensaje& m)
{
    // Only three-byte messages with status B0 count as control changes; those on other channels go
    // through `payloadDe` and are ignored.
    if (m.size() == 3 && m[0] == 0xB0)
    {
        recibirControl (m);
        return {};
    }

    const auto d = payloadDe (m);
    if (d.empty())
    {
        ++mensajesIgnorados;
        return {};
    }
    return recibirSysEx (d);
}

void InstrumentSimulator::recibirControl (const Mensaje& m)
{
    // Data bytes must fit in 7 bits; this also keeps `controles[m[1]]` inside its 128 entries.
    if (m[1] > 127 || m[2] > 127)
    {
        ++mensajesIgnorados;
        return;
    }
    controles[m[1]] = m[2];
    historialControles.push_back ({ m[1], m[2] });
}

std::vector<Mensaje> InstrumentSimulator::recibirSysEx (const std::vector<std::uint8_t>& d)
{
    // Requests are checked before any write, and each answers without changing state.
    if (esPeticion (d, wire::payloadPedirMapaCC()))
        return { informeMapaCC (mapa) };
    if (esPeticion (d, wire::payloadPedirAcordes()))
        return { informeSlotsAcordes (acordes) };
    if (esPeticion (d, wire::payloadPedirEscalas()))
        return { informeSlotsEscalas (escalas) };
    if (esPeticion (d, wire::payloadPedirParametros()))
    {
        std::vector<Mensaje> informes;
        for (int n = 0; n < wire::kFilas; ++n)
            informes.push_back (informeParametroLargo (n, valores[static_cast<std::size_t> (n)]));
        return informes;
    }

    if (d.size() == wire::kLongitudMapaCC && esCabecera (d, 0x12, 0x23))
    {
        // The bytes after the three header bytes replace `mapa`.
        std::copy (d.begin() + 3, d.end(), mapa.begin());
        ++mapasRecibidos;
    }
    else if (d.size() == wire::kLongitudSlots && esCabecera (d, 0x2A, 0x55))
    {
        std::copy (d.begin() + 3, d.begin() + 3 + wire::kSlots, acordes.begin());
        // The last byte of a slot message is its count byte.
        cuentaAcordes = d.back();
        ++acordesRecibidos;
    }
    else if (d.size() == wire::kLongitudSlots && esCabecera (d, 0x1A, 0x45))
    {
        std::copy (d.begin() + 3, d.begin() + 3 + wire::kSlots, escalas.begin());
        cuentaEscalas = d.back();
        ++escalasRecibidas;
    }
    else if (d.size() == 5 && esCabecera (d, 0x17, 0x1D))
        guardados.push_back ({ d[3] != 0, d[4] != 0 });
    else if (d.size() == wire::kLongitudTrozo && d[0] == wire::kFabricante && d[1] == 0x29)
        recibirTrozo (d);
    else
        ++mensajesIgnorados;

    return {};
}

void InstrumentSimulator::recibirTrozo (const std::vector<std::uint8_t>& d)
{
    // d[2] of 0x33 selects cut 0 and 0x34 cut 1; `t` and `s` come from unsigned bytes, so only
    // their upper bounds need checking.
    const int k = d[2] - 0x33;
    const int t = d[3];
    const int s = d[4];
    if (k < 0 || k > 1 || t >= wire::kTablas || s >= wire::kSegmentos)
    {
        ++mensajesIgnorados;
        return;
    }

    // With 16 segments, table 2 segment 3 is index 35; cut k lands at offset k × `kBytesCorte`
    // within that segment.
    const auto idx = static_cast<std::size_t> (t * wire::kSegmentos + s);
    std::copy (d.begin() + 5, d.end(), empaquetados[idx].begin() + k * wire::kBytesCorte);
    // A repeated cut overwrites its bytes and leaves the bit as it was.
    cortesRecibidos[idx] = static_cast<std::uint8_t> (cortesRecibidos[idx] | (1 << k));
    ++trozosRecibidos;

    // Samples are written only when both cuts are present; a cut re-sent later unpacks the whole
    // segment again.
    if (! segmentoCompleto (t, s))
        return;

    const auto fuente = desempaquetar (empaquetados[idx]);
    auto& tabla = tablas[static_cast<std::size_t> (t)];
    for (int i = 0; i < wire::kMuestrasSegmento; ++i)
    {
        // Samples are little-endian: lo 0x34 and hi 0xFF give 0xFF34, which is -204.
        const auto lo = fuente[static_cast<std::size_t> (2 * i)];
        const auto hi = fuente[static_cast<std::size_t> (2 * i + 1)];
        tabla[static_cast<std::size_t> (s * wire::kMuestrasSegmento + i)] =
            static_cast<std::int16_t> (static_cast<std::uint16_t> (lo | (hi << 8)));
    }
}

bool InstrumentSimulator::segmentoCompleto (int tabla, int segmento) const
{
    // The value 3 means bits 0 and 1 are both set, so both cuts have arrived.
    return cortesRecibidos[static_cast<std::size_t> (tabla * wire::kSegmentos + segmento)] == 3;
}

} // namespace quelmora::test
