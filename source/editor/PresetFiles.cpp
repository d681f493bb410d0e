/*
 * Reads, checks and writes the JSON files under the user's documents folder: presets in its
 * "Presets" folder, and the settings file with the last preset and the control-change map. Every
 * read goes through a size-bounded strict parse; esPresetValido checks a preset's shape, and
 * interpretarPreset turns it into parameter values and slot bytes. For saving, the editor's
 * widgets are read back into the same values. interpretarDatos judges whether settings were taken
 * whole, and guardarArchivoDatos moves aside to "data.json.unreadable" anything under the settings
 * name it cannot take whole, then writes. All writes go through escribirJson.
 */
#include "PresetFiles.h"

#include "Constantes.h"
#include "SlotExchange.h"
#include "device/WireProtocol.h"
#include "device/parametros.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // A number truncated toward zero, saturated to int instead of overflowing.
    int enteroTruncado (double d)
    {
        // NaN has no integer and reads as 0; otherwise 3.9 gives 3, -3.9 gives -3 and 1e12 gives
        // the int maximum.
        if (std::isnan (d))
            return 0;
        constexpr double menor = (double) std::numeric_limits<int>::min();
        constexpr double mayor = (double) std::numeric_limits<int>::max();
        return (int) juce::jlimit (menor, mayor, std::trunc (d));
    }

    // True for an empty array too; false for anything that is not an array.
    bool arrayDeTextos (const juce::var& v)
    {
        if (! v.isArray())
            return false;
        for (auto& e : *v.getArray())
            if (! e.isString())
                return false;
        return true;
    }

    juce::var arrayDe (const juce::StringArray& nombres)
    {
        juce::Array<juce::var> a;
        for (auto& n : nombres)
            a.add (n);
        return a;
    }
}

//==============================================================================
juce::File carpetaQuelmora()
{
    // Nothing here creates this folder except the settings read and write below.
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quelmora Pro");
}

juce::File carpetaPresets()
{
    return carpetaQuelmora().getChildFile ("Presets");
}

juce::File archivoDatos()
{
    return carpetaQuelmora().getChildFile ("data.json");
}

//==============================================================================
juce::var leerJsonAcotado (const juce::File& archivo, bool* claveRepetida)
{
    // Cleared first, so a failed read never leaves an earlier true in place.
    if (claveRepetida != nullptr)
        *claveRepetida = false;

    // A file over the bound is refused whole rather than parsed from a truncated start: the check
    // on `tamano` rejects it even though `inicio` holds bytes.
    const auto leido = leerArchivoRegular (archivo, (size_t) tamanoMaximoArchivo);
    if (! leido || leido->tamano > (std::uint64_t) tamanoMaximoArchivo)
        return {};
    return parsearJsonEstricto (leido->inicio.getData(), leido->inicio.getSize(), claveRepetida);
}

//==============================================================================
juce::String textoJson (const juce::var& v)
{
    // Spread over several lines, with doubles given to at most 15 decimal places.
    return juce::JSON::toString (v, false, 15);
}

bool escribirJson (const juce::File& archivo, const juce::var& v)
{
    // The bytes juce::File::replaceWithText (text, false, false, "\r\n") writes.
    juce::MemoryOutputStream bytes;
    // UTF-8 without a byte-order mark and with CRLF line ends, written whole by
    // escribirArchivoCompleto.
    bytes.writeText (textoJson (v), false, false, "\r\n");
    return escribirArchivoCompleto (archivo, bytes.getMemoryBlock());
}

//==============================================================================
bool esPresetValido (const juce::var& raiz)
{
    auto* obj = raiz.getDynamicObject();
    if (obj == nullptr)
        return false;

    // Each of the four keys must be present, whatever its value; "version" is not checked further.
    for (auto* clave : { "version", "parameters", "chords", "scales" })
        if (! obj->hasProperty (clave))
            return false;

    const auto& parametrosJson = obj->getProperty ("parameters");
    if (! parametrosJson.isArray())
        return false;

    for (auto& p : *parametrosJson.getArray())
    {
        auto* o = p.getDynamicObject();
        if (o == nullptr || ! o->hasProperty ("id") || ! o->hasProperty ("value"))
            return false;

        // Whole numbers too large for 32 bits parse as int64 and are refused.
        const auto& valor = o->getProperty ("value");
        // Booleans and strings fail this test, so a single {"value": "1"} refuses the whole
        // preset.
        if (! (valor.isInt() || valor.isDouble()))
            return false;
    }

    // Chord and scale lists must hold only strings; an empty list passes.
    return arrayDeTextos (obj->getProperty ("chords")) && arrayDeTextos (obj->getProperty ("scales"));
}

SlotsPreset slotsDeNombres (const juce::var& nombres, const juce::StringArray& disponibles)
{
    SlotsPreset slots;
    // Every slot starts empty, so having fewer known names than slots leaves the tail at
    // kSlotVacio.
    slots.fill (quelmora::wire::kSlotVacio);

    if (auto* lista = nombres.getArray())
    {
        size_t llenos = 0;
        for (auto& n : *lista)
        {
            // Names past the last slot are ignored.
            if (llenos == (size_t) quelmora::wire::kSlots)
                break;
            if (! n.isString())
                continue;
            // Unknown names use no slot: the names after them move up.
            const int indice = disponibles.indexOf (n.toString().toUpperCase());
            // The file's name is upper-cased before lookup: with available names A, B, C and the
            // list ["b", "X", "c"], slot 0 gets 1, slot 1 gets 2 and the rest stay empty.
            if (indice >= 0)
                slots[llenos++] = (uint8_t) indice;
        }
    }
    return slots;
}

std::optional<PresetLeido> interpretarPreset (const juce::var& raiz)
{
    // Only the shape is checked here; esPresetValido is the stricter test.
    if (! raiz.isObject())
        return std::nullopt;

    const auto& parametrosJson = raiz["parameters"];
    const auto& acordes = raiz["chords"];
    const auto& escalas = raiz["scales"];
    if (! parametrosJson.isArray() || ! acordes.isArray() || ! escalas.isArray())
        return std::nullopt;

    PresetLeido preset;
    // File order, duplicates and unknown ids are kept: the apply decides.
    for (auto& p : *parametrosJson.getArray())
        if (p.isObject())
            preset.valores.push_back ({ p["id"].toString(), 0, (float) (double) p["value"] });

    preset.acordes = slotsDeNombres (acordes, acordesDisponibles);
    preset.escalas = slotsDeNombres (escalas, escalasDisponibles);
    return preset;
}

juce::var presetComoJson (const std::vector<ParametroCarga>& valores,
                          const juce::StringArray& acordes, const juce::StringArray& escalas)
{
    juce::Array<juce::var> parametrosJson;
    for (auto& v : valores)
    {
        auto p = std::make_unique<juce::DynamicObject>();
        p->setProperty ("id", v.id);
        // Stored as double, so a float keeps its float rounding: 0.1f is written as
        // 0.100000001490116.
        p->setProperty ("value", (double) v.valor);
        parametrosJson.add (p.release());
    }

    auto raiz = std::make_unique<juce::DynamicObject>();
    // The four keys esPresetValido requires, and entries of the shape it accepts, so a saved
    // preset passes it when read back.
    raiz->setProperty ("version", versionPlugin);
    raiz->setProperty ("parameters", parametrosJson);
    raiz->setProperty ("chords", arrayDe (acordes));
    raiz->setProperty ("scales", arrayDe (escalas));
    return raiz.release();
}

juce::String motivoNombreNoValido (const juce::String& nombre)
{
    // Returns the reason as text, or empty text when the name can be used.
    if (nombre.isEmpty())
        return "A preset needs a name.";

    if (nombre.containsAnyOf ("/\\"))
        return "A preset name cannot contain \"/\" or \"\\\".";

    // C0 controls below 0x20, DEL, and the C1 controls up to 0x9f.
    for (auto c : nombre)
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            return "A preset name cannot contain control characters such as line breaks or tabs.";

    if (nombre == "." || nombre == "..")
        return "A preset cannot be named \".\" or \"..\".";

    // A leading or trailing space or dot is refused; inner ones are allowed.
    for (auto* borde : { " ", "." })
        if (nombre.startsWith (borde) || nombre.endsWith (borde))
            return "A preset name cannot start or end with a space or a dot.";

    // The file system's limit for one name, in bytes; 255 where it does not say.
    const auto limite = ::pathconf (carpetaPresets().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    // pathconf gives -1 when it has no answer, hence the fallback. With 255 bytes, a 250-character
    // ASCII name fits (250 + 5 bytes for ".json") and a 251-character one does not; non-ASCII
    // characters count two to four bytes each.
    if ((nombre + ".json").getNumBytesAsUTF8() > (size_t) (limite > 0 ? limite : 255))
        return "The preset name is too long to be a file name.";

    return {};
}

juce::File archivoPreset (const juce::String& nombre)
{
    // An empty name gives the default File, which callers treat as failure.
    if (nombre.isEmpty())
        return {};

    // Built by hand rather than with getChildFile, which would take a name
    // starting with '~' for a home folder and one with separators for a path.
    const auto carpeta = carpetaPresets();
    const juce::File archivo (carpeta.getFullPathName() + juce::File::getSeparatorString() + nombre + ".json");

    // A name that would resolve outside the presets folder also gives the default File.
    if (archivo.getParentDirectory() != carpeta)
        return {};
    return archivo;
}

juce::File guardarPreset (const juce::String& nombre, const std::vector<ParametroCarga>& valores,
                          const juce::StringArray& acordes, const juce::StringArray& escalas)
{
    const auto archivo = archivoPreset (nombre);
    // The default File means either a refused name or a failed write; the caller cannot tell which
    // from the result.
    if (archivo == juce::File() || ! escribirJson (archivo, presetComoJson (valores, acordes, escalas)))
        return {};
    return archivo;
}

//==============================================================================
bool leerWidget (const juce::Component* widget, int control, float& valor)
{
    // Returns false, leaving `valor` as it was, when the widget is missing or is not the type its
    // row's control calls for.
    switch (control)
    {
        case tipoControl::knob:
            if (auto* knob = dynamic_cast<const juce::Slider*> (widget))
            {
                valor = (float) knob->getValue();
                return true;
            }
            return false;

        case tipoControl::combo:
            if (auto* combo = dynamic_cast<const juce::ComboBox*> (widget))
            {
                // The item's index: id - 1 for a listed name, n for a slot
                // box's "More ..." entry after n names, -1 with nothing selected.
                valor = (float) combo->getSelectedItemIndex();
                return true;
            }
            return false;

        case tipoControl::toggle:
            if (auto* boton = dynamic_cast<const juce::Button*> (widget))
            {
                valor = boton->getToggleState() ? 1.0f : 0.0f;
                return true;
            }
            return false;

        default:
            return false;
    }
}

std::vector<ParametroCarga> valoresDeWidgets (const std::vector<std::unique_ptr<juce::Component>>& componentes,
                                              const std::vector<std::unique_ptr<juce::Slider>>& slidersSpace)
{
    std::vector<ParametroCarga> valores;

    // Main rows first, then space rows, each in table order; a row whose widget is missing or of
    // the wrong type is left out, so the list can be shorter than the two tables together.
    for (size_t i = 0; i < (size_t) numParametros; ++i)
    {
        const auto& fila = parametros[i];
        float valor = 0.0f;
        if (i < componentes.size() && leerWidget (componentes[i].get(), fila.control, valor))
            valores.push_back ({ fila.id, fila.control, valor });
    }

    for (size_t i = 0; i < (size_t) numParametrosSpace; ++i)
    {
        float valor = 0.0f;
        if (i < slidersSpace.size() && leerWidget (slidersSpace[i].get(), tipoControl::knob, valor))
            valores.push_back ({ parametros_space[i].id, tipoControl::knob, valor });
    }

    return valores;
}

juce::StringArray textosDeLista (const juce::Component* widget, const juce::String& entradaExtra)
{
    juce::StringArray textos;
    if (auto* combo = dynamic_cast<const juce::ComboBox*> (widget))
    {
        textos = textosDelCombo (*combo);
        // Only a trailing entry equal to `entradaExtra` is dropped; the same text elsewhere in the
        // list stays.
        if (! textos.isEmpty() && textos[textos.size() - 1] == entradaExtra)
            textos.remove (textos.size() - 1);
    }
    return textos;
}

//==============================================================================
juce::var datosComoJson (int ultimoPreset)
{
    juce::Array<juce::var> mapa;
    // One entry for every row number below numParametrosTotal, in that order, each with the row's
    // current controller number read atomically.
    for (int n = 0; n < numParametrosTotal; ++n)
    {
        const auto* fila = filaPorNumero (n);
        auto entrada = std::make_unique<juce::DynamicObject>();
        entrada->setProperty ("id", fila->id);
        entrada->setProperty ("cc", fila->cc.load());
        mapa.add (entrada.release());
    }

    auto raiz = std::make_unique<juce::DynamicObject>();
    raiz->setProperty ("version", versionPlugin);
    // Only the three keys interpretarDatos accepts, with map entries of the shape it counts as
    // whole.
    raiz->setProperty ("last_preset", ultimoPreset);
    raiz->setProperty ("cc_map", mapa);
    return raiz.release();
}

juce::File archivoDatosIlegible()
{
    return carpetaQuelmora().getChildFile ("data.json.unreadable");
}

namespace
{
    // The settings in this file. A key given twice leaves only its last value
    // in what was read, so the write would lose the others: not whole.
    std::optional<DatosGuardados> leerDatosDe (const juce::File& archivo)
    {
        bool claveRepetida = false;
        auto datos = usarJsonAcotado (archivo, interpretarDatos, &claveRepetida);
        if (datos && claveRepetida)
            datos->completo = false;
        return datos;
    }

    // Renames `desde` to `hacia` unless something is already called `hacia`.
    bool renombrarSinReemplazar (const juce::File& desde, const juce::File& hacia)
    {
        const auto origen = desde.getFullPathName(), destino = hacia.getFullPathName();
        // With RENAME_NOREPLACE the kernel refuses an existing target in the same call that
        // renames.
        if (::renameat2 (AT_FDCWD, origen.toRawUTF8(), AT_FDCWD, destino.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return true;
        // EINVAL or ENOSYS mean the flag or the call is unsupported here; any other error is a
        // real failure.
        if (errno != EINVAL && errno != ENOSYS)
            return false;

        // A file system without that rename: look first.
        struct stat info {};
        // The target must not exist at all, as lstat sees it, before a plain rename is tried.
        return ::lstat (destino.toRawUTF8(), &info) != 0 && errno == ENOENT
            && ::rename (origen.toRawUTF8(), destino.toRawUTF8()) == 0;
    }

    // Anything under that name, a dangling link included.
    bool hayEntrada (const juce::File& f)
    {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0;
    }
}

EscrituraDatos guardarArchivoDatos (int ultimoPreset)
{
    // Created first, so the write below has a folder to go into; an existing folder is left as it
    // is.
    carpetaQuelmora().createDirectory();
    const auto archivo = archivoDatos();

    // Whatever stands under the name and is not settings this window takes
    // whole (a typo made by hand, a folder, a FIFO) is the user's and is
    // kept: moved, never copied, so that nothing in it can block the move.
    if (hayEntrada (archivo))
    {
        const auto datos = leerDatosDe (archivo);
        if (! datos || ! datos->completo)
        {
            // An earlier unreadable copy is never overwritten: the write stops as `ocupada` and
            // the current file stays where it is.
            if (hayEntrada (archivoDatosIlegible()))
                return EscrituraDatos::ocupada;
            // A failed move also stops the write, so nothing under the name is lost.
            if (! renombrarSinReemplazar (archivo, archivoDatosIlegible()))
                return EscrituraDatos::fallida;
        }
    }

    // Reached when nothing was under the name, when it held settings that were read whole, or
    // after the move aside.
    return escribirJson (archivo, datosComoJson (ultimoPreset)) ? EscrituraDatos::escrita : EscrituraDatos::fallida;
}

namespace
{
    // A var's conversion of "cc" (missing gives 0, text its leading number,
    // true 1), except that numbers beyond int saturate: a controller number
    // no row can send, never one that wrapped round to a real controller.
    int numeroCC (const juce::var& cc, bool& exacto)
    {
        // 5 gives 5 and is exact; 5.5 gives 5 and is not; 3e9 gives the int maximum and is not
        // exact.
        if (cc.isInt() || cc.isInt64() || cc.isDouble())
        {
            // Exact when it was a whole number within int.
            const int n = enteroTruncado ((double) cc);
            exacto = (double) n == (double) cc;
            return n;
        }

        exacto = false;
        // Anything other than a plain number is never exact: even "7" gives 7 with `exacto` false,
        // so the file does not count as whole.
        if (! cc.isString())
            return (int) cc;

        // "  -42abc" skips the spaces, takes the sign and stops at "a", giving -42; the digits are
        // capped at 1e10, so a long run of digits saturates at the int maximum.
        auto p = cc.toString().getCharPointer().findEndOfWhitespace();
        const bool negativo = *p == '-';
        if (negativo)
            ++p;
        double d = 0.0;
        while (p.isDigit())
            d = juce::jmin (d * 10.0 + (double) (p.getAndAdvance() - '0'), 1e10);
        return enteroTruncado (negativo ? -d : d);
    }
}

std::optional<DatosGuardados> interpretarDatos (const juce::var& raiz)
{
    auto* obj = raiz.getDynamicObject();
    if (obj == nullptr || ! obj->hasProperty ("version") || ! obj->hasProperty ("cc_map"))
        return std::nullopt;

    DatosGuardados datos;
    // Each check can only clear `completo`; the data is still returned, marked as not whole.
    const auto tomarSi = [&datos] (bool tomado) { datos.completo = datos.completo && tomado; };

    // Any key other than these three marks the data as not whole, since datosComoJson writes only
    // these three.
    for (auto& propiedad : obj->getProperties())
        tomarSi (propiedad.name == juce::Identifier ("version") || propiedad.name == juce::Identifier ("last_preset")
                 || propiedad.name == juce::Identifier ("cc_map"));
    tomarSi (obj->getProperty ("version").isString());

    const auto* mapa = obj->getProperty ("cc_map").getArray();
    tomarSi (mapa != nullptr);
    if (mapa != nullptr)
    {
        // With more entries than rows, only the first numParametrosTotal are read and the data is
        // not whole.
        tomarSi (mapa->size() <= numParametrosTotal);
        std::array<bool, numParametrosTotal> nombrada {};

        const int cuantos = juce::jmin (mapa->size(), numParametrosTotal);
        for (int i = 0; i < cuantos; ++i)
        {
            const auto& e = mapa->getReference (i);
            const auto* entrada = e.getDynamicObject();
            tomarSi (entrada != nullptr);
            if (entrada == nullptr)
                continue;

            bool exacto = false;
            const auto& id = e["id"];
            // The entry is kept even when it fails the checks below; only `completo` records the
            // failure.
            datos.mapaCC.push_back ({ id.toString(), numeroCC (e["cc"], exacto) });

            // A later entry for the same row would replace this one.
            const int fila = numeroPorId (id.toString());
            // Whole only if the cc was exact and the id is text naming a row not seen before, in
            // an entry with just the two keys id and cc.
            tomarSi (exacto && id.isString() && fila >= 0 && ! std::exchange (nombrada[(size_t) fila], true)
                     && entrada->getProperties().size() == 2);
        }
    }

    if (obj->hasProperty ("last_preset"))
    {
        const auto& ultimo = obj->getProperty ("last_preset");
        const bool numero = ultimo.isInt() || ultimo.isInt64() || ultimo.isDouble();
        tomarSi (numero);
        if (numero)
            datos.ultimoPreset = enteroTruncado ((double) ultimo);
    }

    return datos;
}

std::optional<DatosGuardados> leerArchivoDatos()
{
    // The folder is created before reading, even when there is no file to read.
    carpetaQuelmora().createDirectory();

    return leerDatosDe (archivoDatos());
}

void aplicarMapaCC (const std::vector<AsignacionCC>& mapa)
{
    // Entries whose id gives no row are skipped; a later entry for the same row overwrites an
    // earlier one.
    for (auto& a : mapa)
        if (auto* fila = filaPorNumero (numeroPorId (a.id)))
            fila->cc.store (a.cc);
}
