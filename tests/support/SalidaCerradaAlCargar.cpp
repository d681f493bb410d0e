// Run by the report tests with standard output closed, as a host can be
// started. Loads the plug-in's diagnostic output (a module) at the moment a
// host would, logs one map report, and writes "<lines lost> <seconds the
// deletion took>" to standard error. 100 and above: it could not do that.
//
//   quelmora_salida_cerrada <module> tubo <fd>
//       the module is loaded with descriptor 1 closed; then the pipe <fd>
//       becomes descriptor 1, as something the host opens later would.
//   quelmora_salida_cerrada <module> conexion <socket path>
//       a connection to <socket path> is opened first, close-on-exec as the
//       libraries of a host open theirs (its display connection), and lands
//       on descriptor 1; the module is loaded after it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using Registrar = int (*) (double*);

    Registrar cargar (const char* modulo)
    {
        void* m = ::dlopen (modulo, RTLD_NOW | RTLD_LOCAL);
        return m == nullptr ? nullptr : reinterpret_cast<Registrar> (::dlsym (m, "quelmora_registrar_mapa"));
    }
}

int main (int argc, char** argv)
{
    if (argc != 4 || ::fcntl (1, F_GETFD) != -1)
        return 100;
    const char* modulo = argv[1];
    const char* modo = argv[2];

    Registrar registrar = nullptr;
    if (std::strcmp (modo, "tubo") == 0)
    {
        if ((registrar = cargar (modulo)) == nullptr)
            return 101;
        const int tubo = std::atoi (argv[3]);
        if (::dup2 (tubo, 1) != 1)
            return 102;
        ::close (tubo);
    }
    else if (std::strcmp (modo, "conexion") == 0)
    {
        sockaddr_un direccion {};
        direccion.sun_family = AF_UNIX;
        std::strncpy (direccion.sun_path, argv[3], sizeof (direccion.sun_path) - 1);
        const int conexion = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (conexion != 1 || ::connect (conexion, reinterpret_cast<sockaddr*> (&direccion), sizeof (direccion)) != 0)
            return 103;
        if ((registrar = cargar (modulo)) == nullptr)
            return 101;
    }
    else
        return 100;

    double segundos = 0;
    const int perdidas = registrar (&segundos);
    std::fprintf (stderr, "%d %.3f\n", perdidas, segundos);
    return 0;
}
