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

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace juce::detail
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace quelmora::herramientas
{
    // Set it up before JUCE starts; the folder goes when it is destroyed, or
    // once the program is gone if it ends without that (a crash, a kill,
    // std::exit).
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
            // JUCE asks gsettings for the desktop's scale and theme, and may
            // leave it running past its 200 ms wait: with dconf behind it, it
            // would write into this HOME, even after the folder was removed,
            // and read the real user's desktop settings. From memory it
            // writes nothing and answers the defaults.
            ::setenv ("GSETTINGS_BACKEND", "memory", 1);
            vigilarCarpeta();
        }

        ~CasaTemporal()
        {
            std::error_code ignorado;
            std::filesystem::remove_all (carpeta, ignorado);
            if (extremo >= 0)
                ::close (extremo);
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
        // A shell of its own removes the folder once the end of a pipe that
        // only this program holds is closed: when it ends, however it ends
        // (children forked from it hold the end too, programs it starts do
        // not). In a process group of its own, so the Ctrl-C, or the kill of
        // the program's whole group, that ends the program does not end it.
        void vigilarCarpeta()
        {
            int tubo[2];
            if (::pipe2 (tubo, O_CLOEXEC) != 0)
                return;

            posix_spawn_file_actions_t acciones;
            posix_spawnattr_t atributos;
            ::posix_spawn_file_actions_init (&acciones);
            ::posix_spawn_file_actions_adddup2 (&acciones, tubo[0], 0);
            ::posix_spawn_file_actions_addopen (&acciones, 1, "/dev/null", O_WRONLY, 0);
            ::posix_spawn_file_actions_addopen (&acciones, 2, "/dev/null", O_WRONLY, 0);
            ::posix_spawn_file_actions_addclosefrom_np (&acciones, 3);
            ::posix_spawnattr_init (&atributos);
            ::posix_spawnattr_setflags (&atributos, POSIX_SPAWN_SETPGROUP);
            ::posix_spawnattr_setpgroup (&atributos, 0);

            const char* argumentos[] = { "sh", "-c", "read -r _; exec /bin/rm -rf -- \"$1\"",
                                         "sh", carpeta.c_str(), nullptr };
            pid_t guardian = 0;
            const bool lanzado = ::posix_spawn (&guardian, "/bin/sh", &acciones, &atributos,
                                                const_cast<char* const*> (argumentos), environ) == 0;
            ::posix_spawnattr_destroy (&atributos);
            ::posix_spawn_file_actions_destroy (&acciones);
            ::close (tubo[0]);

            if (lanzado)
                extremo = tubo[1];
            else
                ::close (tubo[1]);
        }

        std::string carpeta;
        int extremo = -1; // the pipe's end the shell waits on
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
