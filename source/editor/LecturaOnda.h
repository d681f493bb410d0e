#pragma once

// Reading a wavetable from a wave file that may be damaged or hostile.
//
// Only regular files are opened (links followed), without waiting on them,
// and no more than the first kMaxBytesOnda bytes are read. JUCE's WAV and
// AIFF readers trust the header fields they find: the channel count (taken as
// a signed 16-bit number), the sample size, the chunk lengths and the channel
// mask; some of what they do with them goes wrong while the reader is being
// built (a division by the sample rate, the channel layout, metadata parsed as
// XML), before there is a reader whose fields could be checked. So the header
// of a WAV or AIFF file is checked here first, and JUCE gets a copy in memory
// that holds only its format chunk and its samples.

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

enum class LecturaOnda
{
    cargada,          // the samples hold the file's table
    ilegible,         // not a wave file that can be read; the samples are unchanged
    longitudDistinta  // a wave file, but not of 4096 frames; the samples are unchanged
};

constexpr int kFramesOnda = 4096;

// The widest frame taken: 64 channels of 32 bits. Real wave tables are mono
// or stereo; the loader uses the first two channels.
constexpr int kMaxCanalesOnda = 64;

// Bytes read from a file at most: its header and metadata up to the samples,
// and the 4096 frames (1 MiB at the widest frame). A longer file is still
// recognised as a wave file of another length, from its header.
constexpr size_t kMaxBytesOnda = 8u << 20;

// Reads 4096 frames into `muestras`: channel 0, or the mean of channels 0 and
// 1. A file holding a sample that is not a finite number is refused.
// `muestras` changes only when the answer is `cargada`.
LecturaOnda leerTablaDeOnda (const juce::File& archivo, std::array<float, kFramesOnda>& muestras);
