// The chord and scale slot editor: which tiles it starts with, where they sit,
// how drags move them between and within the column and the grid, what the
// buttons do, and how it draws. Drags are fed to the drop target directly;
// one test drives a whole drag through the framework with real mouse events.

#include "editor/ChordEditorComponent.h"
#include "editor/Constantes.h"
#include "editor/MinimalLookAndFeel.h"
#include "editor/SlotExchange.h"
#include "support/PruebasVentana.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <vector>


namespace
{

using Detalles = juce::DragAndDropTarget::SourceDetails;

// Collects the C strings into a juce::StringArray in the order given, so each test can write its
// expected lists inline.
juce::StringArray lista (std::initializer_list<const char*> nombres)
{
    juce::StringArray l;
    for (auto* n : nombres)
        l.add (n);
    return l;
}

// The full list without the given names, in list order.
juce::StringArray todosMenos (const juce::StringArray& todos, const juce::StringArray& fuera)
{
    juce::StringArray resto;
    for (const auto& n : todos)
        if (! fuera.contains (n))
            resto.add (n);
    return resto;
}

// Returns the indices of the highlighted tiles in list order; the tests compare the result with
// {5} to check that only the sixth place is highlighted.
std::vector<int> resaltados (const juce::OwnedArray<ChordLabel>& tiles)
{
    std::vector<int> r;
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i]->highlighted)
            r.push_back (i);
    return r;
}

// Builds the drop details the way a real drag describes its source: the description is the
// source's component name, which the editor sets to the tile's text. With a null source the
// description is an empty string.
Detalles detalles (juce::Component* fuente, int x, int y)
{
    return Detalles (juce::var (fuente != nullptr ? fuente->getName() : juce::String()), fuente, { x, y });
}

// A synthesised left-button event on c.
juce::MouseEvent clic (juce::Component& c)
{
    // Both the event component and the originator are c, at position 0,0, with a click count of 1.
    // The hover tests only need some event for mouseEnter and mouseExit, so the position is never
    // used.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {},
                             juce::Time::getCurrentTime(), 1, false);
}

// A dialog over the chord lists whose column holds the given names.
struct Dialogo
{
    // The source lists are always the chord lists, and the title is always "All Chords". Only the
    // column's starting names and the optional callback for UPDATE change from test to test.
    explicit Dialogo (const juce::StringArray& columna,
                      ChordEditorComponent::UpdateCallback alConfirmar = nullptr)
        : dlg (acordesDisponibles, acordesPorDefecto, columna, "All Chords", std::move (alConfirmar))
    {
    }

    // Looks the name up in the column and then in the grid. It returns the first tile with that
    // text, or nullptr; the tests use the nullptr result to check that a tile has left a list.
    ChordLabel* enColumna (const juce::String& n) const
    {
        for (auto* t : dlg.selected)
            if (t->text == n)
                return t;
        return nullptr;
    }

    ChordLabel* enRejilla (const juce::String& n) const
    {
        for (auto* t : dlg.available)
            if (t->text == n)
                return t;
        return nullptr;
    }

    // Calls itemDropped directly, skipping the framework. A test can then drop at any point, even
    // one the drop target would refuse, and see what the editor does with it.
    void soltar (juce::Component* tile, int x, int y) { dlg.itemDropped (detalles (tile, x, y)); }

    juce::StringArray columna() const { return textosDeTiles (dlg.selected); }
    juce::StringArray rejilla() const { return textosDeTiles (dlg.available); }

    ChordEditorComponent dlg;
};

// Six chords standing for A..F.
const juce::StringArray seis = lista ({ "UNISON", "OCTAVES", "FIFTHS", "FOURTHS", "MAJOR TRIAD", "MINOR TRIAD" });

//==============================================================================
TEST (ChordEditorConstruction, KeepsKnownCurrentNamesInOrderWithRepeatsAndGridsTheRest)
{
    // The six names cover four cases: a repeated known name, a name that is not in the list, a
    // known name in the wrong case, and the "More chords..." entry.
    Dialogo d (lista ({ "MAJOR TRIAD", "FIFTHS", "MAJOR TRIAD", "NOT A CHORD", "major triad", "More chords..." }));

    EXPECT_EQ (d.columna(), lista ({ "MAJOR TRIAD", "FIFTHS", "MAJOR TRIAD" }));
    // Only the known names in the column leave the grid, each once, even though MAJOR TRIAD
    // appears twice in the column.
    EXPECT_EQ (d.rejilla(), todosMenos (acordesDisponibles, lista ({ "MAJOR TRIAD", "FIFTHS" })));
    // The grid has 33 tiles, so the chord list holds 35 names: 33 plus the two distinct names in
    // the column.
    EXPECT_EQ (d.rejilla().size(), 33);
    EXPECT_EQ (d.dlg.dropIndex, -1);
    EXPECT_EQ (d.dlg.getBounds(), juce::Rectangle<int> (0, 0, 950, 585));

    for (auto* arr : { &d.dlg.selected, &d.dlg.available })
        for (auto* t : *arr)
        {
            EXPECT_EQ (t->getName(), t->text);
            EXPECT_EQ (t->getParentComponent(), &d.dlg);
            EXPECT_TRUE (t->isVisible());
            EXPECT_EQ (t->font, customFont);
            EXPECT_FALSE (t->hovered);
        }
    EXPECT_EQ (d.dlg.selectedLabel.getText(), "Selected");
    EXPECT_EQ (d.dlg.titleLabel.getText(), "All Chords");
    EXPECT_EQ (d.dlg.titleLabel.getFont(), customFont26);
}

TEST (ChordEditorConstruction, AFullScaleComboHighlightsItsSixthPlace)
{
    // The current names hold every default scale plus the "More scales..." entry, which never
    // becomes a tile.
    auto actuales = escalasPorDefecto;
    actuales.add ("More scales...");
    ChordEditorComponent dlg (escalasDisponibles, escalasPorDefecto, actuales, "All Scales", nullptr);

    EXPECT_EQ (textosDeTiles (dlg.selected), escalasPorDefecto);
    EXPECT_EQ (textosDeTiles (dlg.available), todosMenos (escalasDisponibles, escalasPorDefecto));
    EXPECT_EQ (resaltados (dlg.selected), std::vector<int> { 5 });
    EXPECT_EQ (dlg.selected[5]->text, "PENTATONIC MAJOR");
    EXPECT_TRUE (resaltados (dlg.available).empty());
}

TEST (ChordEditorLayout, PlacesHeadingsTilesAndButtons)
{
    Dialogo d (acordesPorDefecto);
    auto& dlg = d.dlg;

    // The expected bounds follow two spacings. Column tiles sit at y = 85 + 45·i, so selected[10]
    // is at 85 + 450 = 535. Grid tiles sit five to a row, at x = 220 + 140·col and y = 105 +
    // 50·row; available[23] is in row 4, column 3, so it is at (640, 305).
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> casos {
        { &dlg.selectedLabel, { 30, 40, 150, 35 } },
        { &dlg.titleLabel, { 210, 40, 710, 35 } },
        { dlg.selected[0], { 40, 85, 130, 35 } },
        { dlg.selected[1], { 40, 130, 130, 35 } },
        { dlg.selected[10], { 40, 535, 130, 35 } },
        { dlg.available[0], { 220, 105, 130, 40 } },
        { dlg.available[4], { 780, 105, 130, 40 } },
        { dlg.available[7], { 500, 155, 130, 40 } },
        { dlg.available[23], { 640, 305, 130, 40 } },
        { &dlg.cancelButton, { 220, 505, 130, 40 } },
        { &dlg.defaultButton, { 360, 505, 130, 40 } },
        { &dlg.clearButton, { 640, 505, 130, 40 } },
        { &dlg.updateButton, { 780, 505, 130, 40 } },
    };
    // The component name is streamed into the failure message, so a failing check shows which tile
    // or button was out of place.
    for (const auto& [c, esperado] : casos)
        EXPECT_EQ (c->getBounds(), esperado) << c->getName();

    EXPECT_EQ (dlg.updateButton.getButtonText(), "UPDATE");
    EXPECT_EQ (dlg.defaultButton.getButtonText(), "DEFAULT");
    EXPECT_EQ (dlg.clearButton.getButtonText(), "CLEAR");
    EXPECT_EQ (dlg.cancelButton.getButtonText(), "CANCEL");
}

//==============================================================================
TEST (ChordEditorDropZone, EdgesOfTheColumnFrame)
{
    Dialogo d (seis);
    // Each pair of points sits just outside and just inside one edge. The frame takes x from 30 to
    // 179 and y from 30 to 554.
    const std::vector<std::tuple<int, int, bool>> casos {
        { 29, 100, false }, { 30, 100, true }, { 179, 100, true }, { 180, 100, false },
        { 100, 29, false }, { 100, 30, true }, { 100, 554, true }, { 100, 555, false },
    };
    for (const auto& [x, y, dentro] : casos)
        EXPECT_EQ (d.dlg.enZonaDeSoltar ({ x, y }), dentro) << x << ", " << y;
}

TEST (ChordEditorDropZone, InsertionIndexStepsEvery45PixelsAndStopsAtTheColumnEnd)
{
    Dialogo d (seis);
    // The expected indices follow (y − 85) / 45, rounded down and limited to 0 … column size. For
    // example, y = 265 gives 180 / 45 = 4, y = 355 gives 6, and y = 40 gives a negative value,
    // which becomes 0.
    const std::vector<std::pair<int, int>> casos {
        { 30, 0 }, { 40, 0 }, { 129, 0 }, { 130, 1 }, { 174, 1 }, { 175, 2 }, { 265, 4 }, { 355, 6 }, { 554, 6 },
    };
    for (const auto& [y, indice] : casos)
        EXPECT_EQ (d.dlg.indiceInsercion ({ 100, y }), indice) << "y = " << y;

    // With no tiles the index stays 0 wherever the pointer is in the frame.
    Dialogo vacio ({});
    EXPECT_EQ (vacio.dlg.indiceInsercion ({ 100, 130 }), 0);
    EXPECT_EQ (vacio.dlg.indiceInsercion ({ 100, 400 }), 0);
}

//==============================================================================
TEST (ChordEditorDrag, ReordersWithinTheColumnRelativeToTheBar)
{
    // The expected orders match taking OCTAVES out first and then inserting it at the bar's index
    // in what remains. At y = 265 the index is 4, so OCTAVES lands after MAJOR TRIAD. At y = 130
    // the index is 1, so OCTAVES goes back to its own place.
    const std::vector<std::pair<int, juce::StringArray>> casos {
        { 265, lista ({ "UNISON", "FIFTHS", "FOURTHS", "MAJOR TRIAD", "OCTAVES", "MINOR TRIAD" }) },
        { 175, lista ({ "UNISON", "FIFTHS", "OCTAVES", "FOURTHS", "MAJOR TRIAD", "MINOR TRIAD" }) },
        { 130, seis },
        // Over the "Selected" heading, inside the frame: to the top.
        { 50, lista ({ "OCTAVES", "UNISON", "FIFTHS", "FOURTHS", "MAJOR TRIAD", "MINOR TRIAD" }) },
        // Below the last tile: to the end.
        { 500, lista ({ "UNISON", "FIFTHS", "FOURTHS", "MAJOR TRIAD", "MINOR TRIAD", "OCTAVES" }) },
    };
    for (const auto& [y, esperado] : casos)
    {
        Dialogo d (seis);
        auto* b = d.dlg.selected[1];
        // The drag is moved first, as the framework would, so that dropIndex is set; the check
        // after the drop can then show that the drop resets it to −1.
        d.dlg.itemDragMove (detalles (b, 100, y));
        d.soltar (b, 100, y);
        EXPECT_EQ (d.columna(), esperado) << "y = " << y;
        // The grid keeps 35 − 6 = 29 tiles, so a move within the column never touches the grid.
        EXPECT_EQ (d.rejilla().size(), 29);
        EXPECT_EQ (d.dlg.dropIndex, -1);
        EXPECT_EQ (b->getParentComponent(), &d.dlg);
    }
}

TEST (ChordEditorDrag, GridTileEntersTheColumnAtTheBarAsTheSameObject)
{
    Dialogo d (seis);
    auto* tritono = d.enRejilla ("TRITONE");
    ASSERT_NE (tritono, nullptr);

    EXPECT_TRUE (d.dlg.isInterestedInDragSource (detalles (tritono, 100, 130)));
    d.soltar (tritono, 100, 130);

    // The same pointer now sits at index 1 of the column. The tile object itself is moved between
    // the lists, not copied or rebuilt.
    EXPECT_EQ (d.dlg.selected[1], tritono);
    EXPECT_EQ (d.columna().size(), 7);
    EXPECT_EQ (d.enRejilla ("TRITONE"), nullptr);
    // At index 1 it takes the column's tile size and spacing: y = 85 + 45 = 130, height 35.
    EXPECT_EQ (tritono->getBounds(), juce::Rectangle<int> (40, 130, 130, 35));
}

TEST (ChordEditorDrag, OutsideTheFrameAColumnTileGoesToTheGridEndAndAGridTileStays)
{
    // Over the grid, a button, the grid's heading, the column frame's left margin.
    for (auto [x, y] : std::vector<std::pair<int, int>> { { 500, 300 }, { 800, 520 }, { 500, 50 }, { 10, 100 } })
    {
        Dialogo d (seis);
        // The four points cover the grid, a button, the grid heading and the column frame's left
        // margin. All four are outside the column frame, so each is treated as a drop back into
        // the grid.
        auto* unison = d.dlg.selected[0];
        d.soltar (unison, x, y);
        EXPECT_EQ (d.dlg.available.getLast(), unison) << x << ", " << y;
        EXPECT_EQ (d.columna(), todosMenos (seis, lista ({ "UNISON" })));

        const auto antesColumna = d.columna();
        const auto antesRejilla = d.rejilla();
        // A grid tile dropped outside the frame leaves both lists exactly as they were.
        d.soltar (d.enRejilla ("TRITONE"), x, y);
        EXPECT_EQ (d.columna(), antesColumna);
        EXPECT_EQ (d.rejilla(), antesRejilla);
    }
}

TEST (ChordEditorDrag, AFullColumnRefusesGridTilesButStillReordersAndLetsGo)
{
    // The default chords fill the column: it holds 11 tiles (10 after one leaves), and the grid
    // holds 24.
    Dialogo d (acordesPorDefecto);
    auto* tritono = d.enRejilla ("TRITONE");

    // A full column turns grid tiles away at isInterestedInDragSource. The drop on the next line
    // checks that itemDropped refuses them too.
    EXPECT_FALSE (d.dlg.isInterestedInDragSource (detalles (tritono, 100, 130)));
    d.soltar (tritono, 100, 130); // even if a release reached it
    EXPECT_EQ (d.columna(), acordesPorDefecto);
    EXPECT_EQ (d.rejilla().size(), 24);

    auto* primero = d.dlg.selected[0];
    EXPECT_TRUE (d.dlg.isInterestedInDragSource (detalles (primero, 100, 300)));
    // At y = 300, (300 − 85) / 45 rounds down to 4, so the first tile moves to index 4.
    d.soltar (primero, 100, 300);
    EXPECT_EQ (d.dlg.selected[4], primero);

    // Moving a tile out of the column frees a place, after which grid tiles are welcome again.
    d.soltar (primero, 500, 300);
    EXPECT_EQ (d.columna().size(), 10);
    EXPECT_TRUE (d.dlg.isInterestedInDragSource (detalles (tritono, 100, 130)));
}

TEST (ChordEditorDrag, RefusesASourceThatNoLongerExists)
{
    Dialogo d (seis);
    EXPECT_FALSE (d.dlg.isInterestedInDragSource (detalles (nullptr, 100, 130)));

    // The details are built while the label is alive and kept after it is deleted. JUCE holds the
    // source as a weak reference, so the editor sees a null source and must refuse it.
    auto ajeno = std::make_unique<juce::Label> ("other");
    const auto sobreAjeno = detalles (ajeno.get(), 100, 130);
    ajeno.reset();
    EXPECT_FALSE (d.dlg.isInterestedInDragSource (sobreAjeno));
}

TEST (ChordEditorDrag, BarFollowsTheDragAndGoesWhenItLeaves)
{
    Dialogo d (seis);
    auto* tile = d.dlg.available[0];

    // A grid tile moved over the column shows the bar at the insertion index it would take.
    d.dlg.itemDragMove (detalles (tile, 100, 175));
    EXPECT_EQ (d.dlg.dropIndex, 2);
    d.dlg.itemDragMove (detalles (tile, 100, 554));
    EXPECT_EQ (d.dlg.dropIndex, 6);
    // x = 180 is just right of the frame, so the bar goes away (−1) while the drag carries on.
    d.dlg.itemDragMove (detalles (tile, 180, 175));
    EXPECT_EQ (d.dlg.dropIndex, -1);
    // y = 40 is above the first tile but inside the frame, so the bar goes to the top.
    d.dlg.itemDragMove (detalles (tile, 100, 40));
    EXPECT_EQ (d.dlg.dropIndex, 0);
    d.dlg.itemDragExit (detalles (tile, 100, 40));
    EXPECT_EQ (d.dlg.dropIndex, -1);
}

TEST (ChordEditorDrag, HighlightBelongsToTheSixthPlaceNotToTheName)
{
    Dialogo d (acordesPorDefecto);
    // In the default chord column the sixth tile starts highlighted. The test shows that the
    // highlight stays with index 5, whichever tile sits there.
    auto* sexto = d.dlg.selected[5];
    ASSERT_TRUE (sexto->highlighted);

    d.soltar (sexto, 100, 85); // to the top
    EXPECT_EQ (d.dlg.selected[0], sexto);
    EXPECT_FALSE (sexto->highlighted);
    // The tile that was fifth has moved down into index 5, so it now carries the highlight.
    EXPECT_EQ (resaltados (d.dlg.selected), std::vector<int> { 5 });

    d.soltar (d.dlg.selected[5], 500, 300); // out of the column
    EXPECT_EQ (resaltados (d.dlg.selected), std::vector<int> { 5 });
    EXPECT_TRUE (resaltados (d.dlg.available).empty());
}

//==============================================================================
TEST (ChordEditorButtons, UpdateOnAnEmptyColumnOffersTheFirstNameThenConfirmsIt)
{
    std::vector<juce::StringArray> llamadas;
    // The callback records the texts of each list it is given, so the test can count the calls and
    // check what each one received.
    Dialogo d (seis, [&] (const juce::OwnedArray<ChordLabel>& tiles) { llamadas.push_back (textosDeTiles (tiles)); });

    d.dlg.clearButton.onClick();
    EXPECT_TRUE (d.columna().isEmpty());
    EXPECT_EQ (d.rejilla(), acordesDisponibles);

    // The first UPDATE on an empty column calls nothing. Instead it puts a new tile, named after
    // the first name in the list, into the column.
    d.dlg.updateButton.onClick();
    EXPECT_TRUE (llamadas.empty());
    EXPECT_EQ (d.columna(), lista ({ "UNISON" }));
    // The grid still has every name, so the UNISON tile in the column is a new tile, not one taken
    // from the grid.
    EXPECT_EQ (d.rejilla(), acordesDisponibles); // the grid keeps its own UNISON
    EXPECT_FALSE (d.dlg.selected[0]->highlighted);
    EXPECT_EQ (d.dlg.selected[0]->getBounds(), juce::Rectangle<int> (40, 85, 130, 35));

    // The second UPDATE finds a column that is not empty and calls the callback once.
    d.dlg.updateButton.onClick();
    ASSERT_EQ (llamadas.size(), 1u);
    EXPECT_EQ (llamadas[0], lista ({ "UNISON" }));
}

TEST (ChordEditorButtons, UpdateHandsTheColumnInSlotOrder)
{
    const juce::OwnedArray<ChordLabel>* recibido = nullptr;
    juce::StringArray textos;
    Dialogo d (seis, [&] (const juce::OwnedArray<ChordLabel>& tiles) {
        recibido = &tiles;
        textos = textosDeTiles (tiles);
    });
    // At y = 500 the index is capped at the column end, so UNISON goes last.
    d.soltar (d.dlg.selected[0], 100, 500);

    d.dlg.updateButton.onClick();
    // The callback gets a reference to the editor's own column array, not a copy, so its order is
    // the order of the places.
    EXPECT_EQ (recibido, &d.dlg.selected);
    EXPECT_EQ (textos, lista ({ "OCTAVES", "FIFTHS", "FOURTHS", "MAJOR TRIAD", "MINOR TRIAD", "UNISON" }));

    Dialogo sinCallback (seis);
    // This call must simply return, since no callback was set.
    sinCallback.dlg.updateButton.onClick(); // no callback set: nothing to call
}

TEST (ChordEditorButtons, DefaultRestoresTheDefaultSlotsOnEitherList)
{
    {
        Dialogo d (lista ({ "TRITONE" }));
        d.dlg.defaultButton.onClick();
        EXPECT_EQ (d.columna(), acordesPorDefecto);
        EXPECT_EQ (d.rejilla(), todosMenos (acordesDisponibles, acordesPorDefecto));
        EXPECT_EQ (resaltados (d.dlg.selected), std::vector<int> { 5 });
        EXPECT_EQ (d.dlg.selected[5]->text, "MAJOR 7 (MINOR)");
        // Six children that are not tiles, plus one tile for each of the 35 chord names. DEFAULT
        // rearranges the existing tiles and adds or deletes none.
        EXPECT_EQ (d.dlg.getNumChildComponents(), 6 + 35);
    }
    {
        ChordEditorComponent dlg (escalasDisponibles, escalasPorDefecto, {}, "All Scales", nullptr);
        dlg.defaultButton.onClick();
        EXPECT_EQ (textosDeTiles (dlg.selected), escalasPorDefecto);
        EXPECT_EQ (textosDeTiles (dlg.available), todosMenos (escalasDisponibles, escalasPorDefecto));
        EXPECT_EQ (dlg.selected[5]->text, "PENTATONIC MAJOR");
        EXPECT_TRUE (dlg.selected[5]->highlighted);
        EXPECT_EQ (dlg.available[0]->getBounds(), juce::Rectangle<int> (220, 105, 130, 40));
    }
}

TEST (ChordEditorButtons, ClearThenCancelMakesNoCallback)
{
    int llamadas = 0;
    Dialogo d (seis, [&] (const juce::OwnedArray<ChordLabel>&) { ++llamadas; });
    d.dlg.clearButton.onClick();
    // The child count is unchanged after CLEAR, so clearing moves the tiles into the grid rather
    // than deleting them.
    EXPECT_EQ (d.dlg.getNumChildComponents(), 6 + 35);
    d.dlg.cancelButton.onClick();
    EXPECT_EQ (llamadas, 0);
}

//==============================================================================
// Painting, sampled from a snapshot; the snapshots are kept as PNGs too.

int distancia (juce::Colour a, juce::Colour b)
{
    // Gives the largest difference in any one colour channel and ignores alpha. Two colours count
    // as the same when this is within a small tolerance.
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// Scans the whole rectangle for any pixel close to the colour. Text is checked this way because
// where its glyph pixels fall depends on the font.
bool hayColor (const juce::Image& img, juce::Rectangle<int> zona, juce::Colour c, int tolerancia = 10)
{
    for (int y = zona.getY(); y < zona.getBottom(); ++y)
        for (int x = zona.getX(); x < zona.getRight(); ++x)
            if (distancia (img.getPixelAt (x, y), c) <= tolerancia)
                return true;
    return false;
}

juce::Image foto (juce::Component& c, const juce::String& nombre)
{
    // The snapshot includes children at scale 1, so image pixels line up with the editor's own
    // coordinates.
    auto img = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    quelmora::test::guardarPng (img, nombre + ".png");
    return img;
}

struct ChordEditorPaint : ::testing::Test
{
    // The look-and-feel is cleared in the destructor, while lf still exists. The editor then never
    // refers to a look-and-feel that has been destroyed.
    ChordEditorPaint() { d.dlg.setLookAndFeel (&lf); }
    ~ChordEditorPaint() override { d.dlg.setLookAndFeel (nullptr); }

    MinimalLookAndFeel lf;
    Dialogo d { acordesPorDefecto };
};

TEST_F (ChordEditorPaint, BackgroundFramesTilesAndBar)
{
    // y = 175 gives insertion index 2. The bar belongs in the gap between tiles 1 and 2, which
    // runs from y = 165 to 175.
    d.dlg.itemDragMove (detalles (d.dlg.selected[0], 100, 175));
    ASSERT_EQ (d.dlg.dropIndex, 2);
    const auto img = foto (d.dlg, "chord_editor_drag");

    EXPECT_LE (distancia (img.getPixelAt (5, 5), colorDorado), 1);
    // Column x = 29 and grid x = 209 sit just left of the drop zone and of the first grid column,
    // where each frame's outline is drawn.
    EXPECT_LE (distancia (img.getPixelAt (29, 300), colorPizarra), 2);  // column frame
    EXPECT_LE (distancia (img.getPixelAt (209, 300), colorPizarra), 2); // grid frame
    // y = 171 falls in the gap above the insertion index.
    EXPECT_LE (distancia (img.getPixelAt (100, 171), juce::Colours::yellow), 1);
    // y = 125 is the gap between tiles 0 (85–120) and 1 (130–165), which must stay background gold
    // while the bar is elsewhere.
    EXPECT_LE (distancia (img.getPixelAt (100, 125), colorDorado), 1); // the other gaps stay clear

    // The sixth tile covers y = 310 to 345. A pixel near its left edge shows the slate fill of the
    // highlighted tile.
    EXPECT_LE (distancia (img.getPixelAt (45, 327), colorPizarra), 1); // the sixth tile, filled
    EXPECT_TRUE (hayColor (img, { 60, 315, 90, 25 }, colorDorado));   // with gold text
    EXPECT_LE (distancia (img.getPixelAt (45, 102), colorDorado), 1);  // the first, outlined
    EXPECT_TRUE (hayColor (img, { 60, 90, 90, 25 }, colorPizarra));    // with slate text

    d.dlg.itemDragExit (detalles (d.dlg.selected[0], 100, 175));
    EXPECT_LE (distancia (foto (d.dlg, "chord_editor").getPixelAt (100, 171), colorDorado), 1);
}

TEST_F (ChordEditorPaint, HoverShadesTiles)
{
    // Both tiles are hovered. The first is plain, and the sixth is the highlighted tile.
    d.dlg.selected[0]->mouseEnter (clic (*d.dlg.selected[0]));
    d.dlg.selected[5]->mouseEnter (clic (*d.dlg.selected[5]));
    EXPECT_TRUE (d.dlg.selected[0]->hovered);
    auto img = foto (d.dlg, "chord_editor_hover");
    // A hovered plain tile shows gold shaded with slate at 10% opacity.
    EXPECT_LE (distancia (img.getPixelAt (45, 102), colorDorado.overlaidWith (colorPizarra.withAlpha (0.1f))), 1);
    // A hovered highlighted tile shows gold under slate at 50% opacity, not its plain slate fill.
    EXPECT_LE (distancia (img.getPixelAt (45, 327), colorDorado.overlaidWith (colorPizarra.withAlpha (0.5f))), 1);

    d.dlg.selected[0]->mouseExit (clic (*d.dlg.selected[0]));
    EXPECT_FALSE (d.dlg.selected[0]->hovered);
    img = foto (d.dlg, "chord_editor");
    EXPECT_LE (distancia (img.getPixelAt (45, 102), colorDorado), 1);
}

//==============================================================================
// A whole drag through the framework: a real mouse press on a tile starts it,
// moves show the bar, the release moves the tile.
TEST (ChordEditorMouse, PressOnAnythingButATileStartsNoDrag)
{
    Dialogo d (seis);
    // Presses on the editor's background and on its heading must not start a drag. Only tiles are
    // drag sources.
    d.dlg.mouseDown (clic (d.dlg));
    d.dlg.mouseDown (clic (d.dlg.selectedLabel));
    EXPECT_FALSE (d.dlg.isDragAndDropActive());
}

TEST (ChordEditorMouse, RealDragMovesATileWithinTheColumn)
{
    Dialogo d (seis);
    d.dlg.setTopLeftPosition (0, 0);
    // The editor gets a native peer, so mouse events go through the framework's whole path:
    // hit-testing, the drag container and the drop target.
    d.dlg.addToDesktop (0);
    d.dlg.setVisible (true);
    auto* peer = d.dlg.getPeer();
    ASSERT_NE (peer, nullptr);

    // Each event moves the timestamp on by 20 ms, so the events reach the peer with rising times,
    // as real ones would.
    auto t = juce::Time::currentTimeMillis();
    auto raton = [&] (float x, float y, juce::ModifierKeys m) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, y }, m,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, t += 20);
    };
    const auto boton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto* b = d.dlg.selected[1];

    // Selected tile 1 covers y = 130 to 165. A plain move to that point first lets the framework
    // know where the pointer is before the press.
    raton (100.0f, 147.0f, {});
    // The press alone starts the drag, and the drag's description is the tile's name.
    raton (100.0f, 147.0f, boton);
    EXPECT_TRUE (d.dlg.isDragAndDropActive());
    EXPECT_EQ (d.dlg.getCurrentDragDescription().toString(), "OCTAVES");

    raton (100.0f, 200.0f, boton);
    // y = 265 gives (265 − 85) / 45 = 4, so the bar goes to index 4.
    raton (100.0f, 265.0f, boton);
    EXPECT_EQ (d.dlg.dropIndex, 4);

    // The release delivers the drop and clears the bar. OCTAVES ends at index 4, the same result
    // as the direct drop at y = 265.
    raton (100.0f, 265.0f, {});
    EXPECT_EQ (d.dlg.dropIndex, -1);
    EXPECT_EQ (d.dlg.selected[4], b);
    EXPECT_EQ (d.columna(), lista ({ "UNISON", "FIFTHS", "FOURTHS", "MAJOR TRIAD", "OCTAVES", "MINOR TRIAD" }));

    // The editor is taken off the desktop before Dialogo is destroyed, so no native window is left
    // behind.
    d.dlg.removeFromDesktop();
}

} // namespace
