#include "platform/XInputFocus.h"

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
bool holdsInputFocus (const juce::ComponentPeer& peer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = (::Window) (juce::pointer_sized_uint)peer.getNativeHandle();

    if (display == nullptr || window == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focused = 0;
    int revertTo = 0;
    // Answers with whatever id the server holds, even a window being destroyed: it never fails.
    XGetInputFocus (display, &focused, &revertTo);
    return focused == window;
}
} // namespace platform
