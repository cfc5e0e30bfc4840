#include "platform/StrandedXEventWaker.h"

#include "platform/JuceXDisplay.h"

namespace
{
/** Any window of the program's own: an event sent to it with no event mask comes back to the
    connection that made it, JUCE's. */
::Window anyProgramWindow()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (auto* handle = peer->getNativeHandle())
                return (::Window) (juce::pointer_sized_uint)handle;

    return 0;
}
} // namespace

namespace platform
{
StrandedXEventWaker::StrandedXEventWaker()
{
    startTimer (checkIntervalMs);
}

StrandedXEventWaker::~StrandedXEventWaker()
{
    stopTimer();
}

void StrandedXEventWaker::timerCallback()
{
    wakeIfEventsWait();
}

bool StrandedXEventWaker::wakeIfEventsWait()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* display = platform::displayOfJuce();

    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // QueuedAlready reads nothing from the server: it only counts what a round trip left behind.
    if (XEventsQueued (display, QueuedAlready) == 0)
        return false;

    const auto window = anyProgramWindow();

    if (window == 0)
        return false;

    if (wakeAtom == 0)
        wakeAtom = XInternAtom (display, "GLORVAK_WAKE_UP", False);

    // A client message of a type JUCE does not know: it reaches JUCE's handler and is dropped
    // there. Should it be taken into the queue by another round trip before the socket is read,
    // the queue is still not empty at the next tick, and another one is sent.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = (Atom)wakeAtom;
    event.xclient.format = 32;

    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    return true;
}
} // namespace platform
