#pragma once

#include "vantor/dataset/BankBudget.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::ui
{
/** A BANK's playback time drawn against the unit's 16-second limit: white up to the limit, full
    and red beyond it, with the remaining or the exceeded seconds as the tooltip. Beyond the limit
    means what the service refuses to store or export (dataset::BankBudget), so a BANK painted
    white is always one the service takes.
    Threads: message thread (the texts are translated when made). */
struct TimeBar
{
    static constexpr double limitSeconds = vantor::dataset::BankBudget::maxSeconds;

    /** True when the BANK would be refused for its length (painted red). */
    static bool isExceeded (double seconds);

    /** The filled width of a bar whose inside is innerWidth wide. */
    static int fillWidth (int innerWidth, double seconds);

    /** "Remaining: 3.500 seconds" or "Exceeded: 1.250 seconds", translated. */
    static juce::String tooltipFor (double seconds);

    /** The 80 x 10 bar centred in a cell of the size. */
    static juce::Rectangle<int> barBounds (int cellWidth, int cellHeight);

    /** The frame (a 1-pixel outline, or a filled rounded rectangle), the black inside and the
        fill. */
    static void paint (juce::Graphics& g, int width, int height, double seconds, bool roundedFrame);
};
} // namespace vantor::ui
