/*
 * Keeps the preset bar's list and current entry in step with the presets folder: escanear rebuilds
 * nombresPresets and the combo together, so an entry's list index is its combo item index, with
 * the built-in template last. seleccionar moves the current entry without a change message, and
 * cargarPreset reads one entry and hands it to onPresetCargado. The arrows, the combo and the
 * rescans all go through these two, sharing indiceActual and nombreActual.
 */
#include "PresetSelector.h"

#include "BinaryData.h"
#include "Svg.h"

#include <algorithm>

PresetSelector::PresetSelector()
    : presetPorDefecto (juce::String::fromUTF8 (BinaryData::preset_json, BinaryData::preset_jsonSize))
{
    for (auto* boton : { &botonAnterior, &botonSiguiente })
    {
        addAndMakeVisible (*boton);
        boton->addListener (this);
        boton->getProperties().set ("invertido", 1);
    }

    // The first scan runs while the combo is neither editable nor listened
    // to, so it sends no change message.
    addChildComponent (comboPresets);
    findAvailablePresets();
    comboPresets.addListener (this);
    comboPresets.setVisible (true);
    comboPresets.setEditableText (true);
    comboPresets.setJustificationType (juce::Justification::centred);
    comboPresets.getProperties().set ("invertido", 1);

    const auto normal = dibujoSvg (BinaryData::save_svg);
    const auto encima = dibujoSvg (BinaryData::save_hover_svg);
    botonGuardar.setImages (normal.get(), encima.get());
    botonGuardar.onClick = [this] {
        if (onGuardar)
            onGuardar (nombreActual);
    };
    addAndMakeVisible (botonGuardar);

    // Both loads run before the window sets onPresetCargado: building the bar
    // never applies a preset.
    seleccionarYCargar (0);
}

PresetSelector::~PresetSelector() = default;

//==============================================================================
juce::String PresetSelector::nombreEntradaActual() const
{
    // Empty when indiceActual is out of range, as before the first scan fills the list; indiceDe
    // then finds nothing for it.
    return juce::isPositiveAndBelow (indiceActual, nombresPresets.size()) ? nombresPresets[indiceActual]
                                                                          : juce::String();
}

int PresetSelector::indiceDe (const juce::String& nombre) const
{
    return nombre.isEmpty() ? -1 : nombresPresets.indexOf (nombre);
}

void PresetSelector::findAvailablePresets()
{
    // Taken before escanear clears the list, so the entry can be found again by name; when its
    // file is gone, indiceDe gives -1 and entry 0 is loaded.
    const auto anterior = nombreEntradaActual();
    escanear();
    seleccionarYCargar (juce::jmax (0, indiceDe (anterior)));
}

void PresetSelector::listarGuardado (const juce::String& nombre)
{
    const auto anterior = nombreEntradaActual();
    escanear();

    // Among the files only: a "Template" that was not written is not the built-in one.
    const int guardado = indiceDe (nombre);
    if (guardado >= 0 && guardado < nombresPresets.size() - 1)
    {
        seleccionar (guardado);
        return;
    }

    // The combo shows the name rather than an item, while indiceActual still names an entry so the
    // arrows step on from there.
    indiceActual = juce::jmax (0, indiceDe (anterior));
    nombreActual = nombre;
    comboPresets.setText (nombre, juce::dontSendNotification);
}

void PresetSelector::escanear()
{
    const auto carpeta = carpetaPresets();
    if (! carpeta.isDirectory())
        carpeta.createDirectory();

    nombresPresets.clear();

    auto archivos = carpeta.findChildFiles (juce::File::findFiles, false, "*.json");
    // Full file name, extension included, by code point.
    std::sort (archivos.begin(), archivos.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    for (auto& archivo : archivos)
    {
        // The cap counts listed names only, so files that fail the test do not use up the 128.
        if (nombresPresets.size() >= maxPresetsListados)
            break;
        // The name is what "<name>.json" was made from. A file called just
        // ".json" has none a combo item could show.
        const auto nombre = archivo.getFileName().dropLastCharacters (5);
        if (nombre.isNotEmpty() && isValidPresetFile (archivo))
            nombresPresets.add (nombre);
    }

    // The editable combo keeps its selected id and text through the clear.
    comboPresets.clear (juce::sendNotificationAsync);
    // Names take ids 1 to n and the template n + 2; item indices skip the separator, so with 3
    // files the template is item 3, the same as its index in nombresPresets once it is added
    // below.
    comboPresets.addItemList (nombresPresets, 1);
    comboPresets.addSeparator();   // not added to an empty list
    comboPresets.addItem (textoItemPlantilla, nombresPresets.size() + 2);

    nombresPresets.add (nombrePlantilla);
}

bool PresetSelector::isValidPresetFile (const juce::File& archivo)
{
    return usarJsonAcotado (archivo, esPresetValido);
}

void PresetSelector::cargarPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, nombresPresets.size()))
        return;

    // The template is parsed from the embedded text and only interpreted; a file name goes through
    // archivoPreset, and a name it refuses reads as no file and fails the test.
    const auto preset = index == nombresPresets.size() - 1
                          ? interpretarPreset (parsearJsonEstricto (presetPorDefecto))
                          : usarJsonAcotado (archivoPreset (nombresPresets[index]), [] (const juce::var& raiz) {
                                return esPresetValido (raiz) ? interpretarPreset (raiz) : std::nullopt;
                            });
    if (preset && onPresetCargado)
        onPresetCargado (preset->valores, preset->acordes, preset->escalas);
}

void PresetSelector::seleccionar (int i)
{
    // With an empty combo the upper bound would be -1, so jmax keeps it at 0; an index past the
    // end lands on the last item, the template.
    i = juce::jlimit (0, juce::jmax (0, comboPresets.getNumItems() - 1), i);

    indiceActual = i;
    comboPresets.setSelectedItemIndex (i, juce::dontSendNotification);
    nombreActual = nombresPresets[i];
}

void PresetSelector::seleccionarYCargar (int i)
{
    seleccionar (i);
    cargarPreset (indiceActual);
}

//==============================================================================
void PresetSelector::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Square buttons of side h with the combo 10 px from each neighbour: with w 400 and h 20, "<"
    // is at 0, ">" at 25, the combo spans 55 to 370, save sits at 380.
    botonAnterior.setBounds (0, 0, h, h);
    botonSiguiente.setBounds (h + 5, 0, h, h);
    comboPresets.setBounds (2 * h + 15, 0, w - 3 * h - 25, h);
    botonGuardar.setBounds (w - h, 0, h, h);
}

void PresetSelector::buttonClicked (juce::Button* boton)
{
    const int cuantos = nombresPresets.size();
    // Keeps the modulo below from dividing by zero.
    if (cuantos == 0)
        return;

    // Adding cuantos before subtracting 1 keeps the left operand non-negative: from entry 0 with 4
    // entries the previous one is 3, the template.
    if (boton == &botonAnterior)
        seleccionarYCargar ((indiceActual + cuantos - 1) % cuantos);
    else if (boton == &botonSiguiente)
        seleccionarYCargar ((indiceActual + 1) % cuantos);
}

void PresetSelector::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &comboPresets)
        return;

    const int indice = comboPresets.getSelectedItemIndex();
    if (indice < 0)
    {
        // A typed name: kept for the save, nothing is loaded.
        nombreActual = comboPresets.getText();
        return;
    }

    indiceActual = indice;
    nombreActual = nombresPresets[indiceActual];
    cargarPreset (indiceActual);
}
