#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quelbix
{
// Walks the chunks of a RIFF or IFF file looking for one identifier. Every step moves forward and
// no header is read beyond the end of the stream, so a corrupt size ends the walk instead of
// looping or jumping back.
//
// A walk also ends, in a moment whatever the file's size, at a header of eight zero bytes (a file
// whose chunks stop before its end, often a preallocated or damaged one, has zeros there: each
// would be a chunk of size 0, a step of 8 bytes) and after maxChunks chunks.
class ChunkWalker
{
public:
    struct Options
    {
        bool bigEndianSizes = false;
        // IFF writers pad odd chunks with a zero byte; a header that starts with zero is taken for
        // such padding and skipped.
        bool skipZeroBytes = false;
        // Steps over the pad byte after an odd chunk, as JUCE's WAV and AIFF readers do.
        bool padOddSizes = false;
    };

    // More chunks than any sample file has before its audio.
    static constexpr int maxChunks = 1024;

    ChunkWalker (juce::InputStream& input, Options options);

    // Searches from position on. On success position is the header's position and size the
    // chunk's declared size; the stream is left just past the 8-byte header.
    bool find (juce::int64& position, const char* identifier, juce::uint32& size);

    // Where the walk from position on ends: the end of the stream, a header of zeros or the end of
    // the last chunk the walk reaches. -1 when the stream does not know its length.
    juce::int64 findEnd (juce::int64 position);

    juce::int64 getTotalLength() const noexcept { return totalLength; }

    // The stream cut where the walk of its RIFF ("RIFF", "RF64") or IFF ("FORM") chunks ends, at
    // position 0; any other stream, or one of unknown length, is given back as it is. For JUCE's
    // WAV and AIFF readers: they walk a file's chunks to the end of its container, the AIFF reader
    // 8 bytes at a time over zeros, and a stream that ends makes both stop.
    static std::unique_ptr<juce::InputStream> limitToChunks (std::unique_ptr<juce::InputStream> input);

private:
    // Reads the header at position, past any pad bytes skipped; false at the end of the chunks.
    bool readHeader (juce::int64& position, juce::uint8* header);
    juce::uint32 sizeIn (const juce::uint8* header) const noexcept;
    juce::int64 nextPosition (juce::int64 position, juce::uint32 size) const noexcept;

    juce::InputStream& input;
    Options options;
    juce::int64 totalLength;
};
} // namespace quelbix
