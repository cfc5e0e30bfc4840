#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <vector>

namespace platform
{
/** Turns signals into a call on the message thread.

    A signal handler may make only async-signal-safe calls: this one writes a byte to a pipe, and
    the message loop, which watches the pipe's other end, calls onSignal there. Signals that come
    before the loop reads the pipe make one call. The previous handlers come back when the object
    goes. One object per signal at a time: an object for a signal already taken installs nothing.
    Threads: constructed, used and destroyed on the message thread; the handler runs on whichever
    thread the signal reaches. */
class SignalPipe
{
public:
    /** flags are sigaction's: SA_RESTART, so that a call the signal interrupts on another thread
        goes on where that is possible. */
    SignalPipe (const std::vector<int>& signalNumbers, int flags, std::function<void()> onSignal);
    ~SignalPipe();

    /** False when the pipe could not be made or one of the signals is taken: no handler then. */
    bool isInstalled() const noexcept { return installed; }

private:
    struct Taken
    {
        int signalNumber = 0;
        struct sigaction previous
        {
        };
    };

    static void handleSignal (int signalNumber);
    void readPipe();

    std::function<void()> onSignal;
    std::vector<Taken> taken;
    int readEnd = -1;
    int writeEnd = -1;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (SignalPipe)
};
} // namespace platform
