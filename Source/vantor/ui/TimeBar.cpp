/*
 * Draws a BANK's playback time as a bar against limitSeconds: paint outlines or fills the frame,
 * blacks its inside and fills the width that fillWidth gives, in red once isExceeded reports the
 * budget passed. tooltipFor gives the remaining or the exceeded seconds, and barBounds places the
 * 80 x 10 bar in a cell.
 */
#include "vantor/ui/TimeBar.h"

namespace vantor::ui
{
int TimeBar::fillWidth (int innerWidth, double seconds)
{
    // The share of the limit is clamped to 0..1: with a 16 s limit, 8 s on an inside 78 wide gives
    // 0.5 and a fill of 39, and 20 s fills all 78.
    const auto part = juce::jlimit (0.0f, 1.0f, (float)(seconds * (1.0 / limitSeconds)));
    return juce::jmax (0, (int)((float)juce::jmax (0, innerWidth) * part));
}

bool TimeBar::isExceeded (double seconds)
{
    return vantor::dataset::BankBudget::isExceededBy (seconds);
}

juce::String TimeBar::tooltipFor (double seconds)
{
    if (isExceeded (seconds))
        return TRANS ("Exceeded: {sec} seconds")
            .replace ("{sec}", juce::String::formatted ("%.3f", seconds - limitSeconds));

    // A BANK of exactly 16 s of frames may sum a hair above the limit: it has nothing left, not
    // "-0.000".
    return TRANS ("Remaining: {sec} seconds")
        .replace ("{sec}", juce::String::formatted ("%.3f", juce::jmax (0.0, limitSeconds - seconds)));
}

juce::Rectangle<int> TimeBar::barBounds (int cellWidth, int cellHeight)
{
    return {(cellWidth - 80) / 2, (cellHeight - 10) / 2, 80, 10};
}

void TimeBar::paint (juce::Graphics& g, int w, int h, double seconds, bool roundedFrame)
{
    g.setColour (juce::Colour (0xff333333));
    if (roundedFrame)
        g.fillRoundedRectangle (0.0f, 0.0f, (float)w, (float)h, 1.0f);
    else
        g.drawRect (0, 0, w, h, 1);

    const int innerWidth = juce::jmax (0, w - 2);
    const int innerHeight = juce::jmax (0, h - 2);
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (1, 1, innerWidth, innerHeight);

    g.setColour (juce::Colour (isExceeded (seconds) ? 0xffff0000 : 0xffffffff));
    g.fillRect (1, 1, fillWidth (innerWidth, seconds), innerHeight);
}
} // namespace vantor::ui
