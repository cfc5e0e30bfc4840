#pragma once

#include <juce_graphics/juce_graphics.h>

namespace glorvak::test
{
/** What the X screen shows in an area (the whole screen when empty), read by this process on a
    connection of its own: invalid without a display, or when the area is not on the screen.

    A read takes milliseconds, where running ImageMagick's import for it took seconds on a loaded
    machine: long enough to miss a message that shows for three seconds. */
juce::Image grabScreen (juce::Rectangle<int> area = {});
} // namespace glorvak::test
