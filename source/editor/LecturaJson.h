#pragma once

// JSON text that comes from outside (preset files, the settings file), read
// by a strict parser that does not recurse, so that no text, however it was
// made, can overflow the stack, overflow a number or be read past its end.
// The result is the framework's var, as the rest of the window uses it.

#include <juce_core/juce_core.h>

#include <cstddef>

// A preset nests 3 deep (object, "parameters", one value's object), the
// settings file too; anything much deeper was not made for us.
constexpr int profundidadMaximaJson = 8;

// Values of every kind, containers included; a preset holds about 130.
constexpr int valoresMaximosJson = 65536;

// Keys written in one object, a repeated one counted again; a preset's
// objects hold 4 at most, the settings file's 3. The framework finds a
// property by walking the object's list, so an object of many keys would take
// time growing with their square.
constexpr int clavesMaximasPorObjetoJson = 256;

// Different keys in one text; a preset uses 6, the settings file 5. Each new
// one goes into the framework's process-wide sorted pool of names by shifting
// the names after it, so many would take time growing with their square.
constexpr int clavesDistintasMaximasJson = 1024;

// The value of JSON text (RFC 8259, UTF-8; a leading byte-order mark is
// skipped) as a var: objects as DynamicObjects (a repeated key keeps its last
// value), arrays, strings, booleans, null as a void var; a whole number as an
// int when its magnitude is below 2^31, else as an int64; any other number as
// a double. Gives a void var for text that is not strict JSON (a trailing
// comma, comments, single quotes, NaN and anything after the value included),
// nests deeper than profundidadMaximaJson, holds more than valoresMaximosJson
// values, an object of more than clavesMaximasPorObjetoJson keys, more than
// clavesDistintasMaximasJson different keys, a whole number outside the
// signed 64-bit range, a number beyond a double's range, an empty key, half
// of a surrogate pair escaped alone, a NUL byte anywhere or a NUL character
// escaped as \u0000.
//
// When claveRepetida is given, it tells whether some object of text that was
// read held a key more than once (the earlier values are then not in the var).
juce::var parsearJsonEstricto (const void* datos, std::size_t longitud, bool* claveRepetida = nullptr);
juce::var parsearJsonEstricto (const juce::String& texto, bool* claveRepetida = nullptr);

// Every key name of a var is in the framework's process-wide pool of names,
// which inserts each new one into a sorted list and lets unused ones go at
// most every 30 s: reading many files of many names one after another would
// take time growing with the square of their number. This lets go of every
// name of the pool that nothing uses any more, the names of vars read and
// dropped among them; names still in use stay. Call it once the var of a file
// read is gone, on the message thread (elsewhere it does nothing).
void devolverNombresJson();
