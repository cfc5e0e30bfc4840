#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <vector>

namespace platform
{
/** A process as /proc shows it. */
struct ProcessEntry
{
    pid_t pid = 0;
    char state = '?';  // 'Z' for one that has ended and was never reaped by its parent
    juce::String name; // the command's name, at most 15 characters
};

/** The children of a process now, running or defunct, read from /proc. Only the process's own
    lists of children and its children's entries are read; on a kernel that keeps no such lists
    (built without CONFIG_PROC_CHILDREN), every process's entry is read to find its parent.
    Empty where /proc cannot be read. */
std::vector<ProcessEntry> childProcessesOf (pid_t parent);
} // namespace platform
