#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// One row of the parameter definition tables: the single description of a
// parameter, from which the host parameter, the widget, the control change
// and the instrument's parameter number are all derived.
struct ParametroDef
{
    juce::String id;          // host parameter id and name, widget ID, preset "id"
    const char* nombre;       // the widget's label
    int control;              // 0 rotary knob, 1 combo box, 2 toggle button
    float bounds[4];          // centre x, centre y, width, height in editor pixels
    std::atomic<int> cc;      // controller number; rewritten at run time by any thread
    float min;
    float max;
    float defecto;
    int tipo;                 // 0 float, 1 int, 2 bool
};

namespace tipoParametro
{
    constexpr int flotante = 0;
    constexpr int entero = 1;
    constexpr int booleano = 2;
}

namespace tipoControl
{
    constexpr int knob = 0;
    constexpr int combo = 1;
    constexpr int toggle = 2;
}

constexpr int numParametros = 21;
constexpr int numParametrosSpace = 11;
constexpr int numParametrosTotal = numParametros + numParametrosSpace;

// Process-wide: every instance of the plug-in in one host process shares one
// control-change map.
extern ParametroDef parametros[numParametros];
extern ParametroDef parametros_space[numParametrosSpace];

// The row of parameter number n (0..20 main rows, 21..31 space rows), or null.
ParametroDef* filaPorNumero (int n) noexcept;

// The parameter number of the row with this id (main rows searched first), or -1.
int numeroPorId (const juce::String& id) noexcept;
