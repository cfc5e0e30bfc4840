#pragma once

#include <functional>

namespace glorvak::test
{
/** Waits until the window manager has handled every request and event the X server passed it
    before this call (a window of the program unmapped, an activation asked for), so that what it
    answers them has reached the program's connection before any input the test gives next.

    The test's own request goes to the window manager through a connection and an unmapped window
    of the test's own: _NET_REQUEST_FRAME_EXTENTS, which a window manager answers for any window by
    setting its _NET_FRAME_EXTENTS. It handles its requests in the order the server passed them
    on, so once it has answered this one, it has handled everything before it.

    waitUntil waits for a condition as the caller can (with JUCE's message loop turning, or not);
    false when it gave up, when there is no display or a step failed. Threads: any. */
bool waitForTheWindowManagerToCatchUp (
    const std::function<bool (const std::function<bool()>& condition)>& waitUntil);

/** Waits until the window manager has handled every request the program's windows have sent it
    so far, and the program has handled every answer the window manager gave them.

    Some faults lie in what the window manager answers a window (a configure notification after
    the window resent its geometry, say), and an answer can come at any time after the request: a
    test that moves on at once sees the fault only when the window manager happens to be quick.
    This makes the answer come first.

    JUCE's requests are taken by the server first; then the window manager catches up with them
    (above), through a connection JUCE knows nothing of, so that its answer to the test is no news
    to JUCE; last, JUCE handles what the window manager answered it. False when there is no display
    or a step failed. Threads: message thread only; JUCE's windows must exist. */
bool waitForTheWindowManagersAnswers();
} // namespace glorvak::test
