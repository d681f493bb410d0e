/*
 * Ties the window's life to a generation number from the processor: 30 times a second every
 * pending hand-off is taken off the processor's queue, and only those carrying this window's
 * generation reach their callback, when it is set.
 */
#include "ReportReceiver.h"

#include "../device/PluginProcessor.h"

ReportReceiver::ReportReceiver (QuelmoraProAudioProcessor& p, Callbacks c)
    : procesador (p), callbacks (std::move (c)), generacion (p.abrirEditor())
{
    startTimerHz (30);
}

ReportReceiver::~ReportReceiver()
{
    stopTimer();
    procesador.cerrarEditor (generacion);

    // Clear the queue so a later window does not have to wade through it.
    QuelmoraProAudioProcessor::Entrega e;
    while (procesador.tomarEntrega (e)) {}
}

void ReportReceiver::entregarPendientes()
{
    using Tipo = QuelmoraProAudioProcessor::Entrega::Tipo;

    QuelmoraProAudioProcessor::Entrega e;
    while (procesador.tomarEntrega (e))
    {
        // Entries of an earlier generation are still taken off the queue, so the loop goes past
        // them to the ones behind.
        if (e.generacion != generacion)
            continue;

        switch (e.tipo)
        {
            case Tipo::seleccionAcorde: if (callbacks.seleccionAcorde) callbacks.seleccionAcorde (e.seleccion); break;
            case Tipo::refrescoMapa:    if (callbacks.refrescoMapa)    callbacks.refrescoMapa(); break;
            case Tipo::slotsEscalas:    if (callbacks.slotsEscalas)    callbacks.slotsEscalas (e.slots.data()); break;
            case Tipo::slotsAcordes:    if (callbacks.slotsAcordes)    callbacks.slotsAcordes (e.slots.data()); break;
        }
    }
}
