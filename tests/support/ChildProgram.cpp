/*
 * Runs other programs as child processes for tests. runChildProgram spawns a command with stdin
 * and stderr on /dev/null and stdout on a pipe, reads the pipe until it closes, then reaps the
 * child. One deadline covers both steps, and the child is killed when that deadline passes.
 * startWithOutputIn starts a child with a given environment and files for its output and returns
 * its pid at once, without waiting. waitForCondition polls a predicate, and
 * environmentOfThisProcess copies this process's environment.
 */
#include "support/ChildProgram.h"

#include "support/SpawnArguments.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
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
// Returns 0 once the deadline has passed, so callers stop waiting.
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

        // A poll interrupted by a signal is retried with the time that is left.
        if (ready < 0 && errno == EINTR)
            continue;

        // Zero means time ran out; any other error also ends the read.
        if (ready <= 0)
            break;

        char buffer[4096];
        const auto got = ::read (readEnd, buffer, sizeof (buffer));

        // End of file comes only when every copy of the write end has closed. The parent closed
        // its own copy, so this waits for the child's copies.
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

        // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL
        // gives 137.
        if (reaped == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        // -1 for a waitpid error other than an interrupt.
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

    // O_CLOEXEC keeps the pipe ends out of any program started later. The child's stdout is a dup2
    // copy and so stays open.
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // With stdin on /dev/null, the child never waits for input.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO); // the copy stays open
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = -1;
    // posix_spawnp searches PATH for the first argument.
    const auto error = ::posix_spawnp (&child, argv.first(), &actions, nullptr, argv.get(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    // On failure the result stays not ended, with no output.
    if (error != 0)
    {
        ::close (pipeEnds[0]);
        return result;
    }

    // One deadline is shared by the reading and the waiting, so together they take at most
    // timeoutMs.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    result.output = readUntilClosed (pipeEnds[0], deadline);
    ::close (pipeEnds[0]);

    if (const auto exitCode = waitForEnd (child, deadline))
    {
        result.ended = true;
        result.exitCode = *exitCode;
        return result;
    }

    // Reaps the killed child with a blocking wait so no zombie is left. The output read so far is
    // kept, and ended stays false.
    std::cout << arguments.joinIntoString (" ") << " did not end within " << timeoutMs << " ms: killed"
              << std::endl;
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    return result;
}

// Polls every 10 ms. After the deadline the condition is checked once more, so it counts if it
// turns true at the last moment.
bool waitForCondition (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        juce::Thread::sleep (10);
    }

    return true;
}

// Splits each entry at its first '=', so values may contain '='.
juce::StringPairArray environmentOfThisProcess()
{
    juce::StringPairArray environment;

    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const auto text = juce::String::fromUTF8 (*entry);
        environment.set (text.upToFirstOccurrenceOf ("=", false, false),
                         text.fromFirstOccurrenceOf ("=", false, false));
    }

    return environment;
}

// Does not wait for the child: the caller must reap it. On spawn failure it records a test failure
// and returns -1.
pid_t startWithOutputIn (const juce::StringArray& arguments, const juce::StringPairArray& environment,
                         const juce::File& output, const juce::File& errors, const juce::File& workingFolder)
{
    const SpawnArguments argv (arguments);
    juce::StringArray variables;

    for (const auto& name : environment.getAllKeys())
        variables.add (name + "=" + environment[name]);

    const SpawnArguments envp (variables);
    const auto outputPath = output.getFullPathName().toStdString();
    const auto errorPath = errors.getFullPathName().toStdString();
    const auto folderPath = workingFolder.getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // The file is emptied first. O_APPEND then makes every write land at the end, even from
    // processes that share the descriptor.
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);

    // When both go to one file, stderr duplicates stdout's descriptor, so they share one offset
    // and interleave instead of overwriting each other.
    if (errors == output)
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen (&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // A default File leaves the child in this process's working folder.
    if (workingFolder != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, folderPath.c_str());

    // The test program's blocked signals and ignored SIGPIPE are not the child's business.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // The empty set unblocks every signal in the child. defaults puts SIGPIPE back to its default
    // action.
    sigset_t none, defaults;
    sigemptyset (&none);
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = -1;
    const auto error = posix_spawnp (&child, argv.first(), &actions, &attributes, argv.get(), envp.get());

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (error == 0)
        return child;

    ADD_FAILURE() << "cannot start " << argv.first() << ": " << strerror (error);
    return -1;
}
} // namespace glorvak::test
