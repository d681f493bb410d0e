#pragma once

#include <cstddef>
#include <sys/types.h>

// Standard output, written without ever waiting for it: a pipe whose reader
// has stopped reading, a full terminal or a stalled socket takes nothing
// and the caller tries again later. The host's own use of standard output is
// left as it is (its descriptor's flags are not touched).
class SalidaSinBloqueo
{
public:
    SalidaSinBloqueo() = default;
    ~SalidaSinBloqueo();

    // Bytes the output took now (0 when it takes nothing at the moment), or
    // -1 when it is gone (closed, no reader left, an error).
    long escribir (const char* datos, std::size_t cuantos) noexcept;

    // Waits up to `ms` milliseconds for the output to take more.
    bool esperar (int ms) noexcept;

private:
    int descriptorActual() noexcept;

    // A pipe gets a description of its own, opened non-blocking, so that a
    // write can fail instead of waiting; -1 while standard output is no pipe.
    int propio = -1;
    dev_t dispositivoPropio = 0;
    ino_t nodoPropio = 0;

    SalidaSinBloqueo (const SalidaSinBloqueo&) = delete;
    SalidaSinBloqueo& operator= (const SalidaSinBloqueo&) = delete;
};
