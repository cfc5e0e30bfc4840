#pragma once

#include <juce_events/juce_events.h>

namespace platform
{
/** Reaps the children that JUCE starts and forgets.

    JUCE 7.0.5 asks "gsettings" for the desktop's scale factor and theme and waits 200 ms for the
    answer. When the answer comes later (on a busy machine, or while the desktop's settings service
    starts), JUCE lets go of the child without ever collecting its exit status, and once it has
    ended it stays in the process table as defunct for the rest of the program's life.

    Once a second this looks for ended children of this process with one of the given names and
    reaps them. Children with other names are left alone: their owners collect their exit status.
    Threads: message thread only (where JUCE starts those children and waits for them). */
class ForgottenChildReaper : private juce::Timer
{
public:
    explicit ForgottenChildReaper (juce::StringArray namesToReap = {"gsettings"});
    ~ForgottenChildReaper() override;

    /** Reaps now instead of at the next tick; the number of children reaped. */
    int reapEndedChildren();

    static constexpr int checkIntervalMs = 1000;

private:
    void timerCallback() override;

    const juce::StringArray names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ForgottenChildReaper)
};
} // namespace platform
