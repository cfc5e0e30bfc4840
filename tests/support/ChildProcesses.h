#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <vector>

namespace glorvak::test
{
/** A process as /proc shows it. */
struct ProcessEntry
{
    pid_t pid = 0;
    char state = '?';  // 'Z' for one that has ended and was never reaped by its parent
    juce::String name; // the command's name, at most 15 characters
};

/** The children of a process now, running or defunct, read from /proc. */
inline std::vector<ProcessEntry> childProcessesOf (pid_t parent)
{
    std::vector<ProcessEntry> children;

    for (const auto& item :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = item.getFile().getFileName().getIntValue();

        if (pid <= 0)
            continue;

        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the fields
        // are read after its last ')'.
        const auto stat = item.getFile().getChildFile ("stat").loadFileAsString();
        const auto close = stat.lastIndexOfChar (')');

        if (close < 0)
            continue; // it ended while the folder was read

        const auto fields = juce::StringArray::fromTokens (stat.substring (close + 1).trim(), " ", "");

        if (fields.size() < 2 || fields[1].getIntValue() != parent)
            continue;

        const auto open = stat.indexOfChar ('(');
        children.push_back ({(pid_t)pid, (char)fields[0][0], stat.substring (open + 1, close)});
    }

    return children;
}
} // namespace glorvak::test
