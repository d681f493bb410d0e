// Run by a test with standard output closed, as a host can be started: once
// the plug-in's code is loaded, descriptor 1 gets the pipe whose number is
// the only argument, and one map report is logged. Exits with the number of
// lines counted as lost; 100 and above when it could not do that.
#include "device/RegistroDiagnostico.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 2 || ::fcntl (1, F_GETFD) != -1)
        return 100;
    const int tubo = std::atoi (argv[1]);
    if (::dup2 (tubo, 1) != 1)
        return 101;
    ::close (tubo);

    const std::uint8_t mapa[34] = { 0x7D, 0x22 };
    auto registro = std::make_unique<RegistroDiagnostico>();
    registro->anotar (RegistroDiagnostico::Tipo::mapaCC, mapa, sizeof (mapa));

    // The hex dump and the success line, once the writer has had its turn.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (registro->perdidas() < 2 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    const int perdidas = registro->perdidas();
    registro.reset();
    return perdidas;
}
