#pragma once

// A watchdog for tests that open files a user could have been handed: should
// a case block for good or eat memory without end, the test binary stops with
// the case's name instead of hanging the run or swapping the machine. The
// limits are generous "did not hang" bounds, not timings.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace quelmora::test
{
    class Vigia
    {
    public:
        explicit Vigia (std::string caso, int segundos = 60, long long megasDeMas = 1024)
            : nombre (std::move (caso)),
              limite (std::chrono::steady_clock::now() + std::chrono::seconds (segundos)),
              memoriaMaxima (residente() + megasDeMas * 1024 * 1024),
              hilo ([this] { vigilar(); })
        {
        }

        ~Vigia()
        {
            parar = true;
            hilo.join();
        }

        Vigia (const Vigia&) = delete;
        Vigia& operator= (const Vigia&) = delete;

    private:
        // Resident memory of the process, in bytes.
        static long long residente()
        {
            std::ifstream statm ("/proc/self/statm");
            long long total = 0, paginas = 0;
            statm >> total >> paginas;
            return paginas * (long long) ::sysconf (_SC_PAGESIZE);
        }

        void vigilar()
        {
            while (! parar.load())
            {
                const bool tarde = std::chrono::steady_clock::now() > limite;
                if (tarde || residente() > memoriaMaxima)
                {
                    std::fprintf (stderr, "\n%s: %s\n", nombre.c_str(), tarde ? "did not finish in time" : "memory grew without bound");
                    std::fflush (stderr);
                    std::abort();
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        }

        const std::string nombre;
        const std::chrono::steady_clock::time_point limite;
        const long long memoriaMaxima;
        std::atomic<bool> parar { false };
        std::thread hilo;
    };
}
