#pragma once

#include "platform/SignalPipe.h"

#include <csignal>
#include <functional>

namespace platform
{
/** Turns SIGTERM, SIGHUP and SIGINT (a session's logout, `kill`, the terminal's Ctrl+C) into a quit
    request on the message thread, as the close button makes one, so that the program saves what is
    unsaved and a running file operation is cancelled and waited for instead of cut off.

    The signals reach onQuitRequest through a SignalPipe. The crash handler's signals are not
    touched. The previous handlers come back when the object goes. One object at a time.
    Threads: constructed, used and destroyed on the message thread; the handler runs on whichever
    thread the signal reaches. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequest);

    /** False when the pipe could not be made or another object is installed: no handler then. */
    bool isInstalled() const noexcept { return pipe.isInstalled(); }

    static constexpr int signalNumbers[] = {SIGTERM, SIGHUP, SIGINT};

private:
    SignalPipe pipe;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace platform
