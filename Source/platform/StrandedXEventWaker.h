#pragma once

#include <juce_events/juce_events.h>

namespace platform
{
/** Gets X events handled that JUCE would otherwise leave waiting.

    JUCE 7.0.5 reads its X connection only when the connection's socket turns readable. A round
    trip made outside that handler (the tooltip window asks for the pointer's position eight times
    a second; painting, property reads) reads every event the server has sent so far into Xlib's
    queue along with its reply: the socket is empty again, and those events wait until some later
    event arrives. When nothing else comes (the user's hand is still, a file drop or a close was
    the last thing sent) they wait for ever: a drop that never lands, a close that never closes.

    A few times a second this looks into Xlib's queue without reading from the server; when events
    wait there it sends the program's own window an event that JUCE ignores, whose arrival makes
    the socket readable, so that JUCE's handler runs and takes everything queued.

    Does nothing without a display. Threads: message thread only. */
class StrandedXEventWaker : private juce::Timer
{
public:
    StrandedXEventWaker();
    ~StrandedXEventWaker() override;

    /** Looks now instead of at the next tick; true when a wake-up was sent. */
    bool wakeIfEventsWait();

    static constexpr int checkIntervalMs = 100;

private:
    void timerCallback() override;

    unsigned long wakeAtom = 0; // an X atom, made once on the first wake-up

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrandedXEventWaker)
};
} // namespace platform
