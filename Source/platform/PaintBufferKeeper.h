#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** Keeps the paint buffers of the program's windows alive, so that an open popup menu is not
    closed by its window's own repaint.

    On X11, JUCE 7.0.5 drops a window's paint buffer after three seconds without painting. The
    next repaint builds a new one and with it sends the window's unchanged geometry to the window
    manager again, which answers with a configure notification; JUCE takes any such notification
    of a window with a native title bar for a move of the window and closes the open popup. The
    first repaint after a pause usually comes from the very click that opens a menu (the bar lights
    the name, a table selects the row under a context menu, a combo box in the preferences shows
    its list), so the menu closed as soon as it had opened whenever the window had been still for
    a few seconds.

    Repainting one pixel of every showing window each second keeps their buffers, and so no
    window's geometry is sent while a popup shows. The pixel is painted as it was, so nothing on
    screen changes.

    The pixel is asked for from the windows' refresh ticks, where JUCE drops the buffer: a tick
    calls its listeners just before it paints what is pending or drops the buffer. After the
    program has not run for seconds (a machine busier than it has cores for), the overdue refresh
    tick is the first timer to fire, and a pixel asked for by a timer of our own would come after
    the buffer had gone. A window that has just shown is listened to from the next tick of one
    listened to already, or from the keeper's timer, which finds the first.
    Threads: message thread only. */
class PaintBufferKeeper : private juce::Timer, private juce::ComponentPeer::VBlankListener
{
public:
    PaintBufferKeeper();
    ~PaintBufferKeeper() override;

    // Well inside JUCE's three seconds, which it counts on a coarser clock than ours.
    static constexpr juce::uint32 repaintIntervalMs = 1000;

private:
    void timerCallback() override;
    void onVBlank() override;
    void keepTheBuffers();

    juce::uint32 lastPixelAskedAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaintBufferKeeper)
};
} // namespace platform
