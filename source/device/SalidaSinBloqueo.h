#pragma once

#include <cstddef>
#include <sys/types.h>

// Standard output, written without ever waiting for it: a pipe whose reader
// has stopped reading, a stopped terminal or a stalled socket takes nothing
// and the caller tries again later. The one wait left is a file system that
// stops answering: a call on an output living there waits until it answers.
// The host's own use of standard output is left as it is (its descriptor's
// flags are not touched).
//
// Descriptor 1 is written only when it can be an output the host was given.
// A host started with standard output closed has whatever it opened first
// there (its display connection, in a JUCE host its own message socket), and
// lines written into that would reach the host itself or its peer. So
// nothing is written when descriptor 1 was closed when this code was loaded,
// when it is marked close-on-exec (no output handed down through exec can
// be), when it is a socket whose other end this very process made, or when
// it is not open for writing (the read end of a pipe). Each output is judged
// once, when it first shows up on descriptor 1.
class SalidaSinBloqueo
{
public:
    SalidaSinBloqueo() = default;
    ~SalidaSinBloqueo();

    // Bytes the output took now (0 when it takes nothing at the moment), or
    // -1 when it cannot be written: closed, no reader left, a full disk, an
    // output that could only be written by waiting on it, or one of the
    // host's own making.
    long escribir (const char* datos, std::size_t cuantos) noexcept;

    // Waits up to `ms` milliseconds for the output to take more.
    bool esperar (int ms) noexcept;

private:
    // How the output now on descriptor 1 is written.
    enum class Via
    {
        ninguna, // not at all
        directa, // through descriptor 1 itself: a file, or a socket
        propia   // through a description of our own (below)
    };

    int descriptorActual (bool& esSocket) noexcept;
    static Via juzgar (mode_t modo) noexcept;
    void cerrarPropio() noexcept;

    // The output last judged, and the verdict; until the first, none.
    bool juzgada = false;
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    Via via = Via::ninguna;

    // Whatever is not a file or a socket (a pipe, a terminal, a device) gets
    // a description of its own, opened non-blocking, so that a write can
    // fail instead of waiting; -1 while there is none.
    int propio = -1;

    SalidaSinBloqueo (const SalidaSinBloqueo&) = delete;
    SalidaSinBloqueo& operator= (const SalidaSinBloqueo&) = delete;
};
