#pragma once

// Helpers for tests of windows and components: running the message loop for
// a while, keeping rendered images, and opening desktop windows on a bare
// Xvfb server.
#include "../../tools/common/CasaTemporal.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace quelmora::test
{
    using quelmora::herramientas::bombearMensajes;

    // Delivers posted messages until `hecho` holds or `msMaximo` pass, so a
    // slow, loaded machine does not fail a test that waits for the loop.
    template <typename Condicion>
    inline bool bombearHasta (Condicion hecho, int msMaximo = 5000)
    {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds (msMaximo);
        while (! hecho())
        {
            if (std::chrono::steady_clock::now() >= fin)
                return false;
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

    // The children of `padre` of one kind, in child order.
    template <typename Tipo>
    std::vector<Tipo*> hijosDe (juce::Component& padre)
    {
        std::vector<Tipo*> r;
        for (auto* hijo : padre.getChildren())
            if (auto* h = dynamic_cast<Tipo*> (hijo))
                r.push_back (h);
        return r;
    }

    // The text button among the children of `padre` that reads `texto`.
    inline juce::TextButton* botonConTexto (juce::Component& padre, const juce::String& texto)
    {
        for (auto* b : hijosDe<juce::TextButton> (padre))
            if (b->getButtonText() == texto)
                return b;
        ADD_FAILURE() << "no button " << texto;
        return nullptr;
    }

    // Writes a rendered image as a PNG into QUELMORA_PNG_DIR, or into the
    // temporary HOME when that is not set.
    inline void guardarPng (const juce::Image& img, const juce::String& nombre)
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("QUELMORA_PNG_DIR", {});
        auto carpeta = dir.isNotEmpty() ? juce::File (dir)
                                        : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        carpeta.createDirectory();
        auto archivo = carpeta.getChildFile (nombre);
        archivo.deleteFile();
        juce::FileOutputStream os (archivo);
        juce::PNGImageFormat png;
        EXPECT_TRUE (os.openedOk() && png.writeImageToStream (img, os)) << archivo.getFullPathName();
    }

    // A bare Xvfb runs no window manager, so the WM_* and _NET_WM_* atoms do
    // not exist on it. JUCE looks several of them up without creating them and
    // then sends atom 0 when it opens a desktop window; the server answers
    // BadAtom and Xlib's default handler ends the process. Creating the atoms
    // before JUCE connects lets desktop windows (dialogs, the control-change
    // window) open on such a server. The connection stays open: a server
    // whose last client leaves resets and forgets them.
    inline bool crearAtomosDelGestorDeVentanas()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return false;

        void* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return false;

        using IniciarHilos = int (*)();
        using Abrir = void* (*) (const char*);
        using Internar = unsigned long (*) (void*, const char*, int);
        const auto iniciarHilos = reinterpret_cast<IniciarHilos> (::dlsym (x11, "XInitThreads"));
        const auto abrir = reinterpret_cast<Abrir> (::dlsym (x11, "XOpenDisplay"));
        const auto internar = reinterpret_cast<Internar> (::dlsym (x11, "XInternAtom"));
        if (iniciarHilos == nullptr || abrir == nullptr || internar == nullptr)
            return false;

        // A host installs its own X error handler; the plug-in's JUCE leaves
        // that to it. Without one, Xlib's default ends the process on the
        // first harmless error, such as a BadWindow when another test
        // process's window vanishes while JUCE walks the window tree.
        using Manejador = int (*) (void*, void*);
        using Instalar = Manejador (*) (Manejador);
        if (const auto instalar = reinterpret_cast<Instalar> (::dlsym (x11, "XSetErrorHandler")))
            instalar ([] (void*, void*) { return 0; });

        iniciarHilos(); // Xlib wants it before any other call; JUCE calls it again, harmlessly
        void* display = abrir (nullptr);
        if (display == nullptr)
            return false;

        for (const char* nombre : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                    "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                    "_NET_WM_STATE_HIDDEN" })
            internar (display, nombre, 0);
        return true;
    }
}
