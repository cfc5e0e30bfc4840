#include "common/player/LoopingSource.h"

#include <utility>

namespace common::player
{
namespace
{
// As long as JUCE's transport fades a stop.
constexpr int fadeSamples = 256;
} // namespace

LoopingSource::RangeLooper::RangeLooper (juce::PositionableAudioSource& sourceToLoop)
    : source (sourceToLoop)
{
}

bool LoopingSource::RangeLooper::setLoop (juce::Range<juce::int64> range, bool shouldLoop)
{
    const auto before = getSpan();
    loopStart = range.getStart();
    loopEnd = range.getEnd();
    looping = shouldLoop;

    const auto after = getSpan();
    return after.start != before.start || after.end != before.end || after.loops != before.loops;
}

LoopingSource::RangeLooper::Span LoopingSource::RangeLooper::getSpan() const
{
    const auto length = source.getTotalLength();
    const auto start = loopStart.load();
    const auto end = juce::jmin (loopEnd.load(), length);

    if (end <= start)
        return {0, length, false};

    return {start, end, looping.load()};
}

juce::int64 LoopingSource::RangeLooper::mapPosition (juce::int64 runningPosition) const
{
    const auto span = getSpan();

    if (!span.loops || runningPosition < span.end)
        return runningPosition;

    return span.start + (runningPosition - span.start) % (span.end - span.start);
}

juce::int64 LoopingSource::RangeLooper::getTotalLength() const
{
    const auto span = getSpan();
    return span.loops ? std::numeric_limits<juce::int64>::max() / 4 : span.end;
}

void LoopingSource::RangeLooper::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    source.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void LoopingSource::RangeLooper::releaseResources()
{
    source.releaseResources();
}

void LoopingSource::RangeLooper::readSource (const juce::AudioSourceChannelInfo& info, juce::int64 from,
                                             int offset, int count)
{
    if (source.getNextReadPosition() != from)
        source.setNextReadPosition (from);

    source.getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, info.startSample + offset, count));
}

void LoopingSource::RangeLooper::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto span = getSpan();
    const auto first = position.load();
    position = first + info.numSamples;
    int done = 0;

    while (done < info.numSamples)
    {
        const auto at = mapPosition (first + done);

        if (at < 0)
        {
            const auto count = (int)juce::jmin ((juce::int64)info.numSamples - done, -at);
            info.buffer->clear (info.startSample + done, count);
            done += count;
        }
        else if (at >= span.end)
        {
            // Past the end of a one-shot: silence, and the transport sees the end and stops.
            info.buffer->clear (info.startSample + done, info.numSamples - done);
            break;
        }
        else
        {
            const auto count = (int)juce::jmin ((juce::int64)info.numSamples - done, span.end - at);
            readSource (info, at, done, count);
            done += count;
        }
    }
}

//==============================================================================
LoopingSource::LoopingSource()
    : fade (2, fadeSamples)
{
}

LoopingSource::~LoopingSource()
{
    setSource (nullptr);
    releaseResources();
}

double LoopingSource::getRatio() const noexcept
{
    const auto rate = preparedRate.load();
    return rate > 0.0 && sourceRate > 0.0 ? rate / sourceRate : 1.0;
}

void LoopingSource::updateLooper()
{
    if (looper != nullptr && looper->setLoop (sourceRange, loopingWanted))
        readAheadStale = true;
}

void LoopingSource::setSource (juce::PositionableAudioSource* newSource, int readAheadSize,
                               juce::TimeSliceThread* readAheadThread, double sourceSampleRateToCorrectFor,
                               int maxNumChannels)
{
    // Whole and once: the range of the source before has nothing to do with this one, and the
    // read-ahead starts at once.
    sourceRate = sourceSampleRateToCorrectFor;
    sourceRange = {};
    readAheadStale = false;

    std::unique_ptr<RangeLooper> newLooper;
    std::unique_ptr<juce::BufferingAudioSource> newReadAhead;
    std::unique_ptr<juce::ResamplingAudioSource> newResampler;
    juce::PositionableAudioSource* newPositionable = nullptr;
    juce::AudioSource* newMaster = nullptr;

    if (newSource != nullptr)
    {
        // The loop is set before the read-ahead reads anything: what it buffers past the loop end
        // is the loop's start, or silence.
        newLooper = std::make_unique<RangeLooper> (*newSource);
        newLooper->setLoop (sourceRange, loopingWanted);
        newPositionable = newLooper.get();

        if (readAheadSize > 0)
        {
            jassert (readAheadThread != nullptr);
            newReadAhead = std::make_unique<juce::BufferingAudioSource> (
                newPositionable, *readAheadThread, false, readAheadSize, maxNumChannels);
            newPositionable = newReadAhead.get();
        }

        newPositionable->setNextReadPosition (0);
        newMaster = newPositionable;

        if (sourceSampleRateToCorrectFor > 0.0)
        {
            newResampler =
                std::make_unique<juce::ResamplingAudioSource> (newPositionable, false, maxNumChannels);
            newMaster = newResampler.get();
        }

        if (sourcesPrepared)
        {
            if (newResampler != nullptr)
                newResampler->setResamplingRatio (sourceSampleRateToCorrectFor / preparedRate);

            newMaster->prepareToPlay (blockSize, preparedRate);
        }
    }

    juce::AudioSource* oldMaster = nullptr;

    {
        const juce::ScopedLock sl (callbackLock);
        std::swap (looper, newLooper);
        std::swap (readAheadSource, newReadAhead);
        std::swap (resampler, newResampler);
        oldMaster = std::exchange (master, newMaster);
        positionable = newPositionable;
        playing = false;
    }

    // A stop's fade, already rendered, still plays.
    if (oldMaster != nullptr)
        oldMaster->releaseResources();

    // Each before the one it reads from.
    newResampler.reset();
    newReadAhead.reset();
    newLooper.reset();
}

void LoopingSource::start()
{
    // Only this thread sets the source and starts; the audio thread only stops.
    if (playing || master == nullptr)
        return;

    // Stopped, the audio thread reads nothing of the sources, and this thread is the one that
    // would render a stop's fade: the read-ahead may be filled anew without the lock. Releasing it
    // empties its buffer (preparing alone keeps what a buffer of the same size holds), and
    // preparing it reads from the position set for this start.
    if (readAheadStale && readAheadSource != nullptr && sourcesPrepared)
    {
        master->releaseResources();
        master->prepareToPlay (blockSize, preparedRate);
    }

    readAheadStale = false;

    {
        const juce::ScopedLock sl (callbackLock);
        playing = true;
    }

    sendChangeMessage();
}

void LoopingSource::stop()
{
    {
        const juce::ScopedLock sl (callbackLock);

        if (!playing)
            return;

        playing = false;

        // The block the device would have played next, had it asked, begins with the fade: it is
        // rendered now, from the read-ahead's buffer, and added to the device's next block.
        if (master != nullptr && sourcesPrepared)
        {
            const juce::AudioSourceChannelInfo info (&fade, 0, fadeSamples);
            render (info);

            for (int c = fade.getNumChannels(); --c >= 0;)
                fade.applyGainRamp (c, 0, fadeSamples, 1.0f, 0.0f);

            fadeLength = fadeSamples;
            fadePlayed = 0;
        }
    }

    sendChangeMessage();
}

void LoopingSource::render (const juce::AudioSourceChannelInfo& info)
{
    master->getNextAudioBlock (info);

    const auto newGain = gain.load();

    for (int c = info.buffer->getNumChannels(); --c >= 0;)
        info.buffer->applyGainRamp (c, info.startSample, info.numSamples, lastGain, newGain);

    lastGain = newGain;
}

void LoopingSource::addFade (const juce::AudioSourceChannelInfo& info)
{
    const auto count = juce::jmin (info.numSamples, fadeLength - fadePlayed);

    if (count <= 0)
        return;

    for (int c = juce::jmin (fade.getNumChannels(), info.buffer->getNumChannels()); --c >= 0;)
        info.buffer->addFrom (c, info.startSample, fade, c, fadePlayed, count);

    fadePlayed += count;
}

void LoopingSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl (callbackLock);

    if (master != nullptr && playing)
    {
        render (info);

        // Past the end of a one-shot.
        if (positionable->getNextReadPosition() > positionable->getTotalLength() + 1 &&
            !positionable->isLooping())
        {
            playing = false;
            sendChangeMessage();
        }
    }
    else
    {
        info.clearActiveBufferRegion();
        lastGain = gain.load();
    }

    addFade (info);
}

void LoopingSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (callbackLock);

    preparedRate = sampleRate;
    blockSize = samplesPerBlockExpected;

    if (master != nullptr)
        master->prepareToPlay (samplesPerBlockExpected, sampleRate);

    if (resampler != nullptr && sourceRate > 0.0)
        resampler->setResamplingRatio (sourceRate / sampleRate);

    sourcesPrepared = true;
    // A device opened anew does not go on from the last one's sound.
    fadePlayed = fadeLength;
}

void LoopingSource::releaseResources()
{
    const juce::ScopedLock sl (callbackLock);

    if (master != nullptr)
        master->releaseResources();

    sourcesPrepared = false;
    fadePlayed = fadeLength;
}

void LoopingSource::setLoopRange (juce::Range<juce::int64> range)
{
    const auto ratio = getRatio();
    const auto start = range.getStart();
    const auto end = juce::jmax (start, range.getEnd());
    sourceRange = {(juce::int64) ((double)start / ratio), (juce::int64) ((double)end / ratio)};
    updateLooper();

    if (!isPlaying() && looper != nullptr)
        setNextReadPosition (start);
}

juce::Range<juce::int64> LoopingSource::getLoopRange() const
{
    const auto ratio = getRatio();
    return {(juce::int64) ((double)sourceRange.getStart() * ratio),
            (juce::int64) ((double)sourceRange.getEnd() * ratio)};
}

void LoopingSource::setLoopRangeToWholeSource()
{
    sourceRange = {0, looper != nullptr ? looper->getSourceLength() : 0};
    updateLooper();
}

void LoopingSource::setLooping (bool shouldLoop)
{
    loopingWanted = shouldLoop;
    updateLooper();
}

void LoopingSource::setNextReadPosition (juce::int64 newPosition)
{
    const juce::ScopedLock sl (callbackLock);

    if (positionable == nullptr)
        return;

    positionable->setNextReadPosition ((juce::int64) ((double)newPosition / getRatio()));

    if (resampler != nullptr)
        resampler->flushBuffers();
}

juce::int64 LoopingSource::getRunningPosition() const
{
    const juce::ScopedLock sl (callbackLock);
    return positionable != nullptr ? (juce::int64) ((double)positionable->getNextReadPosition() * getRatio())
                                   : 0;
}

juce::int64 LoopingSource::getRunningLength() const
{
    const juce::ScopedLock sl (callbackLock);
    return positionable != nullptr ? (juce::int64) ((double)positionable->getTotalLength() * getRatio()) : 0;
}

juce::int64 LoopingSource::getNextReadPosition() const
{
    const auto running = getRunningPosition();

    if (looper == nullptr || !loopingWanted)
        return running;

    const auto ratio = getRatio();
    return (juce::int64) ((double)looper->mapPosition ((juce::int64) ((double)running / ratio)) * ratio);
}

juce::int64 LoopingSource::getTotalLength() const
{
    // The looper reports an endless length while looping, which the conversion to device samples
    // would overflow.
    if (looper == nullptr || !loopingWanted)
        return getRunningLength();

    return (juce::int64) ((double)looper->getSourceLength() * getRatio());
}

double LoopingSource::getLengthInSeconds() const
{
    return isPrepared() ? (double)getTotalLength() / preparedRate : 0.0;
}
} // namespace common::player
