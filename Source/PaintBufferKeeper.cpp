#include "PaintBufferKeeper.h"

PaintBufferKeeper::PaintBufferKeeper (juce::Component& componentOfWindow)
    : component (componentOfWindow)
{
    startTimer (repaintIntervalMs);
}

PaintBufferKeeper::~PaintBufferKeeper()
{
    stopTimer();
}

void PaintBufferKeeper::timerCallback()
{
    // A hidden or minimised window paints nothing and keeps no buffer to lose.
    if (component.isShowing())
        component.repaint (0, 0, 1, 1);
}
