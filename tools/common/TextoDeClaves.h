#pragma once

// JSON text made mostly of keys, the shape of settings or preset file that
// costs a reader most, for the tests and the benchmark of the strict reader.
#include <cstdio>
#include <string>

// `claves` keys, each holding 0, in objects of `porObjeto` (the last may hold
// fewer), in a list unless they all fit one object. The keys are `prefijo`
// and five digits, taken in turn from `distintas` numbers counting down, so
// that each new name goes to the front of the framework's sorted pool of
// names.
inline std::string textoDeClaves (int claves, int porObjeto, int distintas, const std::string& prefijo = "k")
{
    const bool enLista = claves > porObjeto;
    std::string t = enLista ? "[" : "";
    for (int n = 0; n < claves; ++n)
    {
        if (n % porObjeto == 0)
            t += n > 0 ? "},{" : "{";
        else
            t += ",";

        char numero[12];
        std::snprintf (numero, sizeof (numero), "%05d", distintas - 1 - n % distintas);
        t += "\"" + prefijo + numero + "\":0";
    }
    t += "}";
    return enLista ? t + "]" : t;
}
