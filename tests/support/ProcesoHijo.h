#pragma once

// Runs one case of a test in a child process, so that a crash or a hang in
// the code under test fails that case, with a message, instead of ending or
// blocking the whole run. The child gets a copy of the test's state (fork),
// hands back what it found as bytes, and ends without running destructors.
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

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
        const auto fin = std::chrono::steady_clock::now() + plazo;
        bool terminado = false;

        // The child's end of the pipe closes when it ends, however it ends.
        while (! terminado)
        {
            const auto queda = std::chrono::duration_cast<std::chrono::milliseconds> (fin - std::chrono::steady_clock::now());
            if (queda.count() <= 0)
                break;

            pollfd espera { tubo[0], POLLIN, 0 };
            const int listo = ::poll (&espera, 1, (int) queda.count());
            if (listo < 0 && errno == EINTR)
                continue;
            if (listo <= 0)
                break;

            char bloque[4096];
            const auto n = ::read (tubo[0], bloque, sizeof (bloque));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                terminado = true;
            else
                resultado.salida.append (bloque, (size_t) n);
        }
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
}
