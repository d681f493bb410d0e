#pragma once

// Files from outside, read and written without trusting them: only regular
// files are read, never past a limit, and a file is written whole or not at all.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>

struct ArchivoLeido
{
    juce::MemoryBlock inicio;   // the first bytes, up to the limit asked for
    std::uint64_t tamano = 0;   // the file's length (where reading stopped, if it shrank)
};

// The first `maxBytes` bytes of a regular file (links followed) and its length.
// Nothing for anything else (a folder, a pipe, a device), which is looked at
// before it is opened and opened so that it cannot block.
std::optional<ArchivoLeido> leerArchivoRegular (const juce::File&, std::size_t maxBytes);

// Writes `bytes` to a hidden temporary file in the same folder, puts it on
// disk, renames it over `archivo` and puts the folder on disk: a crash, a
// power cut or a full disk leaves the old file whole. The new file keeps the
// permissions of the regular file it replaces; a link under the name is
// replaced, not followed. False when anything failed; the temporary file is
// then removed.
bool escribirArchivoCompleto (const juce::File& archivo, const juce::MemoryBlock& bytes);
