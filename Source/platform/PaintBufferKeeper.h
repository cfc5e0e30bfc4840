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
    Threads: message thread only. */
class PaintBufferKeeper : private juce::Timer
{
public:
    PaintBufferKeeper();
    ~PaintBufferKeeper() override;

    // Well inside JUCE's three seconds, so that a message thread slowed by a busy machine still
    // repaints in time.
    static constexpr int repaintIntervalMs = 1000;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaintBufferKeeper)
};
} // namespace platform
