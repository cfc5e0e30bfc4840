#pragma once

#include <juce_core/juce_core.h>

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
} // namespace glorvak::test
