#include "support/WindowManagerRoundTrip.h"

#include "support/MessagePump.h"

#include "platform/JuceXDisplay.h"
#include "platform/StrandedXEventWaker.h"

#include <memory>

namespace glorvak::test
{
namespace
{
struct DisplayCloser
{
    void operator() (::Display* display) const { XCloseDisplay (display); }
};

/** An unmapped window on a connection of its own, which asks the window manager for its frame
    extents and hears when they are set. */
class FrameExtentsRequest
{
public:
    FrameExtentsRequest()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display.get(), DefaultRootWindow (display.get()), 0, 0, 1, 1, 0, 0, 0);
        extentsAtom = XInternAtom (display.get(), "_NET_FRAME_EXTENTS", False);
        XSelectInput (display.get(), window, PropertyChangeMask);
    }

    ~FrameExtentsRequest()
    {
        if (display != nullptr)
            XDestroyWindow (display.get(), window);
    }

    bool send()
    {
        if (display == nullptr)
            return false;

        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = XInternAtom (display.get(), "_NET_REQUEST_FRAME_EXTENTS", False);
        request.xclient.format = 32;
        const auto sent = XSendEvent (display.get(), DefaultRootWindow (display.get()), False,
                                      SubstructureRedirectMask | SubstructureNotifyMask, &request) != 0;
        XFlush (display.get());
        return sent;
    }

    // Reads what has come so far without waiting.
    bool answered()
    {
        while (!answerSeen && XPending (display.get()) > 0)
        {
            XEvent event;
            XNextEvent (display.get(), &event);
            answerSeen = event.type == PropertyNotify && event.xproperty.window == window &&
                         event.xproperty.atom == extentsAtom;
        }

        return answerSeen;
    }

private:
    std::unique_ptr<::Display, DisplayCloser> display;
    ::Window window = 0;
    Atom extentsAtom = None;
    bool answerSeen = false;
};
} // namespace

bool waitForTheWindowManagerToCatchUp (
    const std::function<bool (const std::function<bool()>& condition)>& waitUntil)
{
    FrameExtentsRequest request;
    return request.send() && waitUntil ([&request] { return request.answered(); });
}

bool waitForTheWindowManagersAnswers()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* juceDisplay = platform::displayOfJuce();

    if (juceDisplay == nullptr)
        return false;

    // A round trip: the server has taken every request JUCE had sent or buffered.
    const auto syncJuce = [juceDisplay]
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (juceDisplay, False);
    };

    syncJuce();

    if (!waitForTheWindowManagerToCatchUp ([] (const auto& condition)
                                           { return pumpMessagesUntil (condition); }))
        return false;

    // The window manager's answers to JUCE went out before its answer to the request; this round
    // trip reads them into Xlib's queue, where JUCE's handler only looks when its socket turns
    // readable: the waker makes it so.
    syncJuce();
    platform::StrandedXEventWaker waker;
    waker.wakeIfEventsWait();
    return pumpMessagesUntil (
        [juceDisplay]
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            return XEventsQueued (juceDisplay, QueuedAlready) == 0;
        });
}
} // namespace glorvak::test
