#pragma once

// What the X server shows (windows of a process, a window's place and name, the pointer, the
// active window, the screen's pixels), asked on a connection of the test program's own. These are the questions the
// window tests ask over and over while they wait. Each used to start xdotool or xwininfo, and
// starting them took about a sixth of the window tests' CPU on a two-core machine. The answers
// are the ones those tools give, so that the waits see what they saw.
//
// Free of Xlib's headers: any test may include it. Window ids are decimal strings, as xdotool
// prints and takes them. Without a display every answer is empty. Threads: any; the calls take
// turns on the one connection.

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace glorvak::test::xserver
{
/** The windows of a process (by _NET_WM_PID) that are viewable (mapped, their ancestors too), in
    the order "xdotool search --onlyvisible --pid" lists them: level by level from the root, each
    level in stacking order, bottom first. */
std::vector<juce::String> viewableWindowsOf (pid_t processId);

/** Where a viewable window is on the screen, its border included, as xwininfo's "Absolute
    upper-left" and size; nothing when it is not viewable or has gone. */
std::optional<juce::Rectangle<int>> viewableBoundsOf (const juce::String& windowId);

/** A window's title as "xdotool getwindowname" reads it: _NET_WM_NAME, else WM_NAME; empty when
    it has none or has gone. */
juce::String nameOf (const juce::String& windowId);

/** Where the pointer is on the screen; nothing without a display. */
std::optional<juce::Point<int>> pointerPosition();

/** What the screen shows in an area, read at once (XGetImage of the root window, whose image holds
    what every window on it shows); cut to the screen, invalid when nothing of the area is on it.
    A read takes milliseconds: see ScreenCapture.h for when that is too soon. */
juce::Image screenImage (juce::Rectangle<int> area);

/** The window the window manager has active (_NET_ACTIVE_WINDOW of the root, as "xdotool
    getactivewindow"); empty when it names none. */
juce::String activeWindow();
} // namespace glorvak::test::xserver
