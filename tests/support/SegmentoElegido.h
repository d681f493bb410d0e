#pragma once

// One wavetable segment of chosen samples and the 586 bytes it packs to,
// worked out by hand from the packing rules, not by the plug-in's code: each
// sample's 16-bit value little-endian, the 512 source bytes in groups of 7,
// each group led by a header byte whose bit k is bit 7 of its byte k, every
// byte then sent with bit 7 cleared; the last group holds byte 511 alone.

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace quelmora::test
{
    // Samples with a value of their own: the worked example, saturation,
    // NaN, infinities, truncation toward zero, and the four samples whose
    // bytes 252..258 make up group 36, which the cut at packed byte 293
    // splits after its fourth byte.
    struct MuestraElegida
    {
        int indice;
        float muestra;
        std::int16_t valor;
    };

    inline const std::vector<MuestraElegida>& muestrasElegidas()
    {
        static const std::vector<MuestraElegida> m {
            { 0, 1.0f, 32767 },    { 1, -1.0f, -32767 },   { 2, 0.5f, 16383 },      { 3, 0.0f, 0 },
            { 4, 2.0f, 32767 },    { 5, -2.0f, -32768 },   { 6, std::numeric_limits<float>::quiet_NaN(), 0 },
            { 7, std::numeric_limits<float>::infinity(), 32767 },   { 8, -std::numeric_limits<float>::infinity(), -32768 },
            { 9, -1.00002f, -32767 }, { 10, -1.00005f, -32768 }, { 11, 1.0e-6f, 0 }, { 12, -0.5f, -16383 },
            { 126, -3.0f / 256, -383 },     // 81 FE
            { 127, 100.0f / 256, 12799 },   // FF 31
            { 128, -200.0f / 256, -25599 }, // 01 9C: source byte 256, the second chunk's first byte
            { 129, 64.0f / 256, 8191 },     // FF 1F
            { 255, -1.0f, -32767 },         // 01 80: byte 511 alone in the last group
        };
        return m;
    }

    // Every other sample i is k / 256 with k = (31 i² + 7 i + 3) mod 509 − 254:
    // exact in single precision, and so is k · 32767 / 256, whose truncation
    // toward zero is the value.
    inline int kElegido (int i) { return (31 * i * i + 7 * i + 3) % 509 - 254; }

    inline std::array<float, 256> segmentoElegido()
    {
        std::array<float, 256> s {};
        for (int i = 0; i < 256; ++i)
            s[(std::size_t) i] = (float) kElegido (i) / 256.0f;
        for (const auto& m : muestrasElegidas())
            s[(std::size_t) m.indice] = m.muestra;
        return s;
    }

    inline std::array<std::int16_t, 256> valoresElegidos()
    {
        std::array<std::int16_t, 256> v {};
        for (int i = 0; i < 256; ++i)
            v[(std::size_t) i] = (std::int16_t) (kElegido (i) * 32767 / 256);
        for (const auto& m : muestrasElegidas())
            v[(std::size_t) m.indice] = m.valor;
        return v;
    }

    inline std::vector<std::uint8_t> bytesDeHex (const char* texto)
    {
        std::vector<std::uint8_t> r;
        std::string par;
        for (const char* c = texto; *c != 0; ++c)
        {
            if (std::isspace ((unsigned char) *c))
                continue;
            par += *c;
            if (par.size() == 2)
            {
                r.push_back ((std::uint8_t) std::strtoul (par.c_str(), nullptr, 16));
                par.clear();
            }
        }
        return r;
    }

    // The packed stream of segmentoElegido(), by packed offset: group g at
    // 8g. The first chunk carries bytes 0..292, the second 293..585.
    inline std::vector<std::uint8_t> segmentoEmpaquetado()
    {
        return bytesDeHex (
            /*   0 */ "19 7F 7F 01 00 7F 3F 00 12 00 7F 7F 00 00 00 00 29 7F 7F 00 00 01 00 00 71 00 00 00 01 40 01 7A"
            /*  32 */ "57 01 23 7F 69 7F 50 7F 1A 56 7F 7B 01 41 7F 24 06 01 28 7F 48 7F 0A 01 0F 6B 01 6A 7F 08 7F 46"
            /*  64 */ "27 01 24 7F 1F 01 3C 7F 00 75 7F 4F 7F 48 7F 60 5A 01 19 01 6F 7F 63 01 1D 79 01 2E 01 01 7F 72"
            /*  96 */ "4B 01 05 01 36 7F 05 7F 12 73 7F 02 01 31 7F 7C 20 7F 68 7F 73 01 1F 01 1B 68 7F 4F 01 58 7F 7E"
            /* 128 */ "11 7F 44 7F 2A 7F 2E 7F 16 52 01 16 01 78 7F 78 7C 7F 19 01 59 01 38 01 07 36 01 53 7F 0F 7F 6A"
            /* 160 */ "46 01 66 7F 7E 7F 38 7F 08 10 7F 08 7F 1E 7F 54 27 01 2A 7F 1D 01 32 7F 00 63 7F 35 7F 26 7F 36"
            /* 192 */ "58 7F 65 01 35 7F 21 01 09 2F 7F 5A 7F 25 7F 10 31 7F 19 7F 42 01 0B 01 61 72 7F 77 7F 1D 01 62"
            /* 224 */ "3F 01 46 01 49 01 6B 7F 6C 2C 01 0E 7F 0C 01 2C 44 7F 69 7F 46 7F 43 7F 3C 5E 01 1B 01 74 7F 6C"
            /* 256 */ "29 7F 05 01 3E 01 15 01 35 0B 01 20 01 54 7F 26 63 01 1A 7F 2B 01 5D 01 5D 2D 01 1D 01 2B 01 59"
            /* 288 */ "67 01 7E 7F 31  01 1C 7F "  // group 36, cut after packed byte 292
                      "44 1F 01 12 7F 79 01 03 5A 01 2A 01 70 7F 54 01 09 5A 7F 7D 7F 40 7F 23"
            /* 320 */ "31 7F 24 7F 45 01 06 01 61 65 7F 62 7F 00 01 3D 7F 01 19 01 14 01 2E 01 31 67 7F 3F 01 38 7F 4D"
            /* 352 */ "38 7F 04 01 5A 01 4E 01 49 62 7F 14 7F 65 01 58 70 7F 67 7F 17 01 66 01 07 54 01 61 7F 0D 7F 58"
            /* 384 */ "36 01 44 7F 4C 01 76 01 77 3F 01 26 01 2D 01 52 71 7F 16 7F 7A 01 7E 01 2B 21 7F 61 7F 42 7F 42"
            /* 416 */ "3D 7F 61 01 21 01 7E 7F 5A 7A 7F 16 01 52 01 2D 7B 01 26 01 3F 01 76 7F 04 4C 01 44 7F 58 7F 0D"
            /* 448 */ "3F 01 61 01 54 01 66 7F 30 17 7F 67 01 58 7F 65 38 7F 14 01 62 01 4E 01 49 5A 7F 04 7F 4D 01 38"
            /* 480 */ "7C 7F 3F 01 67 01 2E 01 1F 14 01 19 01 3D 7F 00 38 7F 62 01 65 01 06 7F 22 45 7F 24 7F 23 7F 40"
            /* 512 */ "1C 7F 7D 01 5A 7F 54 01 15 70 01 2A 01 03 7F 79 5A 01 12 01 48 7F 1C 01 71 12 7F 25 01 59 01 2B"
            /* 544 */ "2E 01 1D 01 2D 01 5D 7F 4E 2B 01 1A 7F 26 01 54 2A 01 20 01 0B 01 15 01 6B 3E 7F 05 7F 6C 01 74"
            /* 576 */ "06 01 1B 7F 5E 7F 43 01 01 00"); // group 72, then the last group: header 01, byte 511 as 00
    }
}
