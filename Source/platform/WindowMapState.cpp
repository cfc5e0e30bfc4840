/*
 * Asks X, under JUCE's X lock and through JUCE's own display, whether the peer's window and all
 * its ancestors are mapped; with no display or window it answers false.
 */
#include "platform/WindowMapState.h"

#include "platform/JuceXDisplay.h"

namespace platform
{
bool isViewable (const juce::ComponentPeer& peer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* display = displayOfJuce();
    const auto window = xWindowOf (peer);

    if (display == nullptr || window == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes{};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace platform
