/*
 * Declares the plug-in's parameters from two row tables and links them to an instrument over MIDI.
 * Parameter changes, sync requests, scale and chord slots and wavetable chunks all become MIDI
 * messages handed to encolar. processBlock moves what midiSalida holds into each block and then
 * reads the block's SysEx reports. despacharReporte sends each report by kind to a decoder. A
 * decoder either sets a host parameter, with the recibiendo flag keeping that change from being
 * sent back, or passes the result through entregar to the editor, which gets it only while a
 * generation opened by abrirEditor is current.
 */
#include "PluginProcessor.h"

#include "../editor/PluginEditor.h"
#include "WireProtocol.h"

#include <chrono>
#include <limits>

namespace wire = quelmora::wire;

namespace
{
    // Rows of parametros become Bool or Int parameters by their type; rows built with comoFlotante
    // (the space rows) are always Float. A Float's range has interval 0 and skew 1, so its values
    // are continuous and linear between min and max.
    std::unique_ptr<juce::RangedAudioParameter> crearParametro (const ParametroDef& fila, bool comoFlotante)
    {
        const juce::ParameterID pid { fila.id, 1 };

        if (! comoFlotante && fila.tipo == tipoParametro::booleano)
            return std::make_unique<juce::AudioParameterBool> (pid, fila.id, fila.defecto != 0.0f);

        // The float bounds and default are truncated to int, so a row with min 0, max 7.9 and
        // default 3.6 gives a parameter over 0..7 with default 3.
        if (! comoFlotante && fila.tipo == tipoParametro::entero)
            return std::make_unique<juce::AudioParameterInt> (pid, fila.id,
                                                              static_cast<int> (fila.min),
                                                              static_cast<int> (fila.max),
                                                              static_cast<int> (fila.defecto));

        return std::make_unique<juce::AudioParameterFloat> (pid, fila.id,
                                                            juce::NormalisableRange<float> (fila.min, fila.max, 0.0f, 1.0f),
                                                            fila.defecto);
    }
}

// recibiendo starts at the empty thread id, which no running thread has, so no change is held back
// until leerPot sets a flag.
QuelmoraProAudioProcessor::QuelmoraProAudioProcessor()
    : juce::AudioProcessor (BusesProperties()),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    numAcordes = 11;
    numEscalas = 11;
    for (auto& r : recibiendo)
        r.store (std::thread::id {});

    for (auto& fila : parametros)
        apvts.addParameterListener (fila.id, this);
    for (auto& fila : parametros_space)
        apvts.addParameterListener (fila.id, this);

    // Pointers cached by row number, so a report names its parameter by number with no lookup by
    // string; getParameter gives null for an unknown id, which leerPot checks.
    for (int n = 0; n < numParametrosTotal; ++n)
        parametrosHost[(size_t) n] = apvts.getParameter (filaPorNumero (n)->id);
}

QuelmoraProAudioProcessor::~QuelmoraProAudioProcessor() = default;

// The layout's order is every row of parametros, then every row of parametros_space.
juce::AudioProcessorValueTreeState::ParameterLayout QuelmoraProAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> lista;

    for (const auto& fila : parametros)
        lista.push_back (crearParametro (fila, false));
    for (const auto& fila : parametros_space)
        lista.push_back (crearParametro (fila, true));

    return { lista.begin(), lista.end() };
}

const juce::String QuelmoraProAudioProcessor::getName() const { return "Quelmora Pro"; }
void QuelmoraProAudioProcessor::prepareToPlay (double, int) {}
void QuelmoraProAudioProcessor::releaseResources() {}
double QuelmoraProAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuelmoraProAudioProcessor::acceptsMidi() const { return true; }
bool QuelmoraProAudioProcessor::producesMidi() const { return true; }
bool QuelmoraProAudioProcessor::isMidiEffect() const { return true; }
juce::AudioProcessorEditor* QuelmoraProAudioProcessor::createEditor() { return new QuelmoraProAudioProcessorEditor (*this); }
bool QuelmoraProAudioProcessor::hasEditor() const { return true; }
int QuelmoraProAudioProcessor::getNumPrograms() { return 1; }
int QuelmoraProAudioProcessor::getCurrentProgram() { return 0; }
void QuelmoraProAudioProcessor::setCurrentProgram (int) {}
const juce::String QuelmoraProAudioProcessor::getProgramName (int) { return {}; }
void QuelmoraProAudioProcessor::changeProgramName (int, const juce::String&) {}
void QuelmoraProAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void QuelmoraProAudioProcessor::setStateInformation (const void*, int) {}
bool QuelmoraProAudioProcessor::isBusesLayoutSupported (const BusesLayout&) const { return true; }

// The bus list is empty, so the audio buffer only needs clearing; the queue's messages go in
// before the SysEx scan below.
void QuelmoraProAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    // A block of no samples has no sample 0 to carry the queue: it waits
    // for the next block rather than being dropped.
    if (buffer.getNumSamples() > 0)
        midiSalida.moverAlBloque (midi);

    for (const auto metadata : midi)
    {
        // Only SysEx of at least two bytes goes on. For F0 01 02 F7, numBytes is 4 and fin is 3,
        // so two payload bytes starting at 01 go out; without the closing F7, fin stays 3 and the
        // same two bytes go out.
        if (metadata.numBytes < 2 || metadata.data[0] != 0xf0)
            continue;

        // Payload: the bytes between F0 and F7.
        const int fin = metadata.data[metadata.numBytes - 1] == 0xf7 ? metadata.numBytes - 1 : metadata.numBytes;
        despacharReporte (metadata.data + 1, fin - 1);
    }
}

//==============================================================================
void QuelmoraProAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // numeroPorId gives a negative number for an id that names no row.
    const int n = numeroPorId (parameterID);
    if (n < 0)
        return;

    // The decoder is applying a value the instrument reported: not sent back.
    if (recibiendo[(size_t) n].load() == std::this_thread::get_id())
        return;

    // Outside 0..127 no row sends anything: a space row's low 7 bits would
    // pick a controller (-1 gives 127, a channel-mode message) nobody chose.
    const auto& fila = *filaPorNumero (n);
    const int cc = fila.cc.load();
    if (! wire::ccValido (cc))
        return;

    // The value depends on the row's type and range, and on numAcordes and numEscalas; kSinEnvio
    // means the change sends nothing.
    const int v = wire::valorCCCambio (n, fila.tipo, newValue, fila.min, fila.max,
                                       numAcordes.load(), numEscalas.load());
    if (v == wire::kSinEnvio)
        return;

    // Control changes always go out on MIDI channel 1.
    encolar (juce::MidiMessage::controllerEvent (1, cc, v));
}

//==============================================================================
void QuelmoraProAudioProcessor::encolarSysEx (const juce::uint8* payload, size_t longitud)
{
    // createSysExMessage wraps the payload in F0 and F7, so payloads carry neither.
    encolar (juce::MidiMessage::createSysExMessage (payload, (int) longitud));
}

void QuelmoraProAudioProcessor::pedirMapaCC()
{
    const auto p = wire::payloadPedirMapaCC();
    encolarSysEx (p.data(), p.size());
}

void QuelmoraProAudioProcessor::enviarMapaCC()
{
    // Each row's current controller number, in row order.
    std::array<int, wire::kFilas> ccs {};
    for (int n = 0; n < numParametrosTotal; ++n)
        ccs[(size_t) n] = filaPorNumero (n)->cc.load();

    const auto p = wire::payloadMapaCC (ccs);
    encolarSysEx (p.data(), p.size());
}

void QuelmoraProAudioProcessor::enviarEscalas (unsigned char* escalas)
{
    const auto p = wire::payloadEscalas (escalas);
    encolarSysEx (p.data(), p.size());
}

void QuelmoraProAudioProcessor::enviarAcordes (unsigned char* acordes)
{
    const auto p = wire::payloadAcordes (acordes);
    encolarSysEx (p.data(), p.size());
}

void QuelmoraProAudioProcessor::enviarGuardar (bool a, bool b)
{
    const auto p = wire::payloadGuardar (a, b);
    encolarSysEx (p.data(), p.size());
}

// The instrument gets the CC map first, then the scales and chords, and then one control change
// per parameter. A row with no raw value or with a controller outside 0..127 is skipped.
void QuelmoraProAudioProcessor::syncParamsEnviar (unsigned char* escalas, unsigned char* acordes)
{
    enviarMapaCC();
    enviarEscalas (escalas);
    enviarAcordes (acordes);

    // Every parameter as it stands, the echo flag notwithstanding: the
    // instrument is told everything, not just what changed.
    for (int n = 0; n < numParametrosTotal; ++n)
    {
        const auto& fila = *filaPorNumero (n);
        const auto* valor = apvts.getRawParameterValue (fila.id);
        const int cc = fila.cc.load();
        if (valor == nullptr || ! wire::ccValido (cc))
            continue;

        const int v = wire::valorCCSync (n, fila.tipo, valor->load(), fila.min, fila.max);
        encolar (juce::MidiMessage::controllerEvent (1, cc, v));
    }
}

// Asks the instrument for its CC map, scales, chords and parameters, in that order; the replies
// come back through processBlock.
void QuelmoraProAudioProcessor::syncParamsRecibir()
{
    for (const auto& p : { wire::payloadPedirMapaCC(), wire::payloadPedirEscalas(),
                           wire::payloadPedirAcordes(), wire::payloadPedirParametros() })
        encolarSysEx (p.data(), p.size());
}

// Blocks the calling thread for 75 ms for each chunk, so a table of n chunks takes at least n
// times 75 ms.
void QuelmoraProAudioProcessor::enviarTabla (unsigned char table, float* samples)
{
    // Each chunk gets a pause of its own, so that the blocks in between carry
    // it out alone. sleep_for resumes after a signal, so no pause falls short.
    for (const auto& trozo : wire::payloadsTabla (table, samples))
    {
        encolarSysEx (trozo.data(), trozo.size());
        std::this_thread::sleep_for (std::chrono::milliseconds (75));
    }
}

//==============================================================================
void QuelmoraProAudioProcessor::despacharReporte (const juce::uint8* datos, int longitud)
{
    // The scan in processBlock never gives a negative length: this guards direct calls.
    if (longitud < 0)
        return;

    const auto size = (unsigned long) longitud;
    switch (wire::clasificarInforme (datos, size))
    {
        case wire::TipoInforme::parametro:    leerPot (datos, size); break;
        case wire::TipoInforme::slotsAcordes: cargarAcordes (datos, size); break;
        case wire::TipoInforme::slotsEscalas: cargarEscalas (datos, size); break;
        case wire::TipoInforme::mapaCC:       leerMapaCC (datos, size); break;
        case wire::TipoInforme::ninguno:      break;
    }
}

void QuelmoraProAudioProcessor::leerPot (const unsigned char* data, unsigned long size)
{
    using Accion = wire::EfectoParametro::Accion;

    // A NaN, a number beyond 31 or a malformed report comes back as "nothing".
    const auto efecto = wire::decodificarParametro (data, size, numAcordes.load(), numEscalas.load());

    // A chord selection changes no parameter and only goes to the editor, as a number.
    if (efecto.accion == Accion::seleccionarAcorde)
    {
        entregar (Entrega::Tipo::seleccionAcorde, (juce::uint8) efecto.seleccion);
        return;
    }

    if (efecto.accion != Accion::fijar)
        return;

    // efecto.fila is used as an index into parametrosHost unchecked, so the decoder must only
    // return fijar with a valid row.
    auto* parametro = parametrosHost[(size_t) efecto.fila];
    if (parametro == nullptr)
        return;

    // parameterChanged runs inside this call, on this thread, and sees the flag.
    auto& bandera = recibiendo[(size_t) efecto.fila];
    // The flag holds this thread's id only while the setter runs. A change of the same parameter
    // made meanwhile on another thread still reaches the instrument.
    bandera.store (std::this_thread::get_id());
    parametro->setValueNotifyingHost (efecto.valor);
    bandera.store (std::thread::id {});
}

// The decoders below trust the header (recognition checked it) but not the
// length, so that a direct call never reads past the payload.
void QuelmoraProAudioProcessor::leerMapaCC (const unsigned char* data, unsigned long size)
{
    // The report needs two header bytes plus one controller number for each row.
    if (size < 2 + (unsigned long) numParametrosTotal)
        return;

    // The report is logged before it changes anything.
    registro.anotar (RegistroDiagnostico::Tipo::mapaCC, data, size);

    const auto ccs = wire::decodificarMapaCC (data);
    // From here on, parameterChanged and syncParamsEnviar use the instrument's controller numbers.
    for (int n = 0; n < numParametrosTotal; ++n)
        filaPorNumero (n)->cc.store (ccs[(size_t) n]);

    entregar (Entrega::Tipo::refrescoMapa);
}

void QuelmoraProAudioProcessor::cargarEscalas (const unsigned char* data, unsigned long size)
{
    // Three header bytes plus one byte for each slot.
    if (size < 3 + wire::kSlots)
        return;

    registro.anotar (RegistroDiagnostico::Tipo::escalas, data, size);
    entregar (Entrega::Tipo::slotsEscalas, 0, wire::decodificarSlots (data));
}

void QuelmoraProAudioProcessor::cargarAcordes (const unsigned char* data, unsigned long size)
{
    if (size < 3 + wire::kSlots)
        return;

    registro.anotar (RegistroDiagnostico::Tipo::acordes, data, size);
    entregar (Entrega::Tipo::slotsAcordes, 0, wire::decodificarSlots (data));
}

//==============================================================================
void QuelmoraProAudioProcessor::entregar (Entrega::Tipo tipo, juce::uint8 seleccion,
                                          const std::array<juce::uint8, 11>& slots) noexcept
{
    // Generation 0 means no editor is open.
    const int generacion = generacionAbierta.load();
    if (generacion == 0)
        return; // no window: what needs one is dropped, not kept for a later one

    // When the editor's channel is full, the delivery is lost and counted in entregasDescartadas.
    if (! entregas.poner ({ tipo, seleccion, slots, generacion }))
        entregasDescartadas.fetch_add (1);
}

int QuelmoraProAudioProcessor::abrirEditor() noexcept
{
    // The counter wraps from the largest int back to 1 and never reaches 0, since 0 means
    // "closed".
    ultimaGeneracion = ultimaGeneracion == std::numeric_limits<int>::max() ? 1 : ultimaGeneracion + 1;
    generacionAbierta.store (ultimaGeneracion);
    return ultimaGeneracion;
}

void QuelmoraProAudioProcessor::cerrarEditor (int generacion) noexcept
{
    // Only clears the generation if it is still this editor's, so an old editor that closes after
    // a newer one has opened leaves the newer one's deliveries running.
    generacionAbierta.compare_exchange_strong (generacion, 0);
}

// The framework's entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuelmoraProAudioProcessor();
}
