#include "platform/SignalPipe.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{
/** The handler has no context of its own: it finds its pipe by the signal's number. Set up before
    main, so the handler never meets a static still being made. */
struct PipeOfSignal
{
    PipeOfSignal()
    {
        for (auto& writeEnd : writeEnds)
            writeEnd = -1;
    }

    std::atomic<int> writeEnds[NSIG];
};

PipeOfSignal pipeOfSignal;
} // namespace

SignalPipe::SignalPipe (const std::vector<int>& signalNumbers, int flags, std::function<void()> onSignalToUse)
    : onSignal (std::move (onSignalToUse))
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (const auto number : signalNumbers)
        if (number <= 0 || number >= NSIG || pipeOfSignal.writeEnds[number].load() >= 0)
            return;

    int ends[2];
    if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPipe(); });

    struct sigaction action
    {
    };
    action.sa_handler = handleSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = flags;

    for (const auto number : signalNumbers)
    {
        pipeOfSignal.writeEnds[number] = writeEnd;
        Taken signal;
        signal.signalNumber = number;
        sigaction (number, &action, &signal.previous);
        taken.push_back (signal);
    }

    installed = true;
}

SignalPipe::~SignalPipe()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!installed)
        return;

    for (const auto& signal : taken)
    {
        sigaction (signal.signalNumber, &signal.previous, nullptr);
        pipeOfSignal.writeEnds[signal.signalNumber] = -1;
    }

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    close (writeEnd);
    close (readEnd);
}

void SignalPipe::handleSignal (int signalNumber)
{
    // Only async-signal-safe calls here; errno is the interrupted code's.
    const auto savedErrno = errno;

    if (signalNumber > 0 && signalNumber < NSIG)
    {
        if (const auto fd = pipeOfSignal.writeEnds[signalNumber].load(); fd >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = write (fd, &byte, 1); // a full pipe already says it
        }
    }

    errno = savedErrno;
}

void SignalPipe::readPipe()
{
    char bytes[64];
    bool any = false;

    while (read (readEnd, bytes, sizeof (bytes)) > 0)
        any = true;

    if (any && onSignal != nullptr)
        onSignal();
}
} // namespace platform
