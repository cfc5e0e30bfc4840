#pragma once

#include "support/ScreenGrab.h"

namespace glorvak::test
{
/** A capture of part of the screen; invalid when it failed. */
inline juce::Image capture (juce::Rectangle<int> area)
{
    return grabScreen (area);
}
} // namespace glorvak::test
