#include "platform/ForgottenChildReaper.h"

#include "platform/ChildProcesses.h"

#include <sys/wait.h>
#include <unistd.h>

namespace platform
{
ForgottenChildReaper::ForgottenChildReaper (juce::StringArray namesToReap)
    : names (std::move (namesToReap))
{
    startTimer (checkIntervalMs);
}

ForgottenChildReaper::~ForgottenChildReaper()
{
    stopTimer();
    reapEndedChildren();
}

void ForgottenChildReaper::timerCallback()
{
    reapEndedChildren();
}

int ForgottenChildReaper::reapEndedChildren()
{
    int reaped = 0;

    for (const auto& child : platform::childProcessesOf (getpid()))
    {
        // Only an ended child is taken: one still running may yet be waited for by its starter.
        if (child.state != 'Z' || !names.contains (child.name))
            continue;

        int status = 0;
        if (waitpid (child.pid, &status, WNOHANG) == child.pid)
            ++reaped;
    }

    return reaped;
}
} // namespace platform
