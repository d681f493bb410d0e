// The threads each instance runs of its own: what they are called, that an
// idle instance leaves the system alone, that work wakes them at once, and
// that removing an instance waits on no polling loop for them.
#include "support/HilosDelProceso.h"
#include "support/ProcesoHijo.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace quelmora::test;
using namespace std::chrono_literals;

namespace
{
    // Waits (at most 5 s) until the queue's upkeep has taken no turn for a
    // while: it has gone to sleep. Its turn count then.
    int hastaQueDuerma (const ColaSalida& cola)
    {
        const auto limite = std::chrono::steady_clock::now() + 5s;
        auto visto = cola.turnosDeMantenimiento();
        while (std::chrono::steady_clock::now() < limite)
        {
            std::this_thread::sleep_for (300ms);
            const auto ahora = cola.turnosDeMantenimiento();
            if (ahora == visto)
                break;
            visto = ahora;
        }
        return visto;
    }
}

// Each instance runs two threads of its own, which ps, top and debuggers show
// by names of their own (Linux keeps 15 bytes of a name; a longer one is
// refused and the thread shows under the host's). While nothing is queued
// and nothing logged, they sleep: a session of many idle instances costs
// the system nothing.
TEST (HilosPropios, EachInstanceRunsTwoNamedThreadsThatSleepWhileIdle)
{
    // The framework's own threads (its timer among them) exist before.
    QuelmoraProAudioProcessor primera;

    constexpr int instancias = 4;
    const auto antes = hilosDelProceso();
    std::vector<std::unique_ptr<QuelmoraProAudioProcessor>> procesadores;
    for (int i = 0; i < instancias; ++i)
        procesadores.push_back (std::make_unique<QuelmoraProAudioProcessor>());
    const auto propios = hilosNuevos (antes, hilosDelProceso());

    std::multiset<std::string> nombres;
    for (const auto h : propios)
        nombres.insert (nombreDelHilo (h));
    std::multiset<std::string> esperados;
    for (int i = 0; i < instancias; ++i)
        esperados.insert ({ "Quelmora log", "Quelmora queue" });
    EXPECT_EQ (nombres, esperados);

    for (const auto& p : procesadores)
        hastaQueDuerma (p->midiSalida);
    const auto cambios = cambiosDeContexto (propios);
    std::this_thread::sleep_for (2s);
    const auto despertares = cambiosDeContexto (propios) - cambios;
    EXPECT_LE (despertares, 2 * 10 * instancias) << "wake-ups in 2 s of " << instancias << " idle instances";
}

// Work wakes a sleeping instance at once: the first message for the
// instrument after a pause gets the upkeep's turn right away, and a report's
// line goes out right away.
TEST (HilosPropios, WorkWakesAnIdleInstanceAtOnce)
{
    QuelmoraProAudioProcessor p;
    const auto dormido = hastaQueDuerma (p.midiSalida);

    p.encolar (juce::MidiMessage::controllerEvent (1, 7, 100));
    // Asleep, it would never take a turn: a second is only a bound for a
    // loaded machine.
    const auto limite = std::chrono::steady_clock::now() + 1s;
    while (p.midiSalida.turnosDeMantenimiento() == dormido && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for (1ms);
    EXPECT_GT (p.midiSalida.turnosDeMantenimiento(), dormido) << "the upkeep slept on";
    bloquesHastaVaciar (p);

    testing::internal::CaptureStdout();
    const std::vector<juce::uint8> escalas { 0xF0, 0x7D, 0x33, 0x4A, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xF7 };
    bloque (p, entradaDe ({ escalas }));
    std::this_thread::sleep_for (1s);
    const auto salida = testing::internal::GetCapturedStdout();
    EXPECT_NE (salida.find ("4A 00 01 02 03 04 05 06 07 08 09 0A"), std::string::npos) << "no line yet: " << salida;
}

// Removing an instance wakes its threads and joins them, idle or just given
// work: the removing thread sleeps in no polling loop meanwhile. In a
// program of its own, which counts the sleeps.
TEST (HilosPropios, RemovingAnInstanceWaitsOnNoPollingLoop)
{
    const auto r = ejecutar ({ QUELMORA_BORRADO_SIN_ESPERA });
    ASSERT_EQ (r.estado, 0) << r.errores;
    EXPECT_EQ (r.errores, "0 0 0 0\n") << "sleeps while deleting the queue and the output, idle, then busy";
}
