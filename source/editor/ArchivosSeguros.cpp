#include "ArchivosSeguros.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Closes a descriptor when the reader or the writer leaves early.
    struct Descriptor
    {
        int fd = -1;
        ~Descriptor() { if (fd >= 0) ::close (fd); }
        int soltar() { return std::exchange (fd, -1); }
    };
}

std::optional<ArchivoLeido> leerArchivoRegular (const juce::File& archivo, std::size_t maxBytes)
{
    const auto ruta = archivo.getFullPathName();

    // Looked at before it is opened: a FIFO would block the open, and a device
    // such as /dev/zero would never end.
    struct stat info {};
    if (::stat (ruta.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    // Non-blocking, so that a FIFO put in its place meanwhile cannot block the
    // open either; what was opened is checked again.
    Descriptor d { ::open (ruta.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (d.fd < 0 || ::fstat (d.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    ArchivoLeido leido;
    leido.tamano = (std::uint64_t) info.st_size;
    leido.inicio.setSize ((size_t) std::min<std::uint64_t> (leido.tamano, maxBytes));

    size_t hecho = 0;
    auto* datos = static_cast<char*> (leido.inicio.getData());
    while (hecho < leido.inicio.getSize())
    {
        const auto n = ::read (d.fd, datos + hecho, leido.inicio.getSize() - hecho);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hecho += (size_t) n;
    }

    // A file that shrank meanwhile ends where the reading stopped.
    if (hecho < leido.inicio.getSize())
    {
        leido.tamano = hecho;
        leido.inicio.setSize (hecho);
    }
    return leido;
}

bool escribirArchivoCompleto (const juce::File& archivo, const juce::MemoryBlock& bytes)
{
    // The file replaced keeps its permissions (a preset made read-only for
    // others stays so); a link in its place is replaced, never written
    // through, so a save never reaches outside the folder.
    const auto destino = archivo.getFullPathName();
    struct stat anterior {};
    const bool reemplaza = ::lstat (destino.toRawUTF8(), &anterior) == 0 && S_ISREG (anterior.st_mode);

    // A hidden name that "*.json" does not match, so that a scan never lists
    // it, and short, so that it fits wherever the target's name fits.
    const auto carpeta = archivo.getParentDirectory().getFullPathName();
    juce::String temporal;
    Descriptor d;
    for (int intento = 0; intento < 8 && d.fd < 0; ++intento)
    {
        temporal = carpeta + "/.quelmora-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
        d.fd = ::open (temporal.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (d.fd < 0 && errno != EEXIST)
            return false;
    }
    if (d.fd < 0)
        return false;

    bool bien = true;
    const auto* datos = static_cast<const char*> (bytes.getData());
    for (size_t hecho = 0; bien && hecho < bytes.getSize();)
    {
        const auto escritos = ::write (d.fd, datos + hecho, bytes.getSize() - hecho);
        if (escritos > 0)
            hecho += (size_t) escritos;
        else if (! (escritos < 0 && errno == EINTR))
            bien = false;
    }

    if (reemplaza)
        bien = bien && ::fchmod (d.fd, anterior.st_mode & 07777) == 0;

    // On disk before the rename, so that a crash cannot leave the new name on
    // an empty file.
    bien = bien && ::fsync (d.fd) == 0;
    bien = (::close (d.soltar()) == 0) && bien;
    bien = bien && ::rename (temporal.toRawUTF8(), destino.toRawUTF8()) == 0;

    if (! bien)
    {
        ::unlink (temporal.toRawUTF8());
        return false;
    }

    // The rename itself on disk too: without it a power cut can take a new
    // file's name away, or bring the old file back. A folder that cannot be
    // opened for this, or a file system that cannot sync one, has the file
    // all the same; only an I/O error leaves it in doubt.
    Descriptor dir { ::open (carpeta.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    return dir.fd < 0 || ::fsync (dir.fd) == 0 || errno != EIO;
}
