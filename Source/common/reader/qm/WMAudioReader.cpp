/*
 * Reads 16-bit audio from an ISourceReader as a juce::AudioFormatReader, turning decoded chunks
 * into 32-bit integer samples. readSamples keeps one decoded chunk as a buffer covering file
 * samples [bufferStart, bufferEnd). A read that continues at bufferEnd asks for the next chunk;
 * any other position steps back by a pre-roll, repositions the decoder and places the first useful
 * chunk by its timestamp. startOffset, found by a scan at construction, maps timestamps to file
 * samples. Corrupt data rebuilds the decoder, timeouts rebuild it or wait longer, and repeated
 * failures stop decoding so that later reads return silence.
 */
#include "common/reader/qm/WMAudioReader.h"

#include "common/RegularFileInputStream.h"

#include <cmath>

namespace qm::WindowsMediaCodec
{
namespace
{
constexpr juce::int64 hundredNsPerSecond = 10000000;
// Sets the block size of the start-offset scan and the granularity of the pre-roll before a jump.
constexpr int scanBlockFrames = 2048;
constexpr int resetAttempts = 5;
constexpr int timeoutsBeforePatience = 3;
constexpr int maxNextPointerRetries = 3;

juce::String currentThreadName()
{
    if (auto* thread = juce::Thread::getCurrentThread())
        return thread->getThreadName();

    return {};
}

// Threads not created by JUCE never report that they should exit.
bool currentThreadShouldExit()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->threadShouldExit();
}

// Skips a null channel array, a non-positive count and each null channel pointer.
void clearChannels (int* const* channels, int numChannels, int offset, juce::int64 numSamples)
{
    if (channels == nullptr || numSamples <= 0)
        return;

    for (int c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr)
            std::fill_n (channels[c] + offset, (size_t)numSamples, 0);
}
} // namespace

// What one readSamples call carries from pass to pass.
struct WMAudioReader::Call
{
    int* const* dest = nullptr;
    int numDestChannels = 0;
    int destOffset = 0;
    juce::int64 pos = 0;
    juce::int64 remaining = 0;
    // Frames decoded ahead of a jumped-to position, so the decoder has settled before the wanted
    // samples.
    juce::int64 preroll = 0;
    bool seeking = false;
    // True only for the pass that repositioned the decoder; a pass that drops pre-roll chunks
    // leaves it false.
    bool jumped = false;
    juce::int64 stepBack = 0;
    juce::int64 toDiscard = 0;
    int nextPointerRetries = 0;
    int corruptResets = 0;
    int waitMs = initialWaitMs;
    juce::String prefix;

    // A reset or retry gives up the jump in progress: the next pass repositions the new decoder.
    void abandonSeek (WMAudioReader& reader)
    {
        if (seeking)
        {
            seeking = false;
            pos += stepBack;
        }

        // Emptying the buffer makes the next pass treat the position as a jump, so the rebuilt
        // decoder gets repositioned.
        if (!jumped)
            reader.bufferEnd = reader.bufferStart;
    }
};

WMAudioReader::WMAudioReader (juce::InputStream* in, std::shared_ptr<ISourceReaderFactory> factoryToUse,
                              const juce::String& formatName, int trackId)
    : juce::AudioFormatReader (in, formatName)
    , factory (std::move (factoryToUse))
    , audioTrackId (trackId)
{
    sampleRate = 0;
    bitsPerSample = 0;
    lengthInSamples = 0;
    numChannels = 0;
    usesFloatingPointData = false;

    // A sampleRate of 0 marks the reader unusable: every later readSamples call returns false.
    if (input != nullptr && factory != nullptr && openSourceReader() && sampleRate > 0)
        scanStartOffset();
    else
        sampleRate = 0;
}

WMAudioReader::~WMAudioReader()
{
    // The source reader holds a reference to the byte stream, so it is released first.
    sourceReader.reset();
    byteStream.reset();
}

bool WMAudioReader::isCorrupt (ISourceReader::Result result) noexcept
{
    // A missing output type is handled like corrupt data, so it also leads to a rebuilt decoder.
    return result == ISourceReader::corruptData || result == ISourceReader::outputTypeNotSet;
}

bool WMAudioReader::openSourceReader()
{
    if (sourceReader != nullptr)
    {
        const auto flushed = sourceReader->flush();

        // If the old reader cannot be flushed for any other reason, it is kept and no new one is
        // made.
        if (flushed != ISourceReader::ok && !isCorrupt (flushed))
            return false;
    }

    // The old reader goes before its byte stream is replaced, because it refers to that stream.
    sourceReader.reset();
    byteStream = std::make_unique<JuceIMFByteStream> (*input);
    sourceReader = factory->create (*byteStream, audioTrackId);

    ISourceReader::MediaType type;
    juce::int64 duration = 0;

    if (sourceReader == nullptr || sourceReader->selectAudioStream (type) != ISourceReader::ok ||
        type.numChannels <= 0 || type.bitsPerSample != 16 ||
        sourceReader->getDuration (duration) != ISourceReader::ok || duration < 0)
    {
        sourceReader.reset();
        return false;
    }

    // A type without a rate keeps the rate found by an earlier open.
    if (type.sampleRate > 0)
        sampleRate = type.sampleRate;

    numChannels = (unsigned int)type.numChannels;
    bitsPerSample = (unsigned int)type.bitsPerSample;

    const auto rate = (juce::int64)sampleRate;
    // Duration is in 100 ns units. For example, 44100 Hz and 25,000,000 units give 44100 ×
    // 25,000,000 / 10,000,000 = 110,250 samples; a product that would overflow saturates instead.
    lengthInSamples = rate > 0 && duration > std::numeric_limits<juce::int64>::max() / rate
                          ? std::numeric_limits<juce::int64>::max() / hundredNsPerSecond
                          : rate * duration / hundredNsPerSecond;
    return true;
}

ISourceReader::Result WMAudioReader::positionSourceReader (juce::int64 sample)
{
    if (sourceReader == nullptr || sampleRate <= 0)
        return ISourceReader::failed;

    if (const auto flushed = sourceReader->flush(); flushed != ISourceReader::ok)
        return flushed;

    // A damaged stream may stamp its start years in: the time saturates rather than overflows.
    const auto samples = juce::jmax ((juce::int64)0, sample + startOffset);
    const auto rate = (juce::int64)sampleRate;
    // Seconds and the leftover samples are converted apart to keep the product small. For example,
    // at 44100 Hz, sample 66150 gives 1 s plus 22050 samples, which is 10,000,000 + 5,000,000 =
    // 15,000,000.
    const auto seconds = samples / rate;
    const auto time = seconds >= std::numeric_limits<juce::int64>::max() / hundredNsPerSecond - 1
                          ? std::numeric_limits<juce::int64>::max()
                          : seconds * hundredNsPerSecond + samples % rate * hundredNsPerSecond / rate;
    return sourceReader->setCurrentPosition (time);
}

void WMAudioReader::scanStartOffset()
{
    positionSourceReader (0);

    // Decodes from the start until a chunk with a non-zero timestamp fixes the start offset; a
    // stream that ends or stops first keeps the offset found so far.
    for (juce::int64 p = 0; firstSampleTime == 0 && !decodingStopped && !endOfStreamSeen;
         p += scanBlockFrames)
    {
        // A null destination gives no channels, so copyOut only advances the position while
        // placeChunk records timestamps.
        if (!readSamples (nullptr, 0, 0, p, scanBlockFrames))
        {
            startOffset = 0;
            firstSampleTime = -1;
            break;
        }
    }

    // The buffer and the end flag are reset, so the first real read starts afresh from a
    // repositioned decoder.
    bufferStart = bufferEnd = 0;
    endOfStreamSeen = false;
    positionSourceReader (0);
}

juce::int64 WMAudioReader::sampleAtTime (juce::int64 timestamp) const
{
    // Nearest sample: a ceiling would put the audio after a jump one sample late.
    return std::llround ((double)timestamp / (double)hundredNsPerSecond * sampleRate);
}

juce::String WMAudioReader::getFileName() const
{
    if (auto* file = dynamic_cast<common::RegularFileInputStream*> (input))
        return file->getFile().getFileName().quoted();

    return juce::String ("<unknown>").quoted();
}

bool WMAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    if (sampleRate <= 0)
        return false;

    if (decodingStopped)
    {
        clearChannels (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
        return true;
    }

    // A decoder that could not be rebuilt after a failure is gone for good.
    if (sourceReader == nullptr)
    {
        clearChannels (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
        return false;
    }

    Call call;
    call.dest = destChannels;
    call.numDestChannels = destChannels != nullptr ? numDestChannels : 0;
    call.destOffset = startOffsetInDestBuffer;
    call.pos = startSampleInFile;
    call.remaining = numSamples;
    // Rounds |startOffset| up to whole blocks and adds one block. For example, an offset of 0
    // gives 2048 frames and an offset of 1024 gives 4096.
    call.preroll = scanBlockFrames * (1 + (std::abs (startOffset) + scanBlockFrames - 1) / scanBlockFrames);

    while (call.remaining > 0)
    {
        if (currentThreadShouldExit())
            return false;

        call.prefix = currentThreadName();

        if (!(bufferStart <= call.pos && call.pos < bufferEnd))
        {
            call.jumped = false;

            // Reading on from bufferEnd is sequential and needs no reposition. While pre-roll
            // chunks are still being dropped, no new jump starts.
            if (!call.seeking && call.pos != bufferEnd)
            {
                call.jumped = true;
                call.stepBack = juce::jmin (call.pos, call.preroll);
                call.pos -= call.stepBack;
                call.toDiscard = call.stepBack;
                call.seeking = true;
                // The chunk in hand must not serve the pre-roll's positions.
                bufferStart = bufferEnd = call.pos;

                const auto positioned = positionSourceReader (call.pos);

                if (positioned != ISourceReader::ok)
                {
                    if (!isCorrupt (positioned))
                        return false;

                    const auto next = handleCorruptData (call);

                    if (next != Next::retry)
                        return next == Next::stop;

                    continue;
                }
            }

            const auto next = requestAndWait (call);

            if (next == Next::retry)
                continue;

            if (next != Next::carryOn)
                return next == Next::stop;

            const auto frameBytes = (juce::int64)numChannels * 2;
            const auto frames = (juce::int64)chunk.bytes.getSize() / frameBytes;
            bool fromSeek = call.jumped;

            if (call.seeking)
            {
                // Whole chunks inside the pre-roll are dropped. The first chunk that reaches past
                // it ends the seek and is placed by its timestamp rather than trimmed.
                if (!chunk.endOfStream && call.toDiscard >= frames)
                {
                    call.toDiscard -= frames;
                    continue;
                }

                call.seeking = false;
                call.pos += call.stepBack;
                fromSeek = true;
            }

            if (placeChunk (call, fromSeek) == Next::fail)
                return false;
        }

        copyOut (call);
    }

    return true;
}

WMAudioReader::Next WMAudioReader::requestAndWait (Call& call)
{
    const auto requested = sourceReader->requestChunk();

    if (requested != ISourceReader::ok)
    {
        juce::Logger::writeToLog (call.prefix + " ReadSample() fails. (0x" +
                                  juce::String::toHexString ((int)requested) + ")");

        if (!isCorrupt (requested))
            return Next::fail;

        juce::Logger::writeToLog ("Invalid or corrupt data was encountered @ " + juce::String (call.pos));
        return handleCorruptData (call);
    }

    if (!sourceReader->waitForChunk (call.waitMs, chunk))
        return handleTimeout (call);

    // The timeout count is a member, so it runs across calls and is cleared only by a chunk that
    // arrives or by the switch to patient waits.
    timeoutCount = 0;
    return Next::carryOn;
}

WMAudioReader::Next WMAudioReader::handleCorruptData (Call& call)
{
    // A decoder that keeps hitting corrupt data would otherwise be rebuilt forever on one call.
    if (++call.corruptResets > maxCorruptResetsPerCall)
        return stopDecoding (call) ? Next::stop : Next::fail;

    if (!openSourceReader())
        return Next::fail;

    call.abandonSeek (*this);
    return Next::retry;
}

WMAudioReader::Next WMAudioReader::handleTimeout (Call& call)
{
    juce::Logger::outputDebugString (call.prefix + " ReadSample timeouts.");

    // The first two timeouts in a row rebuild the decoder, with up to five tries each. The third
    // switches to a longer wait without rebuilding.
    if (++timeoutCount < timeoutsBeforePatience)
    {
        juce::Logger::outputDebugString (call.prefix + " reset decoder.");

        for (int attempt = 0; attempt < resetAttempts && !openSourceReader(); ++attempt)
        {
        }

        if (sourceReader == nullptr)
            return Next::fail;

        juce::Logger::outputDebugString (call.prefix + " retry ReadSample().");
        call.abandonSeek (*this);
        return Next::retry;
    }

    timeoutCount = 0;

    if (++call.nextPointerRetries > maxNextPointerRetries)
        return stopDecoding (call) ? Next::stop : Next::fail;

    juce::Logger::outputDebugString (call.prefix + " retry ReadSample() from the next file pointer. (" +
                                     juce::String (call.nextPointerRetries) + ")");
    call.waitMs = patientWaitMs;
    return Next::retry;
}

bool WMAudioReader::stopDecoding (Call& call)
{
    juce::Logger::writeToLog (call.prefix + " Stop decoding. " + getFileName() + " maybe corrupt?");
    decodingStopped = true;
    // Only the rest of this call is silenced here; later calls are silenced by the decodingStopped
    // check in readSamples.
    clearChannels (call.dest, call.numDestChannels, call.destOffset, call.remaining);
    call.remaining = 0;
    return true;
}

WMAudioReader::Next WMAudioReader::placeChunk (Call& call, bool fromSeek)
{
    const auto frameBytes = (juce::int64)numChannels * 2;

    if (chunk.endOfStream)
    {
        keepEndOfStream (call.pos);
        return Next::carryOn;
    }

    if (fromSeek)
    {
        // The timestamp is turned into a file sample by removing the start offset found at
        // construction.
        auto first = sampleAtTime (chunk.timestamp) - startOffset;

        // Chunks that end before the wanted position are skipped with a short wait. Any failure
        // here fails the read without a rebuild.
        while (call.pos > first + (juce::int64)chunk.bytes.getSize() / frameBytes)
        {
            if (sourceReader->requestChunk() != ISourceReader::ok ||
                !sourceReader->waitForChunk (seekSkipWaitMs, chunk))
                return Next::fail;

            if (chunk.endOfStream)
            {
                keepEndOfStream (call.pos);
                return Next::carryOn;
            }

            first = sampleAtTime (chunk.timestamp) - startOffset;
        }

        bufferStart = first;
    }
    else
    {
        // In the scan, chunks at pos 0 stamped 0 leave the offset at 0 and the scan running. If
        // the chunk placed at pos 2048 is stamped sample 2000, the offset becomes 2000 − 2048 =
        // −48, which lowers it, and the scan ends.
        if (firstSampleTime == 0)
        {
            const auto t0 = sampleAtTime (chunk.timestamp);
            firstSampleTime = t0;

            if (call.pos == 0)
                startOffset = t0;
            else if (t0 - call.pos < startOffset)
                startOffset = t0 - call.pos;
        }

        // Sequential chunks are laid end to end, whatever their timestamps say.
        bufferStart = bufferEnd;
    }

    keepChunk();
    return Next::carryOn;
}

void WMAudioReader::keepChunk()
{
    decodedChannels = (int)numChannels;
    // The buffer only grows, so its capacity is reused across chunks.
    const auto values = chunk.bytes.getSize() / sizeof (juce::int16);

    if (values > decodedCapacity)
    {
        decodedData.realloc (values);
        decodedCapacity = values;
    }

    if (values > 0)
        std::memcpy (decodedData.get(), chunk.bytes.getData(), values * sizeof (juce::int16));

    bufferEnd = bufferStart + (juce::int64) (values / (size_t)decodedChannels);
}

void WMAudioReader::keepEndOfStream (juce::int64 pos)
{
    decodedChannels = (int)numChannels;
    // Silence of endOfStreamFrames frames is stored at the position, so reads past the end still
    // progress, and the flag ends the start-offset scan.
    const auto values = (size_t)endOfStreamFrames * (size_t)decodedChannels;

    if (values > decodedCapacity)
    {
        decodedData.realloc (values);
        decodedCapacity = values;
    }

    std::fill_n (decodedData.get(), values, (juce::int16)0);
    bufferStart = pos;
    bufferEnd = pos + endOfStreamFrames;
    endOfStreamSeen = true;
}

void WMAudioReader::copyOut (Call& call)
{
    // A buffer that starts after the position is read from its start; from then takes the later of
    // the two.
    const auto off = juce::jmax ((juce::int64)0, call.pos - bufferStart);
    const auto from = juce::jmax (call.pos, bufferStart);
    const auto n = juce::jmax ((juce::int64)0, juce::jmin (bufferEnd - bufferStart - off, call.remaining));

    for (int c = 0; c < call.numDestChannels; ++c)
    {
        auto* out = call.dest[c];

        if (out == nullptr)
            continue;

        // Destination channels beyond the decoded ones repeat the last decoded channel, so mono
        // fills both sides of a stereo destination.
        const auto source = juce::jmin (c, decodedChannels - 1);

        for (juce::int64 j = 0; j < n; ++j)
            out[call.destOffset + j] = (int)decodedData[(off + j) * decodedChannels + source] * 65536;
    }

    call.pos = from + n;
    call.destOffset += (int)n;
    call.remaining -= n;
}
} // namespace qm::WindowsMediaCodec
