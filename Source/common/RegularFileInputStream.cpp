/*
 * Presents an already checked RegularFile to JUCE readers as an input stream that reads at its own
 * tracked position with pread, so the descriptor's offset never moves. The position and the flag
 * for an empty read are the stream's only changing state, and a seek clears that flag. Both JUCE
 * source hooks open their streams this same checked way and give null for anything that is not a
 * regular file.
 */
#include "common/RegularFileInputStream.h"

#include <cerrno>
#include <unistd.h>

namespace common
{
std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file)
{
    auto opened = RegularFile::open (file);

    if (!opened.isOpen())
        return {};

    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (file, std::move (opened)));
}

RegularFileInputStream::RegularFileInputStream (const juce::File& f, RegularFile o)
    : file (f)
    , opened (std::move (o))
    , size (opened.getSize())
{
}

RegularFileInputStream::~RegularFileInputStream() = default;

int RegularFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;

    ssize_t got = -1;

    do
        got = ::pread (opened.getDescriptor(), destBuffer, (size_t)maxBytesToRead, (off_t)position);
    while (got < 0 && errno == EINTR);

    // An error counts as an end: the flag makes isExhausted true even while position is still
    // below the size taken at open.
    if (got <= 0)
    {
        readGaveNothing = true;
        return 0;
    }

    position += got;
    return (int)got;
}

bool RegularFileInputStream::isExhausted()
{
    return readGaveNothing || position >= size;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    // A jump back may find bytes again; a jump past the end reads nothing and says so then.
    position = juce::jmax ((juce::int64)0, newPosition);
    readGaveNothing = false;
    return true;
}

RegularFileInputSource::RegularFileInputSource (const juce::File& f, bool useFileTimeInHashGeneration)
    : juce::FileInputSource (f, useFileTimeInHashGeneration)
    , file (f)
{
}

juce::InputStream* RegularFileInputSource::createInputStream()
{
    return RegularFileInputStream::open (file).release();
}

juce::InputStream* RegularFileInputSource::createInputStreamFor (const juce::String& relatedItemPath)
{
    // The sibling path goes through the same regular-file check, giving null for a folder, FIFO or
    // device.
    return RegularFileInputStream::open (file.getSiblingFile (relatedItemPath)).release();
}
} // namespace common
