// The wavetable loader: reading wave files of 4096 frames, the status line,
// file drags, the upload callback, the previews, and the dialog around it.
// Wave files are written under the test's temporary HOME.
#include "device/WireProtocol.h"
#include "editor/CargaOndas.h"
#include "editor/Constantes.h"
#include "editor/MinimalLookAndFeel.h"
#include "support/ProcessorHarness.h"
#include "support/ProcesoHijo.h"
#include "support/PruebasVentana.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using quelmora::test::bombearMensajes;
using quelmora::test::guardarPng;
using Canales = std::vector<std::vector<float>>;
constexpr int N = CargaOndas::numMuestras;

juce::File carpetaOndas()
{
    auto d = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("ondas");
    d.createDirectory();
    return d;
}

// A 32-bit float WAV (values kept exactly, beyond +-1 too) or a 24-bit AIFF,
// chosen by the name's ending, or either with `bits` bits.
juce::File escribirOnda (const juce::String& nombre, const Canales& canales, double frecuencia = 48000.0, int bits = 0)
{
    const auto archivo = carpetaOndas().getChildFile (nombre);
    archivo.deleteFile();

    const bool wav = nombre.endsWith (".wav");
    std::unique_ptr<juce::AudioFormat> formato;
    if (wav)
        formato = std::make_unique<juce::WavAudioFormat>();
    else
        formato = std::make_unique<juce::AiffAudioFormat>();

    auto salida = archivo.createOutputStream();
    EXPECT_NE (salida, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> escritor (
        formato->createWriterFor (salida.get(), frecuencia, (unsigned int) canales.size(),
                                  bits != 0 ? bits : (wav ? 32 : 24), {}, 0));
    EXPECT_NE (escritor, nullptr);
    salida.release(); // the writer owns the stream now

    const int frames = (int) canales[0].size();
    juce::AudioBuffer<float> buffer ((int) canales.size(), frames);
    for (size_t c = 0; c < canales.size(); ++c)
        buffer.copyFrom ((int) c, 0, canales[c].data(), frames);
    EXPECT_TRUE (escritor->writeFromAudioSampleBuffer (buffer, 0, frames));
    return archivo;
}

// Every wave different: wave k is a sine of k % 4 + 1 periods at amplitude (k + 1) / 16.
std::vector<float> tablaSenos (float escala = 1.0f)
{
    std::vector<float> t ((size_t) N);
    for (int i = 0; i < N; ++i)
    {
        const int k = i / 256, s = i % 256;
        t[(size_t) i] = escala * (float) (k + 1) / 16.0f
                      * std::sin (juce::MathConstants<float>::twoPi * (float) (s * (k % 4 + 1)) / 256.0f);
    }
    return t;
}

std::vector<float> constante (int frames, float v) { return std::vector<float> ((size_t) frames, v); }

int distancia (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// Some pixel of the zone is clearly not the gold background: a stroke or text passes there.
bool hayTrazo (const juce::Image& img, juce::Rectangle<int> zona)
{
    for (int y = zona.getY(); y < zona.getBottom(); ++y)
        for (int x = zona.getX(); x < zona.getRight(); ++x)
            if (distancia (img.getPixelAt (x, y), colorDorado) > 40)
                return true;
    return false;
}

// The table as JUCE's own reader gives it, read straight from the file:
// channel 0, or the mean of channels 0 and 1. Empty when JUCE cannot read it.
std::vector<float> leidaPorJuce (const juce::File& archivo)
{
    juce::AudioFormatManager formatos;
    formatos.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lector (formatos.createReaderFor (archivo));
    if (lector == nullptr || lector->lengthInSamples != N)
        return {};

    const int canales = (int) std::min (lector->numChannels, 2u);
    juce::AudioBuffer<float> leido (canales, N);
    leido.clear();
    lector->read (leido.getArrayOfWritePointers(), canales, 0, N);

    std::vector<float> t ((size_t) N);
    for (int i = 0; i < N; ++i)
        t[(size_t) i] = canales == 1 ? leido.getSample (0, i) : (leido.getSample (0, i) + leido.getSample (1, i)) * 0.5f;
    return t;
}

//==============================================================================
// Hand-made wave files, for headers no writer produces: fields in file order,
// little-endian unless named "be".
struct Campos
{
    Campos& id (const char* t) { s.write (t, 4); return *this; }
    Campos& le16 (uint32_t v) { s.writeShort ((short) v); return *this; }
    Campos& le32 (uint32_t v) { s.writeInt ((int) v); return *this; }
    Campos& le64 (uint64_t v) { s.writeInt64 ((juce::int64) v); return *this; }
    Campos& be16 (uint32_t v) { s.writeShortBigEndian ((short) v); return *this; }
    Campos& be32 (uint32_t v) { s.writeIntBigEndian ((int) v); return *this; }
    Campos& bytes (const juce::MemoryBlock& b) { s.write (b.getData(), b.getSize()); return *this; }

    juce::MemoryBlock bloque() const { return s.getMemoryBlock(); }

    juce::File guardar (const juce::String& nombre) const
    {
        const auto archivo = carpetaOndas().getChildFile (nombre);
        EXPECT_TRUE (archivo.replaceWithData (s.getData(), s.getDataSize()));
        return archivo;
    }

    juce::MemoryOutputStream s;
};

// A chunk of a RIFF file, with its pad byte.
juce::MemoryBlock trozoRiff (const char* id, const juce::MemoryBlock& cuerpo)
{
    Campos c;
    c.id (id).le32 ((uint32_t) cuerpo.getSize()).bytes (cuerpo);
    if (cuerpo.getSize() % 2 != 0)
        c.s.writeByte (0);
    return c.bloque();
}

juce::MemoryBlock bytesFloat (const std::vector<float>& v) // little-endian, as WAV stores them
{
    return { v.data(), v.size() * sizeof (float) };
}

const juce::MemoryBlock guidPcm ("\x01\0\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 16);

// The fields of a "fmt " chunk; by default mono 32-bit float at 48 kHz.
struct Fmt
{
    uint32_t etiqueta = 3, canales = 1, frecuencia = 48000, bytesPorSegundo = 192000, alineacion = 4, bits = 32;
    uint32_t mascara = 0; // with etiqueta 0xfffe, whose sub-format is then PCM
};

// A RIFF WAV: the chunks `antes`, "fmt " from `f`, "data" declaring
// `largoDatos` bytes and holding `datos`, then the chunks `despues`.
juce::File wavAMano (const juce::String& nombre, const Fmt& f, uint32_t largoDatos, const juce::MemoryBlock& datos,
                     const juce::MemoryBlock& antes = {}, const juce::MemoryBlock& despues = {})
{
    const bool extensible = f.etiqueta == 0xfffe;
    const uint32_t largoFmt = extensible ? 40 : 16;
    Campos c;
    c.id ("RIFF").le32 ((uint32_t) (4 + antes.getSize() + 8 + largoFmt + 8 + datos.getSize() + despues.getSize()));
    c.id ("WAVE").bytes (antes);
    c.id ("fmt ").le32 (largoFmt).le16 (f.etiqueta).le16 (f.canales).le32 (f.frecuencia);
    c.le32 (f.bytesPorSegundo).le16 (f.alineacion).le16 (f.bits);
    if (extensible)
        c.le16 (22).le16 (f.bits).le32 (f.mascara).bytes (guidPcm);
    c.id ("data").le32 (largoDatos).bytes (datos).bytes (despues);
    return c.guardar (nombre);
}

// An AIFF or AIFF-C file at 48 kHz: "COMM" (with `compresion` when given),
// then "SSND" declaring `largoSsnd` bytes, with `desplazamiento` bytes before
// `datos`.
juce::File aiffAMano (const juce::String& nombre, uint32_t canales, uint32_t frames, uint32_t bits,
                      const char* compresion, uint32_t largoSsnd, const juce::MemoryBlock& datos,
                      uint32_t desplazamiento = 0)
{
    const juce::MemoryBlock frecuencia48k ("\x40\x0e\xbb\x80\0\0\0\0\0\0", 10);
    Campos comm;
    comm.be16 (canales).be32 (frames).be16 (bits).bytes (frecuencia48k);
    if (compresion != nullptr)
        comm.id (compresion).be16 (0); // and an empty name
    const auto cuerpoComm = comm.bloque();

    Campos c;
    c.id ("FORM").be32 ((uint32_t) (4 + 8 + cuerpoComm.getSize() + 16 + desplazamiento + datos.getSize()));
    c.id (compresion != nullptr ? "AIFC" : "AIFF");
    c.id ("COMM").be32 ((uint32_t) cuerpoComm.getSize()).bytes (cuerpoComm);
    c.id ("SSND").be32 (largoSsnd).be32 (desplazamiento).be32 (0);
    c.bytes (juce::MemoryBlock (desplazamiento, true)).bytes (datos);
    return c.guardar (nombre);
}

class CargaOndasBase : public ::testing::Test
{
protected:
    struct Subida
    {
        std::vector<float> muestras;
        int tabla;
        juce::String estadoDurante;
    };

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        carga = std::make_unique<CargaOndas> ([this] (float* m, int tabla) {
            subidas.push_back ({ std::vector<float> (m, m + N), tabla, estado->getText() });
        });

        for (auto* hijo : carga->getChildren())
        {
            if (auto* l = dynamic_cast<juce::Label*> (hijo))
                estado = l;
            else if (auto* c = dynamic_cast<juce::ComboBox*> (hijo))
                combo = c;
        }
        ASSERT_NE (estado, nullptr);
        ASSERT_NE (combo, nullptr);
    }

    void TearDown() override
    {
        carga.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::TextButton* boton (const juce::String& texto)
    {
        for (auto* hijo : carga->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (hijo); b != nullptr && b->getButtonText() == texto)
                return b;
        ADD_FAILURE() << "no button " << texto;
        return nullptr;
    }

    void pulsar (const juce::String& texto) { carga->buttonClicked (boton (texto)); }

    juce::String textoEstado() const { return estado->getText(); }

    void esperarMuestras (const std::vector<float>& esperadas, float tolerancia = 0.0f)
    {
        const auto& m = carga->muestrasTabla();
        int distintas = 0;
        for (int i = 0; i < N; ++i)
            if (std::abs (m[(size_t) i] - esperadas[(size_t) i]) > tolerancia && distintas++ < 3)
                ADD_FAILURE() << "sample " << i << " is " << m[(size_t) i] << ", expected " << esperadas[(size_t) i];
        EXPECT_EQ (distintas, 0);
    }

    MinimalLookAndFeel lookAndFeel;
    std::unique_ptr<CargaOndas> carga;
    juce::Label* estado = nullptr;
    juce::ComboBox* combo = nullptr;
    std::vector<Subida> subidas;
};

//==============================================================================
using CargaOndasInicio = CargaOndasBase;

TEST_F (CargaOndasInicio, ShowsItsControlsInOrderWithTheirTexts)
{
    EXPECT_EQ (carga->getWidth(), 920);
    EXPECT_EQ (carga->getHeight(), 380);
    EXPECT_EQ (textoEstado(), "Please click the canvas or drop a valid wave file");
    EXPECT_EQ (estado->getJustificationType(), juce::Justification::centred);
    EXPECT_TRUE (estado->getFont() == customFont26);
    EXPECT_FALSE (carga->tablaValida());
    for (float v : carga->muestrasTabla())
        ASSERT_EQ (v, 0.0f);

    // The label, UPLOAD, CANCEL, LOAD and the combo, in that order, all visible.
    const auto& hijos = carga->getChildren();
    ASSERT_EQ (hijos.size(), 5);
    EXPECT_EQ (hijos[0], estado);
    EXPECT_EQ (hijos[1], boton ("UPLOAD"));
    EXPECT_EQ (hijos[2], boton ("CANCEL"));
    EXPECT_EQ (hijos[3], boton ("LOAD"));
    EXPECT_EQ (hijos[4], combo);
    for (auto* h : hijos)
        EXPECT_TRUE (h->isVisible());

    ASSERT_EQ (combo->getNumItems(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (combo->getItemId (i), i + 1);
        EXPECT_EQ (combo->getItemText (i), "TABLE " + juce::String (i + 1));
    }
    EXPECT_EQ (combo->getSelectedId(), 1);
    EXPECT_EQ (combo->getJustificationType(), juce::Justification::centred);
}

TEST_F (CargaOndasInicio, LaysOutTheBottomRowFromTheSize)
{
    struct Caso { int w, h; juce::Rectangle<int> load, combo, label, cancel, upload; };
    const Caso casos[] = {
        { 920, 380, { 35, 310, 100, 35 }, { 145, 310, 100, 35 }, { 255, 310, 410, 35 }, { 675, 310, 100, 35 }, { 785, 310, 100, 35 } },
        { 1000, 500, { 35, 430, 100, 35 }, { 145, 430, 100, 35 }, { 255, 430, 490, 35 }, { 755, 430, 100, 35 }, { 865, 430, 100, 35 } },
    };
    for (const auto& c : casos)
    {
        carga->setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (boton ("LOAD")->getBounds(), c.load);
        EXPECT_EQ (combo->getBounds(), c.combo);
        EXPECT_EQ (estado->getBounds(), c.label);
        EXPECT_EQ (boton ("CANCEL")->getBounds(), c.cancel);
        EXPECT_EQ (boton ("UPLOAD")->getBounds(), c.upload);
    }
}

//==============================================================================
using CargaOndasCarga = CargaOndasBase;

TEST_F (CargaOndasCarga, ReadsMonoWavAndAiffAsTheyAre)
{
    // No normalisation and no resampling: a quiet table at 96 kHz stays as it is.
    const auto tabla = tablaSenos (0.25f);
    const struct { const char* nombre; double frecuencia; float tolerancia; } casos[] = {
        { "quiet.wav", 96000.0, 0.0f },
        { "table.aiff", 44100.0, 1.0e-6f },
        { "table.aif", 48000.0, 1.0e-6f },
    };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        carga->loadFile (escribirOnda (c.nombre, { tabla }, c.frecuencia));
        EXPECT_TRUE (carga->tablaValida());
        EXPECT_EQ (textoEstado(), "Wavetable loaded: " + juce::String (c.nombre));
        esperarMuestras (tabla, c.tolerancia);
    }
}

TEST_F (CargaOndasCarga, AveragesTheFirstTwoChannels)
{
    const auto izquierdo = tablaSenos();
    std::vector<float> invertido (izquierdo), derecho ((size_t) N), media ((size_t) N);
    for (int i = 0; i < N; ++i)
    {
        invertido[(size_t) i] = -izquierdo[(size_t) i];
        derecho[(size_t) i] = (float) (i % 7) / 8.0f;
        media[(size_t) i] = (izquierdo[(size_t) i] + derecho[(size_t) i]) * 0.5f;
    }

    // Right = -left cancels out.
    carga->loadFile (escribirOnda ("cancels.wav", { izquierdo, invertido }));
    EXPECT_TRUE (carga->tablaValida());
    esperarMuestras (std::vector<float> ((size_t) N, 0.0f));

    // A third channel is ignored.
    carga->loadFile (escribirOnda ("three.wav", { izquierdo, derecho, constante (N, 0.9f) }));
    EXPECT_TRUE (carga->tablaValida());
    EXPECT_EQ (textoEstado(), "Wavetable loaded: three.wav");
    esperarMuestras (media);
}

TEST_F (CargaOndasCarga, AFailedLoadKeepsTheSamplesButBlocksTheUpload)
{
    const auto buena = tablaSenos();
    const auto texto = carpetaOndas().getChildFile ("notes.wav");
    ASSERT_TRUE (texto.replaceWithText ("not a wave file at all"));

    const struct { juce::File archivo; const char* mensaje; } casos[] = {
        { escribirOnda ("long.wav", { constante (N + 1, 0.5f) }), "File must have 4096 samples" },
        { escribirOnda ("short.aiff", { constante (N - 1, 0.5f) }), "File must have 4096 samples" },
        { escribirOnda ("empty.wav", { constante (0, 0.0f) }), "File must have 4096 samples" },
        { texto, "Error loading file" },
        { carpetaOndas().getChildFile ("missing.wav"), "Error loading file" },
        { carpetaOndas(), "Error loading file" },
    };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.archivo.getFileName());
        carga->loadFile (escribirOnda ("good.wav", { buena }));
        ASSERT_TRUE (carga->tablaValida());

        carga->loadFile (c.archivo);
        EXPECT_FALSE (carga->tablaValida());
        EXPECT_EQ (textoEstado(), c.mensaje);
        esperarMuestras (buena);

        pulsar ("UPLOAD");
        EXPECT_EQ (textoEstado(), "Please load a valid file");
    }
    EXPECT_TRUE (subidas.empty());
}

TEST_F (CargaOndasCarga, ReadsOrdinaryFilesExactlyAsJuceDoes)
{
    // Every layout a wave file of this kind comes in: mono, stereo and more
    // channels; 8, 16, 24 and 32-bit integers and 32-bit floats; WAV, RF64,
    // AIFF and AIFF-C (little-endian, float, samples after an offset).
    const auto seno = tablaSenos (0.9f);
    std::vector<float> coseno ((size_t) N);
    for (int i = 0; i < N; ++i)
        coseno[(size_t) i] = 0.7f * std::cos (juce::MathConstants<float>::twoPi * (float) (i % 256) / 256.0f);

    Campos le16, be32; // 16-bit integers little-endian, floats big-endian
    Campos le32Entero, be32Entero;
    for (const float v : seno)
    {
        uint32_t bitsFloat;
        std::memcpy (&bitsFloat, &v, sizeof (bitsFloat));
        le16.le16 ((uint16_t) (int16_t) std::lround (v * 32767.0f));
        be32.be32 (bitsFloat);
        const auto entero = (uint32_t) (int32_t) std::lround ((double) v * 2147483647.0);
        le32Entero.le32 (entero);
        be32Entero.be32 (entero);
    }

    Campos rf64;
    rf64.id ("RF64").le32 (0xffffffff).id ("WAVE");
    rf64.id ("ds64").le32 (28).le64 (4 + 36 + 24 + 8 + 4 * N).le64 (4 * N).le64 (N).le32 (0);
    rf64.id ("fmt ").le32 (16).le16 (3).le16 (1).le32 (48000).le32 (192000).le16 (4).le16 (32);
    rf64.id ("data").le32 (0xffffffff).bytes (bytesFloat (seno));

    const juce::File archivos[] = {
        escribirOnda ("mono8.wav", { seno }, 48000.0, 8),
        escribirOnda ("mono16.wav", { seno }, 48000.0, 16),
        escribirOnda ("stereo16.wav", { seno, coseno }, 44100.0, 16),
        escribirOnda ("stereo24.wav", { seno, coseno }, 48000.0, 24),
        escribirOnda ("mono32.wav", { seno }),
        escribirOnda ("stereo32.wav", { seno, coseno }),
        escribirOnda ("quad24.wav", { seno, coseno, seno, coseno }, 48000.0, 24),
        rf64.guardar ("rf64.wav"),
        wavAMano ("int32.wav", { 1, 1, 48000, 192000, 4, 32 }, 4 * N, le32Entero.bloque()),
        escribirOnda ("mono8.aif", { seno }, 48000.0, 8),
        escribirOnda ("stereo16.aiff", { seno, coseno }, 48000.0, 16),
        aiffAMano ("sowt.aif", 1, N, 16, "sowt", 8 + 2 * N, le16.bloque()),
        aiffAMano ("float.aiff", 1, N, 32, "fl32", 8 + 6 + 4 * N, be32.bloque(), 6),
        aiffAMano ("int32.aiff", 1, N, 32, nullptr, 8 + 4 * N, be32Entero.bloque()),
    };
    for (const auto& archivo : archivos)
    {
        SCOPED_TRACE (archivo.getFileName());
        const auto esperadas = leidaPorJuce (archivo);
        ASSERT_EQ (esperadas.size(), (size_t) N);
        EXPECT_GT (*std::max_element (esperadas.begin(), esperadas.end()), 0.3f);

        carga->loadFile (archivo);
        EXPECT_TRUE (carga->tablaValida());
        EXPECT_EQ (textoEstado(), "Wavetable loaded: " + archivo.getFileName());
        esperarMuestras (esperadas);
    }
}

//==============================================================================
// Damaged and hostile files. Each case loads in a child process, over a good
// table loaded before, so that a crash or a hang fails the case and not the
// run. A refused file leaves the good table in place and the valid flag down.
using CargaOndasHostil = CargaOndasBase;

TEST_F (CargaOndasHostil, RefusesDamagedFilesAndLoadsTheRestWithoutCrashOrHang)
{
    const auto buena = tablaSenos();
    const auto otra = tablaSenos (0.5f);
    const auto dir = carpetaOndas();
    const juce::MemoryBlock ceros16k (16384, true);

    auto con = [] (std::vector<float> t, int i, float v) { t[(size_t) i] = v; return t; };
    std::vector<float> alterna ((size_t) N);
    for (int i = 0; i < N; ++i)
        alterna[(size_t) i] = i % 2 == 0 ? 1.0e30f : -1.0e30f;
    const auto maximo = constante (N, std::numeric_limits<float>::max());

    // JUCE takes these channel counts as negative numbers; with a sample size
    // of 0xffff it derives a frame of 4 bytes from the byte rate instead.
    auto negativos = [] (uint32_t canales) { return Fmt { 1, canales, 1, 4, 0, 0xffff }; };

    // A metadata chunk of nested XML elements, one per 3 bytes.
    juce::MemoryOutputStream xml;
    for (int i = 0; i < 350000; ++i)
        xml << "<a>";

    const auto tuberia = dir.getChildFile ("pipe.wav");
    tuberia.deleteFile();
    ASSERT_EQ (::mkfifo (tuberia.getFullPathName().toRawUTF8(), 0600), 0);
    const auto cero = dir.getChildFile ("zero.wav");
    cero.deleteFile();
    ASSERT_EQ (::symlink ("/dev/zero", cero.getFullPathName().toRawUTF8()), 0);

    // 64 MiB, mostly a hole, declared as samples: a long file is known by its
    // header, without reading all of it.
    const auto larga = wavAMano ("long.wav", {}, (64u << 20) - 44, {});
    ASSERT_EQ (::truncate (larga.getFullPathName().toRawUTF8(), 64 << 20), 0);

    const juce::String errorCarga ("Error loading file");
    const struct { juce::File archivo; juce::String texto; std::vector<float> cargadas; } casos[] = {
        { wavAMano ("channels-0.wav", { 1, 0, 48000, 0, 0, 16 }, 8192, juce::MemoryBlock (8192, true)), errorCarga, {} },
        { wavAMano ("channels-8000.wav", negativos (0x8000), 16384, ceros16k), errorCarga, {} },
        { wavAMano ("channels-ffff.wav", negativos (0xffff), 16384, ceros16k), errorCarga, {} },
        { aiffAMano ("channels-8000.aiff", 0x8000, N, 0xffff, nullptr, 8 + 4096 * 4096, ceros16k), errorCarga, {} },
        { aiffAMano ("channels-0.aiff", 0, N, 16, nullptr, 8 + 2 * N, juce::MemoryBlock (2 * N, true)), errorCarga, {} },
        // 6000-byte frames, wider than JUCE's reading buffer.
        { wavAMano ("channels-2000.wav", { 1, 2000, 48000, 288000000, 6000, 24 }, 4096 * 6000, {}), errorCarga, {} },
        { wavAMano ("channels-300.wav", { 0xfffe, 300, 48000, 28800000, 600, 16, 3 }, 4096 * 600, {}), errorCarga, {} },
        { wavAMano ("mask-ffffffff.wav", { 0xfffe, 2, 48000, 192000, 4, 16, 0xffffffff }, 16384, ceros16k), errorCarga, {} },
        { wavAMano ("mask-80000000.wav", { 0xfffe, 2, 48000, 192000, 4, 16, 0x80000000 }, 16384, ceros16k), errorCarga, {} },
        // JUCE would divide the byte rate (INT_MIN) by the sample rate (-1).
        { wavAMano ("rate-minus-one.wav", { 1, 2, 0xffffffff, 0x80000000, 4, 0xffff }, 16384, ceros16k), errorCarga, {} },
        { wavAMano ("bits-12.wav", { 1, 1, 48000, 96000, 2, 12 }, 8192, juce::MemoryBlock (8192, true)), errorCarga, {} },
        // 4096 frames declared, 100 present.
        { wavAMano ("truncated.wav", {}, 4 * N, bytesFloat (constante (100, 0.5f))), errorCarga, {} },
        { escribirOnda ("nan.wav", { con (otra, 1000, std::numeric_limits<float>::quiet_NaN()) }), errorCarga, {} },
        { escribirOnda ("inf.wav", { otra, con (otra, 4095, std::numeric_limits<float>::infinity()) }), errorCarga, {} },
        { escribirOnda ("minus-inf.wav", { con (otra, 0, -std::numeric_limits<float>::infinity()) }), errorCarga, {} },
        { tuberia, errorCarga, {} },
        { cero, errorCarga, {} },
        // More metadata before the samples than is ever read.
        { wavAMano ("big-header.wav", {}, 4 * N, bytesFloat (otra), trozoRiff ("JUNK", juce::MemoryBlock (9 << 20, true))),
          errorCarga, {} },
        { larga, "File must have 4096 samples", {} },
        // Finite samples load as they are, however large.
        { escribirOnda ("huge.wav", { alterna }), "Wavetable loaded: huge.wav", alterna },
        { escribirOnda ("max.wav", { maximo, maximo }), "Wavetable loaded: max.wav", maximo },
        // Metadata is not parsed at all.
        { wavAMano ("nested.wav", {}, 4 * N, bytesFloat (otra), {}, trozoRiff ("iXML", xml.getMemoryBlock())),
          "Wavetable loaded: nested.wav", otra },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.archivo.getFileName());
        carga->loadFile (escribirOnda ("good.wav", { buena }));
        ASSERT_TRUE (carga->tablaValida());

        const auto hijo = quelmora::test::enProcesoHijo ([&] {
            carga->loadFile (c.archivo);
            const auto& m = carga->muestrasTabla();
            return std::string (carga->tablaValida() ? "1" : "0")
                 + std::string (reinterpret_cast<const char*> (m.data()), sizeof (float) * m.size())
                 + textoEstado().toStdString();
        });
        if (! hijo.fallo.empty())
        {
            ADD_FAILURE() << hijo.fallo;
            continue;
        }
        ASSERT_GE (hijo.salida.size(), 1 + sizeof (float) * N);

        std::vector<float> muestras ((size_t) N);
        std::memcpy (muestras.data(), hijo.salida.data() + 1, sizeof (float) * N);
        const auto texto = hijo.salida.substr (1 + sizeof (float) * N);
        const bool cargada = ! c.cargadas.empty();

        EXPECT_EQ (texto, c.texto.toStdString());
        EXPECT_EQ (hijo.salida[0] == '1', cargada);
        EXPECT_TRUE (muestras == (cargada ? c.cargadas : buena)) << "the samples are not those expected";
    }
}

//==============================================================================
using CargaOndasArrastre = CargaOndasBase;

TEST_F (CargaOndasArrastre, WantsDragsWithAWaveEndingComparedWithItsCase)
{
    const struct { juce::StringArray archivos; bool interesa; } casos[] = {
        { { "/x/a.wav" }, true },
        { { "/x/a.aif" }, true },
        { { "/x/a.aiff" }, true },
        { { "/x/notes.txt", "/x/a.wav" }, true },
        { { "/x/A.WAV" }, false },
        { { "/x/a.Aiff" }, false },
        { { "/x/a.wav.txt" }, false },
        { { "/x/wav" }, false },
        { {}, false },
    };
    for (const auto& c : casos)
        EXPECT_EQ (carga->isInterestedInFileDrag (c.archivos), c.interesa) << c.archivos.joinIntoString (", ");
}

TEST_F (CargaOndasArrastre, ADropLoadsOnlyTheFirstPath)
{
    const auto tabla = tablaSenos();
    const auto onda = escribirOnda ("dropped.wav", { tabla });
    const auto texto = carpetaOndas().getChildFile ("readme.txt");
    ASSERT_TRUE (texto.replaceWithText ("hello"));

    carga->filesDropped ({}, 10, 10);
    EXPECT_EQ (textoEstado(), "Please click the canvas or drop a valid wave file");

    carga->filesDropped ({ onda.getFullPathName(), texto.getFullPathName() }, 10, 10);
    EXPECT_TRUE (carga->tablaValida());
    EXPECT_EQ (textoEstado(), "Wavetable loaded: dropped.wav");
    esperarMuestras (tabla);

    // The text file first: it is the one loaded, and it fails.
    carga->filesDropped ({ texto.getFullPathName(), onda.getFullPathName() }, 10, 10);
    EXPECT_FALSE (carga->tablaValida());
    EXPECT_EQ (textoEstado(), "Error loading file");
}

//==============================================================================
using CargaOndasSubida = CargaOndasBase;

TEST_F (CargaOndasSubida, BeforeAnyLoadAsksForAValidFile)
{
    pulsar ("UPLOAD");
    EXPECT_EQ (textoEstado(), "Please load a valid file");
    EXPECT_TRUE (subidas.empty());
}

TEST_F (CargaOndasSubida, HandsTheSamplesAndTheSelectedSlotToTheCallback)
{
    const auto tabla = tablaSenos();
    carga->loadFile (escribirOnda ("up.wav", { tabla }));

    const int ids[] = { 1, 7, 16 };
    for (int id : ids)
    {
        combo->setSelectedId (id, juce::dontSendNotification);
        pulsar ("UPLOAD");
    }

    // UPLOAD once more on the same slot: uploaded again.
    pulsar ("UPLOAD");

    ASSERT_EQ (subidas.size(), 4u);
    const int tablas[] = { 0, 6, 15, 15 };
    for (size_t i = 0; i < subidas.size(); ++i)
    {
        EXPECT_EQ (subidas[i].tabla, tablas[i]);
        EXPECT_EQ (subidas[i].muestras, tabla);
        EXPECT_EQ (subidas[i].estadoDurante, "Loading, please wait...");
    }
    EXPECT_EQ (textoEstado(), "Wavetable uploaded!");
}

TEST_F (CargaOndasSubida, WithoutACallbackUploadDoesNothing)
{
    CargaOndas sinCallback ({});
    sinCallback.loadFile (escribirOnda ("cb.wav", { tablaSenos() }));

    juce::Label* etiqueta = nullptr;
    juce::Button* subir = nullptr;
    for (auto* hijo : sinCallback.getChildren())
    {
        if (auto* l = dynamic_cast<juce::Label*> (hijo))
            etiqueta = l;
        if (auto* b = dynamic_cast<juce::TextButton*> (hijo); b != nullptr && b->getButtonText() == "UPLOAD")
            subir = b;
    }
    ASSERT_TRUE (etiqueta != nullptr && subir != nullptr);

    sinCallback.buttonClicked (subir);
    EXPECT_EQ (etiqueta->getText(), "Wavetable loaded: cb.wav");
}

//==============================================================================
// The previews at 920 x 380: columns at x = 35 + 108 c, 93 wide; mid lines at
// y 101 and 229; a full-scale sample 36.5 pixels away, positive upwards.
using CargaOndasLienzo = CargaOndasBase;

TEST_F (CargaOndasLienzo, DrawsSixteenFlatLinesBeforeAnyLoad)
{
    const auto img = carga->createComponentSnapshot (carga->getLocalBounds(), true, 1.0f);
    guardarPng (img, "cargaondas_vacia.png");

    EXPECT_FALSE (hayTrazo (img, { 0, 0, 920, 30 }));
    for (int c = 0; c < 8; ++c)
    {
        const int x = 35 + 108 * c;
        SCOPED_TRACE (c);
        EXPECT_TRUE (hayTrazo (img, { x + 40, 100, 50, 2 }));
        EXPECT_TRUE (hayTrazo (img, { x + 40, 228, 50, 2 }));
        EXPECT_FALSE (hayTrazo (img, { x + 40, 110, 50, 40 }));
        EXPECT_TRUE (hayTrazo (img, { x, 35, 30, 30 }));   // number c + 1
        EXPECT_TRUE (hayTrazo (img, { x, 163, 30, 30 }));  // number c + 9
    }
}

TEST_F (CargaOndasLienzo, DrawsEachWaveInItsColumnUnclipped)
{
    // Table 1 at +1, table 2 silent, table 3 at +2 (beyond full scale),
    // table 9 at -1; the rest sines, for the picture.
    auto tabla = tablaSenos();
    std::fill_n (tabla.begin(), 256, 1.0f);
    std::fill_n (tabla.begin() + 256, 256, 0.0f);
    std::fill_n (tabla.begin() + 512, 256, 2.0f);
    std::fill_n (tabla.begin() + 2048, 256, -1.0f);
    carga->loadFile (escribirOnda ("picture.wav", { tabla }));
    ASSERT_TRUE (carga->tablaValida());

    const auto img = carga->createComponentSnapshot (carga->getLocalBounds(), true, 1.0f);
    guardarPng (img, "cargaondas_cargada.png");

    EXPECT_TRUE (img.getPixelAt (5, 5) == colorDorado);

    // Table 1 at 101 - 36.5, and no longer on its mid line.
    EXPECT_TRUE (hayTrazo (img, { 60, 64, 60, 1 }));
    EXPECT_FALSE (hayTrazo (img, { 60, 95, 60, 15 }));
    // Table 2 on its mid line.
    EXPECT_TRUE (hayTrazo (img, { 183, 100, 50, 2 }));
    // Table 3 at 101 - 73, above its number box.
    EXPECT_TRUE (hayTrazo (img, { 290, 27, 50, 2 }));
    // Table 9 at 229 + 36.5.
    EXPECT_TRUE (hayTrazo (img, { 60, 265, 60, 1 }));
    EXPECT_FALSE (hayTrazo (img, { 60, 223, 60, 15 }));
}

TEST_F (CargaOndasLienzo, HugeSamplesDrawOnlyInTheirColumnNearTheComponent)
{
    // Table 1 swings between +1e30 and -1e30, table 9 sits at the largest
    // float; the reference has both silent. Same file name, same label.
    auto referencia = tablaSenos();
    std::fill_n (referencia.begin(), 256, 0.0f);
    std::fill_n (referencia.begin() + 2048, 256, 0.0f);
    auto enorme = referencia;
    for (int s = 0; s < 256; ++s)
        enorme[(size_t) s] = s % 2 == 0 ? 1.0e30f : -1.0e30f;
    std::fill_n (enorme.begin() + 2048, 256, std::numeric_limits<float>::max());

    carga->loadFile (escribirOnda ("table.wav", { referencia }));
    ASSERT_TRUE (carga->tablaValida());
    const auto antes = carga->createComponentSnapshot (carga->getLocalBounds(), true, 1.0f);

    carga->loadFile (escribirOnda ("table.wav", { enorme }));
    ASSERT_TRUE (carga->tablaValida());
    const auto img = carga->createComponentSnapshot (carga->getLocalBounds(), true, 1.0f);
    guardarPng (img, "cargaondas_enorme.png");

    // Everything outside the first column (x 35..127, and the strokes' joints)
    // is drawn exactly as before: no wave missing, no stray line.
    int distintos = 0;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if ((x < 30 || x >= 134) && img.getPixelAt (x, y) != antes.getPixelAt (x, y))
                ++distintos;
    EXPECT_EQ (distintos, 0);

    // In the column, the waves run off the top and the bottom of the component.
    EXPECT_TRUE (hayTrazo (img, { 35, 0, 93, 3 }));
    EXPECT_TRUE (hayTrazo (img, { 35, 376, 93, 4 }));
}

//==============================================================================
// The dialog the editor opens around the loader.
using CargaOndasDialogo = CargaOndasBase;

TEST_F (CargaOndasDialogo, OpensModallyAndCancelOrEscapeDeletesIt)
{
    for (const bool conEscape : { false, true })
    {
        SCOPED_TRACE (conEscape ? "Escape" : "CANCEL");
        juce::Component::SafePointer<juce::DialogWindow> dialogo (abrirDialogoOndas ([] (float*, int) {}));
        ASSERT_NE (dialogo.getComponent(), nullptr);

        auto* contenido = dynamic_cast<CargaOndas*> (dialogo->getContentComponent());
        ASSERT_NE (contenido, nullptr);
        EXPECT_EQ (dialogo->getName(), "Load Wavetable");
        EXPECT_TRUE (dialogo->isCurrentlyModal());
        EXPECT_TRUE (dialogo->isVisible());
        EXPECT_TRUE (dialogo->isUsingNativeTitleBar());
        EXPECT_FALSE (dialogo->isResizable());
        EXPECT_EQ (contenido->getWidth(), 920);
        EXPECT_EQ (contenido->getHeight(), 380);

        if (conEscape)
        {
            EXPECT_TRUE (dialogo->escapeKeyPressed());
        }
        else
        {
            for (auto* hijo : contenido->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (hijo); b != nullptr && b->getButtonText() == "CANCEL")
                    contenido->buttonClicked (b);
        }

        EXPECT_TRUE (quelmora::test::bombearHasta ([&] { return dialogo.getComponent() == nullptr; }));
    }

    // Outside a dialog CANCEL has nothing to close.
    pulsar ("CANCEL");
    EXPECT_EQ (textoEstado(), "Please click the canvas or drop a valid wave file");
}

TEST_F (CargaOndasDialogo, LoadOpensTheChooserWithoutWaiting)
{
    const auto antes = std::chrono::steady_clock::now();
    pulsar ("LOAD");
    EXPECT_LT (std::chrono::steady_clock::now() - antes, std::chrono::seconds (2));
    bombearMensajes (20);

    EXPECT_FALSE (carga->tablaValida());
    EXPECT_EQ (textoEstado(), "Please click the canvas or drop a valid wave file");

    // A second LOAD replaces the chooser; closing the loader closes it.
    pulsar ("LOAD");
    carga.reset();
    bombearMensajes (20);
}

//==============================================================================
// The editor's callback reaches the processor's table upload with the slot.
TEST (CargaOndasProcesador, UploadSendsTheLoadedTableToTheChosenSlot)
{
    QuelmoraProAudioProcessor procesador;
    CargaOndas carga (subidaDeTabla (procesador));

    const auto tabla = tablaSenos();
    carga.loadFile (escribirOnda ("slot.wav", { tabla }));
    ASSERT_TRUE (carga.tablaValida());

    for (auto* hijo : carga.getChildren())
        if (auto* c = dynamic_cast<juce::ComboBox*> (hijo))
            c->setSelectedId (4, juce::dontSendNotification);
    for (auto* hijo : carga.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (hijo); b != nullptr && b->getButtonText() == "UPLOAD")
            carga.buttonClicked (b);

    // Nothing drained it meanwhile: all 32 chunks leave with the next blocks, in order.
    const auto salida = quelmora::test::bloquesHastaVaciar (procesador);
    const auto esperados = quelmora::wire::payloadsTabla (3, tabla.data());
    ASSERT_EQ (salida.size(), esperados.size());
    for (size_t i = 0; i < salida.size(); ++i)
        EXPECT_EQ (salida[i], quelmora::test::sysEx ({ esperados[i].begin(), esperados[i].end() })) << "chunk " << i;
}

} // namespace
