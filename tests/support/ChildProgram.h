#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/types.h>

namespace glorvak::test
{
struct ChildProgramResult
{
    bool ended = false; // on its own, within the time given
    int exitCode = -1;  // once it ended
    juce::String output;

    bool succeeded() const { return ended && exitCode == 0; }
};

// The tools run beside a test (xdotool, xprop, import) end within moments: one still running
// after this has hung, and is killed.
constexpr int toolTimeLimitMs = 60000;

/** Runs a program found on the PATH (xdotool, import) with the arguments and waits until it ends,
    keeping what it prints; its input is /dev/null and its errors are dropped. One still running
    after timeoutMs is killed, and a line in the test's output says so.

    Not juce::ChildProcess, for two reasons. Its child allocates memory between fork and exec,
    which in the sanitizer build can wait for ever on an allocator lock that another thread of the
    test (a loopback server answering the program, a worker) held at the fork; posix_spawn runs no
    code of ours in the child. And its reading of the output waits until the pipe closes, with no
    time limit, so a child that never ends held the whole test until CTest's time-out, silently.
    Threads: any; the output pipe is opened close-on-exec, so no other child keeps it open. */
ChildProgramResult runChildProgram (const juce::StringArray& arguments, int timeoutMs = toolTimeLimitMs);

/** Waits on the calling thread until the condition holds, looking every 10 ms; false when it
    still does not hold after timeoutMs. */
bool waitForCondition (const std::function<bool()>& condition, int timeoutMs);

/** The test program's own environment: the start of every environment given to a child. */
juce::StringPairArray environmentOfThisProcess();

/** Starts a program (by path, or found on PATH) with this environment, its input /dev/null, its
    output in a file and its errors in another or the same, in a working folder when one is given;
    its process id, or -1 (and a failure of the test) when it could not start. posix_spawn, for the
    reasons runChildProgram gives; the caller reaps it. */
pid_t startWithOutputIn (const juce::StringArray& arguments, const juce::StringPairArray& environment,
                         const juce::File& output, const juce::File& errors,
                         const juce::File& workingFolder = {});
} // namespace glorvak::test
