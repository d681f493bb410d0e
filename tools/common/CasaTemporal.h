#pragma once

// For the developer tools that open the plug-in window outside a host: the
// window reads and writes the settings file and the presets folder in the
// user's documents, so the tools run it with HOME pointing at a fresh
// temporary folder and never touch the real user's files.
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace juce::detail
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace quelmora::herramientas
{
    // Set it up before JUCE starts; the folder goes when it is destroyed.
    class CasaTemporal
    {
    public:
        CasaTemporal()
        {
            std::string plantilla = (std::filesystem::temp_directory_path() / "quelmora-tool-XXXXXX").string();
            if (::mkdtemp (plantilla.data()) == nullptr)
                throw std::runtime_error ("no temporary folder");
            carpeta = plantilla;
            ::setenv ("HOME", carpeta.c_str(), 1);
            ::unsetenv ("XDG_CONFIG_HOME");
            ::unsetenv ("XDG_DOCUMENTS_DIR");
        }

        ~CasaTemporal()
        {
            std::error_code ignorado;
            std::filesystem::remove_all (carpeta, ignorado);
        }

        // Forgets every file written so far: the next window opens without a
        // settings file, as on a first run.
        void vaciar() const
        {
            std::error_code ignorado;
            for (const auto& entrada : std::filesystem::directory_iterator (carpeta, ignorado))
                std::filesystem::remove_all (entrada.path(), ignorado);
        }

        CasaTemporal (const CasaTemporal&) = delete;
        CasaTemporal& operator= (const CasaTemporal&) = delete;

    private:
        std::string carpeta;
    };

    // Delivers posted messages and async updates for about `ms` milliseconds.
    inline void bombearMensajes (int ms)
    {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        while (std::chrono::steady_clock::now() < fin)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}
