#pragma once

#include "common/RegularFile.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace common
{
/** A RegularFile read as a juce::InputStream: how the program's readers open a file, so that a
    folder, FIFO or device node in place of a sample never reaches a decoder.

    A read that gives nothing makes the stream exhausted, whatever the size said: JUCE's FLAC
    reader, among others, asks isExhausted() after an empty read and reads again while it is false,
    so a file that shrank after it was opened would otherwise hold it for ever.

    One thread at a time, as any juce::InputStream. */
class RegularFileInputStream : public juce::InputStream
{
public:
    /** Null when the path is missing, unreadable or not a regular file. */
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file);

    ~RegularFileInputStream() override;

    const juce::File& getFile() const noexcept { return file; }

    juce::int64 getTotalLength() override { return size; }
    int read (void* destBuffer, int maxBytesToRead) override;
    bool isExhausted() override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    RegularFileInputStream (const juce::File& file, RegularFile opened);

    const juce::File file;
    const RegularFile opened;
    const juce::int64 size;
    juce::int64 position = 0;
    bool readGaveNothing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};

/** A juce::FileInputSource (same hash, so the thumbnail cache finds the same entries) whose
    streams come from RegularFileInputStream: for JUCE's own readers, the player's and the
    waveform's. */
class RegularFileInputSource : public juce::FileInputSource
{
public:
    explicit RegularFileInputSource (const juce::File& file, bool useFileTimeInHashGeneration = false);

    juce::InputStream* createInputStream() override;
    juce::InputStream* createInputStreamFor (const juce::String& relatedItemPath) override;

private:
    const juce::File file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputSource)
};
} // namespace common
