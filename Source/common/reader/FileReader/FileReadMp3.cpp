#include "common/reader/FileReader/FileReadMp3.h"

#include <cstring>

namespace quelbix
{
namespace
{
using Library = Mpg123DynamicLibraryHandle;

constexpr int id3v1Size = 128;
// A decoder that emits nothing for this many calls in a row without new input is stuck.
constexpr int maxIdleDecodeCalls = 64;
// libmpg123's synthesis filter writes into a ring of 16 slots, one slot per 32 output samples of
// a channel, and the rounding of a sum depends on where in the ring it starts. A frame turns the
// ring by 12 (Layer I), 36 (Layers II and III of MPEG-1) or 18 slots (Layer III of MPEG-2): after
// 8 frames every kind is back where it started. Restarts happen a multiple of this many frames
// after the first audio frame, so the ring stands where decoding from the start has it.
constexpr int ringAlignFrames = 8;
// A Layer III frame's main data may begin up to this many bytes before its own (the bit
// reservoir: 9 bits of the side information in MPEG-1, 8 in MPEG-2).
constexpr int maxReservoirBytes = 511;
constexpr int maxReservoirBytesMpeg2 = 255;
constexpr int maxFrameBytes = 1441; // Layer III at 320 kbit/s and 32 kHz, padded
} // namespace

//==============================================================================
FileReadMp3::FileReadMp3()
    : library (Mpg123DynamicLibraryHandle::getInstance())
{
    inputBuffer.allocate (inputBufferSize, true);
    silence.allocate (maxSamplesPerFrame * 2, true);

    holdsLibrary = library.loadLibrary();

    if (holdsLibrary)
    {
        auto* init = library.getFunctions().init;

        if (init == nullptr || init() != Library::ok)
        {
            library.release();
            holdsLibrary = false;
        }
    }
}

FileReadMp3::~FileReadMp3()
{
    deleteDecoder();
    close();

    if (holdsLibrary)
        library.release();
}

bool FileReadMp3::analyze()
{
    const auto adopted = std::move (adoptedAnalysis);

    if (adopted != nullptr && stream != nullptr && adopted->facts.fileBytes == stream->getTotalLength())
    {
        frameIndex = std::move (adoptedIndex);
        apply (*adopted);
        partsDecodeAlike = true;
        return createDecoder (false);
    }

    FrameAnalyzer analyzer;

    if (!analyzer.analyze (frameIndex, stream.get()))
        return false;

    Analysis found;
    found.facts.fileBytes = stream->getTotalLength();
    found.lengthInSamples = analyzer.lengthInSamples;
    found.sampleRate = analyzer.sampleRate;
    found.numChannels = analyzer.numChannels;
    found.bitRate = analyzer.bitRate;
    found.facts.vbr = analyzer.vbr;
    found.facts.mpeg1 = analyzer.reference.mpeg1;
    found.facts.layer = analyzer.reference.layer;
    found.facts.channelMode = analyzer.reference.mode;
    found.facts.samplesPerFrame = analyzer.samplesPerFrame;
    found.facts.skipSamples = analyzer.skipSamples;
    apply (found);
    partsDecodeAlike = startsWithOwnMainData();
    return createDecoder (false);
}

bool FileReadMp3::startsWithOwnMainData()
{
    // Only Layer III has a bit reservoir.
    if (facts.layer != 1)
        return true;

    const int first = getFirstAudioFrame();

    if (first >= (int)frameIndex.size())
        return false;

    juce::uint8 bytes[7];

    if (!stream->setPosition (frameIndex[(size_t)first].byteOffset) || !readFully (*stream, bytes, 7))
        return false;

    // main_data_begin: the first 9 (MPEG-1) or 8 bits after the header and its checksum.
    const auto* sideInfo = bytes + ((bytes[1] & 1) == 0 ? 6 : 4);
    return (facts.mpeg1 ? (sideInfo[0] << 1 | sideInfo[1] >> 7) : sideInfo[0]) == 0;
}

void FileReadMp3::apply (const Analysis& analysis)
{
    facts = analysis.facts;
    lengthInSamples = analysis.lengthInSamples;
    sampleRate = analysis.sampleRate;
    numChannels = analysis.numChannels;
    bitsPerSample = 16;
    bytesPerSample = 2;
    gainLeft = gainRight = 1.0f / 32768.0f;
    bitRate = analysis.bitRate;
}

std::unique_ptr<AbstractReader> FileReadMp3::openAnother() const
{
    if (!openedFromPath || path.isEmpty() || frameIndex.empty() || !partsDecodeAlike)
        return nullptr;

    auto another = std::make_unique<FileReadMp3>();
    // Reads its parts from start to end in large pieces: a plain buffer serves that best.
    another->bufferMode = blockBuffered;
    another->adoptedAnalysis =
        std::make_unique<Analysis> (Analysis{facts, lengthInSamples, sampleRate, numChannels, bitRate});
    another->adoptedIndex = frameIndex;

    if (!another->open (path))
        return nullptr;

    return another;
}

void FileReadMp3::updateLengthFromFileSize (juce::int64 totalBytes)
{
    if (frameIndex.empty() || sampleRate <= 0)
        return;

    const auto& first = frameIndex.front();
    const auto& last = frameIndex.back();
    const auto span = (juce::int64)last.byteOffset + last.getByteSize() - first.byteOffset;
    const auto frames = (juce::int64)frameIndex.size();

    // Padded frames make the size of 44.1 kHz-family streams vary: take the average there.
    const double frameSize = (sampleRate % 11025 == 0 && span % frames != 0)
                                 ? bitRate * (facts.samplesPerFrame * 0.125) / sampleRate
                                 : (double)first.getByteSize();

    if (frameSize <= 0.0)
        return;

    const auto bytes = (double)(totalBytes - first.byteOffset - getTrailingTagSize());
    const auto length = std::floor (juce::jmax (0.0, bytes) / frameSize) * facts.samplesPerFrame;
    lengthInSamples = (juce::int32)juce::jmin (length, (double)std::numeric_limits<juce::int32>::max());
}

bool FileReadMp3::rescanFrames()
{
    FrameAnalyzer analyzer;
    return analyzer.analyze (frameIndex, stream.get());
}

int FileReadMp3::getTrailingTagSize()
{
    if (stream == nullptr)
        return 0;

    const auto total = stream->getTotalLength();
    juce::uint8 tag[3];

    if (total > id3v1Size && stream->setPosition (total - id3v1Size) && readFully (*stream, tag, 3) &&
        std::memcmp (tag, "TAG", 3) == 0)
        return id3v1Size;

    return 0;
}

//==============================================================================
bool FileReadMp3::createDecoder (bool)
{
    deleteDecoder();

    const auto& f = library.getFunctions();

    if (!holdsLibrary || f.newDecoder == nullptr || f.param == nullptr || f.formatNone == nullptr ||
        f.format == nullptr || f.openFeed == nullptr)
        return false;

    int error = 0;
    decoder = f.newDecoder (nullptr, &error);

    if (decoder == nullptr)
        return false;

    if (f.param (decoder, Library::paramVerbose, 0, 0.0) != Library::ok ||
        f.param (decoder, Library::paramFlags,
                 Library::flagSeekBuffer | Library::flagFuzzy | Library::flagQuiet, 0.0) != Library::ok ||
        f.param (decoder, Library::paramIndexSize, -1, 0.0) != Library::ok ||
        f.formatNone (decoder) != Library::ok ||
        f.format (decoder, sampleRate, numChannels, Library::encodingSigned16) != Library::ok ||
        f.openFeed (decoder) != Library::ok)
    {
        deleteDecoder();
        return false;
    }

    // Decode the first audio frame once: a stream whose output format the decoder refuses is
    // rejected now rather than read as silence.
    const int first = getFirstAudioFrame();
    bool refused = false;

    if (first < (int)frameIndex.size())
    {
        currentFrame = first;
        decoderRefusedFormat = false;
        decodeFrame (frameIndex[(size_t)first].firstSample, first, true);
        refused = decoderRefusedFormat;
    }

    streamOpen = false;
    currentFrame = -1;
    nextSample = -1;
    bufferPosition = bufferCount = 0;
    decodeBuffer = nullptr;

    if (refused)
    {
        deleteDecoder();
        return false;
    }

    return true;
}

void FileReadMp3::deleteDecoder()
{
    if (decoder != nullptr && holdsLibrary)
        if (auto* deleteFunction = library.getFunctions().deleteDecoder)
            deleteFunction (decoder);

    decoder = nullptr;
    streamOpen = false;
    decodeBuffer = nullptr;
}

int FileReadMp3::getFrameLength (int index) const
{
    const auto next = (size_t)index + 1 < frameIndex.size() ? frameIndex[(size_t)index + 1].firstSample
                                                            : juce::jmax (lengthInSamples, facts.skipSamples);
    return juce::jmax (0, next - frameIndex[(size_t)index].firstSample);
}

int FileReadMp3::restartFrameFor (int wanted, int notAfter) const
{
    const int firstAudio = getFirstAudioFrame();

    // The wanted frame's output depends on the overlap and the synthesis history that the frames
    // before it leave (MPEG-2 Layer III carries one granule per frame, Layer I turns the ring only
    // 12 slots): two frames suffice, one more is kept for good measure.
    const int start = juce::jmin (notAfter, wanted - 3);
    // A Layer III restart is preceded by a made-up frame that stands for the frame before it.
    const int lead = facts.layer == 1 ? 1 : 0;

    if (start - lead <= firstAudio)
        return firstAudio;

    const int aligned = firstAudio + lead + ((start - lead - firstAudio) / ringAlignFrames) * ringAlignFrames;

    if (lead == 0)
        return aligned;

    // The made-up frame carries the reservoir that a straight decode has at the restart; close to
    // the start there is less than a full one, and decoding from the start is what gives that.
    const int reservoir = getReservoirBytes();
    int bytes = 0;

    for (int k = aligned - 1; k >= firstAudio && bytes < reservoir; --k)
        bytes += getMainDataBytes (frameIndex[(size_t)k].getByteSize(), true);

    return bytes >= reservoir ? aligned : firstAudio;
}

int FileReadMp3::getReservoirBytes() const noexcept
{
    return facts.mpeg1 ? maxReservoirBytes : maxReservoirBytesMpeg2;
}

int FileReadMp3::getSideInfoBytes() const noexcept
{
    FrameHeader layerThree;
    layerThree.layer = 1;
    layerThree.mpeg1 = facts.mpeg1;
    layerThree.mode = facts.channelMode;
    return layerThree.getSideInfoSize();
}

int FileReadMp3::getMainDataBytes (int frameBytes, bool withCrc) const
{
    return juce::jmax (0, frameBytes - 4 - (withCrc ? 2 : 0) - getSideInfoBytes());
}

bool FileReadMp3::feedReservoirFrame (int start)
{
    // The main data of the frames before start, the newest last, as the reservoir holds it.
    juce::uint8 reservoir[maxReservoirBytes];
    const int wanted = getReservoirBytes();
    int have = 0;

    for (int k = start - 1; k >= getFirstAudioFrame() && have < wanted; --k)
    {
        const auto& entry = frameIndex[(size_t)k];
        juce::uint8 header[4];

        if (!stream->setPosition (entry.byteOffset) || !readFully (*stream, header, 4))
            return false;

        const bool crc = (header[1] & 1) == 0;
        const int take = juce::jmin (getMainDataBytes (entry.getByteSize(), crc), wanted - have);
        have += take;

        if (!stream->setPosition ((juce::int64)entry.byteOffset + entry.getByteSize() - take) ||
            !readFully (*stream, reservoir + maxReservoirBytes - have, take))
            return false;
    }

    // The frame: start's header without a checksum, at the lowest bit rate whose frame holds the
    // side information, four zero bytes (so it never reads as a Xing or Info tag) and the
    // reservoir. Its side information is all zero: no main data of its own, a silent granule that
    // turns the synthesis ring as any frame does.
    juce::uint8 header[4];

    if (!stream->setPosition (frameIndex[(size_t)start].byteOffset) || !readFully (*stream, header, 4))
        return false;

    header[1] |= 1;
    header[2] &= 0x0d; // bit-rate index and padding cleared
    FrameHeader parsed;
    const int needed = 4 + getSideInfoBytes() + 4 + have;

    for (int rateIndex = 1; rateIndex <= 14; ++rateIndex)
    {
        header[2] = (juce::uint8) ((header[2] & 0x0f) | (rateIndex << 4));

        if (FrameHeader::parse (header, parsed) && parsed.frameBytes >= needed)
            break;
    }

    if (parsed.frameBytes < needed || parsed.frameBytes > maxFrameBytes)
        return false;

    juce::uint8 frame[maxFrameBytes] = {};
    std::memcpy (frame, header, 4);
    std::memcpy (frame + parsed.frameBytes - have, reservoir + maxReservoirBytes - have, (size_t)have);
    library.getFunctions().feed (decoder, frame, (size_t)parsed.frameBytes);
    return true;
}

int FileReadMp3::getFirstAudioFrame() const
{
    int index = 0;

    while (index < (int)frameIndex.size() && frameIndex[(size_t)index].firstSample < facts.skipSamples)
        ++index;

    return index;
}

bool FileReadMp3::feedBytes (juce::int64 offset, int numBytes)
{
    if (stream == nullptr || !stream->setPosition (offset))
        return false;

    int got = 0;

    while (got < numBytes)
    {
        const int n = stream->read (inputBuffer.get() + got, numBytes - got);

        if (n <= 0)
            break;

        got += n;
    }

    if (got == 0)
        return false;

    library.getFunctions().feed (decoder, inputBuffer.get(), (size_t)got);
    return true;
}

bool FileReadMp3::feedFrame (int index)
{
    const auto& entry = frameIndex[(size_t)index];
    return feedBytes (entry.byteOffset, juce::jmin (entry.getByteSize(), inputBufferSize));
}

bool FileReadMp3::deliver (int sample, int index, const void* values, int numValues)
{
    currentFrame = index + 1;
    bufferPosition = (sample - frameIndex[(size_t)index].firstSample) * juce::jmax (1, (int)numChannels);
    bufferCount = numValues;
    decodeBuffer = const_cast<void*> (values);
    return bufferCount > 0;
}

bool FileReadMp3::decodeFrame (int sample, int frameIndexToDecode, bool seek)
{
    bufferPosition = 0;
    bufferCount = 0;

    const auto& f = library.getFunctions();

    if (!holdsLibrary || decoder == nullptr || f.decodeFrame == nullptr || f.feed == nullptr ||
        f.openFeed == nullptr)
        return false;

    const int entries = (int)frameIndex.size();

    if (seek || !streamOpen)
    {
        // A fresh stream state: the ring, the overlap and the reservoir start empty, and refill
        // from the frames fed before the wanted one.
        f.openFeed (decoder);
        streamOpen = true;
        streamFirstFrame = -1;
        nextFeed = juce::jlimit (0, entries,
                                 restartFrameFor (juce::jmax (0, (int)currentFrame), frameIndexToDecode));
        flushedTail = false;

        if (facts.layer == 1 && nextFeed > getFirstAudioFrame() && nextFeed < entries)
        {
            // Its output stands for the frame before the restart and is dropped with the pre-roll.
            if (!feedReservoirFrame (nextFeed))
                return false;

            streamFirstFrame = nextFeed - 1;
        }
    }

    const int wanted = juce::jmax (0, (int)currentFrame);

    if (wanted >= entries)
        return false;

    // A tag frame holds no audio: it plays as silence and is never fed.
    if (frameIndex[(size_t)wanted].firstSample < facts.skipSamples)
    {
        nextFeed = juce::jmax (nextFeed, getFirstAudioFrame());
        const int values = juce::jmin (getFrameLength (wanted) * (int)numChannels, maxSamplesPerFrame * 2);
        return deliver (sample, wanted, silence.get(), values);
    }

    for (int idleCalls = 0; idleCalls < maxIdleDecodeCalls; ++idleCalls)
    {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = f.decodeFrame (decoder, &number, &audio, &bytes);

        if (result == Library::ok && bytes > 0 && audio != nullptr && streamFirstFrame >= 0)
        {
            // The decoder numbers its frames from the first one fed since the restart; it holds
            // frames back until it has seen the next header, so its output trails the input.
            const auto index = (juce::int64)streamFirstFrame + number;

            if (index >= entries)
                return false;

            if (index >= wanted)
                return deliver (sample, (int)index, audio, (int)(bytes / sizeof (juce::int16)));

            continue; // pre-roll: settles the decoder, output dropped
        }

        if (result == Library::ok || result == Library::newFormat)
            continue;

        if (result != Library::needMore && f.errcode != nullptr &&
            f.errcode (decoder) == Library::badOutputFormat)
        {
            decoderRefusedFormat = true;
            return false;
        }

        nextFeed = juce::jmax (nextFeed, getFirstAudioFrame());

        if (nextFeed < entries)
        {
            if (streamFirstFrame < 0)
                streamFirstFrame = nextFeed;

            feedFrame (nextFeed++);
            idleCalls = -1;
            continue;
        }

        // Everything is fed: a last header lets the decoder release the frame it holds back.
        if (!flushedTail && streamFirstFrame >= 0)
        {
            flushedTail = true;
            feedBytes (frameIndex[(size_t)nextFeed - 1].byteOffset, 4);
            continue;
        }

        return false;
    }

    return false;
}

//==============================================================================
std::unique_ptr<AbstractReader> FileReadMp3Factory::createReader (const juce::String& path)
{
    if (hasExtension (path, {".MP3"}))
        return std::make_unique<FileReadMp3>();

    return nullptr;
}
} // namespace quelbix
