/*
 * Wraps a local file in an input stream: the path's symbolic links are resolved and the size is
 * read once at construction, and all reads and seeks go to an inner regular-file stream made by
 * open(), reporting nothing until then.
 */
#include "common/reader/FileReader/LocalInputStream.h"

#include <climits>
#include <cstdlib>

namespace quelbix
{
juce::String resolveReparsePoint (const juce::String& path)
{
    const auto native = path.toRawUTF8();

    if (!juce::File (path).isSymbolicLink())
        return path;

    // realpath resolves every link along the path, as the final path name of an open handle does.
    std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (native, nullptr), &std::free);

    // realpath allocates its result, which the holder frees with std::free; when it fails, the
    // path is returned as given.
    if (resolved == nullptr)
        return path;

    return juce::String::fromUTF8 (resolved.get());
}

// The size is taken here, before open(), so getTotalLength keeps this value even if the file
// changes later.
LocalInputStream::LocalInputStream (const juce::String& path)
    : file (resolveReparsePoint (juce::File (path).getFullPathName()))
    , fileSize (file.getSize())
{
}

LocalInputStream::~LocalInputStream() = default;

bool LocalInputStream::open()
{
    // Replaces any earlier inner stream; if opening fails, inner is null and reads return 0.
    inner = common::RegularFileInputStream::open (file);
    return inner != nullptr;
}

int LocalInputStream::read (void* destBuffer, int maxBytesToRead)
{
    return inner != nullptr ? inner->read (destBuffer, maxBytesToRead) : 0;
}

bool LocalInputStream::isExhausted()
{
    return inner != nullptr && inner->isExhausted();
}

juce::int64 LocalInputStream::getPosition()
{
    return inner != nullptr ? inner->getPosition() : 0;
}

bool LocalInputStream::setPosition (juce::int64 newPosition)
{
    return inner != nullptr && inner->setPosition (newPosition);
}
} // namespace quelbix
