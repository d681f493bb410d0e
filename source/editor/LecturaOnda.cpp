#include "LecturaOnda.h"

#include "ArchivosSeguros.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace
{
    // Fields of the bytes read; callers check with `hay` that a field lies
    // within them before reading it.
    struct Bytes
    {
        explicit Bytes (const juce::MemoryBlock& b)
            : d (static_cast<const uint8_t*> (b.getData())), n (b.getSize()) {}

        bool hay (uint64_t pos, uint64_t largo) const { return pos <= n && largo <= n - pos; }
        bool es (uint64_t pos, const char* id) const { return hay (pos, 4) && std::memcmp (d + pos, id, 4) == 0; }

        uint16_t le16 (uint64_t p) const { return (uint16_t) (d[p] | d[p + 1] << 8); }
        uint32_t le32 (uint64_t p) const { return le16 (p) | (uint32_t) le16 (p + 2) << 16; }
        uint64_t le64 (uint64_t p) const { return le32 (p) | (uint64_t) le32 (p + 4) << 32; }
        uint16_t be16 (uint64_t p) const { return (uint16_t) (d[p] << 8 | d[p + 1]); }
        uint32_t be32 (uint64_t p) const { return (uint32_t) be16 (p) << 16 | be16 (p + 2); }

        const uint8_t* d;
        size_t n;
    };

    struct Trozo
    {
        uint64_t cuerpo = 0, largo = 0;
        bool hallado = false;
    };

    // Walks the chunks from `pos` up to the container's declared end until the
    // format chunk and the sample chunk are both found; false when either is
    // missing from the bytes read, or the format chunk is cut short or given
    // twice. `largoMuestras`, when given, replaces the sample chunk's own
    // length (an RF64 file keeps it in its "ds64" chunk).
    bool buscarTrozos (const Bytes& b, uint64_t pos, uint64_t fin, bool granEndian,
                       const char* idFormato, const char* idMuestras, std::optional<uint64_t> largoMuestras,
                       Trozo& formato, Trozo& muestras)
    {
        while (pos < fin && ! (formato.hallado && muestras.hallado) && b.hay (pos, 8))
        {
            uint64_t largo = granEndian ? b.be32 (pos + 4) : b.le32 (pos + 4);
            const uint64_t cuerpo = pos + 8;

            if (b.es (pos, idFormato))
            {
                if (formato.hallado || ! b.hay (cuerpo, largo))
                    return false;
                formato = { cuerpo, largo, true };
            }
            else if (b.es (pos, idMuestras) && ! muestras.hallado)
            {
                largo = largoMuestras.value_or (largo);
                muestras = { cuerpo, largo, true };
            }

            pos = cuerpo + largo + (largo & 1);
        }
        return formato.hallado && muestras.hallado;
    }

    // The sample sizes JUCE's WAV and AIFF readers decode; any other would be
    // read as silence or as raw bits taken for floats.
    bool tamanoDeMuestraLegible (uint32_t bits, bool flotante)
    {
        return flotante ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    }

    // The bytes of the 4096 frames when the file holds that many (only then are
    // samples read); they must all be among the bytes read.
    uint64_t bytesDeMuestras (int64_t frames, uint64_t bytesPorFrame)
    {
        return frames == kFramesOnda ? (uint64_t) kFramesOnda * bytesPorFrame : 0;
    }

    // WAVE_FORMAT_EXTENSIBLE sub-formats JUCE's reader decodes, as stored.
    const uint8_t guidPcm[16]        = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    const uint8_t guidFloat[16]      = { 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    const uint8_t guidAmbisonico[16] = { 1, 0, 0, 0, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0, 0, 0 };

    // A WAV (RIFF or RF64) file's header checked, and a RIFF copy of its
    // "fmt " chunk and its samples for JUCE's reader.
    std::optional<juce::MemoryBlock> copiaWav (const Bytes& b)
    {
        const bool rf64 = b.es (0, "RF64");
        if (! (rf64 || b.es (0, "RIFF")) || ! b.es (8, "WAVE"))
            return {};

        uint64_t fin = 8 + (uint64_t) b.le32 (4);
        uint64_t pos = 12;
        std::optional<uint64_t> largoRf64;
        if (rf64)
        {
            if (! b.es (12, "ds64") || ! b.hay (20, 28) || b.le32 (16) < 28)
                return {};
            const auto riff = (int64_t) b.le64 (20);
            const auto datos = (int64_t) b.le64 (28);
            if (riff < 0)
                return {};
            fin = 8 + (uint64_t) riff;
            largoRf64 = (uint64_t) std::max<int64_t> (datos, 0);
            pos = 20 + (uint64_t) b.le32 (16) + (b.le32 (16) & 1);
        }

        Trozo fmt, datos;
        if (! buscarTrozos (b, pos, fin, false, "fmt ", "data", largoRf64, fmt, datos) || fmt.largo < 16)
            return {};

        const uint64_t f = fmt.cuerpo;
        const uint16_t etiqueta = b.le16 (f);
        const uint32_t canales = b.le16 (f + 2);
        const auto frecuencia = (int32_t) b.le32 (f + 4);
        const uint32_t bits = b.le16 (f + 14);
        bool flotante = etiqueta == 3;

        if (etiqueta == 0xfffe)
        {
            // JUCE turns every bit of the channel mask into a channel type; a
            // real mask names only the 18 speaker positions.
            if (fmt.largo < 40 || (b.le32 (f + 20) & ~0x3ffffu) != 0)
                return {};
            const auto* guid = b.d + f + 24;
            flotante = std::memcmp (guid, guidFloat, 16) == 0;
            if (! flotante && std::memcmp (guid, guidPcm, 16) != 0 && std::memcmp (guid, guidAmbisonico, 16) != 0)
                return {};
        }
        else if (etiqueta != 1 && etiqueta != 3)
        {
            return {};
        }

        if (canales < 1 || canales > kMaxCanalesOnda || frecuencia <= 0 || ! tamanoDeMuestraLegible (bits, flotante))
            return {};

        const uint64_t bytesPorFrame = canales * bits / 8;
        const uint64_t largoDatos = std::min<uint64_t> (datos.largo, 0xffffffffu);
        const uint64_t bytesMuestras = bytesDeMuestras ((int64_t) (largoDatos / bytesPorFrame), bytesPorFrame);
        if (! b.hay (datos.cuerpo, bytesMuestras))
            return {};

        const uint64_t largoFmt = fmt.largo + (fmt.largo & 1);
        juce::MemoryOutputStream copia;
        copia.write ("RIFF", 4);
        copia.writeInt ((int) (4 + 8 + largoFmt + 8 + bytesMuestras));
        copia.write ("WAVE", 4);
        copia.write (b.d + f - 8, (size_t) (8 + fmt.largo));
        copia.writeRepeatedByte (0, (size_t) (largoFmt - fmt.largo));
        copia.write ("data", 4);
        copia.writeInt ((int) (uint32_t) largoDatos);
        if (bytesMuestras > 0)
            copia.write (b.d + datos.cuerpo, (size_t) bytesMuestras);
        return copia.getMemoryBlock();
    }

    // An AIFF or AIFF-C file's header checked, and a copy of its "COMM" chunk
    // and its samples for JUCE's reader.
    std::optional<juce::MemoryBlock> copiaAiff (const Bytes& b)
    {
        if (! b.es (0, "FORM") || ! (b.es (8, "AIFF") || b.es (8, "AIFC")))
            return {};

        const auto largoForm = (int32_t) b.be32 (4);
        Trozo comm, ssnd;
        if (largoForm < 4 || ! buscarTrozos (b, 12, 8 + (uint64_t) largoForm, true, "COMM", "SSND", {}, comm, ssnd))
            return {};

        // 18 bytes, or 22 and more with a compression type.
        if (comm.largo < 18 || (comm.largo > 18 && comm.largo < 22) || ssnd.largo < 8 || ! b.hay (ssnd.cuerpo, 8))
            return {};

        const uint64_t c = comm.cuerpo;
        const auto canales = (int16_t) b.be16 (c);
        const auto framesComm = (int32_t) b.be32 (c + 2);
        const uint32_t bits = b.be16 (c + 6);

        // The sample rate is an 80-bit extended number; JUCE takes exponents
        // 0x4000..0x401c and the top 32 bits of the mantissa.
        const uint32_t exponente = b.be16 (c + 8);
        if (exponente < 0x4000 || exponente > 0x401c)
            return {};
        const uint32_t frecuencia = b.be32 (c + 10) >> (0x401e - exponente);

        bool flotante = false;
        if (comm.largo > 18)
        {
            flotante = b.es (c + 18, "fl32") || b.es (c + 18, "FL32");
            if (! flotante && ! b.es (c + 18, "NONE") && ! b.es (c + 18, "twos") && ! b.es (c + 18, "sowt"))
                return {};
        }

        if (canales < 1 || canales > kMaxCanalesOnda || frecuencia == 0 || ! tamanoDeMuestraLegible (bits, flotante))
            return {};

        // JUCE counts the frames COMM declares, no more than SSND's length holds.
        const uint64_t bytesPorFrame = (uint64_t) canales * bits / 8;
        const auto frames = std::min<int64_t> (framesComm, (int64_t) (ssnd.largo / bytesPorFrame));
        const uint64_t bytesMuestras = bytesDeMuestras (frames, bytesPorFrame);

        // The samples follow the offset and block-size fields and `desplazamiento`
        // bytes more, inside the chunk.
        const uint64_t desplazamiento = b.be32 (ssnd.cuerpo);
        const uint64_t inicio = ssnd.cuerpo + 8 + desplazamiento;
        if (bytesMuestras > 0 && (8 + desplazamiento + bytesMuestras > ssnd.largo || ! b.hay (inicio, bytesMuestras)))
            return {};

        const uint64_t largoComm = comm.largo + (comm.largo & 1);
        juce::MemoryOutputStream copia;
        copia.write ("FORM", 4);
        copia.writeIntBigEndian ((int) (4 + 8 + largoComm + 16 + bytesMuestras));
        copia.write (b.d + 8, 4);
        copia.write (b.d + c - 8, (size_t) (8 + comm.largo));
        copia.writeRepeatedByte (0, (size_t) (largoComm - comm.largo));
        copia.write ("SSND", 4);
        copia.writeIntBigEndian ((int) (uint32_t) ssnd.largo);
        copia.writeIntBigEndian (0); // offset
        copia.writeIntBigEndian (0); // block size
        if (bytesMuestras > 0)
            copia.write (b.d + inicio, (size_t) bytesMuestras);
        return copia.getMemoryBlock();
    }
}

LecturaOnda leerTablaDeOnda (const juce::File& archivo, std::array<float, kFramesOnda>& muestras)
{
    auto archivoLeido = leerArchivoRegular (archivo, kMaxBytesOnda);
    if (! archivoLeido)
        return LecturaOnda::ilegible;
    auto& inicio = archivoLeido->inicio;
    const auto tamano = archivoLeido->tamano;

    // The format the name's ending asks for, as JUCE's format manager picks it.
    juce::AudioFormatManager formatos;
    formatos.registerBasicFormats();
    auto* formato = formatos.findFormatForFileExtension (archivo.getFileExtension());

    std::optional<juce::MemoryBlock> paraLeer;
    if (dynamic_cast<juce::WavAudioFormat*> (formato) != nullptr)
        paraLeer = copiaWav (Bytes (inicio));
    else if (dynamic_cast<juce::AiffAudioFormat*> (formato) != nullptr)
        paraLeer = copiaAiff (Bytes (inicio));
    else if (formato != nullptr && tamano == inicio.getSize())
        paraLeer = std::move (inicio); // another format JUCE reads (FLAC, Ogg Vorbis), whole

    if (! paraLeer)
        return LecturaOnda::ilegible;

    std::unique_ptr<juce::AudioFormatReader> lector (
        formato->createReaderFor (new juce::MemoryInputStream (std::move (*paraLeer)), true));

    if (lector == nullptr
        || lector->numChannels < 1 || lector->numChannels > (unsigned int) kMaxCanalesOnda
        || lector->bitsPerSample < 8 || lector->bitsPerSample > 64
        || ! std::isfinite (lector->sampleRate) || lector->sampleRate <= 0.0)
        return LecturaOnda::ilegible;

    if (lector->lengthInSamples != kFramesOnda)
        return LecturaOnda::longitudDistinta;

    // Only the first two channels count; a stereo table is their mean.
    const int canales = (int) std::min (lector->numChannels, 2u);
    juce::AudioBuffer<float> leido (canales, kFramesOnda);
    leido.clear();
    if (! lector->read (leido.getArrayOfWritePointers(), canales, 0, kFramesOnda))
        return LecturaOnda::ilegible;

    for (int c = 0; c < canales; ++c)
        for (int i = 0; i < kFramesOnda; ++i)
            if (! std::isfinite (leido.getSample (c, i)))
                return LecturaOnda::ilegible;

    const float* izquierdo = leido.getReadPointer (0);
    const float* derecho = leido.getReadPointer (canales - 1);
    for (size_t i = 0; i < muestras.size(); ++i)
    {
        float m = izquierdo[i];
        if (canales > 1)
        {
            m = (izquierdo[i] + derecho[i]) * 0.5f;
            if (! std::isfinite (m)) // two huge samples whose sum overflows
                m = izquierdo[i] * 0.5f + derecho[i] * 0.5f;
        }
        muestras[i] = m;
    }
    return LecturaOnda::cargada;
}
