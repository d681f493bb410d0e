#include "Decorations.h"

Cohete::Cohete() {}
Cohete::~Cohete() = default;
void Cohete::paint (juce::Graphics&) {}
void Cohete::timerCallback() {}

TecladoPuntos::TecladoPuntos() {}
TecladoPuntos::~TecladoPuntos() = default;
void TecladoPuntos::paint (juce::Graphics&) {}

Leds::Leds() {}
Leds::~Leds() = default;
void Leds::paint (juce::Graphics&) {}
