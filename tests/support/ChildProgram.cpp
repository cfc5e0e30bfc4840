#include "support/ChildProgram.h"

#include "support/SpawnArguments.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace glorvak::test
{
namespace
{
juce::uint32 millisecondsLeft (juce::uint32 deadline)
{
    const auto now = juce::Time::getMillisecondCounter();
    return now < deadline ? deadline - now : 0;
}

// Reads what the child prints until it closes its output or the deadline passes.
juce::String readUntilClosed (int readEnd, juce::uint32 deadline)
{
    juce::MemoryOutputStream output;

    for (;;)
    {
        const auto left = millisecondsLeft (deadline);

        if (left == 0)
            break;

        pollfd readable{readEnd, POLLIN, 0};
        const auto ready = ::poll (&readable, 1, (int)left);

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready <= 0)
            break;

        char buffer[4096];
        const auto got = ::read (readEnd, buffer, sizeof (buffer));

        if (got > 0)
            output.write (buffer, (size_t)got);
        else if (got == 0 || errno != EINTR)
            break;
    }

    return output.toUTF8();
}

// The child's exit status once it ended before the deadline; nothing when it still runs.
std::optional<int> waitForEnd (pid_t child, juce::uint32 deadline)
{
    for (;;)
    {
        int status = 0;
        const auto reaped = ::waitpid (child, &status, WNOHANG);

        if (reaped == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        if (reaped < 0 && errno != EINTR)
            return -1;

        if (millisecondsLeft (deadline) == 0)
            return std::nullopt;

        // The output has closed: the child is on its way out.
        juce::Thread::sleep (1);
    }
}
} // namespace

ChildProgramResult runChildProgram (const juce::StringArray& arguments, int timeoutMs)
{
    ChildProgramResult result;

    if (arguments.isEmpty())
        return result;

    const SpawnArguments argv (arguments);
    int pipeEnds[2];

    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO); // the copy stays open
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = -1;
    const auto error = ::posix_spawnp (&child, argv.first(), &actions, nullptr, argv.get(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    if (error != 0)
    {
        ::close (pipeEnds[0]);
        return result;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    result.output = readUntilClosed (pipeEnds[0], deadline);
    ::close (pipeEnds[0]);

    if (const auto exitCode = waitForEnd (child, deadline))
    {
        result.ended = true;
        result.exitCode = *exitCode;
        return result;
    }

    std::cout << arguments.joinIntoString (" ") << " did not end within " << timeoutMs << " ms: killed"
              << std::endl;
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    return result;
}
} // namespace glorvak::test
