#pragma once

// The ffmpeg program, which the conversion benchmarks measure the program against. It comes with
// scripts/setup.

#include <juce_core/juce_core.h>

namespace ffmpegprogram
{
// Runs ffmpeg quietly with the arguments; its output (both streams) goes to output when given.
inline bool run (const juce::StringArray& arguments, juce::String* output = nullptr)
{
    juce::StringArray command ("ffmpeg");
    command.addArray ({"-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    command.addArray (arguments);
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (-1);

    if (output != nullptr)
        *output = text;

    return process.getExitCode() == 0;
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
