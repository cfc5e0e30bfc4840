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
} // namespace platform
