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

    JUCE 7.0.5 gives its windows no owner. To openbox a dialog mapped while the user works in
    another window of the program (a click, a key) is then a stranger stealing the focus: its
    focus-stealing prevention stacks it just below the focused window and leaves the focus there.
    JUCE then takes the focus for the window it has made modal all the same (XSetInputFocus, on
    the next click into the window beneath), and even without it hands every key typed into a
    window its modal dialog blocks to that dialog: Return meant for the window the user sees
    answers the dialog beneath it. Nothing without a display. Message thread. */
void makeTransientFor (const juce::ComponentPeer& dialog, const juce::ComponentPeer& owner);
} // namespace platform
