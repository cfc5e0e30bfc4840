#pragma once

#include "common/RegularFile.h"

#include <juce_core/juce_core.h>

namespace common
{
/** Copies whole files the way cp does: the kernel moves the bytes (copy_file_range, which on some
    file systems shares the blocks or copies on the device itself), and where the file system
    refuses, such as across devices or on some FUSE and vfat mounts, a plain loop with large
    buffers takes over. Nothing is synced: the caller decides when the copies must be on the disk,
    usually once for many files.

    Threads: stateless; any thread. */
class FileCopy
{
public:
    /** Copies the source's bytes into a new file at target, which must not exist yet. False when
        the source is no regular file (RegularFile::open: a FIFO put there since any earlier check
        is refused, never waited on) or cannot be read, the target exists or a write fails (a full
        disk); no partial target is left behind then. */
    static bool copyWholeFile (const juce::File& source, const juce::File& target,
                               Links links = Links::follow);

    /** The same from an open descriptor of a regular file, read from its current position to its
        end; expectedBytes is what must arrive. The descriptor stays open. */
    static bool copyFromDescriptor (int sourceDescriptor, juce::int64 expectedBytes,
                                    const juce::File& target);

    /** The buffer of the plain loop. */
    static constexpr size_t fallbackBufferBytes = 1 << 20;

private:
    FileCopy() = delete;
};
} // namespace common
