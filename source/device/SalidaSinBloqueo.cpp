#include "SalidaSinBloqueo.h"

#include <algorithm>
#include <cerrno>
#include <climits>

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
    if (propio >= 0)
        ::close (propio);
}

int SalidaSinBloqueo::descriptorActual() noexcept
{
    struct stat st {};
    if (::fstat (salidaEstandar, &st) != 0)
        return -1;

    if (! S_ISFIFO (st.st_mode))
    {
        if (propio >= 0)
            ::close (propio);
        propio = -1;
        return salidaEstandar;
    }

    if (propio >= 0 && st.st_dev == dispositivoPropio && st.st_ino == nodoPropio)
        return propio;

    if (propio >= 0)
        ::close (propio);

    // Opening the pipe again through /proc gives a description of our own;
    // with no reader left the open fails, and the output is gone.
    propio = ::open ("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (propio < 0)
        return errno == ENXIO ? -1 : salidaEstandar;

    dispositivoPropio = st.st_dev;
    nodoPropio = st.st_ino;
    return propio;
}

long SalidaSinBloqueo::escribir (const char* datos, std::size_t cuantos) noexcept
{
    const int fd = descriptorActual();
    if (fd < 0)
        return -1;
    if (cuantos == 0)
        return 0;

    if (fd == propio)
        return resultado (::write (fd, datos, cuantos));

    struct stat st {};
    if (::fstat (fd, &st) == 0 && S_ISSOCK (st.st_mode))
        return resultado (::send (fd, datos, cuantos, MSG_DONTWAIT | MSG_NOSIGNAL));

    // Anything else (a file, a terminal, a pipe /proc could not reopen):
    // only when it reports room, and no more than one atomic pipe write,
    // which a pipe that reports room takes whole.
    if (! listaParaEscribir (fd, 0))
        return 0;
    return resultado (::write (fd, datos, std::min (cuantos, (std::size_t) PIPE_BUF)));
}

bool SalidaSinBloqueo::esperar (int ms) noexcept
{
    const int fd = descriptorActual();
    return fd >= 0 && listaParaEscribir (fd, ms);
}
