#include "SplashWindow.h"

#include "platform/WindowMapState.h"

SplashWindow::SplashWindow (const juce::String& title, const juce::Image& image,
                            juce::RelativeTime timeToShow)
    : juce::SplashScreen (title, image, false)
    , timeOnScreen (timeToShow)
    , madeAt (juce::Time::getCurrentTime())
{
    // Only starts the tick: the time is counted here.
    deleteAfterDelay (timeOnScreen, false);
}

void SplashWindow::timerCallback()
{
    const auto now = juce::Time::getCurrentTime();

    if (!shownAt.has_value())
    {
        // Seen viewable now, shown at the latest now: the count starts no earlier than the screen.
        if (auto* peer = getPeer(); peer != nullptr && platform::isViewable (*peer))
            shownAt = now;
        else if (now - madeAt >= juce::RelativeTime::seconds (secondsToWaitForTheScreen))
            delete this;

        return;
    }

    if (now - *shownAt >= timeOnScreen)
        delete this;
}
