#pragma once

#include "support/ChildProgram.h"
#include "support/XServerQueries.h"

#include <juce_graphics/juce_graphics.h>

namespace glorvak::test
{
// Two ways to look at the screen. A test that waits for a look it can name (a menu's frame, a row
// drawn selected, a message's text) polls with quickCapture: a read in milliseconds, and a paint
// not yet finished only makes the poll look once more. A look that has to show a paint finished
// (what a view shows before an input, to tell a change by; two looks alike for "painted") takes
// capture: ImageMagick's import takes a tenth of a second and more, time in which a paint under
// way ends, where two quick reads a few milliseconds apart were seen alike before a program under
// the sanitizers had painted at all.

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

/** What part of the screen shows at this moment, read from the X server; invalid when it could
    not be read. */
inline juce::Image quickCapture (juce::Rectangle<int> area)
{
    return xserver::screenImage (area);
}
} // namespace glorvak::test
