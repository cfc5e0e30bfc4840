#include "platform/PaintBufferKeeper.h"

namespace platform
{
PaintBufferKeeper::PaintBufferKeeper()
{
    keepTheBuffers();
    startTimer ((int)repaintIntervalMs);
}

PaintBufferKeeper::~PaintBufferKeeper()
{
    stopTimer();

    // A window that has gone took its list of listeners with it; removing the keeper from a
    // window that never listed it does nothing.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->removeVBlankListener (this);
}

void PaintBufferKeeper::timerCallback()
{
    keepTheBuffers();
}

void PaintBufferKeeper::onVBlank()
{
    keepTheBuffers();
}

void PaintBufferKeeper::keepTheBuffers()
{
    // One pixel for every window at once, so that a window's tick finds either a pixel asked for
    // within the last second (painted since, or pending and painted now) or asks for one itself.
    const auto now = juce::Time::getMillisecondCounter();
    const auto pixelIsDue = now - lastPixelAskedAt >= repaintIntervalMs;

    if (pixelIsDue)
        lastPixelAskedAt = now;

    // Every window: the main window, the preferences, the dialogs and the progress windows each
    // have popups of their own. Listening again to a window already listened to does nothing. A
    // hidden or minimised window paints nothing and keeps no buffer to lose.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            peer->addVBlankListener (this);

            if (auto& window = peer->getComponent(); pixelIsDue && window.isShowing())
                window.repaint (0, 0, 1, 1);
        }
    }
}
} // namespace platform
