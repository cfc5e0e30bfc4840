// The MP3 reader's scan of a file: frame headers, the VBR/Info header, and the index of every
// frame that the decoding side seeks by.

#include "common/reader/FileReader/FileReadMp3.h"

namespace quelbix
{
namespace
{
constexpr juce::uint32 signatureMask = 0xfffe0cc0;
constexpr int id3HeaderSize = 10;
// Once this many frames are indexed, a stray header that disagrees is stepped over instead of
// restarting the search; this many such steps in a row end the scan.
constexpr size_t framesBeforeTolerance = 4;
constexpr int maxMismatches = 4;

const int sampleRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

// kbit/s by [MPEG-1][layer code][bit-rate index]; MPEG-2 Layer I has its own row.
const int bitRates[2][4][15] = {{{0},
                                 {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                 {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                 {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}},
                                {{0},
                                 {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                 {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                 {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}}};

bool startsWith (const juce::uint8* bytes, const char* text)
{
    return std::memcmp (bytes, text, std::strlen (text)) == 0;
}

bool sameStream (const FileReadMp3::FrameHeader& a, const FileReadMp3::FrameHeader& b)
{
    return a.mpeg1 == b.mpeg1 && a.layer == b.layer && a.sampleRateIndex == b.sampleRateIndex &&
           a.mode == b.mode;
}
} // namespace

int FileReadMp3::FrameHeader::getSideInfoSize() const noexcept
{
    if (layer != 1)
        return 0;

    if (mpeg1)
        return mode == 3 ? 17 : 32;

    return mode == 3 ? 9 : 17;
}

bool FileReadMp3::FrameHeader::parse (const juce::uint8* bytes, FrameHeader& header)
{
    // Sync plus the version bit that rules out MPEG-2.5.
    if (bytes[0] != 0xff || (bytes[1] & 0xf0) != 0xf0)
        return false;

    FrameHeader h;
    h.mpeg1 = ((bytes[1] >> 3) & 1) != 0;
    h.layer = (bytes[1] >> 1) & 3;
    const int bitRateIndex = bytes[2] >> 4;
    h.sampleRateIndex = (bytes[2] >> 2) & 3;

    if (h.layer == 0 || bitRateIndex < 1 || bitRateIndex > 14 || h.sampleRateIndex > 2)
        return false;

    h.padding = (bytes[2] >> 1) & 1;
    h.mode = bytes[3] >> 6;
    h.sampleRate = sampleRates[h.mpeg1 ? 1 : 0][h.sampleRateIndex];
    h.bitRate = bitRates[h.mpeg1 ? 1 : 0][h.layer][bitRateIndex] * 1000;

    // Layer I frames hold 384 samples in 4-byte slots; Layer II always 1152; Layer III 1152
    // (MPEG-1) or 576 (MPEG-2).
    if (h.layer == 3)
    {
        h.samplesPerFrame = 384;
        h.frameBytes = (12 * h.bitRate / h.sampleRate + h.padding) * 4;
    }
    else
    {
        h.samplesPerFrame = (h.layer == 2 || h.mpeg1) ? 1152 : 576;
        h.frameBytes = (h.samplesPerFrame / 8) * h.bitRate / h.sampleRate + h.padding;
    }

    h.signature = (juce::uint32 (bytes[0]) << 24 | juce::uint32 (bytes[1]) << 16 |
                   juce::uint32 (bytes[2]) << 8 | juce::uint32 (bytes[3])) &
                  signatureMask;
    header = h;
    return true;
}

//==============================================================================
bool FileReadMp3::FrameAnalyzer::readAt (juce::int64 offset, void* dest, int numBytes)
{
    return stream->setPosition (offset) && FileReader::readFully (*stream, dest, numBytes);
}

FileReadMp3::FrameAnalyzer::Following
FileReadMp3::FrameAnalyzer::checkFollowingFrames (juce::int64 offset, const FrameHeader& candidate)
{
    for (int i = 0; i < 3; ++i)
    {
        juce::uint8 bytes[4];

        if (!readAt (offset, bytes, 4) || startsWith (bytes, "TAG"))
            return Following::end;

        FrameHeader header;

        if (!FrameHeader::parse (bytes, header) || header.signature != candidate.signature)
            return Following::mismatch;

        offset += header.frameBytes;
    }

    return Following::confirmed;
}

bool FileReadMp3::FrameAnalyzer::readVbrHeader (juce::int64 offset, const FrameHeader& header)
{
    // Only encoders of Layer III write these tags, right after the side information.
    if (header.layer != 1)
        return true;

    const int tagOffset = 4 + header.getSideInfoSize();
    juce::uint8 tag[12];

    if (tagOffset + (int)sizeof (tag) <= header.frameBytes)
    {
        if (!readAt (offset + tagOffset, tag, (int)sizeof (tag)))
            return false;

        if (startsWith (tag, "Xing"))
        {
            // Without a frame count the tag tells nothing about the rate, but the frame is still
            // a tag frame and holds no audio.
            if ((tag[7] & 1) != 0)
                vbrHeaderFound = true;
            else
                infoHeaderFound = true;

            return true;
        }

        if (startsWith (tag, "Info"))
            infoHeaderFound = true;
    }

    constexpr int vbriOffset = 36;
    juce::uint8 vbri[18];

    if (vbriOffset + (int)sizeof (vbri) <= header.frameBytes)
    {
        if (!readAt (offset + vbriOffset, vbri, (int)sizeof (vbri)))
            return false;

        if (startsWith (vbri, "VBRI"))
            vbrHeaderFound = true;
    }

    return true;
}

bool FileReadMp3::FrameAnalyzer::analyze (std::vector<FrameIndexEntry>& index, juce::InputStream* input)
{
    if (input == nullptr)
        return false;

    stream = input;
    const auto startPosition = input->getPosition();
    const auto totalLength = input->getTotalLength();

    index.clear();
    lengthInSamples = std::numeric_limits<juce::int32>::max();
    numChannels = 0;
    skipSamples = 0;
    vbr = false;
    vbrHeaderFound = infoHeaderFound = false;

    bool searching = true;
    int mismatches = 0;
    juce::int64 offset = 0;
    juce::int64 samples = 0;

    auto append = [&] (const FrameHeader& header)
    {
        index.push_back ({(juce::int32)offset, (juce::int32)samples, 0,
                          (juce::int32) ((juce::uint32)header.frameBytes | 0x80000000u)});
        offset += header.frameBytes;
        samples += header.samplesPerFrame;
    };

    for (;;)
    {
        juce::uint8 bytes[4];

        if (!readAt (offset, bytes, 4))
            break;

        if (startsWith (bytes, "ID3"))
        {
            juce::uint8 version[2];

            if (readAt (offset + 3, version, 2))
            {
                const int code = version[0] * 10 + version[1];

                if (code == 20 || code == 30 || code == 31 || code == 40)
                {
                    juce::uint8 size[4];

                    if (!readAt (offset + 6, size, 4))
                        return false;

                    offset += ((size[0] & 0x7f) << 21 | (size[1] & 0x7f) << 14 | (size[2] & 0x7f) << 7 |
                               (size[3] & 0x7f)) +
                              id3HeaderSize;
                    continue;
                }
            }

            offset += 3;
            continue;
        }

        FrameHeader header;

        if (!FrameHeader::parse (bytes, header))
        {
            ++offset;
            continue;
        }

        if (searching)
        {
            const auto following = checkFollowingFrames (offset, header);

            if (following == Following::end)
                break;

            if (following == Following::mismatch)
            {
                ++offset;
                continue;
            }
        }

        // A frame cut off by the end of the file, or beyond what the index's 32-bit fields hold,
        // ends the scan rather than being decoded from missing bytes.
        if ((totalLength >= 0 && offset + header.frameBytes > totalLength) ||
            offset + header.frameBytes > std::numeric_limits<juce::int32>::max() ||
            samples + header.samplesPerFrame > std::numeric_limits<juce::int32>::max())
            break;

        if (searching)
        {
            if (!readVbrHeader (offset, header))
                break;

            if (vbrHeaderFound || infoHeaderFound)
                skipSamples = header.samplesPerFrame;

            vbr = vbrHeaderFound;
            bitRate = header.bitRate;
            sampleRate = header.sampleRate;
            numChannels = (juce::uint16)header.getNumChannels();
            samplesPerFrame = header.samplesPerFrame;
            reference = header;
            searching = false;
            append (header);
        }
        else if (sameStream (header, reference))
        {
            mismatches = 0;
            append (header);
        }
        else if (index.size() < framesBeforeTolerance)
        {
            // Too few frames to trust: what looked like the stream was a chance pattern.
            searching = true;
            mismatches = 0;
            offset = (juce::int64)index.back().byteOffset + 1;
            samples = 0;
            index.clear();
            skipSamples = 0;
            vbr = vbrHeaderFound = infoHeaderFound = false;
        }
        else
        {
            if (mismatches == maxMismatches)
                break;

            ++mismatches;
            ++offset;
        }
    }

    input->setPosition (startPosition);

    if (numChannels == 0 || index.empty())
        return false;

    lengthInSamples = (juce::int32)samples;
    return true;
}
} // namespace quelbix
