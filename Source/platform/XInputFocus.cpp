/*
 * Small X11 helpers for a JUCE peer's own window. All of them go through JUCE's display connection
 * under its X lock, and all of them do nothing, or answer false, when the display or the window is
 * missing. holdsInputFocus compares X's focused window with the peer's. makeModalFor first runs
 * makeTransientFor and then appends the modal atom to the dialog's _NET_WM_STATE.
 */
#include "platform/XInputFocus.h"

#include "platform/JuceXDisplay.h"

#include <X11/Xatom.h>

namespace platform
{
bool holdsInputFocus (const juce::ComponentPeer& peer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* display = displayOfJuce();
    const auto window = xWindowOf (peer);

    if (display == nullptr || window == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focused = 0;
    int revertTo = 0;
    // Answers with whatever id the server holds, even a window being destroyed: it never fails.
    XGetInputFocus (display, &focused, &revertTo);
    return focused == window;
}

void makeTransientFor (const juce::ComponentPeer& dialog, const juce::ComponentPeer& owner)
{
    makeTransientFor (dialog, (unsigned long)xWindowOf (owner));
}

void makeTransientFor (const juce::ComponentPeer& dialog, unsigned long ownerWindow)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* display = displayOfJuce();
    const auto dialogWindow = xWindowOf (dialog);

    // A dialog cannot be its own owner, and a zero id names no window.
    if (display == nullptr || dialogWindow == 0 || ownerWindow == 0 || dialogWindow == ownerWindow)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSetTransientForHint (display, dialogWindow, (::Window)ownerWindow);
}

void makeModalFor (const juce::ComponentPeer& dialog, unsigned long ownerWindow)
{
    makeTransientFor (dialog, ownerWindow);

    auto* display = displayOfJuce();
    const auto dialogWindow = xWindowOf (dialog);

    if (display == nullptr || dialogWindow == 0 || ownerWindow == 0 || dialogWindow == ownerWindow)
        return;

    // Added to the states JUCE gave the window as it made it (not on the taskbar).
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto modal = XInternAtom (display, "_NET_WM_STATE_MODAL", False);
    // PropModeAppend keeps the states already set; each call adds one more copy of the modal atom.
    XChangeProperty (display, dialogWindow, XInternAtom (display, "_NET_WM_STATE", False), XA_ATOM, 32,
                     PropModeAppend, reinterpret_cast<const unsigned char*> (&modal), 1);
}
} // namespace platform
