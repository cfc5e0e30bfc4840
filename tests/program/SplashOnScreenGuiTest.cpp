// The splash stays on the screen for its 2 s counted from when its picture shows. JUCE counted
// them from the splash's making; its window was mapped at once, but the picture was drawn only
// after the main window had been built, about a tenth of a second later.
//
// Timed by the X server's own clock, never by when this test reads its answers: on a busy
// machine a read can come late. The test changes a property of a window of its own before each
// look at the splash's place on the screen; each change comes back as an event stamped with the
// server's time, in order with the window manager's mapping and unmapping of the splash's frame.
// The stamp before the last look that did not find the picture is no later than the picture's
// showing, the one just after the unmapping no earlier than the splash's going: the time between
// them is at least the time on the screen, so only the lower bound is checked.

#include "program/ProgramSteps.h"
#include "support/ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <thread>

// Xlib last: its macros (None, Bool, KeyPress) break the GoogleTest and JUCE headers after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using namespace glorvak::test;

/** Watches, on a connection and a thread of its own, from its construction on, the frames of the
    window manager of the splash's size: between which stamps of the server's clock the first was
    mapped, its picture came and it went. */
class SplashWatcher
{
public:
    explicit SplashWatcher (juce::Point<int> splashSize)
        : size (splashSize)
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        const auto root = DefaultRootWindow (display);
        stampWindow = XCreateSimpleWindow (display, root, 0, 0, 1, 1, 0, 0, 0);
        stampProperty = XInternAtom (display, "GLORVAK_TEST_STAMP", False);
        XSelectInput (display, stampWindow, PropertyChangeMask);
        XSelectInput (display, root, SubstructureNotifyMask);
        XFlush (display);
        thread = std::thread ([this] { run(); });
    }

    ~SplashWatcher()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();

        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** Waits until the first stamp has come back: every mapping from then on is bracketed. False
        without a display, or when none came within a minute. */
    bool waitUntilWatching() const
    {
        for (int waited = 0; display != nullptr && waited < 60000; waited += 10)
        {
            if (const std::lock_guard lock (mutex); lastStamp.has_value())
                return true;

            juce::Thread::sleep (10);
        }

        return false;
    }

    /** Milliseconds of the server's clock from a stamp no later than the splash's picture showing
        to one no earlier than its frame's unmapping; nothing until the splash has gone. */
    std::optional<juce::int64> timeOnScreenAtLeast() const
    {
        const std::lock_guard lock (mutex);

        if (!goneAtOrBefore.has_value())
            return {};

        // The picture is what the looks found most often: it stays for seconds, what comes
        // before and after it for moments. The look just before the first that found it did not.
        std::map<std::vector<unsigned long>, int> counts;
        const std::vector<unsigned long>* picture = nullptr;

        for (const auto& look : looks)
            if (const auto count = ++counts[look.pixels]; picture == nullptr || count > counts[*picture])
                picture = &look.pixels;

        const auto firstShowing = std::find_if (
            looks.begin(), looks.end(), [picture] (const Look& look) { return look.pixels == *picture; });
        const auto shownAtOrAfter =
            firstShowing == looks.begin() ? *mappedAtOrAfter : std::prev (firstShowing)->stamp;
        return (juce::int64) (*goneAtOrBefore - shownAtOrAfter);
    }

private:
    struct Look
    {
        Time stamp; // of the change sent just before the look
        std::vector<unsigned long> pixels;
    };

    void run()
    {
        while (!stopping)
        {
            // Each change comes back as a PropertyNotify stamped with the server's time. The look
            // (a round trip) is carried out after it; without a frame to look at, a short wait.
            const unsigned char byte = 0;
            XChangeProperty (display, stampWindow, stampProperty, XA_INTEGER, 8, PropModeReplace, &byte, 1);
            std::optional<std::vector<unsigned long>> pixels;

            if (const auto window = windowToLookAt(); window != 0)
                pixels = pixelsOf (window);
            else
                XSync (display, False);

            std::optional<Time> stampBeforeLook;

            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);

                if (event.type == PropertyNotify && event.xproperty.window == stampWindow && !stampBeforeLook)
                    stampBeforeLook = event.xproperty.time;

                handle (event);
            }

            if (pixels && !pixels->empty() && stampBeforeLook)
            {
                const std::lock_guard lock (mutex);

                if (!goneAtOrBefore && !gone)
                    looks.push_back ({*stampBeforeLook, std::move (*pixels)});
            }

            if (!pixels)
                juce::Thread::sleep (2);
        }
    }

    // The splash's window while its frame is mapped. (It is looked at itself: the root window's
    // image leaves out a window of another depth, and the splash's has an alpha channel.)
    ::Window windowToLookAt() const
    {
        const std::lock_guard lock (mutex);

        if (frame == 0 || gone)
            return 0;

        for (const auto& [client, parent] : parentOf)
            if (parent == frame)
                return client;

        return 0;
    }

    // Every eighth pixel of every eighth line of the window; nothing once it has gone (the test
    // program ignores X's errors).
    std::vector<unsigned long> pixelsOf (::Window window) const
    {
        std::vector<unsigned long> pixels;
        auto* image =
            XGetImage (display, window, 0, 0, (unsigned int)size.x, (unsigned int)size.y, AllPlanes, ZPixmap);

        if (image == nullptr)
            return pixels;

        for (int y = 0; y < size.y; y += 8)
            for (int x = 0; x < size.x; x += 8)
                pixels.push_back (XGetPixel (image, x, y));

        XDestroyImage (image);
        return pixels;
    }

    void handle (const XEvent& event)
    {
        const std::lock_guard lock (mutex);

        switch (event.type)
        {
            case PropertyNotify:
                if (event.xproperty.window != stampWindow)
                    break;

                lastStamp = event.xproperty.time;

                if (gone && !goneAtOrBefore)
                    goneAtOrBefore = lastStamp;
                break;

            case ReparentNotify:
                parentOf[event.xreparent.window] = event.xreparent.parent;
                break;

            case MapNotify:
                if (frame == 0 && lastStamp)
                {
                    XWindowAttributes attributes{};

                    if (XGetWindowAttributes (display, event.xmap.window, &attributes) != 0 &&
                        attributes.width == size.x && attributes.height == size.y)
                    {
                        frame = event.xmap.window;
                        mappedAtOrAfter = lastStamp;
                    }
                }
                break;

            case UnmapNotify:
                gone = gone || (frame != 0 && event.xunmap.window == frame);
                break;

            case DestroyNotify:
                gone = gone || (frame != 0 && event.xdestroywindow.window == frame);
                break;

            default:
                break;
        }
    }

    const juce::Point<int> size;
    Display* display = nullptr;
    ::Window stampWindow = 0;
    Atom stampProperty = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;

    mutable std::mutex mutex;
    std::optional<Time> lastStamp;
    std::map<::Window, ::Window> parentOf; // of each window the window manager took from the root
    ::Window frame = 0;
    std::optional<Time> mappedAtOrAfter;
    std::vector<Look> looks;
    bool gone = false;
    std::optional<Time> goneAtOrBefore;
};

using SplashOnScreen = ProgramTest;
} // namespace

TEST_F (SplashOnScreen, StaysTwoSecondsCountedFromWhenItsPictureShows)
{
    // The splash picture's size; its window has no border.
    SplashWatcher watcher ({602, 320});
    ASSERT_TRUE (watcher.waitUntilWatching()) << "no stamp from the X server";

    ProgramRun run (user);
    ASSERT_TRUE (run.started());
    ASSERT_TRUE (run.waitForMainWindow().isValid()) << run.output();

    std::optional<juce::int64> onScreenMs;
    ASSERT_TRUE (run.waitUntil ([&] { return (onScreenMs = watcher.timeOnScreenAtLeast()).has_value(); }))
        << "the splash was never seen mapped and unmapped";
    EXPECT_GE (*onScreenMs, 2000);

    ASSERT_TRUE (run.closeAndWaitForExit()) << run.output();
    EXPECT_EQ (run.exitCode(), 0) << run.output();
}
