#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An AlertWindow is on the desktop from the moment it is made, and it resizes itself for each
// part it is given: its message, each button, each custom component. On X11 each of those sizes
// is a separate request for a window that already exists, and now and then the window manager
// left the window at one of them: a "Completed." box showed only its title at its first size,
// with no OK button, and a drive dialog stayed short of its last part. The program's dialogs are
// therefore put together off the desktop, and their window is made once, at its final size.

namespace platform
{
/** Takes a window that was just made off the desktop, for its parts to be added.
    Message thread. */
void holdOffDesktop (juce::TopLevelWindow& window);

/** Puts a window held off the desktop back on it, at the size its parts gave it. Called before
    the window enters its modal state, which gives it the keyboard focus: only a window on the
    desktop can take that. A window already on the desktop (one shown again) stays as it is.
    Message thread. */
void putOnDesktopAsBuilt (juce::TopLevelWindow& window);
} // namespace platform
