#pragma once

// Helpers that drive a processor the way a host's audio thread does.
#include "device/PluginProcessor.h"

#include <array>
#include <vector>

namespace quelmora::test
{
    struct Evento
    {
        int muestra;
        std::vector<juce::uint8> bytes;

        bool operator== (const Evento& o) const { return muestra == o.muestra && bytes == o.bytes; }
    };

    inline std::vector<juce::uint8> bytesDe (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    inline std::vector<Evento> eventos (const juce::MidiBuffer& midi)
    {
        std::vector<Evento> r;
        for (const auto md : midi)
            r.push_back ({ md.samplePosition, { md.data, md.data + md.numBytes } });
        return r;
    }

    // One audio block of numSamples with the given incoming MIDI; returns
    // what the plug-in puts on its MIDI output.
    inline std::vector<Evento> bloque (QuelmoraProAudioProcessor& p, juce::MidiBuffer entrada = {}, int numSamples = 64)
    {
        juce::AudioBuffer<float> audio (0, numSamples);
        p.processBlock (audio, entrada);
        return eventos (entrada);
    }

    // Blocks with no incoming MIDI until one comes out empty: everything the
    // queue held, however many blocks its share of each needed.
    inline std::vector<Evento> bloquesHastaVaciar (QuelmoraProAudioProcessor& p)
    {
        std::vector<Evento> todo;
        for (auto b = bloque (p); ! b.empty(); b = bloque (p))
            todo.insert (todo.end(), b.begin(), b.end());
        return todo;
    }

    inline Evento cc (int controlador, int valor, int muestra = 0)
    {
        return { muestra, bytesDe (juce::MidiMessage::controllerEvent (1, controlador, valor)) };
    }

    // A System Exclusive message (F0, payload, F7) as the plug-in sends it.
    inline Evento sysEx (const std::vector<juce::uint8>& payload, int muestra = 0)
    {
        return { muestra, bytesDe (juce::MidiMessage::createSysExMessage (payload.data(), (int) payload.size())) };
    }

    // Incoming MIDI: complete raw messages, all at one sample position.
    inline juce::MidiBuffer entradaDe (const std::vector<std::vector<juce::uint8>>& mensajes, int muestra = 0)
    {
        juce::MidiBuffer b;
        for (const auto& m : mensajes)
            b.addEvent (juce::MidiMessage (m.data(), (int) m.size()), muestra);
        return b;
    }

    // The control-change map is shared by every instance in the process:
    // tests that change it put it back.
    struct GuardaMapaCC
    {
        std::array<int, numParametrosTotal> ccs {};

        GuardaMapaCC()
        {
            for (int n = 0; n < numParametrosTotal; ++n)
                ccs[(size_t) n] = filaPorNumero (n)->cc.load();
        }

        ~GuardaMapaCC()
        {
            for (int n = 0; n < numParametrosTotal; ++n)
                filaPorNumero (n)->cc.store (ccs[(size_t) n]);
        }
    };
}
