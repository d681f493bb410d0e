/*
 * Paints buttons, tick boxes, popup menus, combo boxes, labels and rotary knobs in two colours.
 * Each override computes its geometry through the public static helpers and then draws; the same
 * helpers can be called on their own. Whether a component is drawn gold or slate, and whether it
 * is filled or hollow, comes from its "invertido" property, read through `esInvertido` and
 * `colorEstilo`. `pintarFondo` is the background shared by buttons and combo boxes, and every
 * override uses the fixed constant colours and fonts.
 */
#include "MinimalLookAndFeel.h"

#include "Constantes.h"

#include <cmath>

namespace
{
constexpr float esquina = 6.0f;

// Far end of the knob rim's gradient.
const juce::Colour colorBordePerilla() { return juce::Colour (35, 31, 32); }

// The shape under a button's or combo box's text: under the pointer a fill in
// the style colour (faint or strong), at rest the gradient only where asked,
// and always the style-coloured outline.
void pintarFondo (juce::Graphics& g, juce::Rectangle<float> caja, juce::Colour estilo,
                  bool resaltado, bool resaltadoTenue, bool degradadoEnReposo)
{
    // Under the pointer the fill alpha is 0.2 when faint and 0.8 when strong. At rest the box is
    // filled with the gradient only when asked, and otherwise stays hollow.
    if (resaltado)
    {
        g.setColour (estilo.withAlpha (resaltadoTenue ? 0.2f : 0.8f));
        g.fillRoundedRectangle (caja, esquina);
    }
    else if (degradadoEnReposo)
    {
        g.setGradientFill (MinimalLookAndFeel::degradadoEstilo (estilo, caja));
        g.fillRoundedRectangle (caja, esquina);
    }

    g.setColour (estilo);
    g.drawRoundedRectangle (caja, esquina, 1.0f);
}
} // namespace

//==============================================================================
bool MinimalLookAndFeel::esInvertido (const juce::Component& c)
{
    // A missing property reads as 0, so components are plain unless they set it.
    return static_cast<int> (c.getProperties().getWithDefault ("invertido", 0)) != 0;
}

juce::Colour MinimalLookAndFeel::colorEstilo (bool invertido)
{
    return invertido ? colorDorado : colorPizarra;
}

juce::Rectangle<float> MinimalLookAndFeel::cajaReducida (juce::Rectangle<int> limitesLocales)
{
    return limitesLocales.toFloat().reduced (1.0f);
}

juce::ColourGradient MinimalLookAndFeel::degradadoEstilo (juce::Colour estilo, juce::Rectangle<float> caja)
{
    return juce::ColourGradient (estilo, caja.getTopLeft(), estilo.darker (1.15f), caja.getBottomRight(), false);
}

MinimalLookAndFeel::ColocacionTextoCombo MinimalLookAndFeel::colocarTextoCombo (juce::Rectangle<int> limitesCombo,
                                                                                bool invertido)
{
    const int margen = invertido ? 20 : 2;
    // The margin comes off each side. For a plain box 100 wide, the margin is 2 and the width 96;
    // for an inverted box 100 wide, the margin is 20 and the width 60; for an inverted box 90
    // wide, the width is 50.
    const int ancho = juce::jmax (limitesCombo.getWidth() - margen, 0) - margen;

    ColocacionTextoCombo c;
    int izquierda = limitesCombo.getX() + margen;

    // Narrow boxes: centred text would run into the arrow, so it starts at the left.
    if (ancho <= 54)
    {
        c.alinearIzquierda = true;
        // The 90-wide inverted example takes this branch: its text starts at x + 25 with a width
        // of 50.
        izquierda += 5;
    }

    // A box narrower than both margins, such as an inverted box 10 wide (width −20), gets a
    // zero-width label.
    c.limites = { izquierda, limitesCombo.getY(), juce::jmax (ancho, 0), limitesCombo.getHeight() };
    return c;
}

juce::Rectangle<int> MinimalLookAndFeel::areaItemPopup (juce::Rectangle<int> area)
{
    return area.reduced (2);
}

juce::String MinimalLookAndFeel::textoEtiqueta (const juce::Label& label)
{
    const auto texto = label.getText();

    if (auto* combo = dynamic_cast<const juce::ComboBox*> (label.getParentComponent()))
    {
        if (esInvertido (*combo))
        {
            // The last entry (the preset bar's template) is not numbered.
            const int i = combo->getSelectedItemIndex();
            const int n = combo->getNumItems();

            // With 5 items, index 2 shows "3 - " before the text, index 4 (the last) shows plain
            // text, and index -1 (no selection) shows plain text.
            if (i >= 0 && i < n - 1)
                return juce::String (i + 1) + " - " + texto;
        }
    }

    return texto;
}

const juce::Font& MinimalLookAndFeel::fuenteEtiqueta (const juce::Font& f)
{
    // A font equal to one of the shared fonts is returned as that shared object; any other font is
    // replaced by customFont, so labels show only these four.
    for (auto* propia : { &customFont, &customFont22, &customFont26, &customFont32 })
        if (f == *propia)
            return *propia;

    return customFont;
}

MinimalLookAndFeel::GeometriaPerilla MinimalLookAndFeel::geometriaPerilla (int x, int y, int width, int height,
                                                                           float sliderPos,
                                                                           float rotaryStartAngle,
                                                                           float rotaryEndAngle)
{
    constexpr float cuarto = juce::MathConstants<float>::halfPi;

    GeometriaPerilla p;
    p.bx = x + 2;
    p.by = y + 2;
    // With width 100 at x = 0: bx = 2, ancho = 96 and radio = 48; cX is 50, radioCuerpo 38.4 and
    // grosorArco about 3.07.
    p.ancho = juce::jmax (width - 4, 0);
    p.radio = (float) p.ancho / 2.0f;

    // Whole-pixel centre keeps arcs, body and pointer concentric on the pixel grid.
    p.cX = (int) ((float) p.bx + p.radio);
    p.cY = (int) ((float) p.by + p.radio);

    p.radioCuerpo = 0.8f * p.radio;
    p.grosorArco = (float) ((double) p.radioCuerpo * 0.08);
    // A linear mix: sliderPos 0.5 lands halfway between the start and end angles.
    p.angulo = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    const auto cx = (float) p.cX;
    const auto cy = (float) p.cY;
    const auto r0 = p.radioCuerpo;

    // Using JUCE's rotary convention (0 at 12 o'clock, clockwise), angle − π/2 in cos/sin gives
    // the direction the pointer faces. p1 is the body's edge on that side and p2 the opposite
    // edge, so the gradients between them turn with the value.
    p.p1 = { cx + r0 * std::cos (p.angulo - cuarto), cy + r0 * std::sin (p.angulo - cuarto) };
    p.p2 = { cx + r0 * std::cos (p.angulo + cuarto), cy + r0 * std::sin (p.angulo + cuarto) };

    const double haciaAguja = (double) p.angulo - juce::MathConstants<double>::halfPi;
    // The pointer's inner end lies along the same direction as p1, at 0.65 of the body radius, so
    // the drawn needle runs from the rim inward.
    p.puntaAguja = { (float) ((double) p.cX + 0.65 * (double) r0 * std::cos (haciaAguja)),
                     (float) ((double) p.cY + 0.65 * (double) r0 * std::sin (haciaAguja)) };

    // The name box starts 14 pixels above the bottom of the inset area and is 20 tall, so it runs
    // 6 pixels past that bottom edge.
    p.cajaNombre = { p.bx, p.by + juce::jmax (height - 4, 0) - 14, p.ancho, 20 };
    return p;
}

//==============================================================================
void MinimalLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool)
{
    // Cases: a plain button that is off has a gradient at rest and a strong fill on hover. A plain
    // button that is on is hollow with a faint hover. An inverted button is always hollow at rest
    // with a faint hover.
    const bool inv = esInvertido (button);
    const bool on = button.getToggleState();

    // Inverted or toggled-on buttons stay hollow at rest.
    pintarFondo (g, cajaReducida (button.getLocalBounds()), colorEstilo (inv),
                 shouldDrawButtonAsHighlighted, inv || on, ! inv && ! on);
}

void MinimalLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Text is slate only on a plain button that is toggled on; it is gold in every other case.
    const bool textoOscuro = button.getToggleState() && ! esInvertido (button);

    g.setFont (customFont);
    g.setColour (textoOscuro ? colorPizarra : colorDorado);
    // At most two lines; longer text is squeezed or truncated by drawFittedText.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}

void MinimalLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                      bool ticked, bool, bool shouldDrawButtonAsHighlighted, bool)
{
    const juce::Rectangle<float> caja (x, y, w, h);

    // A transparent fill at rest keeps the drawing calls the same in both states.
    g.setColour (shouldDrawButtonAsHighlighted ? colorPizarra.withAlpha (0.2f) : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (caja, 3.0f);

    g.setColour (colorPizarra);
    g.drawRoundedRectangle (caja, 3.0f, 1.5f);

    if (ticked)
    {
        juce::Path marca;
        marca.startNewSubPath (x + 0.2f * w, y + 0.5f * h);
        marca.lineTo (x + 0.5f * w, y + 0.8f * h);
        marca.lineTo (x + 0.8f * w, y + 0.2f * h);
        // The check mark uses the slate colour set for the outline above.
        g.strokePath (marca, juce::PathStrokeType (2.0f));
    }
}

void MinimalLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (colorPizarra);
    g.fillRect (0, 0, width, height);
}

void MinimalLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool, bool isHighlighted, bool isTicked,
                                            bool, const juce::String& text, const juce::String&,
                                            const juce::Drawable*, const juce::Colour*)
{
    // A separator is a 1-pixel gold line across the vertical middle of its row, with no text.
    if (isSeparator)
    {
        const int medio = area.getY() + area.getHeight() / 2;
        g.setColour (colorDorado);
        g.drawLine ((float) area.getX(), (float) medio, (float) (area.getX() + area.getWidth()), (float) medio, 1.0f);
        return;
    }

    const auto r = areaItemPopup (area);
    auto colorTexto = juce::Colours::white;

    // In a combo box list the ticked item is the selected one; it keeps its
    // look under the mouse.
    if (isTicked)
    {
        // The selected item is drawn gold with black text whether or not the pointer is over it.
        g.setColour (colorDorado);
        g.fillRoundedRectangle (r.toFloat(), esquina);
        colorTexto = juce::Colours::black;
    }
    else if (isHighlighted)
    {
        // A hovered item that is not ticked gets a half-transparent gold fill and keeps white
        // text.
        g.setColour (colorDorado.withAlpha (0.5f));
        g.fillRoundedRectangle (r.toFloat(), esquina);
    }

    g.setColour (colorTexto);
    g.setFont (customFont);
    g.drawFittedText (text, r, juce::Justification::centred, 2);
}

void MinimalLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool isButtonDown, int, int, int, int,
                                       juce::ComboBox& box)
{
    const bool inv = esInvertido (box);
    const auto caja = cajaReducida (box.getLocalBounds());

    // Hover means the box itself: an editable box's text field does not count.
    // While its popup is down the box is hollow.
    pintarFondo (g, caja, colorEstilo (inv), box.isMouseOver (false), inv, ! isButtonDown && ! inv);

    // The arrow is centred 10 pixels in from the right edge: a downward triangle 10 wide and 6
    // tall.
    const float cx = caja.getRight() - 10.0f;
    const float cy = caja.getY() + caja.getHeight() * 0.5f;

    juce::Path flecha;
    flecha.addTriangle (cx - 5.0f, cy - 2.5f, cx + 5.0f, cy - 2.5f, cx, cy + 3.5f);
    g.setColour (colorDorado);
    g.fillPath (flecha);
}

void MinimalLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto c = colocarTextoCombo (box.getLocalBounds(), esInvertido (box));

    // Nothing here resets the justification, so a label set to left stays left when the box later
    // widens.
    if (c.alinearIzquierda)
        label.setJustificationType (juce::Justification::left);

    // The label bounds come from colocarTextoCombo, so the narrow-box rule and margins are the
    // same ones the helper reports.
    label.setBounds (c.limites);
}

void MinimalLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const bool enCombo = dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr;

    // Text in a combo is gold on the slate or hollow box; elsewhere it is slate on the gold
    // window.
    g.setColour (enCombo ? colorDorado : colorPizarra);
    g.setFont (fuenteEtiqueta (label.getFont()));
    // A single line, using the prefixed text from textoEtiqueta and the label's own justification.
    g.drawFittedText (textoEtiqueta (label), label.getLocalBounds(), label.getJustificationType(), 1);
}

void MinimalLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto p = geometriaPerilla (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    const auto cx = (float) p.cX;
    const auto cy = (float) p.cY;
    const auto r0 = p.radioCuerpo;

    juce::Path pista;
    // The full track in sand is drawn first; the slate value arc from the start angle to angulo is
    // then stroked over it at the same radius and thickness.
    pista.addCentredArc (cx, cy, p.radio, p.radio, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (colorArena);
    g.strokePath (pista, juce::PathStrokeType (p.grosorArco));

    juce::Path valor;
    valor.addCentredArc (cx, cy, p.radio, p.radio, 0.0f, rotaryStartAngle, p.angulo, true);
    g.setColour (colorPizarra);
    g.strokePath (valor, juce::PathStrokeType (p.grosorArco));

    const juce::Rectangle<float> cuerpo (cx - r0, cy - r0, 2.0f * r0, 2.0f * r0);

    // The body's gradient runs from the pointer-facing edge to the opposite edge, so its shading
    // follows the value.
    g.setGradientFill (juce::ColourGradient (colorPizarra, p.p1, colorAzulNoche, p.p2, false));
    g.fillEllipse (cuerpo);

    g.setGradientFill (juce::ColourGradient (colorPizarra, p.p1, colorBordePerilla(), p.p2, false));
    g.drawEllipse (cuerpo, 2.0f);

    // The name is drawn before the pointer, so the pointer stays on top where they overlap.
    if (slider.getName().isNotEmpty())
    {
        g.setFont (customFont);
        g.setColour (colorPizarra);
        g.drawText (slider.getName(), p.cajaNombre, juce::Justification::centredTop, true);
    }

    g.setColour (colorDorado);
    // The pointer is a 2-pixel gold line from the rim point p1 to puntaAguja.
    g.drawLine (p.p1.x, p.p1.y, p.puntaAguja.x, p.puntaAguja.y, 2.0f);
}
