#include "common/player/AudioPlayer.h"

#include "common/audiofile/AudioFileTools.h"

namespace common::player
{
namespace
{
constexpr int readAheadSamples = 0x8000;
constexpr int outputChannels = 2;
const char* const deviceTypeName = "ALSA";

// How often a playing transport looks at its device's block count, and how long the device may ask
// for no block before it counts as gone. ALSA's device thread waits up to 2 s for a ready card
// before it writes anyway, so a live device never stays silent that long.
constexpr int outputWatchIntervalMs = 250;
constexpr juce::uint32 silentOutputLimitMs = 3000;
} // namespace

void AudioPlayer::CountingSourcePlayer::audioDeviceIOCallbackWithContext (
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    juce::AudioSourcePlayer::audioDeviceIOCallbackWithContext (
        inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples, context);
    blocks.fetch_add (1, std::memory_order_relaxed);
}

JUCE_IMPLEMENT_SINGLETON (AudioPlayer)

AudioPlayer::AudioPlayer()
{
    formatManager.registerBasicFormats();
    previewThread.startThread();

    loopingSource = std::make_shared<LoopingSource>();
    loopingSource->addChangeListener (this);

    openDefaultDevice();
    deviceManager.addAudioCallback (&sourcePlayer);
    deviceManager.addChangeListener (this);

    sourcePlayer.setSource (loopingSource.get());
}

AudioPlayer::~AudioPlayer()
{
    stopTimer();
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
    deviceManager.closeAudioDevice();

    clearSingletonInstance();
}

void AudioPlayer::openDefaultDevice()
{
    deviceManager.initialise (0, outputChannels, nullptr, true);

    // The program plays through ALSA even where another device type is listed first.
    if (deviceManager.getCurrentAudioDeviceType() != deviceTypeName)
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == deviceTypeName)
                deviceManager.setCurrentAudioDeviceType (deviceTypeName, true);

    // A device just opened has had no time to ask for a block yet.
    blocksSeen = sourcePlayer.blocks.load (std::memory_order_relaxed);
    blocksMovedAt = lastLookAt = clock();
}

bool AudioPlayer::hasOutput()
{
    // The device manager keeps only a device that opened and started. Whether it still runs is
    // read from the block count, never from the device: JUCE's ALSA device answers isPlaying()
    // from an error text that its own thread writes when it fails.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return false;

    // A count that has not moved since the last look means no block since then, however long
    // ago that look was.
    const auto blocks = sourcePlayer.blocks.load (std::memory_order_relaxed);
    const auto now = clock();
    lastLookAt = now;

    if (blocks != blocksSeen)
    {
        blocksSeen = blocks;
        blocksMovedAt = now;
    }

    return now - blocksMovedAt < silentOutputLimitMs;
}

bool AudioPlayer::lookedLately() const
{
    return clock() - lastLookAt < silentOutputLimitMs;
}

void AudioPlayer::reopenDefaultDevice()
{
    // The device manager keeps a device of unchanged settings as it is, however dead.
    deviceManager.closeAudioDevice();
    openDefaultDevice();
    failedDeviceSnapshot = hasOutput() ? juce::String() : describeDevices();
    setLoopRange (loopRangeSeconds);
}

//==============================================================================
void AudioPlayer::stopTransport()
{
    if (hasOutput())
        loopingSource->stop();
    else
        loopingSource->stopWithoutDevice();
}

void AudioPlayer::unload()
{
    stopTransport();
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
        input = std::make_unique<juce::FileInputSource> (url.getLocalFile());
    else
        input = std::make_unique<juce::URLInputSource> (url);

    std::unique_ptr<juce::InputStream> stream (input->createInputStream());

    if (stream == nullptr)
        return false;

    auto* reader = formatManager.createReaderFor (std::move (stream));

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
        failureCallback (Failure::loadFailed);
}

void AudioPlayer::startOrStop (bool restart)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (loopingSource->isPlaying() && !restart)
    {
        stopTransport();
        return;
    }

    // A count that moved since a look minutes ago says nothing of now: the device may have gone
    // right after that look, and the transport would start on it unheard until the watch below
    // found the silence. After a quiet spell longer than the silence limit only a device opened
    // anew answers for the output.
    if (!lookedLately() || !hasOutput())
        reopenDefaultDevice();

    // A transport started with no device pulling its blocks would play for ever, unheard.
    if (!hasOutput())
    {
        reportNoOutput();
        return;
    }

    noOutputReported = false;

    if (loopingSource->isPrepared())
        loopingSource->setNextReadPosition (loopingSource->getLoopRange().getStart());

    loopingSource->start();
    startTimer (outputWatchIntervalMs);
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

void AudioPlayer::setClock (std::function<juce::uint32()> millisecondCounter)
{
    JUCE_ASSERT_MESSAGE_THREAD

    clock = std::move (millisecondCounter);
    // What was seen so far is timed on the old clock.
    blocksMovedAt = lastLookAt = clock();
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
    if (loopingSource->isPlaying() && !hasOutput())
    {
        loseOutput();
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
        stopTimer();
    else if (!hasOutput())
        loseOutput();
}

void AudioPlayer::loseOutput()
{
    stopTimer();
    loopingSource->stopWithoutDevice();

    // The silent device is let go, so that the next start finds whatever output there is then:
    // the default one may already stand for another card.
    reopenDefaultDevice();

    if (!hasOutput())
        reportNoOutput();
}
} // namespace common::player
