#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** True when X's input focus is on the peer's own window: the window the user types into.

    JUCE's ComponentPeer::isFocused asks X for the focused window and then walks up from it to
    the root, one query per parent. Right after a window of the program has gone, the focus rests
    on the frame the window manager had put round it, which the window manager is destroying
    meanwhile; the walk then asks about a window that no longer exists, and JUCE's debug build
    prints X's BadWindow error. The program's windows have no X children of their own, so the
    focused window itself says it all, and one question answers it. False without a display.
    Message thread. */
bool holdsInputFocus (const juce::ComponentPeer& peer);

/** Tells the window manager that the dialog's window belongs to the owner's (WM_TRANSIENT_FOR),
    before the dialog's window is first mapped: the window manager then stacks the dialog above
    its owner, keeps it there when the owner is raised, and lets it take the input focus from
    the owner.

    JUCE 7.0.5 gives its windows no owner. A click into a window that a modal dialog blocks then
    makes openbox raise that window above the dialog, as it raises any window clicked, while JUCE
    answers the click by setting X's input focus on the dialog (XSetInputFocus) and asking openbox
    to activate it, which openbox's focus-stealing prevention does not do for a window nothing
    relates to the one the user works in. X sends the keys to the dialog beneath, and JUCE hands
    even the keys typed into the blocked window to its modal dialog: Return meant for the window
    the user sees answers the dialog. Nothing without a display. Message thread. */
void makeTransientFor (const juce::ComponentPeer& dialog, const juce::ComponentPeer& owner);

/** The same for an owner that is a window of another process of ours (the desktop's file
    chooser), by its X window id. */
void makeTransientFor (const juce::ComponentPeer& dialog, unsigned long ownerWindow);

/** The same, and the dialog is modal for that window (_NET_WM_STATE_MODAL): the window manager
    then gives the dialog the keys whenever the owner would get them (a click into it), and raises
    the dialog with it. JUCE keeps the keys from its own blocked windows, but knows nothing of
    another process's: a click into the desktop's chooser while an update offer lay above it gave
    the chooser the keys, and Escape meant for the offer cancelled the chooser. Before the dialog's
    window is first mapped, as makeTransientFor. Message thread. */
void makeModalFor (const juce::ComponentPeer& dialog, unsigned long ownerWindow);
} // namespace platform
