#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The flat two-colour look of the window and its dialogs: slate shapes with
// gold lettering on gold, or, for components whose property "invertido" is
// non-zero, a gold outline without fill. Colours and fonts come only from the
// shared constants, never from component colour settings; everything not
// overridden here is LookAndFeel_V4's.
//
// The geometry is exposed as static helpers so that it can be checked without
// painting; the overrides use the same helpers.
class MinimalLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MinimalLookAndFeel() = default;
    ~MinimalLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    //==============================================================================
    // Geometry and choices shared by the overrides.

    // True when the component's property "invertido" (0 when absent) is non-zero.
    static bool esInvertido (const juce::Component&);

    // Gold for inverted components, slate otherwise.
    static juce::Colour colorEstilo (bool invertido);

    // Local bounds shrunk by 1 on every side, never below zero size.
    static juce::Rectangle<float> cajaReducida (juce::Rectangle<int> limitesLocales);

    // Style colour at the box's top-left to that colour darkened by 1.15 at its bottom-right.
    static juce::ColourGradient degradadoEstilo (juce::Colour estilo, juce::Rectangle<float> caja);

    // Where a combo box's text label goes. When alinearIzquierda is set the
    // label is justified plain left; otherwise it keeps its owner's justification.
    struct ColocacionTextoCombo
    {
        juce::Rectangle<int> limites;
        bool alinearIzquierda = false;
    };

    static ColocacionTextoCombo colocarTextoCombo (juce::Rectangle<int> limitesCombo, bool invertido);

    // The shrunk area of a popup item (2 on every side, never below zero size).
    static juce::Rectangle<int> areaItemPopup (juce::Rectangle<int> area);

    // The text a label shows: inside an inverted combo box, entries other than
    // the last are prefixed with their 1-based number and " - ".
    static juce::String textoEtiqueta (const juce::Label&);

    // The label's own font when it is one of the four custom fonts, else customFont.
    static const juce::Font& fuenteEtiqueta (const juce::Font& fuenteDeLaEtiqueta);

    struct GeometriaPerilla
    {
        int bx = 0, by = 0, ancho = 0;          // box moved in by 2, width W
        float radio = 0.0f;                     // R = W / 2: the track's radius
        int cX = 0, cY = 0;                     // centre, truncated toward zero
        float radioCuerpo = 0.0f;               // r0 = 0.8 R
        float grosorArco = 0.0f;                // t = 0.08 r0
        float angulo = 0.0f;                    // value angle, clockwise from 12 o'clock
        juce::Point<float> p1, p2;              // body edge the pointer faces, and its opposite
        juce::Point<float> puntaAguja;          // pointer's inner end, at 0.65 r0
        juce::Rectangle<int> cajaNombre;        // where the slider's name goes
    };

    static GeometriaPerilla geometriaPerilla (int x, int y, int width, int height, float sliderPos,
                                              float rotaryStartAngle, float rotaryEndAngle);

private:
    JUCE_DECLARE_NON_COPYABLE (MinimalLookAndFeel)
};
