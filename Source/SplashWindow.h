#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

/** The splash screen, on the screen for its time counted from when X first shows it; deletes
    itself then, as JUCE's own does (a click does not end it).

    JUCE's SplashScreen counts from its making. The window reaches the screen only once the
    message loop runs, and the main window is built in between: its build took its time from the
    splash's. Message thread. */
class SplashWindow : public juce::SplashScreen
{
public:
    SplashWindow (const juce::String& title, const juce::Image& image, juce::RelativeTime timeOnScreen);

    /** A splash that X never shows (no window manager maps it) goes this long after its making,
        so that the main window still comes. */
    static constexpr double secondsToWaitForTheScreen = 10.0;

private:
    // SplashScreen's own tick, every 50 ms from deleteAfterDelay on; it would count from the
    // making.
    void timerCallback() override;

    const juce::RelativeTime timeOnScreen;
    const juce::Time madeAt;
    std::optional<juce::Time> shownAt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashWindow)
};
