#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** True when X shows the peer's window: the window is mapped and so is every window round it,
    the window manager's frame included (IsViewable). JUCE asks X to map a window as it joins the
    desktop, but X maps it only once the request has been sent and the window manager has framed
    it; JUCE's peer does not say when that was. A question to X and its answer: every request
    sent before it, a picture drawn into the window too, has been carried out when it returns.
    False without a display. Message thread. */
bool isViewable (const juce::ComponentPeer& peer);
} // namespace platform
