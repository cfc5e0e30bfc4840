#include "vantor/ui/TimeCell.h"

#include "vantor/ui/TimeBar.h"

namespace vantor::ui
{
// A cell that shows its row's playback time through TimeBar: setRow reads the seconds from the
// owner's callback, paintContent draws the bar and resized centres it.
TimeCell::TimeCell (juce::Component* table, std::function<double (int)> secondsOf, bool rounded)
    : ColumnCustomComponent (table)
    , secondsOfRow (std::move (secondsOf))
    , roundedFrame (rounded)
{
}

void TimeCell::setRow (int newRow)
{
    ColumnCustomComponent::setRow (newRow);
    const auto s = secondsOfRow (newRow);

    // The cell and its content repaint only when the seconds changed, while the tooltip is set on
    // every row change.
    if (s != seconds)
    {
        seconds = s;
        repaint();
        getContent().repaint();
    }

    setTooltip (TimeBar::tooltipFor (seconds));
}

void TimeCell::paintContent (juce::Graphics& g, int width, int height)
{
    TimeBar::paint (g, width, height, seconds, roundedFrame);
}

void TimeCell::resized()
{
    getContent().setBounds (TimeBar::barBounds (getWidth(), getHeight()));
}
} // namespace vantor::ui
