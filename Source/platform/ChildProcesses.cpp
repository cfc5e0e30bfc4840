#include "ChildProcesses.h"

namespace platform
{
std::vector<ProcessEntry> childProcessesOf (pid_t parent)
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
        const auto nameEnd = stat.lastIndexOfChar (')');

        if (nameEnd < 0)
            continue; // it ended while the folder was read

        const auto fields = juce::StringArray::fromTokens (stat.substring (nameEnd + 1).trim(), " ", "");

        if (fields.size() < 2 || fields[1].getIntValue() != parent)
            continue;

        const auto nameStart = stat.indexOfChar ('(');
        children.push_back ({(pid_t)pid, (char)fields[0][0], stat.substring (nameStart + 1, nameEnd)});
    }

    return children;
}
} // namespace platform
