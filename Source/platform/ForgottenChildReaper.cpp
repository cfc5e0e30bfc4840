#include "platform/ForgottenChildReaper.h"

#include "platform/ChildProcesses.h"

#include <sys/wait.h>
#include <unistd.h>

namespace platform
{
ForgottenChildReaper::ForgottenChildReaper (juce::StringArray namesToReap)
    : names (std::move (namesToReap))
    ,
    // A stopped child is not an ended one.
    childEnded ({SIGCHLD}, SA_RESTART | SA_NOCLDSTOP, [this] { reapEndedChildren(); })
{
    // The children that ended before the handler was there.
    reapEndedChildren();
}

ForgottenChildReaper::~ForgottenChildReaper()
{
    reapEndedChildren();
}

int ForgottenChildReaper::reapEndedChildren()
{
    JUCE_ASSERT_MESSAGE_THREAD

    int reaped = 0;

    for (const auto& child : childProcessesOf (getpid()))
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
