#pragma once

#include <cstddef>
#include <sys/types.h>

// Standard output, written without ever waiting for it: a pipe whose reader
// has stopped reading, a stopped terminal or a stalled socket takes nothing
// and the caller tries again later. The one wait left is a file system that
// stops answering: a call on an output living there waits until it answers.
// The host's own use of standard output is left as it is (its descriptor's
// flags are not touched).
class SalidaSinBloqueo
{
public:
    SalidaSinBloqueo() = default;
    ~SalidaSinBloqueo();

    // Bytes the output took now (0 when it takes nothing at the moment), or
    // -1 when it cannot be written: closed, no reader left, a full disk, or
    // an output that could only be written by waiting on it.
    long escribir (const char* datos, std::size_t cuantos) noexcept;

    // Waits up to `ms` milliseconds for the output to take more.
    bool esperar (int ms) noexcept;

private:
    int descriptorActual (bool& esSocket) noexcept;
    void cerrarPropio() noexcept;

    // Whatever is not a file or a socket (a pipe, a terminal, a device) gets
    // a description of its own, opened non-blocking, so that a write can
    // fail instead of waiting; -1 while there is none.
    int propio = -1;
    dev_t dispositivoPropio = 0;
    ino_t nodoPropio = 0;

    SalidaSinBloqueo (const SalidaSinBloqueo&) = delete;
    SalidaSinBloqueo& operator= (const SalidaSinBloqueo&) = delete;
};
