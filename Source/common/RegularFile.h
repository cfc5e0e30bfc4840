#pragma once

#include <juce_core/juce_core.h>

#include <ctime>
#include <optional>

namespace common
{
/** Whether a symbolic link at the path is followed to what it names, or refused as not a file. */
enum class Links
{
    follow,
    refuse
};

/** True when the path is a regular file now: not a folder, FIFO, socket or device, nor (with
    Links::refuse) a link. Only for deciding what to do with a path; whatever reads the file opens
    it through RegularFile::open, which checks what it opened, since the path may be something else
    by the time it is opened. */
bool isRegularFile (const juce::File& file, Links links = Links::follow);

/** A regular file opened for reading: the only way the program opens a file to read it, for its
    readers, its copies of samples and its own files alike.

    A folder, FIFO or device node in place of a file never gets read: a folder opens on Linux and
    reads nothing while its size says 4096, a FIFO blocks whoever opens it until a writer comes, and
    /dev/zero never ends. The path is opened once, without blocking, and that very descriptor is
    checked with fstat and then read: a FIFO swapped in after any earlier look at the path is
    refused too, where a second open by path would wait for a writer.

    Owns its descriptor (closed with it); move-only. One thread at a time. */
class RegularFile
{
public:
    /** Opens the path; check isOpen(). Missing, unreadable, not a regular file, or a link with
        Links::refuse: not open. */
    static RegularFile open (const juce::File& file, Links links = Links::follow);

    RegularFile() = default;
    RegularFile (RegularFile&& other) noexcept;
    RegularFile& operator= (RegularFile&& other) noexcept;
    ~RegularFile();

    bool isOpen() const noexcept { return descriptor >= 0; }

    /** True when the path held something, but no regular file (or a link, refused): a caller that
        tells a damaged file from a missing or unreadable one asks this after a failed open. */
    bool wasRefused() const noexcept { return refused; }

    /** The descriptor, for reading; it stays this object's. -1 when not open. */
    int getDescriptor() const noexcept { return descriptor; }

    /** The size and the time of the last change when the file was opened. */
    juce::int64 getSize() const noexcept { return size; }
    std::time_t getModificationTime() const noexcept { return modified; }

    /** Reads from the descriptor's current position to the end into the block, which ends up
        holding exactly what was read; false on a read error, or when more than maxBytes came (a
        file that grew while it was read), nothing kept then. */
    bool readRest (juce::MemoryBlock& block, juce::int64 maxBytes);

private:
    int descriptor = -1;
    bool refused = false;
    juce::int64 size = 0;
    std::time_t modified = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFile)
};

/** The whole content of a regular file, when it holds at most maxBytes: for the program's own
    files (settings, statistics, the data set's JSON files), read into memory whole. Nothing when
    the path is missing, unreadable, no regular file or bigger: a caller counts a path that exists
    then as a damaged file. The bound holds however the file grows while it is read. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes,
                                                  Links links = Links::follow);
} // namespace common
