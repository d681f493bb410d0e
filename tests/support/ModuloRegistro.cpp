// The plug-in's diagnostic output in a module of its own, which a test
// program loads when it chooses, as a host loads the plug-in once it has set
// itself up (its display connection among other things).
#include "device/RegistroDiagnostico.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

// Logs one map report (a hex dump and a success line), waits until both
// lines are out or counted as lost (at most 5 s), and deletes the output.
// Returns the lines counted as lost; `segundosEnBorrar` gets how long the
// deletion took.
extern "C" __attribute__ ((visibility ("default"))) int quelmora_registrar_mapa (double* segundosEnBorrar)
{
    const std::uint8_t mapa[34] = { 0x7D, 0x22 };
    auto registro = std::make_unique<RegistroDiagnostico>();
    registro->anotar (RegistroDiagnostico::Tipo::mapaCC, mapa, sizeof (mapa));

    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (registro->perdidas() < 2 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    const int perdidas = registro->perdidas();
    const auto t0 = std::chrono::steady_clock::now();
    registro.reset();
    *segundosEnBorrar = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    return perdidas;
}
