#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A drawable from an embedded SVG resource, read as zero-terminated text;
// null when the text does not parse.
inline std::unique_ptr<juce::Drawable> dibujoSvg (const char* texto)
{
    if (auto xml = juce::XmlDocument::parse (juce::String (texto)))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}
