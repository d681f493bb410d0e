#pragma once

// Runs one case of a test in a child process, so that a crash or a hang in
// the code under test fails that case, with a message, instead of ending or
// blocking the whole run. The child gets a copy of the test's state (fork),
// hands back what it found as bytes, and ends without running destructors.
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quelmora::test
{
    struct ResultadoHijo
    {
        std::string salida; // what the child's work returned
        std::string fallo;  // empty when the child finished normally
    };

    // Reads `fd` until its other end closes (true) or `fin` passes (false),
    // appending to `leido`. A process's end closes when it ends, however it
    // ends.
    inline bool leerHastaQueCierre (int fd, std::chrono::steady_clock::time_point fin, std::string& leido)
    {
        for (;;)
        {
            const auto queda = std::chrono::duration_cast<std::chrono::milliseconds> (fin - std::chrono::steady_clock::now());
            if (queda.count() <= 0)
                return false;

            pollfd espera { fd, POLLIN, 0 };
            const int listo = ::poll (&espera, 1, (int) queda.count());
            if (listo < 0 && errno == EINTR)
                continue;
            if (listo <= 0)
                return false;

            char bloque[4096];
            const auto n = ::read (fd, bloque, sizeof (bloque));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return true;
            leido.append (bloque, (size_t) n);
        }
    }

    inline ResultadoHijo enProcesoHijo (const std::function<std::string()>& trabajo,
                                        std::chrono::milliseconds plazo = std::chrono::seconds (20))
    {
        int tubo[2];
        if (::pipe (tubo) != 0)
            return { {}, "no pipe" };

        const pid_t hijo = ::fork();
        if (hijo < 0)
        {
            ::close (tubo[0]);
            ::close (tubo[1]);
            return { {}, "no fork" };
        }

        if (hijo == 0)
        {
            ::close (tubo[0]);
            const auto salida = trabajo();
            for (size_t hecho = 0; hecho < salida.size();)
            {
                const auto n = ::write (tubo[1], salida.data() + hecho, salida.size() - hecho);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    ::_exit (3);
                hecho += (size_t) n;
            }
            ::_exit (0);
        }

        ::close (tubo[1]);
        ResultadoHijo resultado;
        const bool terminado = leerHastaQueCierre (tubo[0], std::chrono::steady_clock::now() + plazo, resultado.salida);
        ::close (tubo[0]);

        if (! terminado)
            ::kill (hijo, SIGKILL);

        int estado = 0;
        while (::waitpid (hijo, &estado, 0) < 0 && errno == EINTR)
        {
        }

        if (! terminado)
            resultado.fallo = "did not finish within " + std::to_string (plazo.count()) + " ms";
        else if (WIFSIGNALED (estado))
            resultado.fallo = "crashed with signal " + std::to_string (WTERMSIG (estado));
        else if (! WIFEXITED (estado) || WEXITSTATUS (estado) != 0)
            resultado.fallo = "ended with status " + std::to_string (WEXITSTATUS (estado));
        return resultado;
    }

    struct ResultadoPrograma
    {
        int estado = -1;        // the exit status, or -1 when it did not exit normally in time
        std::string errores;    // what it wrote to standard error
    };

    // Runs a program of the test suite's own (`argumentos[0]` is its path)
    // and collects its standard error. With `sinSalida` it starts with
    // standard output closed, as a host can be started.
    inline ResultadoPrograma ejecutar (const std::vector<std::string>& argumentos, bool sinSalida = false,
                                       std::chrono::milliseconds plazo = std::chrono::seconds (20))
    {
        int tubo[2];
        if (::pipe (tubo) != 0)
            return {};

        const pid_t hijo = ::fork();
        if (hijo == 0)
        {
            std::vector<char*> argv;
            for (const auto& a : argumentos)
                argv.push_back (const_cast<char*> (a.c_str()));
            argv.push_back (nullptr);
            ::dup2 (tubo[1], 2);
            ::close (tubo[0]);
            ::close (tubo[1]);
            if (sinSalida)
                ::close (1);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
        ::close (tubo[1]);

        ResultadoPrograma r;
        if (hijo > 0)
            leerHastaQueCierre (tubo[0], std::chrono::steady_clock::now() + plazo, r.errores);
        ::close (tubo[0]);
        if (hijo <= 0)
            return r;

        ::kill (hijo, SIGKILL);   // nothing, once it has ended
        int estado = 0;
        while (::waitpid (hijo, &estado, 0) < 0 && errno == EINTR)
        {
        }
        if (WIFEXITED (estado))
            r.estado = WEXITSTATUS (estado);
        return r;
    }
}
