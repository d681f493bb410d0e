#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The rocket: four vector frames shown back and forth, one step every 225 ms.
class Cohete : public juce::Component,
               private juce::Timer
{
public:
    Cohete();
    ~Cohete() override;

    void paint (juce::Graphics&) override;

    std::vector<std::unique_ptr<juce::Drawable>> frames;
    int frameActual = 0;
    int direccion = 1;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (Cohete)
};

// Twelve dots laid out like one piano octave: the notes of the current scale
// and its root.
class TecladoPuntos : public juce::Component
{
public:
    TecladoPuntos();
    ~TecladoPuntos() override;

    void paint (juce::Graphics&) override;

    std::vector<bool> mascara = std::vector<bool> (12, false);
    int raiz = -1;

private:
    JUCE_DECLARE_NON_COPYABLE (TecladoPuntos)
};

// One coloured dot, an index into coloresLed.
class Leds : public juce::Component
{
public:
    Leds();
    ~Leds() override;

    void paint (juce::Graphics&) override;

    juce::int8 indice = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (Leds)
};
