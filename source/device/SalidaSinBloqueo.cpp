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

int SalidaSinBloqueo::descriptorActual (bool& esSocket) noexcept
{
    struct stat st {};
    if (::fstat (salidaEstandar, &st) != 0)
    {
        cerrarPropio();
        return -1;
    }

    // A file on a working file system takes a write without waiting for any
    // reader (a full disk fails it), and a socket takes MSG_DONTWAIT: both
    // are written through the host's descriptor, a file so that its lines
    // land where the host's own offset is. A file system that stops
    // answering (frozen, a hard-mounted share whose server is gone, a hung
    // FUSE) holds a write to a file on it, and even the fstat above, until
    // it answers again; no flag cuts that short, and no signal short of one
    // that ends the process.
    esSocket = S_ISSOCK (st.st_mode);
    if (esSocket || S_ISREG (st.st_mode))
    {
        cerrarPropio();
        return salidaEstandar;
    }

    if (propio >= 0 && st.st_dev == dispositivoPropio && st.st_ino == nodoPropio)
        return propio;
    cerrarPropio();

    // Anything else can block a write even after poll has reported room (a
    // terminal reports it long before it could take a few KB), so it is
    // opened again through /proc for a non-blocking description of our own,
    // leaving the host's flags and controlling terminal alone. When that
    // fails (no reader left on a pipe, no /proc, no descriptor to spare)
    // the lines are dropped: the host's descriptor could block, and is
    // never written.
    propio = ::open ("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (propio < 0)
        return -1;

    dispositivoPropio = st.st_dev;
    nodoPropio = st.st_ino;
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
