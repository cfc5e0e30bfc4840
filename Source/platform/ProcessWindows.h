#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <sys/types.h>

namespace platform
{
/** The window that the window manager lists first (_NET_CLIENT_LIST) as belonging to another
    process of ours (_NET_WM_PID), e.g. the desktop's file chooser; 0 when none is listed yet, or
    without a display. Message thread. */
unsigned long windowOfProcess (pid_t process);

/** Asks the window manager to bring the window of another process of ours (windowOfProcess) to
    the front and give it the keys, as a click on it would. The
    request says it comes from the user (a pager's), since it answers the user's click or key in a
    window the other one blocks; a focus-stealing prevention that weighs an application's own
    request against the user's work would refuse it otherwise. False when the process has no
    window listed (windowOfProcess). Message thread. */
bool activateWindowOfProcess (pid_t process);

/** Keeps a window of another process of ours (the desktop's chooser) above the program's window
    it blocks (`lower`) while a dialog of the program's (`upper`) shows over both: when the window
    manager stacks it beneath `lower`, asks it, as a pager would (_NET_RESTACK_WINDOW), to put it
    above `lower`. The dialog, the chooser's own modal dialog for the window manager
    (makeModalFor), stays above it. JUCE knows nothing of the other process's window: each time it
    brings its modal windows to the front (as the dialog opens, on a click into the blocked
    window) it puts `lower` directly behind `upper`, over that window. Asked to put it directly
    beneath the dialog instead, openbox put it at the bottom. True when it asked. Message
    thread. */
bool keepWindowBetween (unsigned long window, unsigned long lower, unsigned long upper);

/** Hears whether a program started with getStartupId() as its DESKTOP_STARTUP_ID has shown its
    first window. GTK (zenity) and Qt (kdialog) tell the desktop so as they map it ("remove:
    ID=...", the freedesktop.org startup notification), in messages to the root window that the X
    server queues for every connection listening there; this listens on a connection of its own
    from its construction on. Queued, the news is read however late: a window that showed late on
    a busy machine and was closed at once still counts, where a look for the window itself would
    have come too late. Without a display it hears nothing. Message thread. */
class FirstWindowAnnouncement
{
public:
    FirstWindowAnnouncement();
    ~FirstWindowAnnouncement();

    /** Unique to this object: a program given it announces its window to this object alone. */
    const juce::String& getStartupId() const { return startupId; }

    /** True once the announcement has come; reads what the X server sent up to now (one round
        trip while it has not come). */
    bool hasCome();

private:
    class Listener;

    const juce::String startupId;
    std::unique_ptr<Listener> listener;
    bool come = false;

    JUCE_DECLARE_NON_COPYABLE (FirstWindowAnnouncement)
};
} // namespace platform
