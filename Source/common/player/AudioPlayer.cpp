#include "common/player/AudioPlayer.h"

#include "common/RegularFileInputStream.h"
#include "common/audiofile/AudioFileTools.h"
#include "common/player/AlsaPlayback.h"
#include "common/reader/FileReader/ChunkWalker.h"

#include <cmath>

namespace common::player
{
namespace
{
constexpr int readAheadSamples = 0x8000;
constexpr int outputChannels = 2;

// How often a playing transport looks at its device's blocks, and how long the device may ask for
// no block before it counts as gone. A device that works asks again as soon as its buffer has room;
// longer gaps come from a sound server that starts a new stream late (PulseAudio's null sink: about
// 1.8 s) and from a busy machine that holds the device's thread off the CPU (a few hundred ms). A
// device silent for longer has gone: its thread ended, or its sink takes nothing.
constexpr int outputWatchIntervalMs = 250;
constexpr juce::uint32 silentOutputLimitMs = 3000;

// A press needs its answer sooner. A device that runs asks for a block once per block length (512
// frames by default, about 12 ms), playing or not, so one that has asked for none for several block
// lengths, and never less than this, has gone. A card that keeps its device waiting longer is
// opened anew like a gone one. On a busy machine the device's thread may wait a few hundred ms for
// the CPU between two blocks of a device that works (measured through PulseAudio at a load of 30
// on 8 cores: 100 to 250 ms), and taking that for a loss opens a new stream, which stalls.
constexpr juce::uint32 answerLimitMinimumMs = 400;
constexpr double blockLengthsPerAnswerLimit = 4.0;
// How often the transport looks for the first block after a start, and the longest gap between two
// of those looks that still shows the program running all along: after a longer one the whole
// program may have stood still (a loaded machine), its audio thread too, and a silence seen then
// says nothing about the device until the next look.
constexpr int startWatchIntervalMs = 20;
constexpr juce::int32 startWatchGapLimitMs = 100;

} // namespace

void AudioPlayer::CountingSourcePlayer::audioDeviceIOCallbackWithContext (
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    juce::AudioSourcePlayer::audioDeviceIOCallbackWithContext (
        inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples, context);
    lastBlockAt.store (clock.load (std::memory_order_relaxed)(), std::memory_order_relaxed);
    blocks.fetch_add (1, std::memory_order_relaxed);
}

JUCE_IMPLEMENT_SINGLETON (AudioPlayer)

AudioPlayer::AudioPlayer()
{
    formatManager.registerBasicFormats();
    previewThread.startThread();

    loopingSource = std::make_shared<LoopingSource>();
    loopingSource->addChangeListener (this);

    // Before the device manager makes JUCE's own types, which it does only while it has none:
    // JUCE's ALSA device is never made (see AlsaPlayback.h).
    deviceManager.addAudioDeviceType (createAlsaPlaybackType());
    openDefaultDevice();
    deviceManager.addAudioCallback (&sourcePlayer);
    deviceManager.addChangeListener (this);

    sourcePlayer.setSource (loopingSource.get());
}

AudioPlayer::~AudioPlayer()
{
    stopTimer();
    cancelPendingUpdate();
    endDeviceThread();
    loopingSource->removeChangeListener (this);
    loopingSource->setSource (nullptr);
    sourcePlayer.setSource (nullptr);
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (&sourcePlayer);

    positionableSource.reset();
    readerSource.reset();
    loopingSource.reset();
    // Without a time-out: the read-ahead in progress always ends, and a thread is never killed
    // (a slow file must not cost the process a thread torn down in the middle of a read).
    previewThread.stopThread (-1);
    // Its thread has ended (endDeviceThread): this only lets its PCM go.
    deviceManager.closeAudioDevice();

    clearSingletonInstance();
}

void AudioPlayer::endDeviceThread()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* device = deviceManager.getCurrentAudioDevice())
        endAlsaPlaybackThread (*device);
}

void AudioPlayer::openDefaultDevice()
{
    // Of the program's one device type (the constructor's).
    deviceManager.initialise (0, outputChannels, nullptr, true);

    // A device just opened has had no time to ask for a block yet.
    sourcePlayer.lastBlockAt.store (now(), std::memory_order_relaxed);
    blocksAtOpen = sourcePlayer.blocks.load (std::memory_order_relaxed);

    if (auto* device = deviceManager.getCurrentAudioDevice())
        xrunsAtOpen = device->getXRunCount();
}

bool AudioPlayer::deviceHasPlayed()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return false;

    // A device's first blocks only fill its buffer. A sound server then may take seconds before
    // it plays a new stream (PulseAudio's null sink: about 1.8 s), and the device asks for no
    // block meanwhile. Through ALSA's pulse plug-in a buffer run dry (an xrun) makes a new stream
    // too. Until the device has taken more blocks than fill its buffer since it opened or last
    // ran dry, it has not shown that it plays, and only a silence as long as one that ends a
    // playback counts as its loss: opening it anew would only stall again. (The program's own
    // ALSA device counts its xruns in an atomic, safe to read while it runs.)
    if (const auto xruns = device->getXRunCount(); xruns != xrunsAtOpen)
    {
        xrunsAtOpen = xruns;
        blocksAtOpen = sourcePlayer.blocks.load (std::memory_order_relaxed);
    }

    const auto blockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());
    const auto blocksInBuffer = (juce::uint32) (device->getOutputLatencyInSamples() / blockSize + 2);
    return sourcePlayer.blocks.load (std::memory_order_relaxed) - blocksAtOpen > blocksInBuffer;
}

juce::uint32 AudioPlayer::now() const
{
    return sourcePlayer.clock.load (std::memory_order_relaxed)();
}

bool AudioPlayer::pullsBlocks (juce::uint32 limitMs) const
{
    // The device manager keeps only a device that opened and started. Whether it still runs is
    // read from its last block, never from the device: the ALSA device, as JUCE wrote it, answers
    // isPlaying() from an error text that its own thread writes without a lock when a write fails,
    // and one whose thread has ended for another reason still says it plays.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return false;

    // The block's time first, then the clock: a block timed between the two reads is not taken
    // for one from the future. Signed all the same, so that it would count as just now.
    const auto lastBlockAt = sourcePlayer.lastBlockAt.load (std::memory_order_relaxed);
    return (juce::int32) (now() - lastBlockAt) < (juce::int32)limitMs;
}

juce::uint32 AudioPlayer::answerLimitMs() const
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr || device->getCurrentSampleRate() <= 0)
        return answerLimitMinimumMs;

    const auto blockMs = 1000.0 * device->getCurrentBufferSizeSamples() / device->getCurrentSampleRate();
    return juce::jmax (answerLimitMinimumMs, (juce::uint32)std::ceil (blockLengthsPerAnswerLimit * blockMs));
}

void AudioPlayer::reopenDefaultDevice()
{
    // The device manager keeps a device of unchanged settings as it is, however dead.
    endDeviceThread();
    deviceManager.closeAudioDevice();
    openDefaultDevice();
    failedDeviceSnapshot = pullsBlocks (answerLimitMs()) ? juce::String() : describeDevices();
    setLoopRange (loopRangeSeconds);
}

//==============================================================================
void AudioPlayer::unload()
{
    // The stop waits for nothing, and its fade plays on though the source goes now.
    loopingSource->stop();
    loopingSource->setSource (nullptr);
    readerSource.reset();
    currentUrl = juce::URL();
    positionableSource.reset();
}

bool AudioPlayer::loadSource (const juce::URL& url, bool useSampleReaders)
{
    unload();

    if (url.isEmpty())
        return false;

    if (useSampleReaders)
    {
        if (!url.isLocalFile())
            return false;

        auto source = AudioFileTools::createPositionableAudioSource (url.getLocalFile());

        if (source == nullptr || source->getSampleRate() <= 0)
            return false;

        positionableSource = std::move (source);
        currentUrl = url;

        const auto rate = (double)positionableSource->getSampleRate();
        loopingSource->setSource (positionableSource.get(), readAheadSamples, &previewThread, rate,
                                  outputChannels);

        // A user's file plays once, to its very end at whatever rate the device runs.
        loopingSource->setLooping (false);
        loopingSource->setLoopRangeToWholeSource();
        loopRangeSeconds = {0.0, (double)positionableSource->getTotalLength() / rate};
        return true;
    }

    std::unique_ptr<juce::InputSource> input;

    if (url.isLocalFile())
        input = std::make_unique<common::RegularFileInputSource> (url.getLocalFile());
    else
        input = std::make_unique<juce::URLInputSource> (url);

    std::unique_ptr<juce::InputStream> stream (input->createInputStream());

    if (stream == nullptr)
        return false;

    // JUCE's WAV and AIFF readers walk a file's chunks to the end of its container.
    auto* reader = formatManager.createReaderFor (quelbix::ChunkWalker::limitToChunks (std::move (stream)));

    if (reader == nullptr || reader->sampleRate <= 0)
    {
        delete reader;
        return false;
    }

    readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    currentUrl = url;
    loopingSource->setSource (readerSource.get(), readAheadSamples, &previewThread, reader->sampleRate,
                              outputChannels);
    loopingSource->setLooping (looping);
    return true;
}

void AudioPlayer::load (const juce::URL& url, bool useSampleReaders)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (loadSource (url, useSampleReaders))
        sendChangeMessage();
    else if (!url.isEmpty() && failureCallback)
        failureCallback (url.isLocalFile() && url.getLocalFile().existsAsFile() ? Failure::fileUnreadable
                                                                                : Failure::fileMissing);
}

void AudioPlayer::startOrStop (bool restart)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (loopingSource->isPlaying() && !restart)
    {
        loopingSource->stop();
        return;
    }

    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        // Nothing open to keep: the default device may have been plugged in or freed since.
        reopenDefaultDevice();

        if (deviceManager.getCurrentAudioDevice() == nullptr)
        {
            reportNoOutput();
            return;
        }
    }
    else if (!pullsBlocks (silentOutputLimitMs))
    {
        // The device in use went during the quiet before this press (its thread ended, or it
        // hangs): a device that runs is never silent this long. Told before anything else:
        // closing it and opening another may take long, on a card or through a sound server, and
        // waits until this press has had its answer.
        loseOutput (true);
        return;
    }

    // A device that went only just now, or a program that stood still for a moment, looks alike
    // at the press: the transport starts, and its first block, or the lack of one, tells them
    // apart within the answer limit. A device that pulls nothing plays nothing, so nothing goes
    // unheard meanwhile.
    if (loopingSource->isPrepared())
        loopingSource->setNextReadPosition (loopingSource->getLoopRange().getStart());

    // Counted before the start: any block that moves the new play position counts after it.
    blocksAtStart = sourcePlayer.blocks.load (std::memory_order_relaxed);
    startHeard = false;
    startWatchedAt = now();
    loopingSource->start();
    startTimer (startWatchIntervalMs);
}

void AudioPlayer::setLoopRange (juce::Range<double> seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    loopRangeSeconds = seconds;

    if (deviceManager.getCurrentAudioDevice() == nullptr || !loopingSource->isPrepared())
        return;

    const auto rate = loopingSource->getSampleRate();
    const auto start = (juce::int64) (rate * seconds.getStart());
    loopingSource->setLoopRange ({start, juce::jmax (start, (juce::int64) (rate * seconds.getEnd()))});
}

void AudioPlayer::setLooping (bool shouldLoop)
{
    JUCE_ASSERT_MESSAGE_THREAD

    looping = shouldLoop;

    if (readerSource != nullptr)
        loopingSource->setLooping (shouldLoop);
}

void AudioPlayer::setGain (float linearGain)
{
    loopingSource->setGain (linearGain);
}

bool AudioPlayer::isPlaying() const
{
    return loopingSource->isPlaying();
}

juce::URL AudioPlayer::getCurrentUrl() const
{
    return currentUrl;
}

std::shared_ptr<LoopingSource> AudioPlayer::getTransportSource() const
{
    return loopingSource;
}

void AudioPlayer::setFailureCallback (std::function<void (Failure)> callback)
{
    failureCallback = std::move (callback);
}

void AudioPlayer::setClock (Clock millisecondCounter)
{
    JUCE_ASSERT_MESSAGE_THREAD

    sourcePlayer.clock.store (millisecondCounter, std::memory_order_relaxed);
    // The last block was timed on the old clock.
    sourcePlayer.lastBlockAt.store (now(), std::memory_order_relaxed);
}

void AudioPlayer::reportNoOutput()
{
    if (noOutputReported)
        return;

    noOutputReported = true;

    if (failureCallback)
        failureCallback (Failure::noOutput);
}

//==============================================================================
void AudioPlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == loopingSource.get())
        sendChangeMessage();
    else if (source == &deviceManager)
        followDefaultDevice();
}

juce::String AudioPlayer::describeDevices() const
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    type->scanForDevices();
    const auto names = type->getDeviceNames (false);
    return names[type->getDefaultDeviceIndex (false)] + "\n" + names.joinIntoString ("\n");
}

void AudioPlayer::followDefaultDevice()
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return;

    // A device closed under a playing transport (JUCE closes one that has left its list) takes
    // the play state with it; another device opening now starts nothing by itself.
    if (loopingSource->isPlaying() && !pullsBlocks (silentOutputLimitMs))
    {
        loseOutput (!noteStartHeard());
        return;
    }

    type->scanForDevices();
    const auto defaultName = type->getDeviceNames (false)[type->getDefaultDeviceIndex (false)];
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device != nullptr && device->getName() == defaultName)
    {
        failedDeviceSnapshot.clear();
        return;
    }

    // Opening sends another change message: try once per state of the device list, not again
    // and again while the device stays busy or absent.
    if (device == nullptr && describeDevices() == failedDeviceSnapshot)
        return;

    reopenDefaultDevice();
}

//==============================================================================
void AudioPlayer::timerCallback()
{
    if (!loopingSource->isPlaying())
    {
        // Also a one-shot over before the first look has been heard.
        noteStartHeard();
        stopTimer();
    }
    else if (noteStartHeard())
    {
        if (getTimerInterval() != outputWatchIntervalMs)
            startTimer (outputWatchIntervalMs);

        if (!pullsBlocks (silentOutputLimitMs))
            loseOutput (false);
    }
    else
    {
        const auto lookedAt = now();
        const auto lookedJustBefore = (juce::int32) (lookedAt - startWatchedAt) <= startWatchGapLimitMs;
        startWatchedAt = lookedAt;

        if (!pullsBlocks (silentOutputLimitMs) ||
            (lookedJustBefore && deviceHasPlayed() && !pullsBlocks (answerLimitMs())))
            loseOutput (true);
    }
}

bool AudioPlayer::noteStartHeard()
{
    if (!startHeard && sourcePlayer.blocks.load (std::memory_order_relaxed) != blocksAtStart)
    {
        startHeard = true;
        noOutputReported = false;
    }

    return startHeard;
}

void AudioPlayer::loseOutput (bool pressAwaitsAnswer)
{
    stopTimer();
    loopingSource->stop();

    if (pressAwaitsAnswer)
    {
        // Nothing was heard: the user learns why at once, and the default device opens once the
        // press has had its answer.
        reportNoOutput();
        triggerAsyncUpdate();
        return;
    }

    // The silent device is let go, so that the next start finds whatever output there is then:
    // the default one may already stand for another card.
    reopenDefaultDevice();

    if (!pullsBlocks (answerLimitMs()))
        reportNoOutput();
}

void AudioPlayer::handleAsyncUpdate()
{
    if (!pullsBlocks (answerLimitMs()))
        reopenDefaultDevice();
}
} // namespace common::player
