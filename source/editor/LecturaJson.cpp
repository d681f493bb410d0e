#include "LecturaJson.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
    using json = nlohmann::json;

    // Builds the var from the parser's events. Returning false stops the
    // parse at once, with the text refused.
    class ConstructorVar
    {
    public:
        juce::var resultado;
        bool claveRepetida = false;

        bool null() { return poner (juce::var()); }
        bool boolean (bool b) { return poner (b); }

        bool number_integer (json::number_integer_t n) { return poner (entero (n)); }

        bool number_unsigned (json::number_unsigned_t n)
        {
            if (n > (json::number_unsigned_t) std::numeric_limits<std::int64_t>::max())
                return false;
            return poner (entero ((std::int64_t) n));
        }

        bool number_float (json::number_float_t d, const json::string_t& texto)
        {
            // A whole number beyond 64 bits reaches here as a double: it is
            // refused, as every other whole number stays exact. (The text's
            // decimal point is the locale's, so only digits and sign are sure.)
            if (texto.find_first_not_of ("-0123456789") == std::string::npos)
                return false;
            return poner (d);
        }

        bool string (json::string_t& s)
        {
            juce::String t;
            return texto (s, t) && poner (t);
        }

        bool binary (json::binary_t&) { return false; }

        bool start_object (std::size_t) { return abrir (new juce::DynamicObject()); }
        bool start_array (std::size_t) { return abrir (juce::Array<juce::var>()); }

        bool key (json::string_t& k)
        {
            auto& objeto = abiertos.back();
            if (++objeto.numClaves > clavesMaximasPorObjetoJson)
                return false;

            // Each name is made once per text: a key seen before is found here,
            // not looked up again in the framework's pool.
            auto nombre = nombres.find (k);
            if (nombre == nombres.end())
            {
                // The framework names properties by Identifiers, which cannot be empty.
                juce::String t;
                if ((int) nombres.size() >= clavesDistintasMaximasJson || ! texto (k, t) || t.isEmpty())
                    return false;
                nombre = nombres.emplace (k, juce::Identifier (t)).first;
            }
            objeto.clave = nombre->second;
            return true;
        }

        bool end_object() { return cerrar(); }
        bool end_array() { return cerrar(); }

        bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    private:
        static juce::var entero (std::int64_t n)
        {
            // As the framework's own reader: an int while the magnitude fits in 31 bits.
            const bool cabe = n > -(std::int64_t (1) << 31) && n < (std::int64_t (1) << 31);
            return cabe ? juce::var ((int) n) : juce::var ((juce::int64) n);
        }

        // A juce::String cannot hold a NUL (\u0000 in the text): such text is
        // refused rather than cut.
        static bool texto (const json::string_t& s, juce::String& t)
        {
            if (s.find ('\0') != std::string::npos)
                return false;
            t = juce::String::fromUTF8 (s.data(), (int) s.size());
            return true;
        }

        bool poner (const juce::var& v)
        {
            if (++valores > valoresMaximosJson)
                return false;

            if (abiertos.empty())
                resultado = v;
            else if (auto* lista = abiertos.back().contenedor.getArray())
                lista->add (v);
            else if (auto* objeto = abiertos.back().contenedor.getDynamicObject())
            {
                // A key already there takes the later value, whatever the
                // earlier one was: setProperty would keep a value equal to the
                // new one, and an empty list, put in place before it is
                // filled, equals the empty list that a key given before held.
                auto& propiedades = objeto->getProperties();
                if (auto* anterior = propiedades.getVarPointer (abiertos.back().clave))
                {
                    *anterior = v;
                    claveRepetida = true;
                }
                else
                {
                    propiedades.set (abiertos.back().clave, v);
                }
            }
            return true;
        }

        // Arrays and objects are shared by reference: the one put into its
        // parent is the one filled from here on.
        bool abrir (const juce::var& contenedor)
        {
            if ((int) abiertos.size() >= profundidadMaximaJson || ! poner (contenedor))
                return false;
            abiertos.push_back ({ contenedor, {}, 0 });
            return true;
        }

        bool cerrar()
        {
            abiertos.pop_back();
            return true;
        }

        struct Abierto
        {
            juce::var contenedor;
            juce::Identifier clave;   // in an object, the key awaiting its value
            int numClaves = 0;
        };

        std::vector<Abierto> abiertos;
        std::unordered_map<std::string, juce::Identifier> nombres;
        int valores = 0;
    };
}

juce::var parsearJsonEstricto (const void* datos, std::size_t longitud, bool* claveRepetida)
{
    if (claveRepetida != nullptr)
        *claveRepetida = false;

    // The parser takes a NUL byte for the end of the text, so whatever followed
    // one would go unread; strict JSON holds none.
    const auto* inicio = static_cast<const char*> (datos);
    if (std::memchr (inicio, '\0', longitud) != nullptr)
        return {};

    ConstructorVar constructor;
    try
    {
        if (json::sax_parse (inicio, inicio + longitud, &constructor, json::input_format_t::json, true, false))
        {
            if (claveRepetida != nullptr)
                *claveRepetida = constructor.claveRepetida;
            return constructor.resultado;
        }
    }
    catch (const std::exception&)
    {
        // Out of memory inside the parser: refused like any other text.
    }
    return {};
}

juce::var parsearJsonEstricto (const juce::String& texto, bool* claveRepetida)
{
    return parsearJsonEstricto (texto.toRawUTF8(), texto.getNumBytesAsUTF8(), claveRepetida);
}

void devolverNombresJson()
{
    // The pool's lock is held while the whole pool is scanned, and any thread
    // of the process takes it to make a name: never from the audio thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        juce::StringPool::getGlobalPool().garbageCollect();
}
