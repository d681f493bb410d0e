/*
 * A dialog component that takes a 4096-sample wavetable from a dropped or chosen WAV/AIFF file,
 * previews it and hands the samples, with the table picked in the combo box, to a callback. Drops
 * and the asynchronous chooser both end in loadFile, which fills `muestras` through
 * leerTablaDeOnda and sets `valida`; the Upload button acts only while `valida` is set.
 * subidaDeTabla builds a callback that forwards to the processor's enviarTabla. abrirDialogoOndas
 * puts the component in a fixed-size dialog that owns it.
 */
#include "CargaOndas.h"

#include "Dialogos.h"
#include "LecturaOnda.h"

#include "Constantes.h"
#include "../device/PluginProcessor.h"

#include <algorithm>

// Keeps the buffer passed to leerTablaDeOnda the same length as kFramesOnda, checked at compile
// time.
static_assert (CargaOndas::numMuestras == kFramesOnda);

namespace
{
    const juce::String textoInicial ("Please click the canvas or drop a valid wave file");
    // Destination tables offered in the combo box; their item ids run 1..16 because JUCE reserves
    // id 0 for "nothing selected", and the upload subtracts 1.
    constexpr int numTablas = 16;
}

CargaOndas::CargaOndas (std::function<void (float*, int)> callback)
    : alSubir (std::move (callback))
{
    estado.setFont (customFont26);
    estado.setJustificationType (juce::Justification::centred);
    estado.setText (textoInicial, juce::dontSendNotification);

    for (int i = 1; i <= numTablas; ++i)
        comboTabla.addItem ("TABLE " + juce::String (i), i);
    comboTabla.setJustificationType (juce::Justification::centred);
    // Table 1 is selected from the start, so an upload made before any choice goes to table number
    // 0.
    comboTabla.setSelectedId (1, juce::dontSendNotification);

    addAndMakeVisible (estado);
    addAndMakeVisible (botonSubir);
    addAndMakeVisible (botonCancelar);
    addAndMakeVisible (botonCargar);
    addAndMakeVisible (comboTabla);

    botonCargar.addListener (this);
    botonSubir.addListener (this);
    botonCancelar.addListener (this);

    // abrirDialogoOndas reads this size to fix the dialog's size, so it must be set here in the
    // constructor.
    setSize (920, 380);
}

// The chooser goes first: it cancels a dialog that is still open, whose
// completion would otherwise call back into this component.
CargaOndas::~CargaOndas()
{
    selector.reset();
}

void CargaOndas::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (colorDorado);
    g.setColour (colorPizarra);
    g.setFont (customFont32);

    // Eight columns with 15-pixel gaps. At 920 by 380, a column is (920 - 175) / 8 = 93 pixels
    // with a step of 108, and hh = (int) (295 * 0.35) = 103, which splits into 30 for the number
    // and 73 for the wave.
    const int anchoColumna = (w - 175) / 8;
    const int paso = anchoColumna + 15;
    const int hh = (int) ((h - 85) * 0.35);
    const int altoNumero = std::min (hh, 30);
    const int altoOnda = std::max (hh - altoNumero, 0);

    // Samples beyond +-1 are drawn beyond their row, but no further than one
    // component height outside the component: a table may hold samples such
    // as 1e30, which the renderer cannot take as coordinates.
    const float yMinimo = (float) -h;
    const float yMaximo = (float) (2 * h);

    // Row 0 previews tables 1..8 (samples 0..2047), row 1 tables 9..16.
    for (int fila = 0; fila < 2; ++fila)
    {
        // Row 1 starts 25 pixels below the end of row 0 (35 + hh + 25).
        const int yCaja = fila == 0 ? 35 : hh + 60;
        const int yMedio = yCaja + altoNumero + altoOnda / 2;

        for (int c = 0; c < 8; ++c)
        {
            const int x = 35 + c * paso;
            const int tabla = fila * 8 + c;
            const float* onda = muestras.data() + tabla * muestrasPorOnda;

            g.drawText (juce::String (tabla + 1), x, yCaja, anchoColumna, altoNumero,
                        juce::Justification::topLeft, true);

            juce::Path linea;
            linea.startNewSubPath ((float) x, (float) yMedio);
            // Dividing by 255 puts the slice's last sample on the column's right edge. A sample of
            // 1 is drawn altoOnda / 2 above yMedio.
            for (int s = 0; s < muestrasPorOnda; ++s)
                linea.lineTo ((float) x + (float) (s * anchoColumna) / 255.0f,
                              juce::jlimit (yMinimo, yMaximo, (float) yMedio - onda[s] * (float) altoOnda * 0.5f));
            g.strokePath (linea, juce::PathStrokeType (1.0f));
        }
    }
}

void CargaOndas::resized()
{
    const int w = getWidth();
    const int y = getHeight() - 70;

    botonCargar.setBounds (35, y, 100, 35);
    comboTabla.setBounds (145, y, 100, 35);
    estado.setBounds (255, y, w - 510, 35);
    botonCancelar.setBounds (w - 245, y, 100, 35);
    botonSubir.setBounds (w - 135, y, 100, 35);
}

// Endings compare with their case: a "LOOP.WAV" is not taken.
bool CargaOndas::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (f.endsWith (".wav") || f.endsWith (".aif") || f.endsWith (".aiff"))
            return true;
    return false;
}

void CargaOndas::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first dropped path is read; loadFile reports on the label when it cannot be used.
    if (! files.isEmpty())
        loadFile (juce::File (files[0]));
}

void CargaOndas::loadFile (const juce::File& file)
{
    // Only a successful load repaints the preview. A failure clears valida, so Upload refuses
    // until a file loads.
    switch (leerTablaDeOnda (file, muestras))
    {
        case LecturaOnda::cargada:
            valida = true;
            estado.setText ("Wavetable loaded: " + file.getFileName(), juce::dontSendNotification);
            repaint();
            break;

        case LecturaOnda::longitudDistinta:
            valida = false;
            estado.setText ("File must have 4096 samples", juce::dontSendNotification);
            break;

        case LecturaOnda::ilegible:
            valida = false;
            estado.setText ("Error loading file", juce::dontSendNotification);
            break;
    }
}

void CargaOndas::elegirArchivo()
{
    // Assigning the new chooser destroys any previous one, and with it that chooser's pending
    // dialog.
    selector = std::make_unique<juce::FileChooser> ("Selecciona un archivo WAV o AIFF", juce::File(),
                                                    "*.wav;*.aif;*.aiff", true);

    // The chooser belongs to this component and is destroyed with it, which
    // cancels the callback.
    selector->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [this] (const juce::FileChooser& elegido) {
                               const auto archivo = elegido.getResult();
                               // A cancelled dialog gives no existing file, so nothing is loaded.
                               if (archivo.existsAsFile())
                                   loadFile (archivo);
                           });
}

void CargaOndas::buttonClicked (juce::Button* boton)
{
    if (boton == &botonCargar)
    {
        elegirArchivo();
    }
    else if (boton == &botonSubir)
    {
        // Without a callback the button does nothing, and the label is left unchanged.
        if (! alSubir)
            return;

        const int id = comboTabla.getSelectedId();
        if (valida)
        {
            // The upload blocks the message thread, so this text is never
            // painted; it stands for anything that reads the label meanwhile.
            estado.setText ("Loading, please wait...", juce::dontSendNotification);
            // Combo ids 1..16 become table numbers 0..15. The call runs synchronously, so the
            // success text is set only after it returns.
            alSubir (muestras.data(), id - 1);
            estado.setText ("Wavetable uploaded!", juce::dontSendNotification);
        }
        else
        {
            estado.setText ("Please load a valid file", juce::dontSendNotification);
        }
    }
    else if (boton == &botonCancelar)
    {
        // Closes the enclosing dialog with result 0; outside a DialogWindow the button does
        // nothing.
        if (auto* dialogo = findParentComponentOfClass<juce::DialogWindow>())
            dialogo->exitModalState (0);
    }
}

//==============================================================================
std::function<void (float*, int)> subidaDeTabla (QuelmoraProAudioProcessor& procesador)
{
    // The processor is captured by reference, so it must outlive any dialog holding this callback.
    // Table numbers 0..15 fit the unsigned char.
    return [&procesador] (float* muestras, int tabla) {
        procesador.enviarTabla ((unsigned char) tabla, muestras);
    };
}

juce::DialogWindow* abrirDialogoOndas (std::function<void (float*, int)> alSubir)
{
    // setOwned hands this raw pointer to the dialog, which deletes the component. The size is read
    // before that, from the one set in the constructor.
    auto* carga = new CargaOndas (std::move (alSubir));
    const int ancho = carga->getWidth(), alto = carga->getHeight();

    juce::DialogWindow::LaunchOptions opciones;
    opciones.content.setOwned (carga);
    opciones.dialogTitle = "Load Wavetable";
    opciones.escapeKeyTriggersCloseButton = true;
    opciones.useNativeTitleBar = true;
    opciones.resizable = false;
    return lanzarDialogoDeTamanoFijo (opciones, ancho, alto);
}
