#pragma once

// A stand-in for the external instrument: fed the plug-in's MIDI output one
// raw message at a time, it records what it was sent and answers requests
// with reports in the instrument's formats.

#include "device/WireProtocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelmora::test
{

using Mensaje = std::vector<std::uint8_t>; // one complete MIDI message

// F0, payload, F7.
Mensaje enSysEx (const std::uint8_t* payload, std::size_t longitud);

template <std::size_t N>
Mensaje enSysEx (const std::array<std::uint8_t, N>& payload) { return enSysEx (payload.data(), N); }

// The payload of a SysEx message (the bytes between F0 and F7); empty for anything else.
std::vector<std::uint8_t> payloadDe (const Mensaje& m);

// The long-form value bytes of a number: its 32 bits as 4 + 7 + 7 + 7 + 7, high first.
std::array<std::uint8_t, 5> bytesFloatLargo (float valor);

Mensaje informeParametroLargo (int n, float valor);        // F0 7D 24 31 n b b b b b F7
Mensaje informeParametroCorto (int n, std::uint8_t valor); // F0 7D 24 31 n v F7
Mensaje informeMapaCC (const std::array<std::uint8_t, wire::kFilas>& mapa);
Mensaje informeSlotsAcordes (const std::array<std::uint8_t, wire::kSlots>& slots);
Mensaje informeSlotsEscalas (const std::array<std::uint8_t, wire::kSlots>& slots);

class InstrumentSimulator
{
public:
    using Tabla = std::array<std::int16_t, wire::kMuestrasTabla>;

    InstrumentSimulator();

    // Takes one message; returns the reports it answers with (full SysEx messages).
    std::vector<Mensaje> recibir (const Mensaje& mensaje);
    std::vector<Mensaje> recibirTodos (const std::vector<Mensaje>& mensajes);

    //--------------------------------------------------------------------------
    // Its own state, reported on request. Starts at the built-in assignments,
    // slots 0..10 and the plug-in's defaults (0.5 for the floats, 0 otherwise);
    // tests may set it. A received map or slot message replaces it. Control
    // changes do not move `valores`: they are only recorded.
    std::array<std::uint8_t, wire::kFilas> mapa {};
    std::array<std::uint8_t, wire::kSlots> acordes {};
    std::array<std::uint8_t, wire::kSlots> escalas {};
    std::array<float, wire::kFilas> valores {};

    //--------------------------------------------------------------------------
    // What it was sent.
    struct ControlChange { int cc; int valor; };
    struct Guardado { bool a; bool b; };

    std::array<int, 128> controles {};         // last value per controller on channel 1, -1 if none
    std::vector<ControlChange> historialControles; // every channel-1 control change, in order
    int mapasRecibidos = 0;
    int acordesRecibidos = 0;
    int escalasRecibidas = 0;
    int cuentaAcordes = -1; // count byte of the last chord slot message
    int cuentaEscalas = -1;
    std::vector<Guardado> guardados;
    int trozosRecibidos = 0;
    int mensajesIgnorados = 0;

    // Samples of the 16 table slots as the chunks left them (0 where nothing arrived yet).
    std::vector<Tabla> tablas;

    // Whether both chunks of a segment of table t have arrived.
    bool segmentoCompleto (int tabla, int segmento) const;

private:
    void recibirControl (const Mensaje& m);
    std::vector<Mensaje> recibirSysEx (const std::vector<std::uint8_t>& d);
    void recibirTrozo (const std::vector<std::uint8_t>& d);

    std::vector<wire::Empaquetado> empaquetados; // [tabla * 16 + segmento]
    std::vector<std::uint8_t> cortesRecibidos;   // bit k: cut k of that segment arrived
};

} // namespace quelmora::test
