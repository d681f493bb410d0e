/*
 * Three small components that paint what the code around them sets. Cohete loads its frames from
 * embedded SVGs and steps through them on its own timer. TecladoPuntos and Leds never repaint
 * themselves: paint reads their public fields, so whoever changes mascara, raiz or indice must
 * call repaint.
 */
#include "Decorations.h"

#include "BinaryData.h"
#include "Constantes.h"
#include "Svg.h"

namespace
{
    // The dot size is shared by the keyboard and the LED.
    constexpr float diametroPunto = 12.0f;
}

//==============================================================================
Cohete::Cohete()
{
    // dibujoSvg may yield null for a frame; paint skips such frames.
    for (const char* svg : { BinaryData::cohete_1_svg, BinaryData::cohete_2_svg,
                             BinaryData::cohete_3_svg, BinaryData::cohete_4_svg })
        frames.push_back (dibujoSvg (svg));

    startTimer (225);
}

Cohete::~Cohete() = default;

void Cohete::paint (juce::Graphics& g)
{
    if (! juce::isPositiveAndBelow (frameActual, (int) frames.size()))
        return;

    // yTop keeps the aspect ratio and aligns the frame to the top of the bounds.
    if (auto& frame = frames[(size_t) frameActual])
        frame->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::yTop, 1.0f);
}

// Back and forth: 0, 1, 2, 3, 2, 1, 0, 1, ...
void Cohete::timerCallback()
{
    const int cuenta = (int) frames.size();
    // With fewer than two frames there is nothing to step between.
    if (cuenta < 2)
        return;

    frameActual += direccion;
    // With four frames the index climbs 1, 2, 3, and at 3 the direction flips; it then falls to 0,
    // where it flips again.
    if (frameActual >= cuenta - 1 || frameActual < 1)
        direccion = -direccion;

    repaint();
}

//==============================================================================
TecladoPuntos::TecladoPuntos() = default;
TecladoPuntos::~TecladoPuntos() = default;

void TecladoPuntos::paint (juce::Graphics& g)
{
    static constexpr bool negra[12] = { false, true, false, true, false, false, true, false, true, false, true, false };

    // paso is half of a sixth of the width left after one dot; for example, width 132 gives 10.
    const auto paso = (float) ((getWidth() - 12) / 6.0 * 0.5);
    const auto alto = (float) getHeight();
    float x = 0.0f;

    for (int i = 0; i < 12; ++i)
    {
        // The root overrides the mask, and -1 leaves no red dot; a mask shorter than 12 counts the
        // missing notes as off.
        if (i == raiz)
            g.setColour (juce::Colours::red);
        else
            g.setColour (i < (int) mascara.size() && mascara[(size_t) i] ? colorPizarra : colorArena);

        // Black-key dots sit 20 + paso above the bottom, while white-key dots rest on it.
        const float y = negra[i] ? alto - 20.0f - paso : alto - diametroPunto;
        g.fillEllipse (x, y, diametroPunto, diametroPunto);

        // E to F and B to the next C are neighbouring white keys: a whole
        // black key's place lies between them.
        const bool siguienteBlanca = i == 11 || ! negra[i + 1];
        // The twelve advances before B add up to 12 * paso, which is the width minus 12, so B's
        // dot ends exactly at the right edge.
        x += (! negra[i] && siguienteBlanca) ? 2.0f * paso : paso;
    }
}

//==============================================================================
Leds::Leds() = default;
Leds::~Leds() = default;

void Leds::paint (juce::Graphics& g)
{
    // indice is signed, so a negative or too large value draws nothing.
    if (! juce::isPositiveAndBelow ((int) indice, (int) coloresLed.size()))
        return;

    g.setColour (coloresLed[(size_t) indice]);
    g.fillEllipse (((float) getWidth() - diametroPunto) / 2.0f, ((float) getHeight() - diametroPunto) / 2.0f,
                   diametroPunto, diametroPunto);
}
