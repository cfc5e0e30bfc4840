#pragma once

// JUCE's own connection to the X server, for the few Xlib calls JUCE 7 makes no room for.
//
// Include this only in a file that is compiled on its own, outside the unity build (see
// Source/CMakeLists.txt): Xlib's macros (KeyPress, Bool, None) break the JUCE headers of every
// file after it in a unit.

#include <juce_gui_basics/juce_gui_basics.h>

// Xlib after JUCE, and JUCE's X11 declarations after Xlib, in the order juce_gui_basics.h uses
// when it is asked for them: the display JUCE reads is only reachable through them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#if JUCE_USE_XSHM
#include <X11/extensions/XShm.h>
#endif
#undef SIZEOF
#undef KeyPress
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

namespace platform
{
/** The display JUCE reads its events from, or nullptr while JUCE has none open. Calls on it are
    made holding a juce::XWindowSystemUtilities::ScopedXLock, as JUCE's own are.
    Threads: message thread. */
inline ::Display* displayOfJuce()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

/** The X window of a JUCE window, or 0 while it has none. */
inline ::Window xWindowOf (const juce::ComponentPeer& peer)
{
    return (::Window) (juce::pointer_sized_uint)peer.getNativeHandle();
}
} // namespace platform
