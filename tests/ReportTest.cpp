// The instrument's reports fed into the plug-in's MIDI input: what they set,
// what they hand to the window, what they log, and what they never send back.
#include "editor/PluginEditor.h"
#include "editor/ReportReceiver.h"
#include "support/InstrumentSimulator.h"
#include "support/ProcessorHarness.h"
#include "support/ProcesoHijo.h"
#include "support/PruebasVentana.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace quelmora::test;
using quelmora::herramientas::bombearMensajes;
namespace wire = quelmora::wire;
using wire::kFilas;

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // What a window's receiving operations were handed, in order.
    struct Recibido
    {
        std::vector<std::string> entregas;

        ReportReceiver::Callbacks callbacks()
        {
            auto slots = [] (const char* que, const unsigned char* s) {
                std::string t = que;
                for (int i = 0; i < 11; ++i)
                    t += " " + std::to_string (s[i]);
                return t;
            };
            return { [this] (int sel) { entregas.push_back ("acorde " + std::to_string (sel)); },
                     [this] { entregas.push_back ("mapa"); },
                     [this, slots] (const unsigned char* s) { entregas.push_back (slots ("escalas", s)); },
                     [this, slots] (const unsigned char* s) { entregas.push_back (slots ("acordes", s)); } };
        }
    };

    std::array<float, kFilas> valoresReales (QuelmoraProAudioProcessor& p)
    {
        std::array<float, kFilas> v {};
        for (int n = 0; n < kFilas; ++n)
            v[(size_t) n] = p.apvts.getRawParameterValue (filaPorNumero (n)->id)->load();
        return v;
    }

    std::array<int, kFilas> mapaActual()
    {
        std::array<int, kFilas> m {};
        for (int n = 0; n < kFilas; ++n)
            m[(size_t) n] = filaPorNumero (n)->cc.load();
        return m;
    }

    std::array<std::uint8_t, kFilas> mapaDeFabricaMas (int delta)
    {
        std::array<std::uint8_t, kFilas> m {};
        for (int n = 0; n < kFilas; ++n)
            m[(size_t) n] = (std::uint8_t) (filaPorNumero (n)->cc.load() + delta);
        return m;
    }

    std::string volcado (const char* prefijo, const Bytes& mensaje)
    {
        std::string t = prefijo;
        char hex[4];
        for (size_t i = 1; i + 1 < mensaje.size(); ++i)
        {
            std::snprintf (hex, sizeof (hex), "%02X ", mensaje[i]);
            t += hex;
        }
        return t + "\n";
    }

    const std::string lineaMapaCargado = "\xE2\x9C\x85 Mapa CC cargado correctamente (21 + 11 par\xC3\xA1metros)\n";

    std::vector<Evento> comoEntrada (const std::vector<Bytes>& mensajes)
    {
        std::vector<Evento> r;
        for (const auto& m : mensajes)
            r.push_back ({ 0, m });
        return r;
    }

    const std::array<std::uint8_t, 11> slotsA { 3, 1, 4, 1, 5, 9, 2, 6, 99, 99, 99 };
    const std::array<std::uint8_t, 11> slotsB { 29, 0, 99, 99, 99, 99, 99, 99, 99, 99, 99 };

    class Reports : public ::testing::Test
    {
    protected:
        GuardaMapaCC mapa;
    };
}

//==============================================================================
TEST_F (Reports, ParameterReportsSetTheirParameterPassThroughAndSendNothingBack)
{
    const Bytes nan { 0xF0, 0x7D, 0x24, 0x31, 0x05, 0x07, 0x7E, 0x00, 0x00, 0x00, 0xF7 };
    struct Caso { const char* nombre; Bytes informe; int escalas; const char* id; float real; };
    const Caso casos[] = {
        { "frequency 0.25", { 0xF0, 0x7D, 0x24, 0x31, 0x00, 0x03, 0x74, 0x00, 0x00, 0x00, 0xF7 }, 11, "frequency", 0.25f },
        { "density 2.0 limited", informeParametroLargo (5, 2.0f), 11, "density", 1.0f },
        { "density -1.0 limited", informeParametroLargo (5, -1.0f), 11, "density", 0.0f },
        { "cutoff 0.8", informeParametroLargo (17, 0.8f), 11, "cutoff", 0.8f },
        { "generator short 2", { 0xF0, 0x7D, 0x24, 0x31, 0x09, 0x02, 0xF7 }, 11, "generator", 2.0f },
        { "generator short 7", { 0xF0, 0x7D, 0x24, 0x31, 0x09, 0x07, 0xF7 }, 11, "generator", 4.0f },
        { "frequency short 40 is 0", { 0xF0, 0x7D, 0x24, 0x31, 0x00, 0x40, 0xF7 }, 11, "frequency", 0.0f },
        { "freeze short 1", { 0xF0, 0x7D, 0x24, 0x31, 0x13, 0x01, 0xF7 }, 11, "freeze", 1.0f },
        // 11/12 of 0..11, which the int parameter holds as its nearest whole number
        { "scale 1.0 of 11", informeParametroLargo (3, 1.0f), 11, "scale", 10.0f },
        { "scale 1.0 of 3", informeParametroLargo (3, 1.0f), 3, "scale", 8.0f },
        { "chord_space 0.75", informeParametroLargo (24, 0.75f), 11, "chord_space", 0.75f },
        { "space row short is 0", informeParametroCorto (31, 0x40), 11, "reverb_space", 0.0f },
        { "n = 32", informeParametroLargo (32, 0.1f), 11, nullptr, 0 },
        { "NaN", nan, 11, nullptr, 0 },
        { "chord only selects", informeParametroLargo (2, 1.0f), 11, nullptr, 0 },
    };
    for (const auto& c : casos)
    {
        QuelmoraProAudioProcessor p;
        p.numEscalas = c.escalas;
        auto esperado = valoresReales (p);
        if (c.id != nullptr)
            esperado[(size_t) numeroPorId (c.id)] = c.real;

        EXPECT_EQ (bloque (p, entradaDe ({ c.informe })), comoEntrada ({ c.informe })) << c.nombre;
        const auto valores = valoresReales (p);
        for (int n = 0; n < kFilas; ++n)
            EXPECT_NEAR (valores[(size_t) n], esperado[(size_t) n], 1e-6f) << c.nombre << ": " << filaPorNumero (n)->id;
        EXPECT_TRUE (bloque (p).empty()) << c.nombre;
    }
}

TEST_F (Reports, AnythingElseIsLeftAloneAndNotLogged)
{
    const auto mapaPropio = wire::payloadMapaCC (mapaActual()); // the plug-in's own 35-byte map
    Bytes slotsMalCabecera = informeSlotsAcordes (slotsA);
    slotsMalCabecera[3] = 0x1B;
    Bytes otroFabricante = informeParametroLargo (5, 0.1f);
    otroFabricante[1] = 0x7E;
    Bytes mapaCorto = informeMapaCC (mapaDeFabricaMas (1));
    mapaCorto.erase (mapaCorto.end() - 2);
    Bytes informeLargo8 = informeParametroLargo (5, 0.1f);
    informeLargo8.erase (informeLargo8.end() - 2);

    const std::vector<Bytes> ajenos {
        enSysEx (mapaPropio), slotsMalCabecera, otroFabricante, mapaCorto, informeLargo8,
        { 0xF0, 0x7D, 0x24, 0x31, 0x05, 0x01, 0x02, 0xF7 }, { 0xF0, 0x7D, 0x17, 0x1D, 0x01, 0x01, 0xF7 },
        { 0x90, 60, 100 },
    };

    testing::internal::CaptureStdout();
    {
        QuelmoraProAudioProcessor p;
        Recibido r;
        ReportReceiver receptor (p, r.callbacks());
        const auto antes = valoresReales (p);

        EXPECT_EQ (bloque (p, entradaDe (ajenos)), comoEntrada (ajenos));
        receptor.entregarPendientes();
        EXPECT_TRUE (r.entregas.empty());
        EXPECT_EQ (valoresReales (p), antes);
        EXPECT_EQ (mapaActual(), mapa.ccs);
    }
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}

TEST_F (Reports, ChordReportOnlySelectsInTheOpenWindowsChordList)
{
    QuelmoraProAudioProcessor p;
    p.numAcordes = 6;
    const auto antes = valoresReales (p);
    {
        Recibido r;
        ReportReceiver receptor (p, r.callbacks());
        for (float v : { 1.0f, 0.5f, 0.0f })
        {
            const auto informe = informeParametroLargo (2, v);
            EXPECT_EQ (bloque (p, entradaDe ({ informe })), comoEntrada ({ informe }));
        }
        receptor.entregarPendientes();
        EXPECT_EQ (r.entregas, (std::vector<std::string> { "acorde 5", "acorde 3", "acorde 0" }));
    }

    // With no window open the selection goes nowhere, and is not kept for the next one.
    bloque (p, entradaDe ({ informeParametroLargo (2, 1.0f) }));
    Recibido r;
    ReportReceiver receptor (p, r.callbacks());
    receptor.entregarPendientes();
    EXPECT_TRUE (r.entregas.empty());
    EXPECT_EQ (valoresReales (p), antes);
    EXPECT_TRUE (bloque (p).empty());
}

TEST_F (Reports, MapReportRewritesTheSharedMapLogsItAndTellsTheWindow)
{
    auto nuevo = mapaDeFabricaMas (20);
    nuevo[19] = 0x7F; // freeze
    const auto informe = informeMapaCC (nuevo);

    testing::internal::CaptureStdout();
    {
        QuelmoraProAudioProcessor p, otro;
        Recibido r;
        ReportReceiver receptor (p, r.callbacks());

        EXPECT_EQ (bloque (p, entradaDe ({ informe })), comoEntrada ({ informe }));
        receptor.entregarPendientes();
        EXPECT_EQ (r.entregas, (std::vector<std::string> { "mapa" }));
        EXPECT_EQ (parametros[19].cc.load(), 127);
        EXPECT_EQ (parametros[0].cc.load(), 21);
        EXPECT_EQ (parametros_space[10].cc.load(), 110);
        EXPECT_TRUE (bloque (p).empty());

        // Every instance in the process now sends on the new numbers.
        otro.parameterChanged ("density", 0.5f);
        otro.parameterChanged ("freeze", 1.0f);
        otro.parameterChanged ("reverb_space", 1.0f);
        EXPECT_EQ (bloque (otro), (std::vector<Evento> { cc (26, 64), cc (127, 127), cc (110, 127) }));
    }
    EXPECT_EQ (testing::internal::GetCapturedStdout(), volcado ("Mensaje SysEx CC: ", informe) + lineaMapaCargado);
}

TEST_F (Reports, ABurstOfReportsInOneBlockIsLoggedWholeAndInOrder)
{
    std::vector<Bytes> rafaga;
    std::string esperado;
    for (int i = 0; i < 1000; ++i)
    {
        auto slots = slotsA;
        slots[0] = (std::uint8_t) (i % 128);
        if (i % 3 == 0)
        {
            rafaga.push_back (informeSlotsEscalas (slots));
            esperado += volcado ("Mensaje SysEx Escalas: ", rafaga.back());
        }
        else if (i % 3 == 1)
        {
            rafaga.push_back (informeSlotsAcordes (slots));
            esperado += volcado ("Mensaje SysEx Acordes: ", rafaga.back());
        }
        else
        {
            rafaga.push_back (informeMapaCC (mapaDeFabricaMas (i % 7)));
            esperado += volcado ("Mensaje SysEx CC: ", rafaga.back()) + lineaMapaCargado;
        }
    }

    testing::internal::CaptureStdout();
    {
        QuelmoraProAudioProcessor p;
        bloque (p, entradaDe (rafaga));
    }
    EXPECT_EQ (testing::internal::GetCapturedStdout(), esperado);
}

//==============================================================================
TEST_F (Reports, HandOffsReachTheOpenWindowInDecodeOrderWithCopiesOfTheirData)
{
    QuelmoraProAudioProcessor p;
    Recibido r;
    ReportReceiver receptor (p, r.callbacks());

    juce::MidiBuffer entrada = entradaDe ({ informeSlotsEscalas (slotsA), informeParametroLargo (2, 1.0f) });
    const auto mapaMsg = informeMapaCC (mapaDeFabricaMas (0));
    const auto acordesMsg = informeSlotsAcordes (slotsB);
    entrada.addEvent (juce::MidiMessage (mapaMsg.data(), (int) mapaMsg.size()), 10);
    entrada.addEvent (juce::MidiMessage (acordesMsg.data(), (int) acordesMsg.size()), 20);
    bloque (p, entrada); // the host's buffer is gone once the block returns
    bloque (p, entradaDe ({ informeSlotsAcordes (slotsA) }));

    receptor.entregarPendientes();
    EXPECT_EQ (r.entregas, (std::vector<std::string> {
        "escalas 3 1 4 1 5 9 2 6 99 99 99", "acorde 10", "mapa",
        "acordes 29 0 99 99 99 99 99 99 99 99 99", "acordes 3 1 4 1 5 9 2 6 99 99 99" }));
}

TEST_F (Reports, TheWindowsTimerDeliversOnTheMessageThread)
{
    QuelmoraProAudioProcessor p;
    Recibido r;
    ReportReceiver receptor (p, r.callbacks());
    bloque (p, entradaDe ({ informeSlotsEscalas (slotsB), informeSlotsAcordes (slotsA) }));

    for (int i = 0; i < 200 && r.entregas.size() < 2; ++i)
        bombearMensajes (10);
    EXPECT_EQ (r.entregas, (std::vector<std::string> {
        "escalas 29 0 99 99 99 99 99 99 99 99 99", "acordes 3 1 4 1 5 9 2 6 99 99 99" }));
}

TEST_F (Reports, AnEditorCountsAsOpenFromItsConstructionToItsDestruction)
{
    QuelmoraProAudioProcessor p;
    EXPECT_EQ (p.editorAbierto(), 0);
    int primera = 0;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<QuelmoraProAudioProcessorEditor*> (editor.get()), nullptr);
        primera = p.editorAbierto();
        EXPECT_NE (primera, 0);
        bloque (p, entradaDe ({ informeSlotsEscalas (slotsA) }));
    }
    EXPECT_EQ (p.editorAbierto(), 0);

    // What the first window left behind does not reach the next one.
    Recibido r;
    ReportReceiver receptor (p, r.callbacks());
    EXPECT_NE (p.editorAbierto(), primera);
    receptor.entregarPendientes();
    EXPECT_TRUE (r.entregas.empty());
}

TEST_F (Reports, InstrumentAnswersASyncRequestEndToEnd)
{
    InstrumentSimulator sim;
    sim.mapa = mapaDeFabricaMas (30);
    sim.acordes = slotsA;
    sim.escalas = slotsB;
    sim.valores[0] = 0.25f;  // frequency
    sim.valores[2] = 1.0f;   // chord: selects the last listed entry
    sim.valores[5] = 2.0f;   // density: limited to 1
    sim.valores[19] = 1.0f;  // freeze
    sim.valores[24] = 0.75f; // chord_space

    QuelmoraProAudioProcessor p;
    Recibido r;
    ReportReceiver receptor (p, r.callbacks());

    p.syncParamsRecibir();
    std::vector<Mensaje> peticiones;
    for (const auto& e : bloque (p))
        peticiones.push_back (e.bytes);
    const auto respuestas = sim.recibirTodos (peticiones);
    ASSERT_EQ (respuestas.size(), 3u + 32u);

    EXPECT_EQ (bloque (p, entradaDe (respuestas)), comoEntrada (respuestas)); // nothing echoed
    EXPECT_TRUE (bloque (p).empty());

    for (int n = 0; n < kFilas; ++n)
        EXPECT_EQ (filaPorNumero (n)->cc.load(), sim.mapa[(size_t) n]);
    const auto v = valoresReales (p);
    EXPECT_FLOAT_EQ (v[0], 0.25f);
    EXPECT_FLOAT_EQ (v[2], 0.0f);
    EXPECT_FLOAT_EQ (v[5], 1.0f);
    EXPECT_FLOAT_EQ (v[19], 1.0f);
    EXPECT_FLOAT_EQ (v[24], 0.75f);
    EXPECT_FLOAT_EQ (v[10], 0.5f);

    receptor.entregarPendientes();
    EXPECT_EQ (r.entregas, (std::vector<std::string> {
        "mapa", "escalas 29 0 99 99 99 99 99 99 99 99 99", "acordes 3 1 4 1 5 9 2 6 99 99 99", "acorde 10" }));
}

//==============================================================================
// A report's own change is not sent back, while host automation on another
// thread still sends every change it makes.
TEST (ReportConcurrency, NoEchoWhileAutomationMovesOtherParameters)
{
    GuardaMapaCC mapa;
    QuelmoraProAudioProcessor p;

    constexpr int cambios = 4000;
    std::atomic<bool> automatizacionTerminada { false };
    std::atomic<int> bloquesHechos { 0 };
    int enviadosCutoff = 0;
    std::vector<int> density;
    auto recoger = [&] (const std::vector<Evento>& salida) {
        for (const auto& e : salida)
        {
            if (e.bytes.size() != 3)
                continue;
            if (e.bytes[1] == 18)
                ++enviadosCutoff;
            if (e.bytes[1] == 6)
                density.push_back (e.bytes[2]);
        }
    };

    std::thread audio ([&] {
        const auto a = informeParametroLargo (17, 0.25f);
        const auto b = informeParametroLargo (17, 0.75f);
        for (int i = 0; ! automatizacionTerminada.load(); ++i)
        {
            recoger (bloque (p, entradaDe ({ i % 2 == 0 ? a : b })));
            ++bloquesHechos;
        }
        recoger (bloquesHastaVaciar (p));   // what piled up beyond a block's share
    });

    // Host automation of "density", kept in step with the blocks so that
    // every block sees both a report and some automation.
    auto* parametro = p.apvts.getParameter ("density");
    for (int i = 0; i < cambios; ++i)
    {
        parametro->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
        while (bloquesHechos.load() < i / 4)
            std::this_thread::yield();
    }
    automatizacionTerminada = true;
    audio.join();

    EXPECT_EQ (enviadosCutoff, 0);
    ASSERT_EQ (density.size(), (size_t) cambios);
    for (int i = 0; i < cambios; ++i)
        ASSERT_EQ (density[(size_t) i], i % 2 == 0 ? 127 : 0) << i;
}

//==============================================================================
// Windows closed, or the processor destroyed, with hand-offs and log lines
// still pending (run under AddressSanitizer too).
TEST (HandOffLifetime, EditorClosedWithHandOffsPending)
{
    GuardaMapaCC mapa;
    testing::internal::CaptureStdout();
    {
        QuelmoraProAudioProcessor p;
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
            bloque (p, entradaDe ({ informeSlotsEscalas (slotsA), informeParametroLargo (2, 1.0f),
                                    informeMapaCC (mapaDeFabricaMas (0)), informeSlotsAcordes (slotsB) }));
        }
        bombearMensajes (100);

        Recibido r;
        ReportReceiver receptor (p, r.callbacks());
        bombearMensajes (100);
        EXPECT_TRUE (r.entregas.empty());

        bloque (p, entradaDe ({ informeSlotsAcordes (slotsB) }));
        receptor.entregarPendientes();
        EXPECT_EQ (r.entregas, (std::vector<std::string> { "acordes 29 0 99 99 99 99 99 99 99 99 99" }));
    }
    testing::internal::GetCapturedStdout();
}

TEST (HandOffLifetime, ProcessorDestroyedWithHandOffsAndLinesPending)
{
    GuardaMapaCC mapa;
    std::vector<Bytes> informes;
    for (int i = 0; i < 50; ++i)
        informes.push_back (i % 2 ? informeSlotsAcordes (slotsA) : informeMapaCC (mapaDeFabricaMas (0)));

    testing::internal::CaptureStdout();
    {
        auto p = std::make_unique<QuelmoraProAudioProcessor>();
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        bloque (*p, entradaDe (informes));
        editor.reset();
        bloque (*p, entradaDe (informes));
        p.reset();
        bombearMensajes (50);
    }
    const auto salida = testing::internal::GetCapturedStdout();
    // 100 reports: 50 slot lines, 50 map lines with their success lines.
    EXPECT_EQ (std::count (salida.begin(), salida.end(), '\n'), 150);
}

TEST (HandOffLifetimeConcurrency, WindowsOpenAndCloseWhileTheAudioThreadDecodes)
{
    GuardaMapaCC mapa;
    testing::internal::CaptureStdout();
    {
        QuelmoraProAudioProcessor p;
        std::atomic<bool> terminado { false };
        std::thread audio ([&] {
            std::uint8_t k = 0;
            while (! terminado.load())
            {
                k = (std::uint8_t) ((k + 1) % 100);
                std::array<std::uint8_t, 11> s;
                s.fill (k);
                bloque (p, entradaDe ({ informeSlotsEscalas (s), informeParametroLargo (2, 0.5f),
                                        informeSlotsAcordes (s), informeMapaCC (mapaDeFabricaMas (0)) }));
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

        int recibidas = 0;
        for (int i = 0; i < 60; ++i)
        {
            if (i % 3 == 0)
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
                bombearMensajes (5);
                continue;
            }
            Recibido r;
            {
                ReportReceiver receptor (p, r.callbacks());
                for (int j = 0; j < 3; ++j)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                    receptor.entregarPendientes();
                }
            }
            for (const auto& e : r.entregas)
            {
                // Slot data arrives whole: all eleven bytes from one report.
                if (e.rfind ("escalas", 0) == 0 || e.rfind ("acordes", 0) == 0)
                {
                    const auto primero = e.substr (8, e.find (' ', 8) - 8);
                    std::string todos = e.substr (0, 7);
                    for (int b = 0; b < 11; ++b)
                        todos += " " + primero;
                    ASSERT_EQ (e, todos);
                }
                else // the chord entry depends on the slot counts the windows in between stored
                    ASSERT_TRUE (e == "mapa" || e.rfind ("acorde ", 0) == 0) << e;
            }
            recibidas += (int) r.entregas.size();
        }
        terminado = true;
        audio.join();
        EXPECT_GT (recibidas, 0);
    }
    testing::internal::GetCapturedStdout();
}

namespace
{
    // Far more than a pipe or a terminal holds: 600 maps of two lines each,
    // ~100 KB, and the lines they log.
    struct MuchosMapas
    {
        static constexpr int lineas = 1200;
        std::vector<Bytes> informes;
        std::string esperado;

        MuchosMapas()
        {
            for (int i = 0; i < lineas / 2; ++i)
            {
                informes.push_back (informeMapaCC (mapaDeFabricaMas (i % 7)));
                esperado += volcado ("Mensaje SysEx CC: ", informes.back()) + lineaMapaCargado;
            }
        }

        // A hundred reports per block.
        void enBloques (QuelmoraProAudioProcessor& p) const
        {
            for (auto i = informes.begin(); i != informes.end(); i += 100)
                bloque (p, entradaDe ({ i, i + 100 }));
        }
    };

    // A diagnostic output of its own, handed the given map reports.
    std::unique_ptr<RegistroDiagnostico> registrarMapas (const std::vector<Bytes>& informes)
    {
        auto registro = std::make_unique<RegistroDiagnostico>();
        for (const auto& m : informes)
            registro->anotar (RegistroDiagnostico::Tipo::mapaCC, m.data() + 1, m.size() - 2);
        return registro;
    }

    bool salidaBloqueante()
    {
        return (::fcntl (1, F_GETFL) & O_NONBLOCK) == 0;
    }

    template <typename T>
    double segundosEnBorrar (std::unique_ptr<T>& objeto)
    {
        const auto t0 = std::chrono::steady_clock::now();
        objeto.reset();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    }

    // What the reading end of a pipe or socket holds now.
    std::string leerSinEsperar (int fd)
    {
        ::fcntl (fd, F_SETFL, O_NONBLOCK);
        std::string leido;
        char trozo[4096];
        for (ssize_t n; (n = ::read (fd, trozo, sizeof (trozo))) > 0;)
            leido.append (trozo, (size_t) n);
        return leido;
    }
}

// Standard output turned into a pipe for the length of a test; the read end
// stays with the test (-1 once closed).
struct SalidaEnTubo
{
    int lectura = -1;
    int salvado = -1;

    SalidaEnTubo()
    {
        std::fflush (stdout);
        salvado = ::dup (1);
        int tubo[2];
        if (::pipe (tubo) != 0)
            return;
        ::dup2 (tubo[1], 1);
        ::close (tubo[1]);
        lectura = tubo[0];
    }

    // What the pipe holds now.
    std::string leer() const { return leerSinEsperar (lectura); }

    void restaurar()
    {
        if (salvado < 0)
            return;
        ::dup2 (salvado, 1);
        ::close (salvado);
        salvado = -1;
        std::clearerr (stdout);
    }

    ~SalidaEnTubo()
    {
        restaurar();
        if (lectura >= 0)
            ::close (lectura);
    }
};

// A host whose standard output is a pipe nobody reads any more: the
// diagnostic lines fail quietly instead of raising SIGPIPE in the host.
TEST (ReportDiagnostics, AClosedStandardOutputDoesNotEndTheHost)
{
    GuardaMapaCC mapa;
    SalidaEnTubo tubo;
    ASSERT_GE (tubo.lectura, 0);
    ::close (tubo.lectura);
    tubo.lectura = -1;

    {
        QuelmoraProAudioProcessor p;
        std::vector<Bytes> informes (20, informeMapaCC (mapaDeFabricaMas (0)));
        bloque (p, entradaDe (informes));
    } // the writer flushes what is pending as the processor goes

    tubo.restaurar();
    SUCCEED(); // still running
}

// A host whose standard output is a pipe that is still open but that nobody
// reads: the diagnostic lines wait or are dropped, and deleting an instance
// returns at once. What did get out are whole lines, in order, and the
// host's own descriptor is still blocking.
TEST (ReportDiagnostics, AStalledStandardOutputDoesNotHoldUpDeletingAnInstance)
{
    GuardaMapaCC mapa;
    SalidaEnTubo tubo;
    ASSERT_GE (tubo.lectura, 0);

    const MuchosMapas mapas;
    double segundos = 0;
    bool bloqueante = false;
    {
        auto p = std::make_unique<QuelmoraProAudioProcessor>();
        mapas.enBloques (*p);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));   // the writer has filled the pipe
        bloqueante = salidaBloqueante();
        segundos = segundosEnBorrar (p);
    }
    tubo.restaurar();

    EXPECT_LT (segundos, 1.0);
    EXPECT_TRUE (bloqueante) << "the host's own standard output was made non-blocking";

    // What the pipe holds: a prefix of the lines, ending on a line end.
    const auto leido = tubo.leer();
    ASSERT_FALSE (leido.empty());
    EXPECT_LT (leido.size(), mapas.esperado.size());
    EXPECT_EQ (leido.back(), '\n');
    EXPECT_EQ (mapas.esperado.compare (0, leido.size(), leido), 0);
}

namespace
{
    // In a forked child: standard output becomes a terminal that nobody reads,
    // as with a frozen ssh session or Ctrl-S. Returns its master side, or -1.
    int salidaATerminalSinLector()
    {
        const int maestro = ::posix_openpt (O_RDWR | O_NOCTTY);
        char nombre[128];
        if (maestro < 0 || ::grantpt (maestro) != 0 || ::unlockpt (maestro) != 0
            || ::ptsname_r (maestro, nombre, sizeof (nombre)) != 0)
            return -1;

        const int esclavo = ::open (nombre, O_WRONLY | O_NOCTTY);
        if (esclavo < 0 || ::dup2 (esclavo, 1) < 0)
            return -1;
        ::close (esclavo);
        return maestro;
    }

    // What reached the terminal so far, with its CR LF line ends back to LF.
    std::string leerTerminal (int maestro)
    {
        std::string leido;
        char trozo[4096];
        for (pollfd p { maestro, POLLIN, 0 }; ::poll (&p, 1, 50) == 1 && (p.revents & POLLIN) != 0;)
        {
            const auto n = ::read (maestro, trozo, sizeof (trozo));
            if (n <= 0)
                break;
            leido.append (trozo, (size_t) n);
        }
        leido.erase (std::remove (leido.begin(), leido.end(), '\r'), leido.end());
        return leido;
    }

    // From here on this process may not open anything non-blocking, as a
    // security policy could decide; everything else it may still do.
    bool negarAperturasSinBloqueo()
    {
        sock_filter filtro[] = {
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, args[2])),   // the flags' low half
            BPF_JUMP (BPF_JMP | BPF_JSET | BPF_K, O_NONBLOCK, 0, 1),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog programa { (unsigned short) std::size (filtro), filtro };
        return ::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
            && ::prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) == 0;
    }

    // Files this process writes can grow no further than `bytes`.
    bool limitarArchivos (rlim_t bytes)
    {
        rlimit l {};
        if (::getrlimit (RLIMIT_FSIZE, &l) != 0)
            return false;
        l.rlim_cur = bytes;
        return ::setrlimit (RLIMIT_FSIZE, &l) == 0;
    }
}

namespace
{
    // In a child: `preparar` makes standard output an output that stops
    // taking lines and returns what reads it so far (nothing when it could
    // not). Many maps' lines fill it, then the instance is deleted: that
    // takes well under a second, the host's own descriptor is still
    // blocking, and what got out is a prefix of the lines, in order, ending
    // on a line end where `lineasEnteras`.
    void borrarConLaSalidaParada (const MuchosMapas& mapas, const std::function<std::function<std::string()>()>& preparar,
                                  bool lineasEnteras)
    {
        const auto hijo = enProcesoHijo ([&] {
            const auto leer = preparar();
            if (! leer)
                return std::string ("could not prepare the output");

            auto p = std::make_unique<QuelmoraProAudioProcessor>();
            mapas.enBloques (*p);
            std::this_thread::sleep_for (std::chrono::milliseconds (100));   // the writer has filled it
            const bool bloqueante = salidaBloqueante();
            const auto segundos = segundosEnBorrar (p);
            return std::to_string (segundos) + (bloqueante ? " blocking\n" : " non-blocking\n") + leer();
        }, std::chrono::seconds (10));
        ASSERT_EQ (hijo.fallo, "");

        const auto fin = hijo.salida.find ('\n');
        ASSERT_NE (fin, std::string::npos) << hijo.salida;
        EXPECT_LT (std::stod (hijo.salida), 1.0);
        EXPECT_NE (hijo.salida.find (" blocking\n"), std::string::npos) << "the host's own standard output was made non-blocking";

        const auto leido = hijo.salida.substr (fin + 1);
        ASSERT_FALSE (leido.empty());
        EXPECT_LT (leido.size(), mapas.esperado.size());
        if (lineasEnteras)
            EXPECT_EQ (leido.back(), '\n');
        EXPECT_EQ (mapas.esperado.compare (0, leido.size(), leido), 0);
    }
}

// A host whose standard output is a terminal nobody reads: deleting an
// instance returns at once and the host goes on. A terminal may take part of
// a line. In a child, which a writer stuck in the terminal brings down when
// it is killed.
TEST (ReportDiagnostics, AStoppedTerminalDoesNotHoldUpDeletingAnInstance)
{
    GuardaMapaCC mapa;
    borrarConLaSalidaParada (MuchosMapas(), [] {
        const int maestro = salidaATerminalSinLector();
        return maestro < 0 ? std::function<std::string()>() : [maestro] { return leerTerminal (maestro); };
    }, false);
}

// A host whose standard output is a socket nobody reads (a log collector
// that has stalled). In a child, which a writer stuck in the socket would
// keep from finishing; the pair is made here, in another process than the
// host's, as a collector's would be.
TEST (ReportDiagnostics, AStalledSocketDoesNotHoldUpDeletingAnInstance)
{
    GuardaMapaCC mapa;
    int par[2];
    ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par), 0);
    borrarConLaSalidaParada (MuchosMapas(), [&par] {
        // A send buffer small enough for the lines to overfill it with what
        // waits in the writer besides (a default one takes ~200 KB).
        const int envio = 8 * 1024;
        if (::setsockopt (par[0], SOL_SOCKET, SO_SNDBUF, &envio, sizeof (envio)) != 0
            || ::dup2 (par[0], 1) < 0)
            return std::function<std::string()>();
        ::close (par[0]);
        return std::function<std::string()> ([lectura = par[1]] { return leerSinEsperar (lectura); });
    }, true);
    ::close (par[0]);
    ::close (par[1]);
}

// A host started in the background of its terminal (`host &`) where `stty
// tostop` is set: a line it logs must not stop it. In a child that opens a
// session with a terminal of its own and runs the writer in a grandchild,
// a background process group of that terminal that is not orphaned (its
// parent, in the same session, stays and tells a stop from an end).
TEST (ReportDiagnostics, AHostInTheBackgroundOfItsTerminalIsNotStoppedByALine)
{
    const auto informe = informeMapaCC (mapaDeFabricaMas (0));
    const auto esperado = volcado ("Mensaje SysEx CC: ", informe) + lineaMapaCargado;

    const auto hijo = enProcesoHijo ([&] {
        const int maestro = ::posix_openpt (O_RDWR | O_NOCTTY);
        char nombre[128];
        if (maestro < 0 || ::grantpt (maestro) != 0 || ::unlockpt (maestro) != 0
            || ::ptsname_r (maestro, nombre, sizeof (nombre)) != 0 || ::setsid() < 0)
            return std::string ("no session");

        const int esclavo = ::open (nombre, O_RDWR);
        termios modos {};
        if (esclavo < 0 || ::ioctl (esclavo, TIOCSCTTY, 0) != 0 || ::tcgetattr (esclavo, &modos) != 0)
            return std::string ("no controlling terminal");
        modos.c_lflag |= TOSTOP;
        if (::tcsetattr (esclavo, TCSANOW, &modos) != 0)
            return std::string ("no tostop");

        const pid_t nieto = ::fork();
        if (nieto == 0)
        {
            // A group of its own: this session's first group holds the terminal.
            if (::setpgid (0, 0) != 0 || ::dup2 (esclavo, 1) < 0)
                ::_exit (100);
            auto registro = std::make_unique<RegistroDiagnostico>();
            registro->anotar (RegistroDiagnostico::Tipo::mapaCC, informe.data() + 1, informe.size() - 2);
            std::this_thread::sleep_for (std::chrono::milliseconds (200));   // the writer has had its turns
            const int perdidas = registro->perdidas();
            registro.reset();
            ::_exit (perdidas);
        }
        if (nieto < 0)
            return std::string ("no fork");

        int estado = 0;
        pid_t visto = 0;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while ((visto = ::waitpid (nieto, &estado, WNOHANG | WUNTRACED)) == 0 && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (visto != nieto || WIFSTOPPED (estado))
        {
            ::kill (nieto, SIGKILL);
            ::waitpid (nieto, nullptr, 0);
            return visto == nieto ? std::string ("stopped: ") + ::strsignal (WSTOPSIG (estado)) : std::string ("did not end");
        }
        if (! WIFEXITED (estado) || WEXITSTATUS (estado) > 2)
            return "ended with status " + std::to_string (estado);
        return std::to_string (WEXITSTATUS (estado)) + " lost\n" + leerTerminal (maestro);
    }, std::chrono::seconds (10));
    ASSERT_EQ (hijo.fallo, "");

    const auto fin = hijo.salida.find ('\n');
    ASSERT_TRUE (fin != std::string::npos) << hijo.salida;
    const int perdidas = std::stoi (hijo.salida);
    const auto leido = hijo.salida.substr (fin + 1);

    // The line is out, or counted as lost; never half of it.
    EXPECT_EQ (esperado.compare (0, leido.size(), leido), 0) << leido;
    EXPECT_EQ ((int) std::count (leido.begin(), leido.end(), '\n') + perdidas, 2) << leido;
}

// Outputs that cannot take the lines: a terminal that a security policy
// does not let this process open again without blocking, a file that can
// grow no further (a full disk, the host's size limit), a device that
// refuses every write. And descriptors 1 of the host's own making, as in a
// host started with standard output closed: a socket of a pair it made
// (JUCE's message socket lands there), the read end of a pipe it made;
// nothing may reach their other end. Lines are dropped and counted without
// waiting for anything; whatever got out follows the host's own output, the
// lines in order (a file that fills up may cut the last one).
TEST (ReportDiagnostics, LinesAnOutputCannotTakeAreDroppedAndCounted)
{
    const MuchosMapas mapas;
    juce::TemporaryFile archivo;
    const std::string rutaArchivo = archivo.getFile().getFullPathName().toStdString();

    // Each makes standard output what its case is about and returns what
    // reached it so far, or nothing when it could not.
    using Lector = std::function<std::string()>;
    const struct Caso
    {
        const char* nombre;
        std::string delHost;    // what the host had written first
        bool salenLineas;
        std::function<Lector()> preparar;
    } casos[] = {
        { "terminal that cannot be opened again", "", false, [] {
              const int maestro = salidaATerminalSinLector();
              if (maestro < 0 || ! negarAperturasSinBloqueo())
                  return Lector();
              return Lector ([maestro, leido = std::string()]() mutable { return leido += leerTerminal (maestro); });
          } },
        { "file past its size limit", "host line\n", true, [&rutaArchivo] {
              const int fd = ::open (rutaArchivo.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
              if (fd < 0 || ::dup2 (fd, 1) < 0 || ::write (1, "host line\n", 10) != 10
                  || ! limitarArchivos (10000))
                  return Lector();
              return Lector ([] {
                  std::string leido (20000, '\0');
                  const auto n = ::pread (1, leido.data(), leido.size(), 0);
                  leido.resize (n > 0 ? (size_t) n : 0);
                  return leido;
              });
          } },
        { "device that refuses every write", "", false, [] {
              const int fd = ::open ("/dev/full", O_WRONLY);
              if (fd < 0 || ::dup2 (fd, 1) < 0)
                  return Lector();
              return Lector ([] { return std::string(); });
          } },
        { "socket of a pair this process made", "", false, [] {
              int par[2];
              ::close (1);
              if (::socketpair (AF_UNIX, SOCK_STREAM, 0, par) != 0 || (par[0] != 1 && par[1] != 1))
                  return Lector();
              const int otro = par[0] == 1 ? par[1] : par[0];
              return Lector ([otro, leido = std::string()]() mutable { return leido += leerSinEsperar (otro); });
          } },
        { "read end of a pipe this process made", "", false, [] {
              int tubo[2];
              if (::pipe (tubo) != 0 || ::dup2 (tubo[0], 1) < 0)
                  return Lector();
              ::close (tubo[0]);
              return Lector ([leido = std::string()]() mutable { return leido += leerSinEsperar (1); });
          } },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        const auto hijo = enProcesoHijo ([&] {
            const auto leer = c.preparar();
            if (! leer)
                return std::string ("could not prepare the output");

            auto registro = registrarMapas (mapas.informes);

            // Until every line is either out or counted.
            const auto lineasFuera = [&] {
                const auto s = leer();
                return (int) std::count (s.begin(), s.end(), '\n') - (int) std::count (c.delHost.begin(), c.delHost.end(), '\n');
            };
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (registro->perdidas() + lineasFuera() < MuchosMapas::lineas && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            const auto perdidas = registro->perdidas();
            const auto segundos = segundosEnBorrar (registro);
            return std::to_string (perdidas) + " " + std::to_string (segundos) + "\n" + leer();
        }, std::chrono::seconds (10));
        if (! hijo.fallo.empty())
        {
            ADD_FAILURE() << hijo.fallo;
            continue;
        }

        const auto fin = hijo.salida.find ('\n');
        ASSERT_NE (fin, std::string::npos) << hijo.salida;
        std::istringstream cabecera (hijo.salida.substr (0, fin));
        int perdidas = -1;
        double segundos = 99;
        cabecera >> perdidas >> segundos;
        EXPECT_LT (segundos, 1.0);

        const auto salida = hijo.salida.substr (fin + 1);
        ASSERT_EQ (salida.compare (0, c.delHost.size(), c.delHost), 0) << salida.substr (0, 100);
        const auto lineas = salida.substr (c.delHost.size());
        EXPECT_EQ (mapas.esperado.compare (0, lineas.size(), lineas), 0);

        const int fuera = (int) std::count (lineas.begin(), lineas.end(), '\n');
        EXPECT_EQ (fuera + perdidas, MuchosMapas::lineas);
        EXPECT_EQ (fuera > 0, c.salenLineas) << fuera << " lines out";
    }
}

namespace
{
    // What a child that ran quelmora_salida_cerrada handed back: its exit
    // status, then what the program wrote ("<lines lost> <seconds the
    // deletion took>" and a line end), then whatever reached the other end
    // of descriptor 1. Both lines counted as lost, the deletion prompt, and
    // nothing reached.
    void nadaLlego (const ResultadoHijo& hijo)
    {
        ASSERT_EQ (hijo.fallo, "");
        std::istringstream cifras (hijo.salida);
        int estado = -1, perdidas = -1;
        double segundos = 99;
        cifras >> estado >> perdidas >> segundos;
        EXPECT_EQ (estado, 0) << hijo.salida;
        EXPECT_EQ (perdidas, 2) << hijo.salida;
        EXPECT_LT (segundos, 1.0);
        EXPECT_EQ (hijo.salida.find ('\n'), hijo.salida.size() - 1) << "something reached the other end: " << hijo.salida;
    }
}

// A host started with standard output closed that has something there by the
// time an instance logs (here a pipe to this test, given after the plug-in's
// code was loaded): nothing of the plug-in's goes into it, the lines are
// counted as lost. In a program of its own, started with descriptor 1 closed.
TEST (ReportDiagnostics, NothingGoesWhereStandardOutputWasClosedWhenThePlugInWasLoaded)
{
    const auto hijo = enProcesoHijo ([] {
        int tubo[2];
        if (::pipe2 (tubo, O_CLOEXEC) != 0 || ::fcntl (tubo[1], F_SETFD, 0) != 0)
            return std::string ("no pipe");

        const auto r = ejecutar ({ QUELMORA_SALIDA_CERRADA, QUELMORA_REGISTRO_MODULO, "tubo", std::to_string (tubo[1]) }, true);
        ::close (tubo[1]);
        return std::to_string (r.estado) + " " + r.errores + leerSinEsperar (tubo[0]);
    }, std::chrono::seconds (20));
    nadaLlego (hijo);
}

// A host started with standard output closed connects to its display (and
// often D-Bus or a sound server) before it loads the plug-in, and that
// connection lands on descriptor 1. Nothing of the plug-in's may go into it:
// the peer would take the lines for requests. Such connections are opened
// close-on-exec, as no output handed to the host through exec can be. In a
// program of its own, started with descriptor 1 closed, whose connection's
// other end is this test.
TEST (ReportDiagnostics, NothingGoesIntoAConnectionTheHostOpenedBeforeLoadingThePlugIn)
{
    const auto hijo = enProcesoHijo ([] {
        std::string plantilla = (std::filesystem::temp_directory_path() / "quelmora-conexion-XXXXXX").string();
        if (::mkdtemp (plantilla.data()) == nullptr)
            return std::string ("no folder");
        const std::filesystem::path carpeta (plantilla);
        const auto ruta = (carpeta / "pantalla").string();
        struct Borrar
        {
            const std::filesystem::path& carpeta;
            ~Borrar() { std::error_code e; std::filesystem::remove_all (carpeta, e); }
        } borrar { carpeta };

        sockaddr_un direccion {};
        direccion.sun_family = AF_UNIX;
        std::strncpy (direccion.sun_path, ruta.c_str(), sizeof (direccion.sun_path) - 1);
        const int escucha = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (escucha < 0 || ::bind (escucha, reinterpret_cast<sockaddr*> (&direccion), sizeof (direccion)) != 0
            || ::listen (escucha, 1) != 0)
            return std::string ("no socket");

        const auto r = ejecutar ({ QUELMORA_SALIDA_CERRADA, QUELMORA_REGISTRO_MODULO, "conexion", ruta }, true);
        ::fcntl (escucha, F_SETFL, O_NONBLOCK);
        const int conexion = ::accept (escucha, nullptr, nullptr);
        const auto recibido = conexion < 0 ? std::string ("(no connection)") : leerSinEsperar (conexion);
        return std::to_string (r.estado) + " " + r.errores + recibido;
    }, std::chrono::seconds (20));
    nadaLlego (hijo);
}

// What a host is given as its standard output keeps getting every line, in
// order, and none is counted as lost: a terminal, a pipe, a file, a socket
// to another process, /dev/null (each handed down as a host gets it, never
// close-on-exec). In a child each.
TEST (ReportDiagnostics, OutputsAHostIsGivenGetEveryLine)
{
    std::vector<Bytes> informes;
    std::string esperado;
    for (int i = 0; i < 4; ++i)
    {
        informes.push_back (informeMapaCC (mapaDeFabricaMas (i)));
        esperado += volcado ("Mensaje SysEx CC: ", informes.back()) + lineaMapaCargado;
    }
    juce::TemporaryFile archivo;
    const std::string rutaArchivo = archivo.getFile().getFullPathName().toStdString();
    int par[2];
    ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par), 0);

    using Lector = std::function<std::string()>;
    const struct Caso
    {
        const char* nombre;
        bool seLee;
        std::function<Lector()> preparar;
    } casos[] = {
        { "terminal", true, [] {
              const int maestro = salidaATerminalSinLector();
              return maestro < 0 ? Lector() : Lector ([maestro, leido = std::string()]() mutable { return leido += leerTerminal (maestro); });
          } },
        { "pipe", true, [] {
              int tubo[2];
              if (::pipe2 (tubo, O_CLOEXEC) != 0 || ::dup2 (tubo[1], 1) < 0)
                  return Lector();
              return Lector ([lectura = tubo[0], leido = std::string()]() mutable { return leido += leerSinEsperar (lectura); });
          } },
        { "file", true, [&rutaArchivo] {
              const int fd = ::open (rutaArchivo.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
              if (fd < 0 || ::dup2 (fd, 1) < 0)
                  return Lector();
              return Lector ([fd] {
                  std::string leido (20000, '\0');
                  const auto n = ::pread (fd, leido.data(), leido.size(), 0);
                  leido.resize (n > 0 ? (size_t) n : 0);
                  return leido;
              });
          } },
        { "socket to another process", true, [&par] {
              if (::dup2 (par[0], 1) < 0)
                  return Lector();
              return Lector ([lectura = par[1], leido = std::string()]() mutable { return leido += leerSinEsperar (lectura); });
          } },
        { "/dev/null", false, [] {
              const int fd = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
              if (fd < 0 || ::dup2 (fd, 1) < 0)
                  return Lector();
              return Lector ([] { return std::string(); });
          } },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        const auto hijo = enProcesoHijo ([&] {
            const auto leer = c.preparar();
            if (! leer)
                return std::string ("could not prepare the output");

            auto registro = registrarMapas (informes);

            std::string leido;
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (c.seLee ? 5 : 1);
            while ((! c.seLee || (leido = leer()).size() < esperado.size()) && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            return std::to_string (registro->perdidas()) + "\n" + leido;
        }, std::chrono::seconds (10));
        ASSERT_EQ (hijo.fallo, "");
        EXPECT_EQ (hijo.salida, "0\n" + (c.seLee ? esperado : std::string()));
    }
    ::close (par[0]);
    ::close (par[1]);
}
