#include "common/RegularFileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common
{
bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 &&
           S_ISREG (info.st_mode);
}

std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return {};

    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one. It changes nothing
    // for a regular file's reads, which never block on Linux, so it is not cleared afterwards.
    int descriptor = -1;

    do
        descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (descriptor < 0 && errno == EINTR);

    if (descriptor < 0)
        return {};

    struct stat info;

    if (::fstat (descriptor, &info) != 0 || !S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        return {};
    }

    return std::unique_ptr<RegularFileInputStream> (
        new RegularFileInputStream (file, descriptor, (juce::int64)info.st_size));
}

RegularFileInputStream::RegularFileInputStream (const juce::File& f, int d, juce::int64 s)
    : file (f)
    , descriptor (d)
    , size (s)
{
}

RegularFileInputStream::~RegularFileInputStream()
{
    ::close (descriptor);
}

int RegularFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;

    ssize_t got = -1;

    do
        got = ::pread (descriptor, destBuffer, (size_t)maxBytesToRead, (off_t)position);
    while (got < 0 && errno == EINTR);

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
    return RegularFileInputStream::open (file.getSiblingFile (relatedItemPath)).release();
}
} // namespace common
