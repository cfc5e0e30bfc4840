#pragma once

#include <string>

namespace glorvak::test
{
// Two things JUCE does only for real applications, done for test programs that open windows:
// - X errors are ignored. Without a handler Xlib ends the process on the first one, and a window
//   of another test program running beside this one on the same display can vanish while JUCE
//   looks at it.
// - The X libraries stay loaded. JUCE closes them at exit, after which the leak checker no longer
//   knows which library made X's lifelong allocations and cannot suppress them.
// Does nothing without a display.
void prepareX11ForWindowTests();

// A drag image snapping back or a fading bubble lives on in a proxy window of the desktop's
// animator, which JUCE deletes only after it has closed the X display (a crash in Xlib at exit).
// Ends them while the display is open; call it before JUCE shuts down.
void endWindowAnimations();

struct ScreenSize
{
    int width = 0;
    int height = 0;
};

// The window tests lay the program's main window (1280 x 800 at least), its dialogs and their own
// windows out side by side, and move the pointer to places on all of them: they need a screen of
// this size at least. scripts/with-display starts its X server so.
inline constexpr ScreenSize screenSizeTheTestsNeed{1920, 1080};

// The size of the display's screen (its root window), asked of the X server once; 0 x 0 without a
// display.
ScreenSize screenSize();

// Why the display is too small for the window tests ("the display is 1600 x 1000 ..."), or empty
// when it is large enough or none answers. The test main fails every test with it: on a smaller
// screen a point the tests aim at lies off it, and the pointer never gets there.
std::string whyScreenIsTooSmall();
} // namespace glorvak::test
