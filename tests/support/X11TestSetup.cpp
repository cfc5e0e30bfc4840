/*
 * Readies X for window tests and measures the screen, but only when DISPLAY names a display. It
 * reaches the X libraries through dlopen and dlsym, so prepareX11ForWindowTests can keep them
 * loaded and set an error handler that ignores every error. screenSize opens one short connection
 * per process, and whyScreenIsTooSmall turns its answer into a message.
 */
#include "support/X11TestSetup.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>
#include <juce_gui_basics/juce_gui_basics.h>

namespace glorvak::test
{
namespace
{
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    // An unset DISPLAY and an empty one both count as none.
    return display != nullptr && *display != 0;
}
} // namespace

void prepareX11ForWindowTests()
{
    if (!hasDisplay())
        return;

    for (const auto* name :
         {"libXext.so.6", "libXrandr.so.2", "libXinerama.so.1", "libXcursor.so.1", "libXrender.so.1"})
        dlopen (name, RTLD_NOW | RTLD_NODELETE);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE))
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            setErrorHandler ([] (void*, void*) { return 0; });
    }
}

ScreenSize screenSize()
{
    // Computed on the first call and kept. A failure at any step leaves 0 x 0 for the rest of the
    // process.
    static const auto size = []
    {
        ScreenSize found;

        if (!hasDisplay())
            return found;

        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE);

        if (x11 == nullptr)
            return found;

        using OpenDisplay = void* (*)(const char*);
        using CloseDisplay = int (*) (void*);
        using DefaultScreen = int (*) (void*);
        using DisplayDimension = int (*) (void*, int);

        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        auto defaultScreen = reinterpret_cast<DefaultScreen> (dlsym (x11, "XDefaultScreen"));
        auto displayWidth = reinterpret_cast<DisplayDimension> (dlsym (x11, "XDisplayWidth"));
        auto displayHeight = reinterpret_cast<DisplayDimension> (dlsym (x11, "XDisplayHeight"));

        if (!openDisplay || !closeDisplay || !defaultScreen || !displayWidth || !displayHeight)
            return found;

        if (auto* display = openDisplay (nullptr))
        {
            const auto screen = defaultScreen (display);
            found = {displayWidth (display, screen), displayHeight (display, screen)};
            closeDisplay (display);
        }

        return found;
    }();

    return size;
}

std::string whyScreenIsTooSmall()
{
    const auto size = screenSize();

    // None when no server answers DISPLAY: the tests without windows of a window-test program run
    // so (their DISPLAY names none), and a window test finds that out in its own way.
    const auto hasScreen = size.width > 0 || size.height > 0;

    // Suppose the screen is 1600 x 1000: the width check fails (1600 < 1920), so the message is
    // built. At 2560 x 1080 both bounds hold and the result is empty.
    if (!hasScreen ||
        (size.width >= screenSizeTheTestsNeed.width && size.height >= screenSizeTheTestsNeed.height))
        return {};

    // getenv cannot return null here: a nonzero size was only found after hasDisplay's check.
    return "the display " + std::string (std::getenv ("DISPLAY")) + " is " + std::to_string (size.width) +
           " x " + std::to_string (size.height) + " pixels; the window tests need " +
           std::to_string (screenSizeTheTestsNeed.width) + " x " +
           std::to_string (screenSizeTheTestsNeed.height) +
           " at least (scripts/with-display starts such a display)";
}

void endWindowAnimations()
{
    // Without a display no window was ever made, and asking for the desktop would connect to X.
    if (hasDisplay())
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
}
} // namespace glorvak::test
