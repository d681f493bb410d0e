/*
 * Builds and drives the MIDI control-change panel and its window. Each parameter row gets a combo
 * whose item id is its controller number plus one; a choice writes that number straight into the
 * row's atomic `cc` field, and `refrescarCombosDesdeParametros` copies the fields back into the
 * combos without notifying. The panel's four buttons only call the callbacks the editor supplies.
 * The window owns the panel, and the free functions open and close it through two editor members
 * that are always set and cleared together. `sincronizarParametrosHacia` turns the editor's scale
 * and chord combos into slot bytes and hands both arrays to the processor.
 */
#include "MidiCC.h"

#include "Constantes.h"
#include "Dialogos.h"
#include "SlotExchange.h"
#include "../device/PluginProcessor.h"

namespace
{
    constexpr int numItems = 127; // NONE (0) and 1..126: there is no item for 127

    // The combo's label: the row's id in upper case, with blanks for the
    // underscores of the space rows.
    juce::String etiqueta (int numero)
    {
        const auto& id = filaPorNumero (numero)->id;
        // Rows below numParametros keep their id's underscores; later rows show them as blanks.
        return (numero < numParametros ? id : id.replaceCharacter ('_', ' ')).toUpperCase();
    }

    // The item id that shows a number: number + 1, where only 0..126 have an
    // item and -1 asks for no selection. Any other number gets an id without
    // an item, chosen so that cc + 1 cannot overflow.
    int idDeNumero (int cc)
    {
        // Examples: cc 5 gives id 6, the item "… 5"; cc 0 gives id 1, "NONE"; cc -1 gives id 0,
        // which clears the selection; cc 127 or 300 gives 128, an id with no item.
        return (cc >= -1 && cc <= numItems - 1) ? cc + 1 : numItems + 1;
    }
}

MidiCC::MidiCC (QuelmoraProAudioProcessor& p,
                std::function<void()> pedirMapa,
                std::function<void()> enviarMapa,
                std::function<void()> syncEnviar,
                std::function<void()> syncRecibir)
    : procesador (p),
      onPedirMapa (std::move (pedirMapa)),
      onEnviarMapa (std::move (enviarMapa)),
      onSyncEnviar (std::move (syncEnviar)),
      onSyncRecibir (std::move (syncRecibir))
{
    addAndMakeVisible (botonPedirCC);
    addAndMakeVisible (botonEnviarCC);
    botonPedirCC.addListener (this);
    botonEnviarCC.addListener (this);

    for (int k = 0; k < numParametrosTotal; ++k)
    {
        auto& combo = combosCC[(size_t) k];
        const auto texto = etiqueta (k);

        // Ids run 1..127, so the item "n" has id n + 1 and id 1 stands for number 0.
        combo.addItem (texto + " NONE", 1);
        for (int n = 1; n < numItems; ++n)
            combo.addItem (texto + " " + juce::String (n), n + 1);

        // Posted before the panel listens, delivered after: a number without
        // an item comes back as -1 once the window is up, so every row ends
        // at -1 or at a number the list can show.
        combo.setSelectedId (idDeNumero (filaPorNumero (k)->cc.load()), juce::sendNotificationAsync);
        combo.addListener (this);
        addAndMakeVisible (combo);
        combo.setJustificationType (juce::Justification::centred);
    }

    addAndMakeVisible (botonSyncEnviar);
    addAndMakeVisible (botonSyncRecibir);
    botonSyncEnviar.addListener (this);
    botonSyncRecibir.addListener (this);

    setSize (680, 490);
}

MidiCC::~MidiCC() = default;

void MidiCC::avisar (const juce::String& titulo, const juce::String& mensaje)
{
    mostrarAviso (*this, aviso, titulo, mensaje);
}

void MidiCC::paint (juce::Graphics& g)
{
    g.fillAll (colorDorado);
}

void MidiCC::resized()
{
    for (int k = 0; k < numParametrosTotal; ++k)
        combosCC[(size_t) k].setBounds ((k % 4) * 155 + 35, (k / 4) * 45 + 35, 145, 35);

    // The buttons share one row 70 pixels above the bottom: at the fixed 680 x 490 size it is y =
    // 420, with REQUEST at x 345 and SAVE & SEND at x 500.
    const int y = getHeight() - 70;
    botonSyncEnviar.setBounds (35, y, 145, 35);
    botonSyncRecibir.setBounds (180, y, 145, 35);
    botonPedirCC.setBounds (getWidth() - 335, y, 145, 35);
    botonEnviarCC.setBounds (getWidth() - 180, y, 145, 35);
}

void MidiCC::buttonClicked (juce::Button* boton)
{
    const std::function<void()>* accion = nullptr;

    if (boton == &botonPedirCC)          accion = &onPedirMapa;
    else if (boton == &botonEnviarCC)    accion = &onEnviarMapa;
    else if (boton == &botonSyncEnviar)  accion = &onSyncEnviar;
    else if (boton == &botonSyncRecibir) accion = &onSyncRecibir;

    // An empty callback is skipped, so a button without an action does nothing.
    if (accion != nullptr && *accion)
        (*accion)();
}

void MidiCC::comboBoxChanged (juce::ComboBox* combo)
{
    for (int k = 0; k < numParametrosTotal; ++k)
    {
        if (combo == &combosCC[(size_t) k])
        {
            // No selection gives -1: "no number".
            filaPorNumero (k)->cc.store (combo->getSelectedId() - 1);
            return;
        }
    }
}

void MidiCC::refrescarCombosDesdeParametros()
{
    for (int k = 0; k < numParametrosTotal; ++k)
        combosCC[(size_t) k].setSelectedId (idDeNumero (filaPorNumero (k)->cc.load()), juce::dontSendNotification);
    repaint();
}

//==============================================================================
MidiCCWindow::MidiCCWindow (const juce::String& titulo, juce::Colour fondo, bool escape,
                            bool enEscritorio, float escala)
    : juce::DialogWindow (titulo, fondo, escape, enEscritorio, escala),
      escapeCierra (escape)
{
}

MidiCCWindow::~MidiCCWindow() = default;

void MidiCCWindow::closeButtonPressed()
{
    // A copy: the callback may destroy this window, and itself with it.
    if (auto cerrar = onCerrar)
        cerrar();
}

bool MidiCCWindow::escapeKeyPressed()
{
    // Returning false leaves the key unhandled, so it can be handled elsewhere.
    if (! escapeCierra)
        return false;

    closeButtonPressed();
    return true;
}

//==============================================================================
std::unique_ptr<MidiCCWindow> crearVentanaMidiCC (std::unique_ptr<MidiCC> panel)
{
    auto ventana = std::make_unique<MidiCCWindow> ("MIDI Settings && CC Assignments", juce::Colours::black,
                                                   true, true, 1.0f);
    ventana->setUsingNativeTitleBar (true);
    ventana->setResizable (false, false);
    // The window takes ownership of the panel and is sized to fit it.
    ventana->setContentOwned (panel.release(), true);
    ventana->centreWithSize (680, 490);
    return ventana;
}

void cerrarVentanaMidiCC (std::unique_ptr<MidiCCWindow>& ventana, MidiCC*& panel)
{
    if (ventana == nullptr)
        return;

    ventana->setVisible (false);
    // The pointer is cleared before the reset destroys the window and, with it, the panel that
    // pointer refers to.
    panel = nullptr;
    ventana.reset();
}

void alternarVentanaMidiCC (std::unique_ptr<MidiCCWindow>& ventana, MidiCC*& panel,
                            const std::function<std::unique_ptr<MidiCC>()>& crearPanel)
{
    if (ventana != nullptr)
    {
        cerrarVentanaMidiCC (ventana, panel);
        return;
    }

    auto nuevo = crearPanel();
    // The raw pointer is taken before ownership moves into the window.
    auto* nuevoPanel = nuevo.get();
    ventana = crearVentanaMidiCC (std::move (nuevo));
    // The lambda holds references to the editor's members, not copies, so closing from the title
    // bar or with Escape clears the same members that the Midi button checks.
    ventana->onCerrar = [&ventana, &panel] { cerrarVentanaMidiCC (ventana, panel); };
    panel = nuevoPanel;
    ventana->setVisible (true);
}

std::array<unsigned char, 11> slotsDesdeCombo (const juce::ComboBox& combo, const juce::StringArray& disponibles)
{
    return slotsDesdeNombres (textosDelCombo (combo), disponibles);
}

bool sincronizarParametrosHacia (QuelmoraProAudioProcessor& procesador,
                                 juce::Component* comboEscalas, juce::Component* comboAcordes)
{
    auto* escalas = dynamic_cast<juce::ComboBox*> (comboEscalas);
    auto* acordes = dynamic_cast<juce::ComboBox*> (comboAcordes);
    // dynamic_cast yields null for a missing component or one that is not a ComboBox.
    if (escalas == nullptr || acordes == nullptr)
        return false;

    auto slotsEscalas = slotsDesdeCombo (*escalas, escalasDisponibles);
    auto slotsAcordes = slotsDesdeCombo (*acordes, acordesDisponibles);
    // The scale slots come first and the chord slots second, each array holding 11 bytes.
    procesador.syncParamsEnviar (slotsEscalas.data(), slotsAcordes.data());
    return true;
}
