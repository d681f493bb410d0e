// The window's decorations: the keyboard's dots and their colours for a scale
// on a root, the LEDs' colours, and the rocket's frames under timer ticks and
// where a frame is drawn.
#include "editor/PluginEditor.h"

#include "device/PluginProcessor.h"
#include "support/PruebasVentana.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image pintar (juce::Component& c, int ancho, int alto)
    {
        c.setSize (ancho, alto);
        juce::Image img (juce::Image::ARGB, ancho, alto, true);
        juce::Graphics g (img);
        c.paint (g);
        return img;
    }

    // Dot centres at the window's 132 x 44: white keys low, black keys high.
    juce::Point<int> centroPunto (int clase)
    {
        static constexpr int x[12] = { 0, 10, 20, 30, 40, 60, 70, 80, 90, 100, 110, 120 };
        static constexpr bool negra[12] = { false, true, false, true, false, false, true, false, true, false, true, false };
        return { x[clase] + 6, (negra[clase] ? 14 : 32) + 6 };
    }

    // One letter per pitch class C..B: R red, s slate, a sand.
    std::string colores (TecladoPuntos& teclado)
    {
        const auto img = pintar (teclado, 132, 44);
        std::string r;
        for (int i = 0; i < 12; ++i)
        {
            const auto c = img.getPixelAt (centroPunto (i).x, centroPunto (i).y);
            r += c == juce::Colours::red ? 'R' : c == colorPizarra ? 's' : c == colorArena ? 'a' : '?';
        }
        return r;
    }

    // The rocket's timer is private; its tick is Timer's public callback.
    void tic (Cohete& c) { ((juce::Timer*) &c)->timerCallback(); }

    bool vacia (const juce::Image& img, juce::Rectangle<int> zona)
    {
        for (int y = zona.getY(); y < zona.getBottom(); ++y)
            for (int x = zona.getX(); x < zona.getRight(); ++x)
                if (img.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }
}

//==============================================================================
TEST (DecorationsKeyboard, TwelveDotsSitOnTheirKeysAndNothingElseIsPainted)
{
    TecladoPuntos teclado;
    EXPECT_EQ (colores (teclado), "aaaaaaaaaaaa");

    // Off the dots the keyboard paints nothing: between neighbouring dots,
    // and in the gap between E and F.
    const auto img = pintar (teclado, 132, 44);
    EXPECT_TRUE (vacia (img, { 0, 0, 132, 14 }));
    EXPECT_TRUE (vacia (img, { 0, 26, 132, 6 }));
    EXPECT_TRUE (vacia (img, { 52, 32, 8, 12 }));
    EXPECT_EQ (img.getPixelAt (130, 38), colorArena); // B ends at the right edge
    EXPECT_GT (img.getPixelAt (131, 38).getAlpha(), 0);

    teclado.raiz = 11;
    teclado.mascara[0] = true;
    EXPECT_EQ (colores (teclado), "saaaaaaaaaaR");
}

TEST (DecorationsKeyboard, ScaleOnRootMarksItsNotesAndTheRootIsRed)
{
    QuelmoraProAudioProcessor procesador;
    QuelmoraProAudioProcessorEditor ventana (procesador);

    struct Caso { const char* escala; int raiz; const char* esperado; };
    const Caso casos[] = {
        { "NONE", 0, "Raaaaaaaaaaa" },
        { "CHROMATIC", 0, "Rsssssssssss" },
        { "MAJOR", 11, "asassasasasR" },
        { "major", 0, "Raaaaaaaaaaa" },      // names match exactly
        { "", 4, "aaaaRaaaaaaa" },
        { "FIFTHS", 7, "aasaaaaRaaaa" },      // wraps past B
        { "MAJOR", -1, "aaaaaaaaaaaa" },      // no root: no note, no red
        { "MAJOR", 12, "aaaaaaaaaaaa" },
        { "CHROMATIC", 5, "sssssRssssss" },
        { "PENTATONIC MINOR", 5, "saasaRaasasa" }, // replaces the whole previous mask
    };
    for (const auto& c : casos)
    {
        ventana.actualizarEscala (c.escala, c.raiz);
        EXPECT_EQ (colores (ventana.teclado), c.esperado) << c.escala << " " << c.raiz;
        EXPECT_EQ (ventana.raizActual, c.raiz);
        EXPECT_EQ (ventana.teclado.raiz, c.raiz);
        EXPECT_EQ (ventana.teclado.mascara, ventana.mascaraEscala);
        EXPECT_EQ (ventana.mascaraEscala.size(), 12u);
    }
}

//==============================================================================
TEST (DecorationsLeds, EachIndexPaintsItsColourCentred)
{
    Leds led;
    EXPECT_EQ (led.indice, 0);
    for (int k = 0; k < 7; ++k)
    {
        led.indice = (juce::int8) k;
        const auto img = pintar (led, 14, 14);
        EXPECT_EQ (img.getPixelAt (7, 7), coloresLed[(size_t) k]) << k;
        EXPECT_TRUE (vacia (img, { 0, 0, 14, 1 })) << k;
        EXPECT_TRUE (vacia (img, { 0, 0, 1, 14 })) << k;

        const auto grande = pintar (led, 30, 20); // a 12 dot in the middle
        EXPECT_EQ (grande.getPixelAt (15, 10), coloresLed[(size_t) k]);
        EXPECT_TRUE (vacia (grande, { 0, 0, 8, 20 }));
        EXPECT_TRUE (vacia (grande, { 0, 0, 30, 3 }));
    }
    EXPECT_EQ (coloresLed[0], juce::Colours::red);
    EXPECT_EQ (coloresLed[6], juce::Colour (0, 0, 0));
}

//==============================================================================
TEST (DecorationsRocket, FramesGoBackAndForthOneStepPerTick)
{
    Cohete cohete;
    ASSERT_EQ (cohete.frames.size(), 4u);
    for (auto& f : cohete.frames)
        EXPECT_NE (f, nullptr);
    EXPECT_TRUE (((juce::Timer*) &cohete)->isTimerRunning());
    EXPECT_EQ (((juce::Timer*) &cohete)->getTimerInterval(), 225);
    EXPECT_EQ (cohete.frameActual, 0);

    std::vector<int> vistos;
    for (int i = 0; i < 12; ++i)
    {
        tic (cohete);
        vistos.push_back (cohete.frameActual);
    }
    EXPECT_EQ (vistos, (std::vector<int> { 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0 }));

    // With fewer than two frames the picture never changes.
    cohete.frames.resize (1);
    cohete.frameActual = 0;
    cohete.direccion = 1;
    for (int i = 0; i < 5; ++i)
        tic (cohete);
    EXPECT_EQ (cohete.frameActual, 0);
    EXPECT_EQ (cohete.direccion, 1);
}

TEST (DecorationsRocket, DrawsTheFrameFittedAtTheTopAndNothingWithoutOne)
{
    Cohete cohete;

    // The frames are 46 x 94: in a taller box they stay at the top.
    auto img = pintar (cohete, 46, 200);
    EXPECT_FALSE (vacia (img, { 0, 0, 46, 94 }));
    EXPECT_TRUE (vacia (img, { 0, 95, 46, 105 }));

    // In a wider one they are centred across.
    img = pintar (cohete, 140, 94);
    EXPECT_TRUE (vacia (img, { 0, 0, 46, 94 }));
    EXPECT_TRUE (vacia (img, { 94, 0, 46, 94 }));
    EXPECT_FALSE (vacia (img, { 47, 0, 46, 94 }));

    cohete.frameActual = 4;
    EXPECT_TRUE (vacia (pintar (cohete, 46, 96), { 0, 0, 46, 96 }));
    cohete.frameActual = -1;
    EXPECT_TRUE (vacia (pintar (cohete, 46, 96), { 0, 0, 46, 96 }));

    // An empty frame draws nothing while it is current; the others go on.
    cohete.frames[1].reset();
    cohete.frameActual = 0;
    tic (cohete);
    EXPECT_TRUE (vacia (pintar (cohete, 46, 96), { 0, 0, 46, 96 }));
    tic (cohete);
    EXPECT_FALSE (vacia (pintar (cohete, 46, 96), { 0, 0, 46, 96 }));
}
