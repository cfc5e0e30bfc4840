#pragma once

namespace glorvak::test
{
/** Waits until the window manager has handled every request the program's windows have sent it
    so far, and the program has handled every answer the window manager gave them.

    Some faults lie in what the window manager answers a window (a configure notification after
    the window resent its geometry, say), and an answer can come at any time after the request: a
    test that moves on at once sees the fault only when the window manager happens to be quick.
    This makes the answer come first.

    JUCE's requests are taken by the server first; then a request of the test's own goes to the
    window manager, through a connection and an unmapped window JUCE knows nothing of, so that the
    answer to it is no news to JUCE. The window manager handles its requests in the order the
    server passed them on, so once it has answered this one, it has answered JUCE's too.

    The request is _NET_REQUEST_FRAME_EXTENTS, which a window manager answers for any window by
    setting its _NET_FRAME_EXTENTS. False when there is no display or a step failed.
    Threads: message thread only; JUCE's windows must exist. */
bool waitForTheWindowManagersAnswers();
} // namespace glorvak::test
