#pragma once

// The threads of this process as Linux shows them in /proc: which there are,
// their names (what ps, top and debuggers show), and how often each has been
// switched in, which counts its wake-ups.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <dirent.h>
#include <sys/types.h>

namespace quelmora::test
{
    inline std::set<pid_t> hilosDelProceso()
    {
        std::set<pid_t> hilos;
        if (DIR* d = ::opendir ("/proc/self/task"))
        {
            while (const dirent* e = ::readdir (d))
                if (const auto tid = std::atoi (e->d_name); tid > 0)
                    hilos.insert ((pid_t) tid);
            ::closedir (d);
        }
        return hilos;
    }

    // Those of `ahora` that `antes` did not have.
    inline std::set<pid_t> hilosNuevos (const std::set<pid_t>& antes, const std::set<pid_t>& ahora)
    {
        std::set<pid_t> nuevos;
        for (const auto h : ahora)
            if (antes.count (h) == 0)
                nuevos.insert (h);
        return nuevos;
    }

    inline std::string nombreDelHilo (pid_t hilo)
    {
        std::ifstream f ("/proc/self/task/" + std::to_string (hilo) + "/comm");
        std::string nombre;
        std::getline (f, nombre);
        return nombre;
    }

    // Times the thread was switched in since it started, for whatever reason:
    // every wake-up counts once. -1 once it has ended.
    inline long cambiosDeContexto (pid_t hilo)
    {
        std::ifstream f ("/proc/self/task/" + std::to_string (hilo) + "/status");
        if (! f)
            return -1;
        long total = 0;
        for (std::string linea; std::getline (f, linea);)
            if (linea.rfind ("voluntary_ctxt_switches:", 0) == 0 || linea.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::atol (linea.c_str() + linea.find (':') + 1);
        return total;
    }

    inline long cambiosDeContexto (const std::set<pid_t>& hilos)
    {
        long total = 0;
        for (const auto h : hilos)
            total += std::max (0L, cambiosDeContexto (h));
        return total;
    }
}
