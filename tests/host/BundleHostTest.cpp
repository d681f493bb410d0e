// Loads the built bundle the way a VST3 host does and checks what the host
// sees: the factory, the classes, the buses, the parameters and the MIDI path.
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ipluginbase.h>
#include "support/PruebasVentana.h"
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
    // Every test reads the bundle path from QUELMORA_BUNDLE_PATH, which must be defined when this
    // file is compiled; nothing here checks that the directory exists except the layout test.
    const juce::File bundle { QUELMORA_BUNDLE_PATH };

    // Only the x86_64 Linux binary is looked up, so on any other architecture the layout and
    // factory tests fail at their first assertion.
    juce::File binario()
    {
        return bundle.getChildFile ("Contents/x86_64-linux/Quelmora Pro.so");
    }

    // The scan must find exactly one type: zero or several yield nullptr before the description is
    // copied, so every caller asserts non-null; creation uses 48 kHz and 256-sample blocks, and a
    // creation error is reported but the (possibly null) instance is still returned.
    std::unique_ptr<juce::AudioPluginInstance> cargar (juce::PluginDescription* descripcion = nullptr)
    {
        juce::VST3PluginFormat formato;
        juce::OwnedArray<juce::PluginDescription> tipos;
        formato.findAllTypesForFile (tipos, bundle.getFullPathName());
        if (tipos.size() != 1)
            return nullptr;
        if (descripcion != nullptr)
            *descripcion = *tipos[0];
        juce::String error;
        auto instancia = formato.createInstanceFromDescription (*tipos[0], 48000.0, 256, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instancia;
    }

    // One 256-sample block through the hosted plug-in with `nota` arriving at
    // sample `muestra`; the buffer as the plug-in leaves it.
    juce::MidiBuffer bloqueConNota (juce::AudioPluginInstance& plugin, const juce::MidiMessage& nota, int muestra)
    {
        // Zero channels because the plug-in declares no buses; 256 samples matches the block size
        // given at creation.
        juce::AudioBuffer<float> audio (0, 256);
        juce::MidiBuffer midi;
        midi.addEvent (nota, muestra);
        // processBlock rewrites the MIDI buffer in place, so the returned copy holds the plug-in's
        // output, not the input.
        plugin.processBlock (audio, midi);
        return midi;
    }

    juce::String cid (const Steinberg::TUID id)
    {
        // Sixteen bytes rendered as hex with no grouping (0), then upper-cased so it compares
        // directly with the class table's strings.
        return juce::String::toHexString (id, 16, 0).toUpperCase();
    }
}

TEST (Bundle, HasTheLayoutHostsExpect)
{
    ASSERT_TRUE (binario().existsAsFile());
    EXPECT_TRUE (bundle.getChildFile ("Contents/Resources/moduleinfo.json").existsAsFile());
}

TEST (Bundle, FactoryListsThreeClassesWithTheirIdsAndIdentity)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than
    // on first call; RTLD_LOCAL keeps the module's symbols out of the global namespace.
    void* modulo = ::dlopen (binario().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (modulo, nullptr) << ::dlerror();
    using EntradaModulo = bool (*) (void*);
    using SalidaModulo = bool (*)();
    auto entrada = reinterpret_cast<EntradaModulo> (::dlsym (modulo, "ModuleEntry"));
    auto salida = reinterpret_cast<SalidaModulo> (::dlsym (modulo, "ModuleExit"));
    auto obtenerFabrica = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (::dlsym (modulo, "GetPluginFactory"));
    // All three entry points must exist before any is called.
    ASSERT_TRUE (entrada != nullptr && salida != nullptr && obtenerFabrica != nullptr);
    // ModuleEntry receives the dlopen handle and has to succeed before the factory is requested;
    // ModuleExit balances it at the end.
    ASSERT_TRUE (entrada (modulo));

    auto* fabrica = obtenerFabrica();
    ASSERT_NE (fabrica, nullptr);

    // Zero-initialised so any field the factory leaves unset reads as an empty string or 0.
    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (fabrica->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Dolvane");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);

    const Steinberg::TUID iidFabrica2 = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    Steinberg::IPluginFactory2* fabrica2 = nullptr;
    // A successful queryInterface hands back a referenced IPluginFactory2 pointer, which the
    // release below balances.
    ASSERT_EQ (fabrica->queryInterface (iidFabrica2, reinterpret_cast<void**> (&fabrica2)), Steinberg::kResultOk);

    struct Clase { const char* categoria; const char* subcategorias; const char* cid; };
    // Row order is the order the factory must report its classes, because row i is compared with
    // getClassInfo2(i).
    const Clase esperadas[] = {
        { "Audio Module Class", "Fx", "ABCDEF019182FAEB4D616E75516D7072" },
        { "Component Controller Class", "Fx", "ABCDEF011234ABCD4D616E75516D7072" },
        { "Plugin Compatibility Class", "", "ABCDEF01C0DEF00D4D616E75516D7072" },
    };
    ASSERT_EQ (fabrica2->countClasses(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Tags any failure inside this iteration with the class category.
        SCOPED_TRACE (esperadas[i].categoria);
        Steinberg::PClassInfo2 c {};
        ASSERT_EQ (fabrica2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        EXPECT_STREQ (c.category, esperadas[i].categoria);
        EXPECT_STREQ (c.subCategories, esperadas[i].subcategorias);
        EXPECT_EQ (cid (c.cid), esperadas[i].cid);
        EXPECT_STREQ (c.name, "Quelmora Pro");
        EXPECT_STREQ (c.vendor, "Dolvane");
        EXPECT_STREQ (c.version, "0.0.1");
        EXPECT_STREQ (c.sdkVersion, "VST 3.7.12");
        EXPECT_EQ (c.cardinality, 2147483647);
        EXPECT_EQ (c.classFlags, 0u);
    }

    // Teardown runs in reverse: both factory references released, then ModuleExit, then dlclose.
    fabrica2->release();
    fabrica->release();
    salida();
    ::dlclose (modulo);
}

TEST (Bundle, HostSeesAMidiEffectWithThirtyTwoParametersThenBypass)
{
    juce::PluginDescription d;
    auto plugin = cargar (&d);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (d.name, "Quelmora Pro");
    EXPECT_EQ (d.manufacturerName, "Dolvane");
    EXPECT_EQ (d.version, "0.0.1");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
    // No channels on either side, consistent with the zero bus counts checked next.
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 0);

    EXPECT_EQ (plugin->getBusCount (true), 0);
    EXPECT_EQ (plugin->getBusCount (false), 0);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());

    const char* ids[] = { "frequency", "octave", "chord", "scale", "root", "density", "cluster", "life",
                          "envelope", "generator", "shape", "warp", "texture", "color", "structure", "fusion",
                          "decay", "cutoff", "reverb", "freeze", "space", "frequency_space", "shape_space",
                          "warp_space", "chord_space", "density_space", "cluster_space", "life_space",
                          "color_space", "structure_space", "fusion_space", "reverb_space" };
    juce::StringArray nombres;
    // Only automatable parameters are collected, in host order, so the comparison fixes both names
    // and positions: the 32 ids, then Bypass last.
    for (auto* p : plugin->getParameters())
        if (p->isAutomatable())
            nombres.add (p->getName (100));
    juce::StringArray esperados (ids, 32);
    esperados.add ("Bypass");
    EXPECT_EQ (nombres, esperados);
    EXPECT_EQ (plugin->getProgramName (0), "");
}

TEST (Bundle, IncomingNoteLeavesUnchangedAtItsSamplePosition)
{
    auto plugin = cargar();
    ASSERT_NE (plugin, nullptr);
    // The instance is prepared before its first block.
    plugin->prepareToPlay (48000.0, 256);

    const auto nota = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 99);
    const auto midi = bloqueConNota (*plugin, nota, 17);

    // Exactly one note-on must come out, at the same sample and with byte-for-byte identical data
    // to the one sent.
    int vistos = 0;
    for (const auto md : midi)
    {
        if (md.getMessage().isNoteOn())
        {
            ++vistos;
            EXPECT_EQ (md.samplePosition, 17);
            EXPECT_EQ (std::vector<juce::uint8> (md.data, md.data + md.numBytes),
                       std::vector<juce::uint8> (nota.getRawData(), nota.getRawData() + nota.getRawDataSize()));
        }
    }
    EXPECT_EQ (vistos, 1);
    plugin->releaseResources();
}

TEST (Bundle, AReportSetsTheParameterTheHostReadsAndPassesThroughWithNoEcho)
{
    auto plugin = cargar();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    // Index 17 is checked by name before its value is trusted; its starting value is 0.5.
    auto* cutoff = plugin->getParameters()[17];
    ASSERT_EQ (cutoff->getName (100), "cutoff");
    ASSERT_NEAR (cutoff->getValue(), 0.5f, 1e-6f);

    // Long-form parameter report: cutoff (17) = 0.25.
    const std::vector<juce::uint8> informe { 0xF0, 0x7D, 0x24, 0x31, 0x11, 0x03, 0x74, 0x00, 0x00, 0x00, 0xF7 };
    // Each call copies the input into a fresh buffer, runs one 256-sample block and returns every
    // output event as a (sample position, bytes) pair in buffer order.
    auto salida = [&] (const juce::MidiBuffer& entrada) {
        juce::AudioBuffer<float> audio (0, 256);
        juce::MidiBuffer midi (entrada);
        plugin->processBlock (audio, midi);
        std::vector<std::pair<int, std::vector<juce::uint8>>> eventos;
        for (const auto md : midi)
            eventos.push_back ({ md.samplePosition, { md.data, md.data + md.numBytes } });
        return eventos;
    };

    juce::MidiBuffer entrada;
    entrada.addEvent (juce::MidiMessage (informe.data(), (int) informe.size()), 5);
    // The only output is the report itself, unchanged at sample 5, so nothing is added beside it.
    EXPECT_EQ (salida (entrada), (std::vector<std::pair<int, std::vector<juce::uint8>>> { { 5, informe } }));
    // The parameter already holds the reported value once the same block returns.
    EXPECT_NEAR (cutoff->getValue(), 0.25f, 1e-6f);

    // Nothing was queued in answer either.
    EXPECT_TRUE (salida ({}).empty());
    plugin->releaseResources();
}

// The window opened the way a host opens it: through the bundle's plug-in
// view, on a real (virtual) display, and closed again.
TEST (Bundle, HostOpensAndClosesTheWindow)
{
    auto plugin = cargar();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    // Three open/close cycles check that the editor can be created again after the previous one is
    // deleted.
    for (int vez = 0; vez < 3; ++vez)
    {
        std::unique_ptr<juce::AudioProcessorEditor> ventana (plugin->createEditorIfNeeded());
        ASSERT_NE (ventana, nullptr);
        // Style flags 0 place the editor on the desktop as a plain top-level window.
        ventana->addToDesktop (0);
        ventana->setVisible (true);
        quelmora::test::bombearMensajes (200);
        // Size is read only after messages have been pumped, and must be 960 by 570 on every
        // cycle.
        EXPECT_EQ (ventana->getWidth(), 960);
        EXPECT_EQ (ventana->getHeight(), 570);
        // The editor is deleted here, inside the loop, so each cycle starts with no window open.
        ventana.reset();
        quelmora::test::bombearMensajes (50);
    }

    // The instance still works after its window is gone. (Every opening after
    // the first close finds the settings file that close wrote and applies
    // its last preset, so the instrument's messages wait at sample 0 too.)
    plugin->prepareToPlay (48000.0, 256);
    const auto midi = bloqueConNota (*plugin, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    int notas = 0;
    // Other events may be present in any number, including none; only their sample position is
    // checked.
    for (const auto md : midi)
    {
        if (md.getMessage().isNoteOn())
        {
            ++notas;
            EXPECT_EQ (md.samplePosition, 3);
        }
        else
        {
            EXPECT_EQ (md.samplePosition, 0);
        }
    }
    // The incoming note must still pass through exactly once, at sample 3.
    EXPECT_EQ (notas, 1);
    plugin->releaseResources();
}
