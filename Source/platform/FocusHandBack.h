#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Handing the keyboard focus back to a component after something else held it for a while: a
// dialog, a progress window, the file chooser, a name editor, another program that a drop came
// from. JUCE gives a window that gets the X focus back the component it last had, as JUCE saw the
// window lose it; when the focus went elsewhere before that loss was read, or moved within the
// window while the window had no X focus, JUCE restores an older component, or none and then the
// window's first focusable child. And taking the X focus for a window the user is not in would
// take it from the program the user is in, or show a minimised window.

namespace platform
{
/** True while a mouse button is held: a press is being handled, and the component it lands on
    chooses where the keyboard focus goes. Message thread. */
bool isClickInProgress();

/** "Give this component the keys now, or when its window next has the focus, unless a click
    chose another." Message thread only; nothing is ever done for a component that was deleted
    meanwhile (each waiting hand-back holds a SafePointer). */
class FocusHandBack
{
public:
    /** Gives the component the keyboard focus now when its window has the X focus. Otherwise the
        component takes it at the first focus change that finds its window focused again, unless
        a click is in progress then (the click that brought the window back chose its own
        target). Nothing when the component holds the focus already, is not showing, takes no
        focus, or a modal component blocks it (also checked again when the window comes back). A
        newer hand-back into the same window replaces a waiting one. */
    static void give (juce::Component& component);

    /** As give, once the message being handled has ended: for a component whose focused child is
        being deleted (an editor closing gives the focus to nobody as it goes). A click in
        progress now gives the focus only when the click lands on the component or inside it;
        anything else that takes the focus meanwhile (the click's own target, a dialog the end
        opened) keeps it. */
    static void giveOnceThisMessageEnds (juce::Component& component);

    /** Makes the component's window record it as its last focused component, the one JUCE hands
        the focus to when the window next gets it, as it would on reading the window's focus-out
        (which may come too late, or not at all, when the focus went to another window before).
        The component keeps the focus; nothing when it does not hold it. */
    static void recordAsLastFocused (juce::Component& component);
};
} // namespace platform
