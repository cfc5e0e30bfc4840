/*
 * Walks the chunk list of RIFF, RF64 and FORM files. Each 8-byte header is a four-byte identifier
 * followed by a size, read big- or little-endian as the options say. The next chunk starts after
 * the body, plus one pad byte for odd sizes when the options ask for it. find stops at a named
 * chunk, and findEnd stops at the first header it cannot read. limitToChunks uses that end to cut
 * off the bytes after the last chunk.
 */
#include "common/reader/FileReader/ChunkWalker.h"

#include "common/reader/FileReader/FileReader.h"

#include <algorithm>

namespace quelbix
{
namespace
{
constexpr int headerSize = 8;
constexpr int containerHeaderSize = 12; // "RIFF" or "FORM", its size, the form type

bool isAllZeros (const juce::uint8* bytes, int count) noexcept
{
    return std::all_of (bytes, bytes + count, [] (juce::uint8 byte) { return byte == 0; });
}
} // namespace

ChunkWalker::ChunkWalker (juce::InputStream& inputToWalk, Options optionsToUse)
    : input (inputToWalk)
    , options (optionsToUse)
    , totalLength (inputToWalk.getTotalLength())
{
}

bool ChunkWalker::readHeader (juce::int64& position, juce::uint8* header)
{
    // One pad skip at most per header: the bytes after a skip start with a non-zero one.
    for (;;)
    {
        // When totalLength is negative the length is unknown, and only the read itself can fail.
        if (position < 0 || (totalLength >= 0 && position + headerSize > totalLength))
            return false;

        if (!input.setPosition (position) || !FileReader::readFully (input, header, headerSize))
            return false;

        if (isAllZeros (header, headerSize))
            return false;

        // When only the header's first byte is zero, the run of leading zeros is stepped over and
        // the header is read again from there.
        if (!options.skipZeroBytes || header[0] != 0)
            return true;

        int zeros = 1;
        // This ends within the 8 bytes because the header is not all zeros. For example, with 00
        // 00 'd' 'a' ..., zeros is 2 and the header is reread 2 bytes further on.
        while (header[zeros] == 0)
            ++zeros;

        position += zeros;
    }
}

juce::uint32 ChunkWalker::sizeIn (const juce::uint8* header) const noexcept
{
    return options.bigEndianSizes ? juce::ByteOrder::bigEndianInt (header + 4)
                                  : juce::ByteOrder::littleEndianInt (header + 4);
}

juce::int64 ChunkWalker::nextPosition (juce::int64 position, juce::uint32 size) const noexcept
{
    // For example, a size of 5 with padding gives position + 8 + 5 + 1, which is 14 bytes on.
    const auto pad = options.padOddSizes ? (juce::int64) (size & 1) : 0;
    return position + headerSize + (juce::int64)size + pad;
}

bool ChunkWalker::find (juce::int64& position, const char* identifier, juce::uint32& size)
{
    // The walk is bounded by maxChunks. A size of 0 still moves on by the 8-byte header, so each
    // step makes progress.
    for (int chunk = 0; chunk < maxChunks; ++chunk)
    {
        juce::uint8 header[headerSize];

        if (!readHeader (position, header))
            return false;

        size = sizeIn (header);

        // On a match, position is left at the chunk's header and size holds its body size.
        if (memcmp (header, identifier, 4) == 0)
            return true;

        position = nextPosition (position, size);
    }

    return false;
}

juce::int64 ChunkWalker::findEnd (juce::int64 position)
{
    if (totalLength < 0)
        return -1;

    for (int chunk = 0; chunk < maxChunks; ++chunk)
    {
        juce::uint8 header[headerSize];

        if (!readHeader (position, header))
            break;

        position = nextPosition (position, sizeIn (header));
    }

    // A size that runs past the file is clamped to totalLength.
    return juce::jlimit ((juce::int64)0, totalLength, position);
}

std::unique_ptr<juce::InputStream> ChunkWalker::limitToChunks (std::unique_ptr<juce::InputStream> input)
{
    // A stream of unknown length (from the network) is not walked: going back to its start would
    // fetch it again.
    if (input == nullptr || input->getTotalLength() < 0)
        return input;

    juce::uint8 container[containerHeaderSize];
    const bool readContainer =
        input->setPosition (0) && FileReader::readFully (*input, container, containerHeaderSize);
    const auto isType = [&container] (const char* type) { return memcmp (container, type, 4) == 0; };
    juce::int64 end = -1;

    if (readContainer && (isType ("RIFF") || isType ("RF64") || isType ("FORM")))
        end = ChunkWalker (*input, {isType ("FORM"), false, true}).findEnd (containerHeaderSize);

    // The stream is put back at its start whether or not a walk took place.
    input->setPosition (0);

    if (end < 0)
        return input;

    // The subregion owns the stream and shows only bytes 0 to end.
    return std::make_unique<juce::SubregionStream> (input.release(), 0, end, true);
}
} // namespace quelbix
