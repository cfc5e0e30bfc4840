#include "platform/ChildProcesses.h"

#include <optional>

namespace platform
{
namespace
{
struct ProcessStat
{
    ProcessEntry entry;
    pid_t parent = 0;
};

/** The entry and parent of a process from /proc/<pid>/stat; nothing once it has gone. */
std::optional<ProcessStat> readProcessStat (pid_t pid)
{
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the fields are
    // read after its last ')'.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto nameStart = stat.indexOfChar ('(');
    const auto nameEnd = stat.lastIndexOfChar (')');

    if (nameStart < 0 || nameEnd < nameStart)
        return std::nullopt; // it ended before it was read

    const auto fields = juce::StringArray::fromTokens (stat.substring (nameEnd + 1).trim(), " ", "");

    if (fields.size() < 2)
        return std::nullopt;

    return ProcessStat{{pid, (char)fields[0][0], stat.substring (nameStart + 1, nameEnd)},
                       (pid_t)fields[1].getIntValue()};
}

/** The pids that the threads of a process list as their children, or nothing when this kernel
    keeps no such lists. */
std::optional<std::vector<pid_t>> listedChildrenOf (pid_t parent)
{
    static const bool kernelListsChildren = juce::File ("/proc/thread-self/children").exists();

    if (!kernelListsChildren)
        return std::nullopt;

    std::vector<pid_t> pids;

    // A child is listed by the thread that started it.
    for (const auto& task :
         juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (parent) + "/task"), false, "*",
                                        juce::File::findDirectories))
        for (const auto& pid : juce::StringArray::fromTokens (
                 task.getFile().getChildFile ("children").loadFileAsString(), " \n", ""))
            if (pid.getIntValue() > 0)
                pids.push_back ((pid_t)pid.getIntValue());

    return pids;
}

/** Every process on the machine. */
std::vector<pid_t> allProcesses()
{
    std::vector<pid_t> pids;

    for (const auto& item :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        if (const auto pid = item.getFile().getFileName().getIntValue(); pid > 0)
            pids.push_back ((pid_t)pid);

    return pids;
}
} // namespace

std::vector<ProcessEntry> childProcessesOf (pid_t parent)
{
    std::vector<ProcessEntry> children;

    // The parent is checked even for a listed child: between the list and its entry, the child
    // may have been reaped and its pid taken by another process.
    auto listed = listedChildrenOf (parent);
    const auto candidates = listed.has_value() ? std::move (*listed) : allProcesses();

    for (const auto pid : candidates)
        if (const auto stat = readProcessStat (pid); stat.has_value() && stat->parent == parent)
            children.push_back (stat->entry);

    return children;
}
} // namespace platform
