#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** Keeps a dialog at the place the program put it while the window manager takes its window in.

    A window manager takes a new window in by putting it into a frame of its own, made at the
    screen's corner, and then moving the frame to the window's place. JUCE 7.0.5 answers the
    window's move into the frame, and every configure event, by asking X where the window is now,
    and takes the answer as the component's place. Read before the frame has moved, that is the
    corner; and on the window's first paint JUCE writes the component's place back to X (its own
    guard against such answers, which then writes the wrong one). The window manager, which had
    put the dialog where it was asked, moves it there: the question shows at the screen's corner,
    away from the window it belongs to, and a click where it first showed goes to that window.
    Seen under openbox on a busy machine, now and then.

    Until X first shows the window (the frame put on the screen), no one but the program can have
    moved it, so a place read in that time is taken back: the dialog's centre goes back to where it
    was, its size stays. Once X has shown it, the window is let go for good: every place it takes
    from then on is meant (the user moving it with the window manager, the program placing it),
    also while X does not show it again (minimised, on another desktop, hidden until its next
    use). X says when it first shows the window: the keeper listens on a connection of its own for
    the window's VisibilityNotify, which X sends once the mapped window turns viewable. The
    window's own MapNotify does not tell it: openbox maps the window inside its frame before it
    maps the frame. So the keeper asks X once, when it starts keeping a window, and a window that X
    never shows costs nothing more.

    Call it when the window has just been put on the desktop at its place; calling it again for a
    window kept already, or for one X has shown, changes nothing. The window is let go when it is
    deleted. Message thread. */
void keepBuiltPlace (juce::Component& dialog);

/** Shows a window that has waited on the desktop, hidden, at the place the program put it (the
    main window, hidden behind the splash), telling the window manager that the place is meant.

    JUCE tells X a window's place when it sets its bounds, but each configure event it handles
    replaces that hint with the window's size limits: a window mapped after one leaves its place to
    the window manager's own rule. Openbox's puts a new window where it covers the least of those
    shown; the main window, mapped while the splash still shows, went to the screen's corner, and
    JUCE then took the corner as the window's place at one start in a few (more on a busy
    machine). The hint is given again just before the window is mapped.

    A window shown already, or one with no window of its own, is only made visible. Message thread. */
void showAtBuiltPlace (juce::Component& window);
} // namespace platform
