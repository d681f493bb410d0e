// What the audio thread pays per block: processBlock idle, draining a full
// sync with a report in the same block, and each report decoder on its own,
// against a bare copy of the same events into a pre-sized MidiBuffer; a block
// that incoming notes nearly fill, and host automation on a thread that never
// ran a block.
//
// Per block it prints the time (median, 99th percentile, worst), the heap
// allocations made on the audio thread (a replaced global operator new, and
// malloc itself, which JUCE's buffers call directly) and the mutexes locked
// on it. Exits 1 if any block allocated once running.
//
//     quelmora_bench [blocks per case]      (default 20000)

#include "device/PluginProcessor.h"
#include "device/WireProtocol.h"
#include "support/HilosDelProceso.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

//==============================================================================
// Counting, only on the thread that is marked as the audio thread.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

namespace
{
    thread_local bool enHiloAudio = false;
    std::atomic<long> nuevos { 0 };
    std::atomic<long> mallocs { 0 };
    std::atomic<long> bloqueos { 0 };

    void contarNuevo()
    {
        if (enHiloAudio)
            nuevos.fetch_add (1, std::memory_order_relaxed);
    }

    void* reservar (std::size_t n)
    {
        contarNuevo();
        if (void* p = __libc_malloc (n == 0 ? 1 : n))
            return p;
        throw std::bad_alloc();
    }

    void* reservarAlineado (std::size_t n, std::align_val_t a)
    {
        contarNuevo();
        if (void* p = __libc_memalign (std::max (sizeof (void*), static_cast<std::size_t> (a)), n == 0 ? 1 : n))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t n) { return reservar (n); }
void* operator new[] (std::size_t n) { return reservar (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { try { return reservar (n); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { try { return reservar (n); } catch (...) { return nullptr; } }
void* operator new (std::size_t n, std::align_val_t a) { return reservarAlineado (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return reservarAlineado (n, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// JUCE's HeapBlock (MidiBuffer storage among others) calls malloc directly.
extern "C" void* malloc (std::size_t n)
{
    if (enHiloAudio)
        mallocs.fetch_add (1, std::memory_order_relaxed);
    return __libc_malloc (n);
}

extern "C" void* calloc (std::size_t a, std::size_t b)
{
    if (enHiloAudio)
        mallocs.fetch_add (1, std::memory_order_relaxed);
    return __libc_calloc (a, b);
}

extern "C" void* realloc (void* p, std::size_t n)
{
    if (enHiloAudio)
        mallocs.fetch_add (1, std::memory_order_relaxed);
    return __libc_realloc (p, n);
}

// Every pthread mutex locked on the audio thread (JUCE's CriticalSection and
// std::mutex both end here; JUCE's SpinLock does not).
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    using Fn = int (*) (pthread_mutex_t*);
    static Fn real = reinterpret_cast<Fn> (::dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (enHiloAudio)
        bloqueos.fetch_add (1, std::memory_order_relaxed);
    return real (m);
}

//==============================================================================
namespace
{
    namespace wire = quelmora::wire;
    using Reloj = std::chrono::steady_clock;

    struct Resultado
    {
        std::string nombre;
        double mediana = 0, p99 = 0, peor = 0;
        double asignaciones = 0, mutex = 0;
        bool soloCola = false;   // the queue's own work: no mutex may be locked
    };

    // Runs `preparar` (not measured: the host's and the message thread's part)
    // then `medir` (the audio thread's part) for each block. With `hiloNuevo`
    // each block's part runs on a thread of its own that nothing ran on
    // before, as a host's worker thread may.
    Resultado medirCaso (const char* nombre, int bloques,
                         const std::function<void()>& preparar,
                         const std::function<void()>& medir,
                         bool hiloNuevo = false)
    {
        auto unBloque = [&] {
            enHiloAudio = true;
            const auto t0 = Reloj::now();
            medir();
            const auto t1 = Reloj::now();
            enHiloAudio = false;
            return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (t1 - t0).count();
        };
        auto correr = [&] {
            preparar();
            double t = 0;
            if (hiloNuevo)
                std::thread ([&] { t = unBloque(); }).join();
            else
                t = unBloque();
            return t;
        };

        for (int i = 0; i < std::min (bloques, 200); ++i) // warm-up: first blocks may size buffers
            correr();

        std::vector<double> ns ((size_t) bloques);
        nuevos = mallocs = bloqueos = 0;
        for (int i = 0; i < bloques; ++i)
            ns[(size_t) i] = correr();

        std::sort (ns.begin(), ns.end());
        Resultado r;
        r.nombre = nombre;
        r.mediana = ns[ns.size() / 2];
        r.p99 = ns[std::min (ns.size() - 1, ns.size() * 99 / 100)];
        r.peor = ns.back();
        r.asignaciones = double (nuevos + mallocs) / bloques;
        r.mutex = double (bloqueos.load()) / bloques;
        return r;
    }

    juce::MidiMessage sysEx (const std::vector<juce::uint8>& payload)
    {
        return juce::MidiMessage::createSysExMessage (payload.data(), (int) payload.size());
    }

    std::vector<juce::uint8> informeLargo (int n, float valor)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &valor, sizeof (bits));
        return { 0x7D, 0x24, 0x31, (juce::uint8) n,
                 (juce::uint8) ((bits >> 28) & 0x0F), (juce::uint8) ((bits >> 21) & 0x7F),
                 (juce::uint8) ((bits >> 14) & 0x7F), (juce::uint8) ((bits >> 7) & 0x7F), (juce::uint8) (bits & 0x7F) };
    }
}

namespace
{
    // Real-time priority for the calling thread where allowed, as hosts give
    // their audio threads: the figures then show the plug-in, not the
    // scheduler.
    bool aTiempoReal()
    {
        sched_param prioridad {};
        prioridad.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
        return pthread_setschedparam (pthread_self(), SCHED_FIFO, &prioridad) == 0;
    }

    // One block's host automation: all 32 parameters moved.
    void automatizarTodos (QuelmoraProAudioProcessor& q, int b)
    {
        const auto& parametros = q.getParameters();
        for (int k = 0; k < parametros.size(); ++k)
            parametros[k]->setValueNotifyingHost ((float) ((b + k) % 100) / 99.0f);
    }
}

namespace
{
    // The queue growing under the audio thread. The message thread fills it,
    // paced, to 64 MiB while the queue's own upkeep keeps segments ready
    // ahead of the appends; meanwhile the audio thread appends a control
    // change every 100 us, as dense host automation does, and runs a block
    // (2 KiB taken out) every 1.3 ms. The same again onto a queue that has
    // just held all of it and been emptied, so that the upkeep clears the
    // segments it has rather than allocating. Worst append and worst block
    // per size reached.
    struct Tramo
    {
        double peorAnadido = 0, peorBloque = 0;
    };

    struct Recorrido
    {
        std::vector<Tramo> tramos;
        int anadidos = 0, bloques = 0;
        long asignaciones = 0, mutex = 0, urgencias = 0;
        bool tiempoReal = false;
    };

    struct Crecimiento
    {
        std::string titulo;
        std::vector<std::string> tramos;
        Recorrido creciendo, crecida;
    };

    Recorrido recorrer (const std::vector<size_t>& limites, bool creciendo, double bytesPorSegundo)
    {
        ColaSalida cola;
        const auto cambio = juce::MidiMessage::controllerEvent (1, 7, 100);
        constexpr size_t porMensaje = 8;   // as the queue stores a control change
        constexpr int porTanda = 1000;

        // The message thread's part: appends in batches, paced to
        // `bytesPorSegundo` (or as fast as it goes).
        auto llenar = [&] (std::atomic<size_t>* encolados, double ritmo) {
            const auto t0 = Reloj::now();
            for (size_t n = 0; n * porMensaje < limites.back(); n += porTanda)
            {
                for (int k = 0; k < porTanda; ++k)
                    cola.encolar (cambio);
                if (encolados != nullptr)
                    encolados->store (n * porMensaje);
                if (ritmo > 0)
                    std::this_thread::sleep_until (t0 + std::chrono::duration_cast<Reloj::duration> (
                                                            std::chrono::duration<double> ((double) (n * porMensaje) / ritmo)));
            }
        };

        juce::MidiBuffer bloqueHost;
        bloqueHost.ensureSize (ColaSalida::bytesBloqueHost);
        if (! creciendo)
        {
            // Storage for everything, then empty again: all of it spare.
            llenar (nullptr, 0);
            do
            {
                bloqueHost.clear();
                cola.moverAlBloque (bloqueHost);
            } while (! bloqueHost.isEmpty());
        }

        Recorrido r;
        r.tramos.resize (limites.size());
        const auto urgenciasAntes = cola.segmentosDeUrgencia();
        std::atomic<size_t> encolados { 0 };
        std::atomic<bool> fin { false };
        nuevos = mallocs = bloqueos = 0;
        std::thread audio ([&] {
            r.tiempoReal = aTiempoReal();

            enHiloAudio = true;
            auto siguiente = Reloj::now();
            for (int tic = 0; ! fin.load(); ++tic)
            {
                siguiente += std::chrono::microseconds (100);
                std::this_thread::sleep_until (siguiente);
                const auto hay = encolados.load();
                auto& tramo = r.tramos[(size_t) (std::lower_bound (limites.begin(), limites.end(), hay) - limites.begin())];

                auto t0 = Reloj::now();
                cola.encolar (cambio);
                auto t1 = Reloj::now();
                tramo.peorAnadido = std::max (tramo.peorAnadido, (double) std::chrono::duration_cast<std::chrono::nanoseconds> (t1 - t0).count());
                ++r.anadidos;

                if (tic % 13 == 0)
                {
                    bloqueHost.clear();
                    t0 = Reloj::now();
                    cola.moverAlBloque (bloqueHost);
                    t1 = Reloj::now();
                    tramo.peorBloque = std::max (tramo.peorBloque, (double) std::chrono::duration_cast<std::chrono::nanoseconds> (t1 - t0).count());
                    ++r.bloques;
                }
            }
            enHiloAudio = false;
        });

        llenar (&encolados, bytesPorSegundo);
        fin = true;
        audio.join();
        r.asignaciones = nuevos + mallocs;
        r.mutex = bloqueos;
        r.urgencias = cola.segmentosDeUrgencia() - urgenciasAntes;
        return r;
    }

    // Up to 64 MiB in `segundos` seconds each way (a short run for the check).
    Crecimiento medirCrecimiento (double segundos)
    {
        Crecimiento c;
        const bool corto = segundos < 4;
        const std::vector<size_t> limites = corto ? std::vector<size_t> { 1 << 20, 4 << 20 }
                                                  : std::vector<size_t> { 1 << 20, 4 << 20, 16 << 20, 64 << 20 };
        for (const auto l : limites)
            c.tramos.push_back (std::to_string (l >> 20) + " MiB");
        c.titulo = "the message thread grows the queue from 256 KiB to " + c.tramos.back()
                 + " (worst append, worst block on the audio thread)";
        const double bytesPorSegundo = (double) limites.back() / segundos;
        c.creciendo = recorrer (limites, true, bytesPorSegundo);
        c.crecida = recorrer (limites, false, bytesPorSegundo);
        return c;
    }
}

namespace
{
    // Nothing dispatches the framework's messages, as in a host that lent its
    // run loop only through the window, which has closed: the audio thread
    // automates all 32 parameters at 3,000 blocks a second, first while the
    // host bypasses the plug-in (no blocks run, everything waits), then with
    // its blocks running. Storage held, and what the audio thread allocated.
    struct SinDespacho
    {
        double segundos = 0;
        size_t alEmpezar = 0, alFinDePausa = 0, maxima = 0, alFinal = 0;
        long asignaciones = 0, urgencias = 0, bloques = 0;
        bool tiempoReal = false;
    };

    SinDespacho medirSinDespacho (double segundos)
    {
        SinDespacho r;
        r.segundos = segundos;
        QuelmoraProAudioProcessor q;
        q.prepareToPlay (48000.0, 16);
        constexpr int bloquesPorSegundo = 3000;
        const int total = (int) (segundos * bloquesPorSegundo);
        const int enPausa = total / 4;

        std::thread audio ([&] {
            r.tiempoReal = aTiempoReal();

            juce::AudioBuffer<float> sinAudio (0, 16);
            juce::MidiBuffer midi;
            midi.ensureSize (ColaSalida::bytesBloqueHost);
            auto procesar = [&] {
                midi.clear();
                q.processBlock (sinAudio, midi);
            };

            // The first change of each parameter on a thread sizes JUCE's
            // listener bookkeeping once; not counted.
            automatizarTodos (q, 0);
            automatizarTodos (q, 1);
            procesar();
            r.alEmpezar = q.midiSalida.capacidad();

            enHiloAudio = true;
            nuevos = mallocs = 0;
            auto siguiente = Reloj::now();
            for (int b = 0; b < total; ++b)
            {
                automatizarTodos (q, b);
                if (b >= enPausa)
                {
                    procesar();
                    ++r.bloques;
                }
                r.maxima = std::max (r.maxima, q.midiSalida.capacidad());
                if (b == enPausa)
                    r.alFinDePausa = q.midiSalida.capacidad();
                siguiente += std::chrono::nanoseconds (1'000'000'000 / bloquesPorSegundo);
                std::this_thread::sleep_until (siguiente);
            }
            enHiloAudio = false;
            r.asignaciones = nuevos + mallocs;
        });
        audio.join();
        r.alFinal = q.midiSalida.capacidad();
        r.urgencias = q.midiSalida.segmentosDeUrgencia();
        return r;
    }
}

namespace
{
    using quelmora::test::cambiosDeContexto;
    using quelmora::test::hilosDelProceso;
    using quelmora::test::hilosNuevos;

    // Idle instances: how often the threads of their own wake up, once they
    // have settled.
    struct Reposo
    {
        int instancias = 0, hilos = 0;
        double segundos = 0, despertaresPorSegundo = 0;
    };

    Reposo medirReposo (int instancias, double segundos)
    {
        Reposo r;
        r.instancias = instancias;
        r.segundos = segundos;
        const auto antes = hilosDelProceso();
        std::vector<std::unique_ptr<QuelmoraProAudioProcessor>> q;
        for (int i = 0; i < instancias; ++i)
            q.push_back (std::make_unique<QuelmoraProAudioProcessor>());
        const auto propios = hilosNuevos (antes, hilosDelProceso());
        r.hilos = (int) propios.size();

        std::this_thread::sleep_for (std::chrono::seconds (1));
        const auto c0 = cambiosDeContexto (propios);
        std::this_thread::sleep_for (std::chrono::duration<double> (segundos));
        r.despertaresPorSegundo = (double) (cambiosDeContexto (propios) - c0) / segundos;
        return r;
    }

    // All 32 parameters automated on a real-time audio thread at 3,000
    // blocks a second, `previos` seconds, then an idle of `pausa` seconds in
    // which nothing happens (the upkeep goes to sleep), then again: the
    // allocations on the audio thread in the blocks after the idle.
    struct TrasReposo
    {
        double pausa = 0;
        long bloques = 0, asignaciones = 0, urgencias = 0;
        int turnosEnPausa = 0;
        bool tiempoReal = false;
    };

    TrasReposo medirTrasReposo (double pausa, double despues)
    {
        TrasReposo r;
        r.pausa = pausa;
        QuelmoraProAudioProcessor q;
        q.prepareToPlay (48000.0, 16);
        constexpr int bloquesPorSegundo = 3000;

        std::thread audio ([&] {
            r.tiempoReal = aTiempoReal();

            juce::AudioBuffer<float> sinAudio (0, 16);
            juce::MidiBuffer midi;
            midi.ensureSize (ColaSalida::bytesBloqueHost);
            auto correr = [&] (int bloques, bool contar) {
                auto siguiente = Reloj::now();
                for (int b = 0; b < bloques; ++b)
                {
                    enHiloAudio = contar;
                    automatizarTodos (q, b);
                    midi.clear();
                    q.processBlock (sinAudio, midi);
                    enHiloAudio = false;
                    siguiente += std::chrono::nanoseconds (1'000'000'000 / bloquesPorSegundo);
                    std::this_thread::sleep_until (siguiente);
                }
            };

            correr (bloquesPorSegundo / 2, false);
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            const auto turnos = q.midiSalida.turnosDeMantenimiento();
            std::this_thread::sleep_for (std::chrono::duration<double> (pausa));
            r.turnosEnPausa = q.midiSalida.turnosDeMantenimiento() - turnos;

            const auto urgencias = q.midiSalida.segmentosDeUrgencia();
            nuevos = mallocs = 0;
            r.bloques = (long) (despues * bloquesPorSegundo);
            correr ((int) r.bloques, true);
            r.asignaciones = nuevos + mallocs;
            r.urgencias = q.midiSalida.segmentosDeUrgencia() - urgencias;
        });
        audio.join();
        return r;
    }

    // An offline render: all 32 parameters in every block, blocks as fast as
    // they come, each drained; then the instance idles. Storage held at the
    // end of the render and during the idle.
    struct TrasRender
    {
        long bloques = 0;
        double segundos = 0;
        size_t alFinal = 0, trasUnSegundo = 0, trasLaPausa = 0;
        double pausa = 0;
    };

    TrasRender medirTrasRender (long bloques, double pausa)
    {
        TrasRender r;
        r.bloques = bloques;
        r.pausa = pausa;
        QuelmoraProAudioProcessor q;
        q.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> sinAudio (0, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (ColaSalida::bytesBloqueHost);

        const auto t0 = Reloj::now();
        for (long b = 0; b < bloques; ++b)
        {
            automatizarTodos (q, (int) (b % 1000));
            midi.clear();
            q.processBlock (sinAudio, midi);
        }
        r.segundos = std::chrono::duration<double> (Reloj::now() - t0).count();
        r.alFinal = q.midiSalida.capacidad();
        std::this_thread::sleep_for (std::chrono::seconds (1));
        r.trasUnSegundo = q.midiSalida.capacidad();
        std::this_thread::sleep_for (std::chrono::duration<double> (pausa - 1));
        r.trasLaPausa = q.midiSalida.capacidad();
        return r;
    }
}

int main (int argc, char** argv)
{
    const int bloques = argc > 1 ? std::max (1, std::atoi (argv[1])) : 20000;

    // The decoders' diagnostic lines would bury the figures: they go to
    // /dev/null, the figures to the original standard output.
    std::FILE* salida = ::fdopen (::dup (1), "w");
    if (salida == nullptr || std::freopen ("/dev/null", "w", stdout) == nullptr)
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    QuelmoraProAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    p.abrirEditor(); // as if a window were open: the hand-offs are queued too

    juce::AudioBuffer<float> audio (0, 64);
    juce::MidiBuffer midi;
    midi.ensureSize (16 * 1024);

    auto vaciarEntregas = [&] {
        QuelmoraProAudioProcessor::Entrega e;
        while (p.tomarEntrega (e)) {}
    };

    unsigned char escalas[11] = { 0, 1, 2, 3, 4, 99, 99, 99, 99, 99, 99 };
    unsigned char acordes[11] = { 5, 6, 7, 99, 99, 99, 99, 99, 99, 99, 99 };
    const auto informeEscalas = sysEx ({ 0x7D, 0x33, 0x4A, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    const auto informeAcordes = sysEx ({ 0x7D, 0x43, 0x1A, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });

    std::vector<juce::uint8> mapa { 0x7D, 0x22 };
    for (int n = 0; n < numParametrosTotal; ++n)
        mapa.push_back ((juce::uint8) filaPorNumero (n)->cc.load());
    const auto informeMapa = sysEx (mapa);

    const auto informeCutoffA = sysEx (informeLargo (17, 0.25f));
    const auto informeCutoffB = sysEx (informeLargo (17, 0.75f));
    const auto informeAcorde = sysEx (informeLargo (2, 0.5f));

    auto bloque = [&] { p.processBlock (audio, midi); };
    auto conEntrada = [&] (const juce::MidiMessage& m) {
        return [&, m] {
            vaciarEntregas();
            midi.clear();
            midi.addEvent (m, 0);
        };
    };

    std::vector<Resultado> r;
    r.push_back (medirCaso ("idle 64-sample block", bloques, [&] { midi.clear(); }, bloque));
    r.back().soloCola = true;

    r.push_back (medirCaso ("sync (35 messages) + 14-byte report", bloques,
                            [&] {
                                vaciarEntregas();
                                p.syncParamsEnviar (escalas, acordes);
                                midi.clear();
                                midi.addEvent (informeEscalas, 0);
                            },
                            bloque));

    // The same events copied into a pre-sized buffer, and nothing else.
    juce::MidiBuffer fuente;
    {
        QuelmoraProAudioProcessor otro;
        otro.syncParamsEnviar (escalas, acordes);
        juce::AudioBuffer<float> a (0, 64);
        otro.processBlock (a, fuente);
    }
    r.push_back (medirCaso ("baseline: copy the same 35 into a MidiBuffer", bloques,
                            [&] { midi.clear(); midi.addEvent (informeEscalas, 0); },
                            [&] { midi.addEvents (fuente, 0, -1, 0); }));

    bool alterna = false;
    r.push_back (medirCaso ("parameter report (sets cutoff)", bloques,
                            [&] {
                                alterna = ! alterna;
                                conEntrada (alterna ? informeCutoffA : informeCutoffB)();
                            },
                            bloque));
    r.push_back (medirCaso ("chord parameter report (selection)", bloques, conEntrada (informeAcorde), bloque));
    r.push_back (medirCaso ("control-change map report", bloques, conEntrada (informeMapa), bloque));
    r.push_back (medirCaso ("chord slot report", bloques, conEntrada (informeAcordes), bloque));
    r.push_back (medirCaso ("scale slot report", bloques, conEntrada (informeEscalas), bloque));

    auto vaciarCola = [&] {
        do { midi.clear(); p.processBlock (audio, midi); } while (! midi.isEmpty());
    };

    // A block whose incoming notes nearly fill what JUCE's VST3 client
    // reserves for a block's MIDI, with a wavetable chunk queued: the chunk
    // must wait rather than grow the host's buffer. A new buffer each block,
    // reserved as the client reserves it.
    std::vector<float> silencio (wire::kMuestrasTabla, 0.0f);
    const auto primero = wire::payloadsTabla (0, silencio.data()).front();
    const auto trozo = juce::MidiMessage::createSysExMessage (primero.data(), (int) primero.size());
    juce::MidiBuffer casiLleno;
    r.push_back (medirCaso ("340 incoming notes + a queued wavetable chunk", bloques,
                            [&] {
                                vaciarCola();
                                p.encolar (trozo);
                                casiLleno = juce::MidiBuffer();
                                casiLleno.ensureSize (ColaSalida::bytesBloqueHost);
                                for (int k = 0; k < 340; ++k)
                                    casiLleno.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), k % 64);
                            },
                            [&] { p.processBlock (audio, casiLleno); }));
    r.back().soloCola = true;
    vaciarCola();

    // Host automation on a host thread that never ran a block, before any
    // block has run (bypassed from load): 20,000 changes take the queue past
    // half of its room, which only the message thread may grow. A new
    // instance each time; one change first on this thread, because JUCE's
    // listener list allocates on its first call.
    std::unique_ptr<QuelmoraProAudioProcessor> recien;
    juce::RangedAudioParameter* densidad = nullptr;
    auto automatizar = [&] (int i) {
        const float v = (float) (i % 2);
        densidad->setValue (v);
        densidad->sendValueChangedMessageToListeners (v);
    };
    r.push_back (medirCaso ("20,000 automation changes before any block", std::max (3, std::min (bloques, 200)),
                            [&] {
                                recien.reset();
                                recien = std::make_unique<QuelmoraProAudioProcessor>();
                                densidad = recien->apvts.getParameter ("density");
                                automatizar (1);
                            },
                            [&] {
                                for (int i = 0; i < 20000; ++i)
                                    automatizar (i);
                            },
                            true));
    recien.reset();

    // The same appends straight into the queue, past half of its storage, on
    // a thread that never ran a block: neither an allocation nor a mutex.
    std::unique_ptr<ColaSalida> colaSola;
    const auto cambio = juce::MidiMessage::controllerEvent (1, 5, 64);
    r.push_back (medirCaso ("20,000 appends past half of the queue", std::max (3, std::min (bloques, 200)),
                            [&] {
                                colaSola.reset();
                                colaSola = std::make_unique<ColaSalida>();
                            },
                            [&] {
                                for (int i = 0; i < 20000; ++i)
                                    colaSola->encolar (cambio);
                            },
                            true));
    r.back().soloCola = true;
    colaSola.reset();

    // A backlog of control changes (queued while the host did not call
    // processBlock): the first block after it, and one append on top of it.
    // The block moves at most the queue's share, so its cost stays flat once
    // the backlog reaches the share; an append never walks the queue.
    std::vector<Resultado> primerBloque, unaAnadidura;
    for (const int atraso : { 35, 2000, 20000, 200000 })
    {
        const int rondas = std::max (3, std::min (bloques, 4000000 / atraso));
        // Then a turn of the queue's upkeep, which keeps segments ready.
        auto llenar = [&] (int cuantos) {
            for (int i = 0; i < cuantos; ++i)
                p.encolar (juce::MidiMessage::controllerEvent (1, 20 + i % 64, i % 128));
            p.midiSalida.reponer();
        };

        const auto nombre = std::to_string (atraso);
        primerBloque.push_back (medirCaso (("first block after a backlog of " + nombre).c_str(), rondas,
                                           [&] { vaciarCola(); llenar (atraso); midi.clear(); },
                                           bloque));

        const auto mensaje = juce::MidiMessage::controllerEvent (1, 7, 100);
        int enRonda = 0;
        unaAnadidura.push_back (medirCaso (("one append onto a backlog of " + nombre).c_str(), rondas,
                                           [&] {
                                               if (enRonda++ % 100 == 0) { vaciarCola(); llenar (atraso); }
                                           },
                                           [&] { p.encolar (mensaje); }));
        primerBloque.back().soloCola = unaAnadidura.back().soloCola = true;
        vaciarCola();
    }

    const bool completo = bloques >= 1000;
    const auto crecimiento = medirCrecimiento (completo ? 8.0 : 1.0);
    const auto sinDespacho = medirSinDespacho (completo ? 10.0 : 1.0);
    const auto reposo = medirReposo (50, completo ? 10.0 : 1.0);
    const auto trasReposo = medirTrasReposo (completo ? 5.0 : 1.0, completo ? 2.0 : 0.5);
    const auto trasRender = medirTrasRender (10L * bloques, completo ? 10.0 : 2.0);

    // Proves the counters see both kinds of allocation: expect 2.000 and 2.000.
    const auto calibracion = medirCaso ("calibration: a std::vector and a HeapBlock", bloques, [] {}, [] {
        std::vector<int> v (16);
        juce::HeapBlock<char> h (16);
        std::mutex m;
        const std::lock_guard<std::mutex> a (m);
        const juce::CriticalSection s;
        const juce::ScopedLock b (s);
    });

    std::fprintf (salida, "%d blocks per case\n\n", bloques);
    std::fprintf (salida, "%-46s %10s %10s %10s %12s %12s\n", "case", "median ns", "p99 ns", "worst ns", "allocs/blk", "mutexes/blk");
    bool asigna = false, bloquea = false;
    auto imprimir = [&] (const Resultado& x) {
        std::fprintf (salida, "%-46s %10.0f %10.0f %10.0f %12.3f %12.3f\n",
                      x.nombre.c_str(), x.mediana, x.p99, x.peor, x.asignaciones, x.mutex);
        asigna = asigna || x.asignaciones > 0;
        bloquea = bloquea || (x.soloCola && x.mutex > 0);
    };
    for (const auto& x : r)
        imprimir (x);
    std::fprintf (salida, "\n");
    for (const auto* lista : { &primerBloque, &unaAnadidura })
        for (const auto& x : *lista)
            imprimir (x);

    std::fprintf (salida, "\n%s\n", crecimiento.titulo.c_str());
    std::fprintf (salida, "%-22s %16s %16s %16s %16s\n", "queued up to", "append, growing", "append, grown", "block, growing", "block, grown");
    for (size_t t = 0; t < crecimiento.tramos.size(); ++t)
    {
        const auto& g = crecimiento.creciendo.tramos[t];
        const auto& f = crecimiento.crecida.tramos[t];
        std::fprintf (salida, "%-22s %13.0f ns %13.0f ns %13.0f ns %13.0f ns\n", crecimiento.tramos[t].c_str(),
                      g.peorAnadido, f.peorAnadido, g.peorBloque, f.peorBloque);
    }
    for (const auto* c : { &crecimiento.creciendo, &crecimiento.crecida })
    {
        std::fprintf (salida, "%-22s %d appends, %d blocks on the audio thread%s: %ld allocations, %ld mutexes; "
                              "%ld segments an append got ready itself\n",
                      c == &crecimiento.creciendo ? "growing:" : "grown:", c->anadidos, c->bloques,
                      c->tiempoReal ? " (real-time priority)" : " (normal priority)", c->asignaciones, c->mutex, c->urgencias);
        asigna = asigna || c->asignaciones > 0;
        bloquea = bloquea || c->mutex > 0;
    }

    std::fprintf (salida, "\nnothing dispatching messages: all 32 parameters automated on the audio thread, "
                          "3,000 blocks a second for %.0f s (the first quarter bypassed)%s\n",
                  sinDespacho.segundos, sinDespacho.tiempoReal ? " (real-time priority)" : " (normal priority)");
    std::fprintf (salida, "bytes held: %zu at start, %zu after the bypass, %zu at most, %zu at the end\n",
                  sinDespacho.alEmpezar, sinDespacho.alFinDePausa, sinDespacho.maxima, sinDespacho.alFinal);
    std::fprintf (salida, "%ld blocks: %ld allocations on the audio thread, %ld segments an append got ready itself\n",
                  sinDespacho.bloques, sinDespacho.asignaciones, sinDespacho.urgencias);
    asigna = asigna || sinDespacho.asignaciones > 0;

    std::fprintf (salida, "\n%d idle instances (%d threads of their own) over %.0f s: %.1f wake-ups a second, %.2f per instance\n",
                  reposo.instancias, reposo.hilos, reposo.segundos, reposo.despertaresPorSegundo,
                  reposo.despertaresPorSegundo / std::max (1, reposo.instancias));

    std::fprintf (salida, "\nall 32 parameters automated at 3,000 blocks a second after an idle of %.0f s "
                          "(%d upkeep turns in it)%s:\n",
                  trasReposo.pausa, trasReposo.turnosEnPausa, trasReposo.tiempoReal ? " (real-time priority)" : " (normal priority)");
    std::fprintf (salida, "%ld blocks: %ld allocations on the audio thread, %ld segments an append got ready itself\n",
                  trasReposo.bloques, trasReposo.asignaciones, trasReposo.urgencias);
    asigna = asigna || trasReposo.asignaciones > 0;

    std::fprintf (salida, "\nan offline render of %ld blocks (all 32 parameters each) in %.1f s, then idle: "
                          "bytes held %zu at its end, %zu after 1 s, %zu after %.0f s\n",
                  trasRender.bloques, trasRender.segundos, trasRender.alFinal, trasRender.trasUnSegundo,
                  trasRender.trasLaPausa, trasRender.pausa);

    std::fprintf (salida, "\n");
    std::fprintf (salida, "%-46s %10.0f %10.0f %10.0f %12.3f %12.3f\n", calibracion.nombre.c_str(),
                  calibracion.mediana, calibracion.p99, calibracion.peor, calibracion.asignaciones, calibracion.mutex);
    std::fprintf (salida, "\nsync + report vs baseline (median): %.2fx\n", r[1].mediana / r[2].mediana);
    std::fprintf (salida, "%s\n", asigna ? "FAIL: the audio thread allocated" : "no allocation on the audio thread");
    std::fprintf (salida, "%s\n", bloquea ? "FAIL: the queue locked a mutex on the audio thread"
                                           : "no mutex locked by the queue on the audio thread");
    std::fclose (salida);
    return asigna || bloquea ? 1 : 0;
}
