#include "StrandedXEventWaker.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// Only Xlib below JUCE: its macros would clash with JUCE's names.
#include <X11/Xlib.h>
#undef KeyPress

#include <cstdint>
#include <cstdlib>

namespace
{
using glorvak::test::pumpMessagesUntil;

constexpr int generousMs = 120000;

/** A top-level window that counts the window manager's close requests it was given. */
class ClosableWindow : public juce::Component
{
public:
    ClosableWindow()
    {
        setBounds (100, 100, 200, 150);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~ClosableWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        ++paints;
    }

    void userTriedToCloseWindow() override { ++closeRequests; }

    std::uintptr_t xWindow() const
    {
        auto* peer = getPeer();
        return peer != nullptr ? (std::uintptr_t)peer->getNativeHandle() : 0;
    }

    int paints = 0;
    int closeRequests = 0;
};

/** Sends a window WM_DELETE_WINDOW from a connection of its own, as the window manager does, and
    returns once the server has passed it on to the window's owner. */
bool sendCloseRequest (std::uintptr_t window)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    // No event mask: the event goes to the client that made the window.
    const bool sent = XSendEvent (display, (Window)window, False, NoEventMask, &event) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}

class StrandedXEventWakerGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv ("DISPLAY");

        if (display == nullptr || *display == 0)
            GTEST_SKIP() << "no X display";
    }
};

// The program's tooltip window asks for the pointer's position eight times a second. Such a
// round trip, made while the close request is on its way, takes the request off the connection
// with its reply; the socket is empty again, and JUCE, which reads only when the socket turns
// readable, sees the request only with the next event that arrives. Here none does: the window
// sits still.
TEST_F (StrandedXEventWakerGui, ACloseRequestTakenInByARoundTripIsStillHandled)
{
    ClosableWindow window;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.xWindow() != 0 && window.paints > 0; }, generousMs))
        << "the window is shown";

    ASSERT_TRUE (sendCloseRequest (window.xWindow()));
    juce::ignoreUnused (juce::Desktop::getMousePosition()); // the round trip, at once
    ASSERT_EQ (window.closeRequests, 0) << "nothing handled it yet: the message loop has not run";

    StrandedXEventWaker waker;
    EXPECT_TRUE (waker.wakeIfEventsWait()) << "the request waits in Xlib's queue";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.closeRequests == 1; }, generousMs))
        << "the close request reached the window";
}

TEST_F (StrandedXEventWakerGui, SendsNothingWhenNoEventWaits)
{
    ClosableWindow window;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.xWindow() != 0 && window.paints > 0; }, generousMs));

    // Every event that arrives is read by JUCE's handler, which leaves the queue empty.
    StrandedXEventWaker waker;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return !waker.wakeIfEventsWait(); }, generousMs));
    EXPECT_EQ (window.closeRequests, 0);
}
} // namespace
