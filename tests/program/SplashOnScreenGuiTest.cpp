// The splash stays on the screen for its 2 s counted from when X shows it. JUCE counted them from
// the splash's making, and the main window, built between the making and the showing, took
// about a tenth of a second of them.
//
// Timed by the X server's own clock, never by when this test reads its events: on a busy machine
// a read can come late. The test changes a property of a window of its own over and over; each
// change comes back as an event stamped with the server's time, in order with the window
// manager's mapping and unmapping of the splash's frame. The stamp just before the mapping is no
// later than the mapping, the one just after the unmapping no earlier than it: the time between
// them is at least the time on the screen, so only the lower bound is checked.

#include "program/ProgramSteps.h"
#include "support/ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>

// Xlib last: its macros (None, Bool, KeyPress) break the GoogleTest and JUCE headers after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
using namespace glorvak::test;

/** Watches the top-level windows of the display from its construction on, on a connection and a
    thread of its own: which frame the window manager put each window into, and between which
    stamps of the server's clock each frame was mapped and unmapped. */
class FrameWatcher
{
public:
    FrameWatcher()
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

    ~FrameWatcher()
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

    /** Milliseconds of the server's clock from a stamp no later than the mapping of the window's
        frame to one no earlier than its unmapping; nothing until both are known. */
    std::optional<juce::int64> timeOnScreenAtLeast (const juce::String& windowId) const
    {
        const std::lock_guard lock (mutex);
        const auto client = (::Window)windowId.getLargeIntValue();
        const auto frame = frameOf.find (client);

        if (frame == frameOf.end())
            return {};

        const auto times = frames.find (frame->second);

        if (times == frames.end() || !times->second.mappedAtOrAfter || !times->second.goneAtOrBefore)
            return {};

        return (juce::int64) (*times->second.goneAtOrBefore - *times->second.mappedAtOrAfter);
    }

private:
    struct FrameTimes
    {
        std::optional<Time> mappedAtOrAfter; // the stamp just before the mapping
        bool gone = false;                   // unmapped or destroyed, waiting for the next stamp
        std::optional<Time> goneAtOrBefore;  // the stamp just after it
    };

    void run()
    {
        while (!stopping)
        {
            // Each change comes back as a PropertyNotify stamped with the server's time.
            const unsigned char byte = 0;
            XChangeProperty (display, stampWindow, stampProperty, XA_INTEGER, 8, PropModeReplace, &byte, 1);
            XFlush (display);

            pollfd connection{ConnectionNumber (display), POLLIN, 0};
            poll (&connection, 1, 2);

            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                handle (event);
            }
        }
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

                for (auto& [frame, times] : frames)
                    if (times.gone && !times.goneAtOrBefore)
                        times.goneAtOrBefore = lastStamp;
                break;

            case ReparentNotify:
                // A client leaves the root for its frame once, as the window manager takes it.
                if (event.xreparent.parent != DefaultRootWindow (display))
                    frameOf.emplace (event.xreparent.window, event.xreparent.parent);
                break;

            case MapNotify:
                if (lastStamp && !frames[event.xmap.window].mappedAtOrAfter)
                    frames[event.xmap.window].mappedAtOrAfter = lastStamp;
                break;

            case UnmapNotify:
                markGone (event.xunmap.window);
                break;

            case DestroyNotify:
                markGone (event.xdestroywindow.window);
                break;

            default:
                break;
        }
    }

    void markGone (::Window window)
    {
        if (auto times = frames.find (window); times != frames.end() && times->second.mappedAtOrAfter)
            times->second.gone = true;
    }

    Display* display = nullptr;
    ::Window stampWindow = 0;
    Atom stampProperty = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;

    mutable std::mutex mutex;
    std::optional<Time> lastStamp;
    std::map<::Window, ::Window> frameOf;
    std::map<::Window, FrameTimes> frames;
};

using SplashOnScreen = ProgramTest;
} // namespace

TEST_F (SplashOnScreen, StaysTwoSecondsCountedFromWhenItShows)
{
    FrameWatcher watcher;
    ASSERT_TRUE (watcher.waitUntilWatching()) << "no stamp from the X server";

    ProgramRun run (user);
    ASSERT_TRUE (run.started());
    const auto splash = run.waitForSplash();
    ASSERT_TRUE (splash.isValid()) << run.output();
    ASSERT_TRUE (run.waitForMainWindow().isValid()) << run.output();

    std::optional<juce::int64> onScreenMs;
    ASSERT_TRUE (
        run.waitUntil ([&] { return (onScreenMs = watcher.timeOnScreenAtLeast (splash.id)).has_value(); }))
        << "the splash's frame was never seen mapped and unmapped";
    EXPECT_GE (*onScreenMs, 2000);

    ASSERT_TRUE (run.closeAndWaitForExit()) << run.output();
    EXPECT_EQ (run.exitCode(), 0) << run.output();
}
