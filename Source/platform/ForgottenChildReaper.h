#pragma once

#include "platform/SignalPipe.h"

namespace platform
{
/** Reaps the children that JUCE starts and forgets.

    JUCE 7.0.5 asks "gsettings" for the desktop's scale factor and theme and waits 200 ms for the
    answer. When the answer comes later (on a busy machine, or while the desktop's settings service
    starts), JUCE lets go of the child without ever collecting its exit status, and once it has
    ended it stays in the process table as defunct for the rest of the program's life.

    This looks for ended children of this process with one of the given names, and reaps them: once
    when it is made, and again each time a child of the program ends (SIGCHLD). JUCE starts such a
    child whenever it looks at the displays or the theme again, not only at start-up, so it keeps
    watching; but a program at rest, whose children have all been reaped, costs it nothing. Only
    ended children are taken, and only those with the given names: any other child has an owner
    who waits for it (a web page's opener, the file manager, the updater's launch) and must get its
    exit status. One object at a time.
    Threads: message thread only, where JUCE starts those children and waits for them, so that a
    child is never taken while JUCE still waits for it. */
class ForgottenChildReaper
{
public:
    explicit ForgottenChildReaper (juce::StringArray namesToReap = {"gsettings"});
    ~ForgottenChildReaper();

    /** Reaps now; the number of children reaped. */
    int reapEndedChildren();

    /** False when the end of a child cannot be watched (another object watches it): then only the
        reaps made by hand happen. */
    bool isWatching() const noexcept { return childEnded.isInstalled(); }

private:
    const juce::StringArray names;
    SignalPipe childEnded;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ForgottenChildReaper)
};
} // namespace platform
