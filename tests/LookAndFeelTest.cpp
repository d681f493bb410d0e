// MinimalLookAndFeel: the geometry its operations compute, and the colours it
// paints, sampled from components and items rendered into software images at
// points that geometry defines.

#include "editor/Constantes.h"
#include "editor/MinimalLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{

using LF = MinimalLookAndFeel;
constexpr float pi = juce::MathConstants<float>::pi;

// Formats a colour for failure messages as (r, g, b, aA).
juce::String rgb (juce::Colour c)
{
    return "(" + juce::String (c.getRed()) + ", " + juce::String (c.getGreen()) + ", " + juce::String (c.getBlue())
         + ", a" + juce::String (c.getAlpha()) + ")";
}

// The largest difference on any one channel, alpha included: 0 for equal colours and at most 255.
// Every tolerance in these tests is measured on this scale.
int distancia (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

::testing::AssertionResult pixelEs (const juce::Image& img, int x, int y, juce::Colour esperado, int tolerancia = 3)
{
    // A single pixel must lie within tolerancia of the expected colour; by default 3 per channel
    // is allowed.
    const auto real = img.getPixelAt (x, y);
    if (distancia (real, esperado) <= tolerancia)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << rgb (real)
                                         << ", expected " << rgb (esperado);
}

// Some pixel of the zone has the colour: how text and thin strokes are found.
::testing::AssertionResult hayColor (const juce::Image& img, juce::Rectangle<int> zona, juce::Colour esperado,
                                     int tolerancia = 8)
{
    // Scans the whole zone, keeping the closest pixel so that a failure can name it. The start
    // value of 1000 is above any possible distance, since the most is 255.
    int mejor = 1000;
    juce::Colour masCercano;
    for (int y = zona.getY(); y < zona.getBottom(); ++y)
        for (int x = zona.getX(); x < zona.getRight(); ++x)
            if (const auto c = img.getPixelAt (x, y); distancia (c, esperado) < mejor)
                mejor = distancia (c, esperado), masCercano = c;

    if (mejor <= tolerancia)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no pixel near " << rgb (esperado) << " in " << zona.toString()
                                         << "; closest " << rgb (masCercano);
}

::testing::AssertionResult todoEs (const juce::Image& img, juce::Rectangle<int> zona, juce::Colour esperado)
{
    // Stricter than pixelEs: every pixel of the zone must be within 1, and the first one that is
    // not gets reported.
    for (int y = zona.getY(); y < zona.getBottom(); ++y)
        for (int x = zona.getX(); x < zona.getRight(); ++x)
            if (distancia (img.getPixelAt (x, y), esperado) > 1)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << rgb (img.getPixelAt (x, y));
    return ::testing::AssertionSuccess();
}

// A linear gradient's colour at a pixel's centre.
juce::Colour enDegradado (const juce::ColourGradient& d, int x, int y)
{
    // Projects the pixel centre onto the gradient axis, with t 0 at point1 and 1 at point2,
    // clamped outside. Example: point1 (0, 0), point2 (10, 0) and pixel (4, 7) give centre (4.5,
    // 7.5), so t = 45 / 100 = 0.45.
    const juce::Point<float> p1 (d.point1), p2 (d.point2), p ((float) x + 0.5f, (float) y + 0.5f);
    const auto eje = p2 - p1;
    const auto t = (p - p1).getDotProduct (eje) / eje.getDotProduct (eje);
    return d.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) t));
}

juce::Image lienzo (int w, int h, juce::Colour fondo)
{
    // A software ARGB image, filled with fondo first, so every check knows what lies under
    // anything the look and feel paints translucently.
    juce::Image img (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (img);
    g.fillAll (fondo);
    return img;
}

juce::Image pintar (juce::Component& c, juce::Colour fondo)
{
    auto img = lienzo (c.getWidth(), c.getHeight(), fondo);
    juce::Graphics g (img);
    // Paints the component and its children into an image of the component's own size.
    c.paintEntireComponent (g, true);
    return img;
}

void invertir (juce::Component& c)
{
    // The property that switches a component to the inverted style in the cases below; it must be
    // set before the component is laid out or painted.
    c.getProperties().set ("invertido", 1);
}

juce::Label& etiquetaDe (juce::ComboBox& box)
{
    // Returns the combo box's first Label child, and throws if it has none.
    for (auto* hijo : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (hijo))
            return *l;
    throw std::runtime_error ("combo box without a label");
}

const juce::Colour negro { juce::Colour (0, 0, 0) };

class LookAndFeelTest : public ::testing::Test
{
protected:
    // Shared by each fixture test. Every component that adopts it clears it again with
    // setLookAndFeel (nullptr) before the test body ends.
    MinimalLookAndFeel lf;
};

} // namespace

//==============================================================================
TEST (LookAndFeelGeometry, ReducedBoxShrinksByOneAndNeverGoesNegative)
{
    // Each case gives a size, then the expected reduced box. The box is inset by 1 on every side,
    // and width and height stop at 0: 2 x 2 gives 0 x 0, and 1 x 30 gives 0 x 28 rather than -1.
    struct Caso { int w, h; float x, y, rw, rh; };
    for (const auto& c : { Caso { 120, 40, 1, 1, 118, 38 }, Caso { 3, 3, 1, 1, 1, 1 }, Caso { 2, 2, 1, 1, 0, 0 },
                           Caso { 1, 30, 1, 1, 0, 28 }, Caso { 30, 0, 1, 1, 28, 0 }, Caso { 0, 0, 1, 1, 0, 0 } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (LF::cajaReducida ({ 0, 0, c.w, c.h }), juce::Rectangle<float> (c.x, c.y, c.rw, c.rh));
    }

    // The popup item area is inset by 2 on every side and clamped the same way. 200 x 24 at y 10
    // becomes (2, 12, 196, 20), and 3 x 4 collapses to an empty rectangle at (2, 12).
    EXPECT_EQ (LF::areaItemPopup ({ 0, 10, 200, 24 }), juce::Rectangle<int> (2, 12, 196, 20));
    EXPECT_EQ (LF::areaItemPopup ({ 0, 10, 3, 4 }), juce::Rectangle<int> (2, 12, 0, 0));
}

TEST_F (LookAndFeelTest, ComboTextPlacementNarrowBoxesGoLeft)
{
    struct Caso { int w, h; bool inv; juce::Rectangle<int> limites; bool izquierda; };
    // Label width is w - 4 for plain boxes and w - 40 for inverted ones, never below 0. Narrow
    // boxes shift the label 5 to the right and left-justify it. A plain box of width 59 still
    // starts at 2, while 58 starts at 7. An inverted box of 60 starts at 25 and one of 95 at 20.
    const Caso casos[] = {
        { 60, 24, false, { 2, 0, 56, 24 }, false },
        { 59, 24, false, { 2, 0, 55, 24 }, false },
        { 58, 24, false, { 7, 0, 54, 24 }, true },
        { 1, 24, false, { 7, 0, 0, 24 }, true },
        { 60, 24, true, { 25, 0, 20, 24 }, true },
        { 95, 24, true, { 20, 0, 55, 24 }, false },
        { 30, 24, true, { 25, 0, 0, 24 }, true },
        { 193, 28, true, { 20, 0, 153, 28 }, false },   // the preset bar's combo box
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (juce::String (c.w) + (c.inv ? " inverted" : " plain"));
        juce::ComboBox box;
        if (c.inv)
            invertir (box);
        box.setSize (c.w, c.h);

        juce::Label label;
        label.setJustificationType (juce::Justification::centred);
        // Sets both the label's bounds and its justification, from the box's size and the
        // invertido property alone.
        lf.positionComboBoxText (box, label);

        EXPECT_EQ (label.getBounds(), c.limites);
        EXPECT_EQ (label.getJustificationType().getFlags(),
                   c.izquierda ? juce::Justification::left : juce::Justification::centred);
    }

    // The combo box lays its own label out through the look and feel.
    juce::ComboBox box;
    // Once attached, the box's own layout goes through positionComboBoxText, so width 58 gets the
    // narrow plain bounds from the table.
    box.setLookAndFeel (&lf);
    box.setBounds (0, 0, 58, 24);
    EXPECT_EQ (etiquetaDe (box).getBounds(), juce::Rectangle<int> (7, 0, 54, 24));
    // Detached so the box does not keep a pointer to the fixture's look and feel.
    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeelGeometry, KnobWorkedExample)
{
    // The angles the rotary slider reports, which the knob painting test asserts; they run
    // clockwise from 12 o'clock, as the sin and cos below use them.
    const float inicio = 1.2f * pi, fin = 2.8f * pi;
    const auto p = LF::geometriaPerilla (0, 0, 80, 92, 0.0f, inicio, fin);

    // For 80 x 92 at (0, 0), radius is 80 / 2 - 2 = 38 and centre is (40, 40), taken from the
    // width alone. The body is 0.8 x 38 = 30.4, the arc is 2.432 = 0.064 x 38 thick, and the name
    // box is 76 wide at (2, 76).
    EXPECT_FLOAT_EQ (p.radio, 38.0f);
    EXPECT_EQ (p.cX, 40);
    EXPECT_EQ (p.cY, 40);
    EXPECT_FLOAT_EQ (p.radioCuerpo, 30.4f);
    EXPECT_NEAR (p.grosorArco, 2.432f, 1e-5f);
    EXPECT_EQ (p.cajaNombre, juce::Rectangle<int> (2, 76, 76, 20));

    // At position 0 the pointer faces the start of the track, whose end is at about (17.7, 70.7).
    const juce::Point<float> centro (40.0f, 40.0f);
    // sin 1.2π ≈ -0.588 and cos 1.2π ≈ -0.809, which gives (40 - 22.34, 40 + 30.74): below and to
    // the left of the centre.
    const juce::Point<float> inicioPista (40.0f + 38.0f * std::sin (inicio), 40.0f - 38.0f * std::cos (inicio));
    EXPECT_NEAR (inicioPista.x, 17.66f, 0.01f);
    EXPECT_NEAR (inicioPista.y, 70.74f, 0.01f);

    // Unit vector towards the start. p1 is the body's edge along it at 30.4, and p2 mirrors p1
    // through the centre (80 minus each coordinate). The needle tip lies 19.76 = 0.65 x 30.4 out
    // along the same line.
    const auto haciaInicio = (inicioPista - centro) / 38.0f;
    EXPECT_NEAR (p.p1.x, 40.0f + 30.4f * haciaInicio.x, 1e-3f);
    EXPECT_NEAR (p.p1.y, 40.0f + 30.4f * haciaInicio.y, 1e-3f);
    EXPECT_NEAR (p.p2.x, 80.0f - p.p1.x, 1e-3f);
    EXPECT_NEAR (p.p2.y, 80.0f - p.p1.y, 1e-3f);
    EXPECT_NEAR (p.puntaAguja.getDistanceFrom (centro), 19.76f, 1e-3f);
    EXPECT_NEAR (p.puntaAguja.x, 40.0f + 19.76f * haciaInicio.x, 1e-3f);

    // At position 1 the pointer faces the other end, about (62.3, 70.7).
    const auto q = LF::geometriaPerilla (0, 0, 80, 92, 1.0f, inicio, fin);
    EXPECT_FLOAT_EQ (q.angulo, fin);
    EXPECT_NEAR (q.p1.x, 80.0f - p.p1.x, 1e-3f);
    EXPECT_NEAR (q.p1.y, p.p1.y, 1e-3f);
}

TEST (LookAndFeelGeometry, KnobSizeFollowsWidthAndCentreTruncatesTowardZero)
{
    // Radius is half the width less 2, or 0 if that is negative, and height plays no part in it.
    // Each centre coordinate adds 2 + radius to x or y and truncates toward zero.
    struct Caso { int x, y, w, h; float radio; int cX, cY; juce::Rectangle<int> nombre; };
    const Caso casos[] = {
        { 10, 5, 77, 50, 36.5f, 48, 43, { 12, 39, 73, 20 } },     // 12 + 36.5 = 48.5 -> 48
        { -10, 0, 15, 40, 5.5f, -2, 7, { -8, 24, 11, 20 } },      // -8 + 5.5 = -2.5 -> -2, not -3
        { 0, 0, 3, 3, 0.0f, 2, 2, { 2, -12, 0, 20 } },            // narrower than 4: nothing to draw
        { 0, 0, 80, 200, 38.0f, 40, 40, { 2, 184, 76, 20 } },     // height only moves the name
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (juce::Rectangle<int> (c.x, c.y, c.w, c.h).toString());
        // Position and angles stay fixed, so the size alone decides these fields.
        const auto p = LF::geometriaPerilla (c.x, c.y, c.w, c.h, 0.5f, 1.2f * pi, 2.8f * pi);
        EXPECT_FLOAT_EQ (p.radio, c.radio);
        EXPECT_FLOAT_EQ (p.radioCuerpo, 0.8f * c.radio);
        EXPECT_EQ (p.cX, c.cX);
        EXPECT_EQ (p.cY, c.cY);
        EXPECT_EQ (p.cajaNombre, c.nombre);
        // With no radius the arc thickness is 0 as well.
        if (c.radio == 0.0f)
            EXPECT_EQ (p.grosorArco, 0.0f);
    }
}

TEST (LookAndFeelText, InvertedComboBoxesNumberAllButTheLastEntry)
{
    struct Caso { bool inv; int indice; const char* texto; };
    // Inverted boxes put the 1-based item index before each entry except the last, New template,
    // which comes after the separator. With nothing selected the text stays empty, and plain boxes
    // show entries unchanged.
    const Caso casos[] = {
        { true, 0, "1 - ALPHA" },  { true, 2, "3 - GAMMA" }, { true, 4, "5 - EPSILON" },
        { true, 5, "New template" }, { true, -1, "" },
        { false, 0, "ALPHA" },     { false, 2, "GAMMA" },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (juce::String (c.inv ? "inverted " : "plain ") + juce::String (c.indice));
        juce::ComboBox box;
        if (c.inv)
            invertir (box);
        box.addItemList ({ "ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON" }, 1);
        box.addSeparator();
        box.addItem ("New template", 7);
        box.setSelectedItemIndex (c.indice, juce::dontSendNotification);

        EXPECT_EQ (LF::textoEtiqueta (etiquetaDe (box)), c.texto);
    }

    // A label outside a combo box keeps its text even when inverted.
    juce::Label suelta ({}, "DENSITY");
    invertir (suelta);
    EXPECT_EQ (LF::textoEtiqueta (suelta), "DENSITY");
}

TEST (LookAndFeelText, LabelsKeepOnlyTheCustomFonts)
{
    juce::Label label;
    EXPECT_EQ (&LF::fuenteEtiqueta (label.getFont()), &customFont) << "the toolkit's default font";

    // fuenteEtiqueta returns one of the custom fonts, compared by address. The exact fonts, and
    // the custom typeface at height 26, keep their match. Any other height, a horizontal scale, or
    // another typeface falls back to customFont.
    struct Caso { juce::Font dada; const juce::Font* elegida; };
    const Caso casos[] = {
        { customFont, &customFont },
        { customFont22, &customFont22 },
        { customFont26, &customFont26 },
        { customFont32, &customFont32 },
        { juce::Font (juce::FontOptions (typeface).withHeight (26.0f)), &customFont26 },
        { juce::Font (juce::FontOptions (typeface).withHeight (24.0f)), &customFont },
        { customFont26.withHorizontalScale (0.9f), &customFont },
        { juce::Font (juce::FontOptions (26.0f)), &customFont },
    };

    for (size_t i = 0; i < std::size (casos); ++i)
    {
        label.setFont (casos[i].dada);
        EXPECT_EQ (&LF::fuenteEtiqueta (label.getFont()), casos[i].elegida) << "case " << i;
    }
}

//==============================================================================
TEST_F (LookAndFeelTest, ButtonsFillOutlineAndLetterByStyleAndState)
{
    struct Caso
    {
        const char* nombre;
        bool inv, on, resaltado;
        juce::Colour fondo;
        juce::Colour relleno;   // at (10, 20), clear of the text; unused for the gradient
        bool degradado;
        juce::Colour texto;
    };

    // Plain buttons paint in slate, inverted ones in gold; colorEstilo picks which, and the
    // outline blends with it.
    const auto estilo = colorPizarra;
    // At rest a plain button is a slate gradient with gold text, and hovering fills it with slate
    // at alpha 0.8 over the gold. Toggled on, the background shows with slate text, and hovering
    // adds 0.2 slate. Inverted buttons leave the black, add 0.2 gold on hover, and keep gold text
    // whether on or off.
    const Caso casos[] = {
        { "plain, rest",              false, false, false, colorDorado, {}, true, colorDorado },
        { "plain, highlighted",       false, false, true,  colorDorado, colorDorado.overlaidWith (estilo.withAlpha (0.8f)), false, colorDorado },
        { "toggled on, rest",         false, true,  false, colorDorado, colorDorado, false, colorPizarra },
        { "toggled on, highlighted",  false, true,  true,  colorDorado, colorDorado.overlaidWith (estilo.withAlpha (0.2f)), false, colorPizarra },
        { "inverted, rest",           true,  false, false, negro, negro, false, colorDorado },
        { "inverted, highlighted",    true,  false, true,  negro, negro.overlaidWith (colorDorado.withAlpha (0.2f)), false, colorDorado },
        { "inverted on, rest",        true,  true,  false, negro, negro, false, colorDorado },
        { "inverted on, highlighted", true,  true,  true,  negro, negro.overlaidWith (colorDorado.withAlpha (0.2f)), false, colorDorado },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        juce::TextButton boton ("SPACE!");
        boton.setSize (120, 40);
        boton.setLookAndFeel (&lf);
        // Component colours are ignored: these must not show anywhere.
        boton.setColour (juce::TextButton::buttonColourId, juce::Colours::magenta);
        boton.setColour (juce::TextButton::textColourOffId, juce::Colours::cyan);
        boton.setColour (juce::TextButton::textColourOnId, juce::Colours::cyan);
        if (c.inv)
            invertir (boton);
        boton.setToggleState (c.on, juce::dontSendNotification);

        // At rest through the component's own paint; highlighted through the
        // operations, since no pointer hovers here.
        auto img = lienzo (120, 40, c.fondo);
        {
            juce::Graphics g (img);
            if (c.resaltado)
            {
                // Called as the button's paint would call them with highlighted set; the magenta
                // passed as background colour must be ignored too.
                lf.drawButtonBackground (g, boton, juce::Colours::magenta, true, false);
                lf.drawButtonText (g, boton, true, false);
            }
            else
            {
                boton.paintEntireComponent (g, true);
            }
        }

        const auto color = LF::colorEstilo (c.inv);

        if (c.degradado)
        {
            // Three samples follow the gradient over the reduced box. The two corners must differ
            // by more than 15, so a flat fill cannot pass.
            const auto d = LF::degradadoEstilo (color, LF::cajaReducida (boton.getLocalBounds()));
            EXPECT_TRUE (pixelEs (img, 4, 4, enDegradado (d, 4, 4)));
            EXPECT_TRUE (pixelEs (img, 115, 35, enDegradado (d, 115, 35)));
            EXPECT_TRUE (pixelEs (img, 10, 20, enDegradado (d, 10, 20)));
            EXPECT_GT (distancia (img.getPixelAt (4, 4), img.getPixelAt (115, 35)), 15) << "no gradient";
        }
        else
        {
            EXPECT_TRUE (pixelEs (img, 10, 20, c.relleno));
        }

        // Outline of width 1 on the reduced box's edge: half of pixel column 1.
        const auto bajoBorde = c.resaltado ? c.relleno : (c.degradado ? enDegradado (LF::degradadoEstilo (color, LF::cajaReducida (boton.getLocalBounds())), 1, 20) : c.fondo);
        // Under the outline lies the hover fill, the gradient at (1, 20), or the background, and
        // the pixel is an even blend of that and the style colour.
        EXPECT_TRUE (pixelEs (img, 1, 20, bajoBorde.interpolatedWith (color, 0.5f), 4));

        // The text only has to appear somewhere in its middle band. The component colours must
        // appear nowhere, even at the loose tolerance of 60.
        EXPECT_TRUE (hayColor (img, { 20, 8, 80, 24 }, c.texto));
        EXPECT_FALSE (hayColor (img, img.getBounds(), juce::Colours::magenta, 60));
        EXPECT_FALSE (hayColor (img, img.getBounds(), juce::Colours::cyan, 60));
        boton.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelTest, TickBoxFillOutlineAndMark)
{
    for (const bool resaltado : { false, true })
    {
        SCOPED_TRACE (resaltado ? "highlighted" : "rest");
        juce::ToggleButton boton;
        auto img = lienzo (24, 24, colorDorado);
        {
            juce::Graphics g (img);
            // The box is 20 x 20 at (2, 2), ticked and enabled; only the highlight changes between
            // the two passes.
            lf.drawTickBox (g, boton, 2.0f, 2.0f, 20.0f, 20.0f, true, true, resaltado, false);
        }

        // (5, 6) is inside the box and away from the mark. It is gold, with 0.2 slate over it when
        // highlighted.
        EXPECT_TRUE (pixelEs (img, 5, 6, resaltado ? colorDorado.overlaidWith (colorPizarra.withAlpha (0.2f)) : colorDorado));
        // The mark's corner sits at (x + 0.5w, y + 0.8h) = (12, 18).
        EXPECT_TRUE (hayColor (img, { 10, 15, 4, 4 }, colorPizarra, 12));
        // The strip covers the outline at x 2; a thin antialiased stroke may never reach full
        // slate, hence the tolerance of 70.
        EXPECT_TRUE (hayColor (img, { 0, 8, 4, 8 }, colorPizarra, 70)) << "outline";
    }

    juce::ToggleButton boton;
    auto vacio = lienzo (24, 24, colorDorado);
    {
        juce::Graphics g (vacio);
        lf.drawTickBox (g, boton, 2.0f, 2.0f, 20.0f, 20.0f, false, true, false, false);
    }
    EXPECT_TRUE (todoEs (vacio, { 6, 6, 12, 12 }, colorDorado)) << "no mark when not ticked";
}

TEST_F (LookAndFeelTest, ComboBoxesFillByStyleAndAlwaysShowAGoldArrowAndGoldText)
{
    // A closed plain box is filled with the slate gradient. With its button down, or inverted, it
    // leaves the background. The arrow and the label text are gold in every case.
    struct Caso { const char* nombre; bool inv; bool desplegado; juce::Colour fondo; };
    const Caso casos[] = {
        { "plain", false, false, colorDorado },
        { "plain, popup down", false, true, colorDorado },
        { "inverted", true, false, negro },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        juce::ComboBox box;
        box.setLookAndFeel (&lf);
        box.setJustificationType (juce::Justification::centred);
        if (c.inv)
            invertir (box);
        box.addItemList ({ "UNISON", "MAJOR TRIAD", "MINOR 7" }, 1);
        box.setSelectedId (2, juce::dontSendNotification);
        box.setBounds (0, 0, 150, 30);

        auto img = lienzo (150, 30, c.fondo);
        {
            juce::Graphics g (img);
            if (c.desplegado)
            {
                // Drawn through the operation with the button down, then the label is painted at
                // its own position inside the box.
                lf.drawComboBox (g, 150, 30, true, 0, 0, 150, 30, box);
                g.setOrigin (etiquetaDe (box).getPosition());
                etiquetaDe (box).paintEntireComponent (g, true);
            }
            else
            {
                box.paintEntireComponent (g, true);
            }
        }

        const auto caja = LF::cajaReducida (box.getLocalBounds());
        if (c.inv || c.desplegado)
            EXPECT_TRUE (pixelEs (img, 4, 4, c.fondo));
        else
            EXPECT_TRUE (pixelEs (img, 4, 4, enDegradado (LF::degradadoEstilo (colorPizarra, caja), 4, 4)));

        // The arrow's centre: 10 in from the reduced box's right edge, half-way down.
        const int ax = (int) (caja.getRight() - 10.0f), ay = (int) (caja.getY() + caja.getHeight() / 2);
        // For 150 x 30 the reduced box is (1, 1, 148, 28), so the arrow's centre is (139, 15); 5
        // pixels above it is fill, not arrow.
        EXPECT_TRUE (pixelEs (img, ax, ay, colorDorado));
        EXPECT_TRUE (pixelEs (img, ax, ay - 5, c.inv || c.desplegado ? c.fondo
                                                                     : enDegradado (LF::degradadoEstilo (colorPizarra, caja), ax, ay - 5)))
            << "above the arrow";

        // Label text: gold in both styles (the inverted box numbers it, "2 - MAJOR TRIAD").
        EXPECT_TRUE (hayColor (img, { 10, 4, 115, 22 }, colorDorado));
        box.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelTest, LabelsOutsideComboBoxesAreSlate)
{
    juce::Label label ({}, "ENVELOPE");
    label.setLookAndFeel (&lf);
    // The look and feel overrides this: only slate text may appear.
    label.setColour (juce::Label::textColourId, juce::Colours::magenta);
    label.setBounds (0, 0, 120, 30);

    const auto img = pintar (label, colorDorado);
    EXPECT_TRUE (hayColor (img, img.getBounds(), colorPizarra));
    EXPECT_FALSE (hayColor (img, img.getBounds(), juce::Colours::magenta, 60));
    label.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, PopupItemsAndBackground)
{
    const juce::Rectangle<int> area (0, 0, 200, 24);
    // Plain items are slate with white text, and a highlight blends half gold in. A ticked item is
    // solid gold with black text, highlighted or not, and an inactive item matches an active one.
    struct Caso { const char* nombre; bool activo, resaltado, marcado; juce::Colour relleno, texto; };
    const Caso casos[] = {
        { "plain", true, false, false, colorPizarra, juce::Colours::white },
        { "highlighted", true, true, false, colorPizarra.overlaidWith (colorDorado.withAlpha (0.5f)), juce::Colours::white },
        { "ticked", true, false, true, colorDorado, juce::Colours::black },
        { "ticked and highlighted", true, true, true, colorDorado, juce::Colours::black },
        { "inactive", false, false, false, colorPizarra, juce::Colours::white },
    };

    auto dibujarItem = [&] (const Caso& c)
    {
        auto img = lienzo (200, 24, juce::Colours::magenta);
        juce::Graphics g (img);
        // The background goes first and covers the whole image in slate, so (0, 0), outside the
        // item area shrunk by 2, stays slate.
        lf.drawPopupMenuBackground (g, 200, 24);
        // Passed as the item's text colour; it must not show anywhere.
        juce::Colour ignorado (juce::Colours::cyan);
        lf.drawPopupMenuItem (g, area, false, c.activo, c.resaltado, c.marcado, false, "MAJOR TRIAD", "Ctrl+M",
                              nullptr, &ignorado);
        return img;
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        const auto img = dibujarItem (c);
        EXPECT_TRUE (pixelEs (img, 6, 12, c.relleno));
        EXPECT_TRUE (pixelEs (img, 0, 0, colorPizarra)) << "outside the shrunk area";
        EXPECT_TRUE (hayColor (img, { 40, 4, 120, 16 }, c.texto));
        EXPECT_FALSE (hayColor (img, img.getBounds(), juce::Colours::cyan, 60));
        // The right-hand end, where Ctrl+M would go, must be plain fill.
        EXPECT_TRUE (todoEs (img, { 170, 4, 26, 16 }, c.relleno)) << "no shortcut text";
    }

    // An inactive item is drawn exactly like an active one.
    const auto activo = dibujarItem (casos[0]), inactivo = dibujarItem (casos[4]);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (activo.getPixelAt (x, y), inactivo.getPixelAt (x, y)) << x << ", " << y;

    // Separator: a gold line of width 1 centred on y = 4 of a 9-high area.
    auto sep = lienzo (200, 9, juce::Colours::magenta);
    {
        juce::Graphics g (sep);
        lf.drawPopupMenuBackground (g, 200, 9);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    // A 1-wide line centred on y = 4 spans 3.5 to 4.5, half of rows 3 and 4. Both rows therefore
    // read as an even blend of slate and gold, while rows 1 and 7 stay slate.
    const auto medio = colorPizarra.interpolatedWith (colorDorado, 0.5f);
    EXPECT_TRUE (pixelEs (sep, 100, 3, medio, 4));
    EXPECT_TRUE (pixelEs (sep, 100, 4, medio, 4));
    EXPECT_TRUE (pixelEs (sep, 100, 1, colorPizarra));
    EXPECT_TRUE (pixelEs (sep, 100, 7, colorPizarra));
}

TEST_F (LookAndFeelTest, KnobTrackValueBodyPointerAndName)
{
    juce::Slider perilla (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    perilla.setLookAndFeel (&lf);
    // Must not show: the knob is painted in the look and feel's own colours.
    perilla.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::magenta);
    perilla.setRange (0.0, 1.0);
    perilla.setBounds (0, 0, 80, 92);

    const auto params = perilla.getRotaryParameters();
    ASSERT_FLOAT_EQ (params.startAngleRadians, 1.2f * pi);
    ASSERT_FLOAT_EQ (params.endAngleRadians, 2.8f * pi);

    // A point of the track (radius 38) at a clock angle.
    const auto enPista = [] (float angulo)
    {
        // A 3 x 3 box around the track point at that angle, radius 38 about (40, 40).
        return juce::Rectangle<int> ((int) (40.0f + 38.0f * std::sin (angulo)) - 1,
                                     (int) (40.0f - 38.0f * std::cos (angulo)) - 1, 3, 3);
    };

    // 1.5π is 9 o'clock and 2.5π is 3 o'clock, counted clockwise from 12; 2.7π is just short of
    // the 2.8π end.
    const float nueve = 1.5f * pi, tres = 2.5f * pi, finCasi = 2.7f * pi;

    struct Caso { float valor; const char* nombre; juce::Colour a9, a3, cercaDelFin; };
    // The track is slate from the start up to the value and sand after it. At 0.5 the value angle
    // is 1.2π + 0.5 x 1.6π = 2.0π, which is 12 o'clock, so 9 o'clock is filled and 3 o'clock is
    // not.
    const Caso casos[] = {
        { 0.0f, "DENSITY", colorArena, colorArena, colorArena },
        { 0.5f, "DENSITY", colorPizarra, colorArena, colorArena },
        { 1.0f, "", colorPizarra, colorPizarra, colorPizarra },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.valor);
        perilla.setName (c.nombre);
        perilla.setValue (c.valor, juce::dontSendNotification);
        const auto img = pintar (perilla, colorDorado);
        const auto p = LF::geometriaPerilla (0, 0, 80, 92, c.valor, params.startAngleRadians, params.endAngleRadians);

        EXPECT_TRUE (hayColor (img, enPista (nueve), c.a9, 3)) << "9 o'clock";
        EXPECT_TRUE (hayColor (img, enPista (tres), c.a3, 3)) << "3 o'clock";
        EXPECT_TRUE (hayColor (img, enPista (finCasi), c.cercaDelFin, 3)) << "near the end";

        // Body: slate where the pointer faces to night blue opposite; sampled on
        // the side away from the pointer.
        const juce::ColourGradient cuerpo (colorPizarra, p.p1, colorAzulNoche, p.p2, false);
        // A fifth of the way from p2 toward p1, on the side away from the pointer, so the pointer
        // cannot cover the sample.
        const auto lejos = p.p2 + (p.p1 - p.p2) * 0.2f;
        EXPECT_TRUE (pixelEs (img, (int) lejos.x, (int) lejos.y, enDegradado (cuerpo, (int) lejos.x, (int) lejos.y)));

        // Pointer: gold from the body's edge to 65 % of its radius.
        const auto mitad = p.p1 + (p.puntaAguja - p.p1) * 0.5f;
        // Half-way from p1 to the tip must be gold. At 0.6 of the tip's distance from the centre
        // (0.6 x 19.76 ≈ 11.9 here), inside where the pointer ends, there must be no gold.
        EXPECT_TRUE (hayColor (img, { (int) mitad.x - 1, (int) mitad.y - 1, 3, 3 }, colorDorado, 25)) << "pointer";
        const juce::Point<float> centro ((float) p.cX, (float) p.cY);
        const auto masAdentro = centro + (p.puntaAguja - centro) * 0.6f;
        EXPECT_FALSE (hayColor (img, { (int) masAdentro.x - 1, (int) masAdentro.y - 1, 3, 3 }, colorDorado, 60))
            << "the pointer stops at 65 %";

        // The name is slate in the top 16 rows of its box. An empty name leaves that band gold,
        // since the track's gap at the bottom leaves it unpainted too.
        if (juce::String (c.nombre).isNotEmpty())
            EXPECT_TRUE (hayColor (img, p.cajaNombre.withHeight (16), colorPizarra, 8)) << "name";
        else
            EXPECT_TRUE (todoEs (img, { 2, 76, 76, 16 }, colorDorado)) << "no name, and the gap at 6 o'clock";

        EXPECT_FALSE (hayColor (img, img.getBounds(), juce::Colours::magenta, 60));
    }

    // Detached so the slider does not keep a pointer to the fixture's look and feel.
    perilla.setLookAndFeel (nullptr);
}
