#include "platform/PaintBufferKeeper.h"

namespace platform
{
PaintBufferKeeper::PaintBufferKeeper()
{
    startTimer (repaintIntervalMs);
}

PaintBufferKeeper::~PaintBufferKeeper()
{
    stopTimer();
}

void PaintBufferKeeper::timerCallback()
{
    // Every window: the main window, the preferences, the dialogs and the progress windows each
    // have popups of their own. A hidden or minimised window paints nothing and keeps no buffer
    // to lose.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (auto& window = peer->getComponent(); window.isShowing())
                window.repaint (0, 0, 1, 1);
}
} // namespace platform
