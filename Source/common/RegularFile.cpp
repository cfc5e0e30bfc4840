#include "common/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace common
{
bool isRegularFile (const juce::File& file, Links links)
{
    const auto path = file.getFullPathName();
    struct stat info;

    if (path.isEmpty())
        return false;

    const auto status =
        links == Links::follow ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info);
    return status == 0 && S_ISREG (info.st_mode);
}

RegularFile RegularFile::open (const juce::File& file, Links links)
{
    RegularFile opened;
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return opened;

    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one. It changes nothing
    // for a regular file's reads, which never block on Linux, so it is not cleared afterwards.
    // O_NOCTTY: a terminal's device opened here must not become the program's terminal.
    auto flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

    if (links == Links::refuse)
        flags |= O_NOFOLLOW;

    int descriptor = -1;

    do
        descriptor = ::open (path.toRawUTF8(), flags);
    while (descriptor < 0 && errno == EINTR);

    if (descriptor < 0)
    {
        // A link with O_NOFOLLOW, and a socket, which cannot be opened at all.
        opened.refused = errno == ELOOP || errno == ENXIO;
        return opened;
    }

    struct stat info;

    if (::fstat (descriptor, &info) != 0 || !S_ISREG (info.st_mode))
    {
        opened.refused = true;
        ::close (descriptor);
        return opened;
    }

    opened.descriptor = descriptor;
    opened.size = (juce::int64)info.st_size;
    opened.modified = info.st_mtime;
    return opened;
}

RegularFile::RegularFile (RegularFile&& other) noexcept
    : descriptor (std::exchange (other.descriptor, -1))
    , refused (other.refused)
    , size (other.size)
    , modified (other.modified)
{
}

RegularFile& RegularFile::operator= (RegularFile&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close (descriptor);

        descriptor = std::exchange (other.descriptor, -1);
        refused = other.refused;
        size = other.size;
        modified = other.modified;
    }

    return *this;
}

RegularFile::~RegularFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool RegularFile::readRest (juce::MemoryBlock& block, juce::int64 maxBytes)
{
    block.reset();

    if (descriptor < 0 || maxBytes < 0)
        return false;

    // The size at the open is only a first guess: the file may have grown or shrunk since.
    constexpr juce::int64 step = 1 << 16;
    juce::int64 used = 0;
    block.setSize ((size_t)juce::jlimit ((juce::int64)0, maxBytes + 1, size + 1), false);

    for (;;)
    {
        if ((juce::int64)block.getSize() == used)
        {
            if (used > maxBytes)
                break;

            block.setSize ((size_t)juce::jmin (maxBytes + 1, used + step), false);
        }

        ssize_t got = -1;

        do
            got = ::read (descriptor, static_cast<char*> (block.getData()) + used,
                          block.getSize() - (size_t)used);
        while (got < 0 && errno == EINTR);

        if (got < 0)
        {
            block.reset();
            return false;
        }

        if (got == 0)
            break;

        used += got;
    }

    if (used > maxBytes)
    {
        block.reset();
        return false;
    }

    block.setSize ((size_t)used, false);
    return true;
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes, Links links)
{
    auto opened = RegularFile::open (file, links);
    juce::MemoryBlock bytes;

    if (!opened.isOpen() || opened.getSize() > maxBytes || !opened.readRest (bytes, maxBytes))
        return std::nullopt;

    return bytes;
}
} // namespace common
