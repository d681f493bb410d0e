#include "SalidaSinBloqueo.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr int salidaEstandar = 1;

    // Whether descriptor 1 was open when this code was loaded. When it was
    // not, whatever is there later was opened by the host's process itself,
    // not handed to it as its output. Taken before this module's other
    // initialisers run, since one of them could open a descriptor.
    bool salidaAbiertaAlCargar = true;

    __attribute__ ((constructor (101))) void mirarSalidaAlCargar()
    {
        salidaAbiertaAlCargar = ::fcntl (salidaEstandar, F_GETFD) != -1;
    }

    // A socket whose peer is this process: one of a pair it made (JUCE's
    // message socket among them), or a connection to itself.
    bool socketDeEsteProceso() noexcept
    {
        ucred par {};
        socklen_t largo = sizeof (par);
        return ::getsockopt (salidaEstandar, SOL_SOCKET, SO_PEERCRED, &par, &largo) == 0
            && par.pid == ::getpid();
    }

    bool listaParaEscribir (int fd, int ms) noexcept
    {
        pollfd p { fd, POLLOUT, 0 };
        return ::poll (&p, 1, ms) == 1 && (p.revents & POLLOUT) != 0;
    }

    long resultado (ssize_t r) noexcept
    {
        if (r >= 0)
            return (long) r;
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    }
}

SalidaSinBloqueo::~SalidaSinBloqueo()
{
    cerrarPropio();
}

void SalidaSinBloqueo::cerrarPropio() noexcept
{
    if (propio >= 0)
        ::close (propio);
    propio = -1;
}

SalidaSinBloqueo::Via SalidaSinBloqueo::juzgar (mode_t modo) noexcept
{
    // An output handed to the host's process came through exec, and no
    // descriptor marked close-on-exec can have: one so marked was opened by
    // the process itself. The connections libraries open for the host (its
    // display, D-Bus, a sound server) all are, and a host started with
    // standard output closed has the first of them on descriptor 1 by the
    // time it loads the plug-in.
    const int marcas = ::fcntl (salidaEstandar, F_GETFD);
    if (marcas < 0 || (marcas & FD_CLOEXEC) != 0)
        return Via::ninguna;

    // Descriptor 1 open for reading only (the read end of a pipe this
    // process made, with the write end elsewhere in it) was never an output.
    const int flags = ::fcntl (salidaEstandar, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return Via::ninguna;

    // A file on a working file system takes a write without waiting for any
    // reader (a full disk fails it), and a socket takes MSG_DONTWAIT: both
    // are written through the host's descriptor, a file so that its lines
    // land where the host's own offset is. A file system that stops
    // answering (frozen, a hard-mounted share whose server is gone, a hung
    // FUSE) holds a write to a file on it, and even the fstat before this,
    // until it answers again; no flag cuts that short, and no signal short
    // of one that ends the process.
    if (S_ISSOCK (modo))
        return socketDeEsteProceso() ? Via::ninguna : Via::directa;
    if (S_ISREG (modo))
        return Via::directa;

    // Anything else can block a write even after poll has reported room (a
    // terminal reports it long before it could take a few KB), so it is
    // opened again through /proc for a non-blocking description of our own,
    // leaving the host's flags and controlling terminal alone.
    return Via::propia;
}

int SalidaSinBloqueo::descriptorActual (bool& esSocket) noexcept
{
    if (! salidaAbiertaAlCargar)
        return -1;

    struct stat st {};
    if (::fstat (salidaEstandar, &st) != 0)
    {
        cerrarPropio();
        juzgada = false;
        return -1;
    }

    if (! juzgada || st.st_dev != dispositivo || st.st_ino != nodo)
    {
        cerrarPropio();
        via = juzgar (st.st_mode);
        dispositivo = st.st_dev;
        nodo = st.st_ino;
        juzgada = true;
    }

    esSocket = S_ISSOCK (st.st_mode);
    switch (via)
    {
        case Via::ninguna: return -1;
        case Via::directa: return salidaEstandar;
        case Via::propia:  break;
    }

    // When the copy cannot be opened (no reader left on a pipe, no /proc, no
    // descriptor to spare, a pipe or terminal of another user than the
    // host's) the lines are dropped: the host's descriptor could block, and
    // is never written.
    if (propio < 0)
        propio = ::open ("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return propio;
}

long SalidaSinBloqueo::escribir (const char* datos, std::size_t cuantos) noexcept
{
    bool esSocket = false;
    const int fd = descriptorActual (esSocket);
    if (fd < 0)
        return -1;
    if (cuantos == 0)
        return 0;

    if (esSocket)
        return resultado (::send (fd, datos, cuantos, MSG_DONTWAIT | MSG_NOSIGNAL));
    return resultado (::write (fd, datos, cuantos));
}

bool SalidaSinBloqueo::esperar (int ms) noexcept
{
    bool esSocket = false;
    const int fd = descriptorActual (esSocket);
    return fd >= 0 && listaParaEscribir (fd, ms);
}
