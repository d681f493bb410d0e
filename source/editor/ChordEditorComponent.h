#pragma once

// The chord and scale slot editor: the content of the modal dialog in which
// the user picks which names fill the 11 slots of one list, and in which
// order. The chosen names stand as tiles in a column on the left, in slot
// order; every other name of the full list stands as a tile in a grid on the
// right. Tiles are dragged into, within and out of the column; "UPDATE"
// hands the column to the caller.
//
// One class serves both lists: the caller passes the full list, the default
// list, the names its combo box lists now and the grid's title. Message thread
// only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The last entries of the chord and scale combo boxes, which open this
// dialog; they never become tiles.
constexpr const char* textoMasAcordes = "More chords...";
constexpr const char* textoMasEscalas = "More scales...";

// One name tile.
class ChordLabel : public juce::Component
{
public:
    // Takes its own clicks, none for children; its component name is the text.
    ChordLabel (const juce::String& text, const juce::Font& font, bool highlighted);
    ~ChordLabel() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String text;
    juce::Font font;
    bool highlighted = false; // drawn filled; the layout gives it to the column's sixth place
    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordLabel)
};

class ChordEditorComponent : public juce::Component,
                             public juce::DragAndDropContainer,
                             public juce::DragAndDropTarget
{
public:
    using UpdateCallback = std::function<void (const juce::OwnedArray<ChordLabel>&)>;

    // allItems and defaultItems are read again by the buttons, so they must
    // outlive the dialog (the constant name lists do). currentItems are the
    // texts of the caller's combo box, its "More ..." entry included.
    ChordEditorComponent (const juce::StringArray& allItems,
                          const juce::StringArray& defaultItems,
                          const juce::StringArray& currentItems,
                          juce::String title,
                          UpdateCallback onUpdate);
    ~ChordEditorComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // Where a drag at pos (dialog coordinates) would land in the column.
    bool enZonaDeSoltar (juce::Point<int> pos) const;
    int indiceInsercion (juce::Point<int> pos) const;

    static constexpr int maxSeleccionados = 11; // the instrument's slots
    static constexpr int lugarResaltado   = 5;  // the column place drawn filled

    // Called with the column (1 to 11 tiles, slot order) when UPDATE confirms,
    // before the dialog closes.
    UpdateCallback onUpdate;

    juce::Label selectedLabel;
    juce::Label titleLabel;
    juce::TextButton updateButton { "UPDATE" };
    juce::TextButton defaultButton { "DEFAULT" };
    juce::TextButton clearButton { "CLEAR" };
    juce::TextButton cancelButton { "CANCEL" };

    juce::OwnedArray<ChordLabel> selected;  // the column, slot order
    juce::OwnedArray<ChordLabel> available; // the grid

    int dropIndex = -1; // insertion place the bar marks; -1 for none

private:
    ChordLabel* crearTile (const juce::String& nombre, bool resaltado);
    void actualizar(); // lay out and repaint
    void cerrar();

    const juce::StringArray& todos;
    const juce::StringArray& porDefecto;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordEditorComponent)
};
