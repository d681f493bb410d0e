#pragma once

#include <juce_events/juce_events.h>

#include <functional>

class QuelmoraProAudioProcessor;

// The window's end of the report hand-offs. While it exists the processor
// counts its window as open; on the message thread it collects what the
// decoders handed over, in decode order, and passes it to the callbacks.
// Hand-offs meant for an earlier window are dropped, and nothing is left to
// reach this one once it is gone.
class ReportReceiver : private juce::Timer
{
public:
    struct Callbacks
    {
        std::function<void (int seleccion)> seleccionAcorde;         // chord list entry to select
        std::function<void()> refrescoMapa;                          // the control-change map changed
        std::function<void (const unsigned char* slots)> slotsEscalas; // 11 scale slot bytes
        std::function<void (const unsigned char* slots)> slotsAcordes; // 11 chord slot bytes
    };

    ReportReceiver (QuelmoraProAudioProcessor& procesador, Callbacks callbacks);
    ~ReportReceiver() override;

    // Delivers everything pending now; the timer does this 30 times a second.
    void entregarPendientes();

private:
    void timerCallback() override { entregarPendientes(); }

    QuelmoraProAudioProcessor& procesador;
    Callbacks callbacks;
    const int generacion;

    JUCE_DECLARE_NON_COPYABLE (ReportReceiver)
};
