#include "SplashWindow.h"

#include "platform/WindowMapState.h"

SplashWindow::SplashWindow (const juce::String& title, const juce::Image& image,
                            juce::RelativeTime timeOnScreen)
    : juce::SplashScreen (title, image, false)
    , msOnScreen (timeOnScreen.inMilliseconds())
    , madeAtMs (juce::Time::getMillisecondCounterHiRes())
{
    // Only starts the tick: the time is counted here.
    deleteAfterDelay (timeOnScreen, false);
}

void SplashWindow::paint (juce::Graphics& g)
{
    juce::SplashScreen::paint (g);
    // JUCE sends the picture to X right after this, in the same call.
    paintedSinceSeenViewable = seenViewable;
}

bool SplashWindow::isViewable() const
{
    auto* peer = getPeer();
    return peer != nullptr && platform::isViewable (*peer);
}

void SplashWindow::timerCallback()
{
    if (shownAtMs.has_value())
    {
        if (juce::Time::getMillisecondCounterHiRes() - *shownAtMs >= msOnScreen)
            delete this;

        return;
    }

    // A picture sent before the window was shown may have been lost: one more is asked for once
    // it shows. Sent in an earlier message than this question, it has been drawn when X answers,
    // so the count, taken after the answer, starts no earlier than the picture on the screen.
    if (paintedSinceSeenViewable && isViewable())
    {
        shownAtMs = juce::Time::getMillisecondCounterHiRes();
    }
    else if (!seenViewable && isViewable())
    {
        seenViewable = true;
        repaint();
    }
    else if (juce::Time::getMillisecondCounterHiRes() - madeAtMs >= secondsToWaitForTheScreen * 1000.0)
    {
        delete this;
    }
}
