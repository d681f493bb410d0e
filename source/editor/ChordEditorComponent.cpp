/*
 * Two owned tile arrays hold the dialog's state: selected is the column and available is the grid,
 * and the place of a tile in its array alone decides where resized puts it. The constructor and
 * the DEFAULT and CLEAR buttons fill the arrays through crearTile, which makes the dialog listen
 * to each tile's mouse events. A press on a tile starts a drag whose source is the tile itself,
 * and itemDropped moves that same object between the arrays without deleting it. Every change ends
 * in actualizar, and UPDATE hands the column to onUpdate before closing the top-level window.
 */
#include "ChordEditorComponent.h"

#include "Constantes.h"

namespace
{
// Column geometry, shared by the layout, the bar and the drop zone.
constexpr int columnaX        = 30;  // frame around the column
// The frame spans x 30 to 179; enZonaDeSoltar accepts exactly that range (columnaX + columnaAncho
// - 1).
constexpr int columnaAncho    = 150;
constexpr int margenVertical  = 30;  // frames start 30 below the top and end 30 above the bottom
// Column tiles are 130 wide, so they sit 10 pixels inside the frame on both sides.
constexpr int tileColumnaX    = 40;
constexpr int pasoColumna     = 45;  // tile height 35 plus a 10-pixel gap
// With selectedLabel ending at y 75, the first column tile starts at y 85; indiceInsercion
// measures from that same line.
constexpr int huecoBajoTitulo = 10;
} // namespace

//==============================================================================
ChordLabel::ChordLabel (const juce::String& t, const juce::Font& f, bool resaltado)
    : text (t), font (f), highlighted (resaltado)
{
    // The tile takes its own clicks, and the dialog sees them through the mouse listener crearTile
    // adds.
    setInterceptsMouseClicks (true, false);
    // mouseDown uses the component name as the drag description, so it must match the text.
    setName (t);
}

ChordLabel::~ChordLabel() = default;

void ChordLabel::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ChordLabel::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ChordLabel::paint (juce::Graphics& g)
{
    // Reduced by 2 so that the 1-pixel outline stays inside the bounds.
    const auto r = getLocalBounds().toFloat().reduced (2.0f);

    // Highlighted tiles are filled slate with gold text, drawn at half opacity under the mouse;
    // the others get a slate outline, a faint fill under the mouse, and slate text.
    if (highlighted)
    {
        g.setColour (hovered ? colorPizarra.withAlpha (0.5f) : colorPizarra);
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (colorDorado);
    }
    else
    {
        if (hovered)
        {
            g.setColour (colorPizarra.withAlpha (0.1f));
            g.fillRoundedRectangle (r, 6.0f);
        }
        g.setColour (colorPizarra);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    g.setFont (font);
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

//==============================================================================
ChordEditorComponent::ChordEditorComponent (const juce::StringArray& allItems,
                                            const juce::StringArray& defaultItems,
                                            const juce::StringArray& currentItems,
                                            juce::String title,
                                            UpdateCallback callback)
    : onUpdate (std::move (callback)), todos (allItems), porDefecto (defaultItems)
{
    selectedLabel.setText ("Selected", juce::dontSendNotification);
    titleLabel.setText (title, juce::dontSendNotification);
    for (auto* l : { &selectedLabel, &titleLabel })
    {
        l->setFont (customFont26);
        l->setJustificationType (juce::Justification::centred);
    }

    // An initializer_list of Component* is needed because the labels and buttons are of different
    // types.
    for (auto* c : std::initializer_list<juce::Component*> { &selectedLabel, &titleLabel, &updateButton,
                                                             &cancelButton, &defaultButton, &clearButton })
        addAndMakeVisible (c);

    updateButton.onClick = [this] {
        if (selected.isEmpty())
        {
            // Never confirm an empty list: offer the first name instead and stay open.
            selected.add (crearTile (todos[0], false));
            actualizar();
            return;
        }

        // onUpdate may close and delete this dialog, and cerrar reads this, so the pointer is
        // checked first.
        juce::Component::SafePointer<ChordEditorComponent> vivo (this);
        if (onUpdate)
            onUpdate (selected);
        if (vivo != nullptr)
            cerrar();
    };

    // Rebuilds both arrays from scratch; clear (true) deletes the old tiles. The column follows
    // the default order, and the grid follows the full list without the defaults.
    defaultButton.onClick = [this] {
        available.clear (true);
        selected.clear (true);
        for (int i = 0; i < porDefecto.size(); ++i)
            selected.add (crearTile (porDefecto[i], i == lugarResaltado));
        for (const auto& nombre : todos)
            if (! porDefecto.contains (nombre))
                available.add (crearTile (nombre, false));
        actualizar();
    };

    // Leaves the column empty and puts every name in the grid; an UPDATE after this adds the first
    // name instead of confirming nothing.
    clearButton.onClick = [this] {
        available.clear (true);
        selected.clear (true);
        for (const auto& nombre : todos)
            available.add (crearTile (nombre, false));
        actualizar();
    };

    // Closes without calling onUpdate, so the caller's lists stay as they were.
    cancelButton.onClick = [this] { cerrar(); };

    dropIndex = -1;

    // The combo box's names, without those the full list does not know
    // (its "More ..." entry among them); order and repeats stay.
    juce::StringArray actuales (currentItems);
    // Walks backwards so that removing an entry never shifts one not yet visited.
    for (int i = actuales.size(); --i >= 0;)
        if (! todos.contains (actuales[i]))
            actuales.remove (i);

    // The tile that becomes sixth (selected.size() == 5) starts highlighted; a name listed twice
    // gives two tiles.
    for (const auto& nombre : actuales)
        if (nombre != textoMasEscalas && nombre != textoMasAcordes)
            selected.add (crearTile (nombre, selected.size() == lugarResaltado));

    // A name already in the column gets no grid tile, so at the start each name stands only once.
    for (const auto& nombre : todos)
        if (! actuales.contains (nombre))
            available.add (crearTile (nombre, false));

    setSize (950, 585);
}

// Deletes the tiles in the destructor body, before any member or the Component base is torn down.
ChordEditorComponent::~ChordEditorComponent()
{
    available.clear (true);
    selected.clear (true);
}

// The tile is allocated here, but ownership passes to whichever OwnedArray the caller adds it to;
// its bounds come later from resized.
ChordLabel* ChordEditorComponent::crearTile (const juce::String& nombre, bool resaltado)
{
    auto* tile = new ChordLabel (nombre, customFont, resaltado);
    tile->addMouseListener (this, true);
    addAndMakeVisible (tile);
    return tile;
}

void ChordEditorComponent::actualizar()
{
    resized();
    repaint();
}

void ChordEditorComponent::cerrar()
{
    if (auto* ventana = getTopLevelComponent())
        ventana->exitModalState (0);
}

//==============================================================================
void ChordEditorComponent::resized()
{
    const int W = getWidth();
    const int H = getHeight();

    selectedLabel.setBounds (columnaX, 40, columnaAncho, 35);
    titleLabel.setBounds (210, 40, 710, 35);
    const int B = selectedLabel.getBottom();
    const int T = titleLabel.getBottom();

    for (int i = 0; i < selected.size(); ++i)
    {
        auto* tile = selected.getUnchecked (i);
        tile->setBounds (tileColumnaX, B + huecoBajoTitulo + pasoColumna * i, 130, 35);
        // The fill follows the place, not the tile: a tile moved into or out of place 5 gains or
        // loses it at the next layout.
        tile->highlighted = (i == lugarResaltado);
        tile->repaint();
    }

    for (int j = 0; j < available.size(); ++j)
    {
        auto* tile = available.getUnchecked (j);
        // Five columns 140 apart and rows 50 apart from T + 30; for example j = 7 lands in column
        // 2, row 1, at x 500, y 155.
        tile->setBounds (220 + 140 * (j % 5), T + 30 + 50 * (j / 5), 130, 40);
        tile->highlighted = false;
        tile->repaint();
    }

    // The buttons hang from the bottom and right edges; at 950 x 585 their row starts at y 505.
    cancelButton.setBounds (220, H - 80, 130, 40);
    defaultButton.setBounds (360, H - 80, 130, 40);
    clearButton.setBounds (W - 310, H - 80, 130, 40);
    updateButton.setBounds (W - 170, H - 80, 130, 40);
}

void ChordEditorComponent::paint (juce::Graphics& g)
{
    const auto H = (float) getHeight();

    g.fillAll (colorDorado);

    g.setColour (colorPizarra);
    g.drawRoundedRectangle ((float) columnaX, (float) margenVertical, (float) columnaAncho,
                            H - 2.0f * margenVertical, 12.0f, 2.0f);
    g.drawRoundedRectangle (210.0f, (float) margenVertical, 710.0f, H - 2.0f * margenVertical, 12.0f, 2.0f);

    // For index i the bar lies 5 below the label plus 45 * i, which is the gap just above tile i;
    // when i equals the column size it lies below the last tile.
    if (dropIndex >= 0)
    {
        g.setColour (juce::Colours::yellow);
        g.fillRect (35, selectedLabel.getBottom() + pasoColumna * dropIndex + 5, 145, 4);
    }
}

//==============================================================================
void ChordEditorComponent::mouseDown (const juce::MouseEvent& e)
{
    // Tiles report their clicks here (the dialog listens to every tile).
    if (auto* tile = dynamic_cast<ChordLabel*> (e.eventComponent))
        startDragging (juce::var (tile->getName()), tile, juce::ScaledImage (juce::Image(), 1.0), false,
                       nullptr, nullptr);
}

bool ChordEditorComponent::enZonaDeSoltar (juce::Point<int> pos) const
{
    const auto altoMarco = (float) (getHeight() - 2 * margenVertical);
    // For a 585-high dialog, y is accepted from 30 up to 554, matching the frame paint draws.
    return pos.x >= columnaX && pos.x <= columnaX + columnaAncho - 1
        && pos.y >= margenVertical && (float) pos.y < altoMarco + (float) margenVertical;
}

int ChordEditorComponent::indiceInsercion (juce::Point<int> pos) const
{
    // d is measured from the top of tile 0, so d / 45 gives the tile the pointer is over; for
    // example y 200 gives d 115 and index 2.
    const int d = pos.y - selectedLabel.getBottom() - huecoBajoTitulo;
    // Integer division would already give 0 for d down to -44; only points higher up need this
    // return to avoid a negative index.
    if (d < -(pasoColumna - 1))
        return 0;
    // Clamped so that a drop below the last tile appends.
    return juce::jmin (d / pasoColumna, selected.size());
}

bool ChordEditorComponent::isInterestedInDragSource (const SourceDetails& detalles)
{
    auto* fuente = detalles.sourceComponent.get();
    if (fuente == nullptr)
        return false;

    // A grid tile is refused once the column holds 11; column tiles and any other source are
    // accepted, and itemDropped ignores sources that are not tiles.
    if (auto* tile = dynamic_cast<ChordLabel*> (fuente); tile != nullptr && available.contains (tile))
        return selected.size() < maxSeleccionados;

    return true;
}

void ChordEditorComponent::itemDragMove (const SourceDetails& detalles)
{
    // The bar uses the same calculation as the drop, so it marks where the tile will land.
    dropIndex = enZonaDeSoltar (detalles.localPosition) ? indiceInsercion (detalles.localPosition) : -1;
    repaint();
}

void ChordEditorComponent::itemDragExit (const SourceDetails&)
{
    dropIndex = -1;
    repaint();
}

void ChordEditorComponent::itemDropped (const SourceDetails& detalles)
{
    const auto pos = detalles.localPosition;
    const bool dentro = enZonaDeSoltar (pos);
    const int indice = indiceInsercion (pos); // from the column as it was before the move

    if (auto* tile = dynamic_cast<ChordLabel*> (detalles.sourceComponent.get()))
    {
        if (available.contains (tile))
        {
            if (dentro && selected.size() < maxSeleccionados)
            {
                // removeObject with false keeps the tile alive, so the same object moves; a grid
                // tile dropped outside or onto a full column stays where it was.
                available.removeObject (tile, false);
                selected.insert (indice, tile);
            }
        }
        else if (selected.contains (tile))
        {
            // Taken out first, so a tile moved downward lands one place below the bar.
            selected.removeObject (tile, false);
            // For example, with A B C D and A dropped at the bar above C (index 2), removal leaves
            // B C D and the insert gives B C A D; jmin is needed because the column is now one
            // shorter.
            if (dentro)
                selected.insert (juce::jmin (indice, selected.size()), tile);
            else
                available.add (tile);
        }
    }

    // Clears the bar and lays out both arrays again.
    dropIndex = -1;
    actualizar();
}
