#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

/** The splash screen, on the screen for its time counted from when X first shows its picture;
    deletes itself then, as JUCE's own does (a click does not end it).

    JUCE's SplashScreen counts from its making. Its window is mapped at once, but the picture is
    drawn only once the message loop runs, and the main window is built in between: its build
    took its time from the splash's. Message thread. */
class SplashWindow : public juce::SplashScreen
{
public:
    SplashWindow (const juce::String& title, const juce::Image& image, juce::RelativeTime timeOnScreen);

    /** A splash that X never shows (no window manager maps it) goes this long after its making,
        so that the main window still comes. */
    static constexpr double secondsToWaitForTheScreen = 10.0;

    void paint (juce::Graphics& g) override;

private:
    // SplashScreen's own tick, every 50 ms from deleteAfterDelay on; it would count from the
    // making.
    void timerCallback() override;

    bool isViewable() const;

    const double msOnScreen;
    const double madeAtMs; // on the millisecond counter, as shownAtMs
    bool seenViewable = false;
    bool paintedSinceSeenViewable = false;
    std::optional<double> shownAtMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashWindow)
};
