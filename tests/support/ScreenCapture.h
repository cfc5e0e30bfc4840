#pragma once

#include "support/ChildProgram.h"

#include <juce_graphics/juce_graphics.h>

namespace glorvak::test
{
/** A capture of part of the screen, through ImageMagick's import; invalid when it failed. */
inline juce::Image capture (juce::Rectangle<int> area)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("screen-capture", ".png", false);
    juce::Image image;

    if (runChildProgram ({"import", "-window", "root", "-crop",
                          juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" +
                              juce::String (area.getX()) + "+" + juce::String (area.getY()),
                          file.getFullPathName()})
            .succeeded())
        image = juce::ImageFileFormat::loadFrom (file);

    file.deleteFile();
    return image;
}
} // namespace glorvak::test
