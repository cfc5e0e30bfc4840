#include "platform/DialogWindows.h"

namespace platform
{
void holdOffDesktop (juce::TopLevelWindow& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    window.removeFromDesktop();
}

void putOnDesktopAsBuilt (juce::TopLevelWindow& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!window.isOnDesktop())
        window.addToDesktop(); // with the window's own style flags
}
} // namespace platform
