#pragma once

// The ffmpeg program, which the conversion benchmarks measure the program against. It comes with
// scripts/setup.

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ffmpegprogram
{
// Runs ffmpeg quietly with the arguments; its output (both streams) goes to output when given.
//
// Started with posix_spawn, not juce::ChildProcess: that forks, and after a fork every page of the
// benchmark's heap is shared with the child until written again, so the program's next conversion
// would pay a page fault for each page of its buffers, which no user's conversion ever pays (a
// conversion of a second took five times as long after a fork as after another conversion).
inline bool run (const juce::StringArray& arguments, juce::String* output = nullptr)
{
    juce::StringArray command ("ffmpeg");
    command.addArray ({"-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    command.addArray (arguments);

    std::vector<std::string> strings;
    for (const auto& argument : command)
        strings.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& string : strings)
        argv.push_back (string.data());
    argv.push_back (nullptr);

    int pipeEnds[2];
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);

    pid_t child = -1;
    const bool started = ::posix_spawnp (&child, "ffmpeg", &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    juce::MemoryOutputStream text;
    char buffer[4096];

    for (ssize_t n; started && (n = ::read (pipeEnds[0], buffer, sizeof (buffer))) != 0;)
        if (n > 0)
            text.write (buffer, (size_t)n);
        else if (errno != EINTR)
            break;

    ::close (pipeEnds[0]);

    int status = 0;
    if (!started || ::waitpid (child, &status, 0) != child)
        return false;

    if (output != nullptr)
        *output = text.toString();

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

inline bool isThere()
{
    static const bool there = run ({"-version"});
    return there;
}

// Converts source into a 24-bit stereo WAV at 96000 Hz beside it and gives ffmpeg's own time for
// it ("rtime" of -benchmark, without the process start), in seconds.
inline bool convert (const juce::File& source, double& seconds)
{
    juce::String report;

    if (!run ({"-benchmark", "-loglevel", "info", "-i", source.getFullPathName(), "-ar", "96000", "-ac", "2",
               "-c:a", "pcm_s24le", source.withFileExtension ("ffmpeg.wav").getFullPathName()},
              &report))
        return false;

    const auto rtime =
        report.fromLastOccurrenceOf ("rtime=", false, false).upToFirstOccurrenceOf ("s", false, false);
    seconds = rtime.getDoubleValue();
    return rtime.isNotEmpty();
}
} // namespace ffmpegprogram
