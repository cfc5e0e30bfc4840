#include "common/player/AudioPlayer.h"
#include "support/MessagePump.h"
#include "support/TestAudioOutput.h"

#include <gtest/gtest.h>

using common::player::AudioPlayer;
using glorvak::test::AlsaOutput;
using glorvak::test::useAlsaOutput;

namespace
{
using Failure = AudioPlayer::Failure;
using Failures = std::vector<Failure>;

struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Generous: the player's messages arrive late on a loaded machine, never wrong.
bool pumpWhileDeviceGoes (const std::function<bool()>& condition)
{
    return glorvak::test::pumpMessagesUntil (condition, 60000);
}

juce::File writeQuietWav (const juce::String& name, double seconds)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    file.deleteFile();
    juce::AudioBuffer<float> tone (2, (int)(44100 * seconds));
    tone.clear();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}

// What the views learn: the failures the player reports (the composition root shows each as a
// message) and whether it plays at each change message.
struct PlayerWatch : juce::ChangeListener
{
    explicit PlayerWatch (AudioPlayer& p)
        : player (p)
    {
        player.addChangeListener (this);
        player.setFailureCallback ([this] (Failure failure) { failures.push_back (failure); });
    }

    ~PlayerWatch() override
    {
        player.setFailureCallback ({});
        player.removeChangeListener (this);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        playingAtMessage.push_back (player.isPlaying());
    }

    bool lastMessageSaidStopped() const { return !playingAtMessage.empty() && !playingAtMessage.back(); }

    AudioPlayer& player;
    Failures failures;
    std::vector<bool> playingAtMessage;
};

// Ends the thread of the audio device it runs on, once asked: what JUCE's ALSA device does when
// its card goes (a failed write ends the thread's loop), with no error and no change message.
struct DeviceThreadEnder : juce::AudioIODeviceCallback
{
    explicit DeviceThreadEnder (juce::AudioDeviceManager& managerToJoin)
        : manager (managerToJoin)
    {
        manager.addAudioCallback (this);
    }

    ~DeviceThreadEnder() override { manager.removeAudioCallback (this); }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            if (outputs[i] != nullptr)
                juce::FloatVectorOperations::clear (outputs[i], numSamples);

        // Once: a device opened afterwards keeps its thread.
        if (endNow.exchange (false))
            if (auto* thread = juce::Thread::getCurrentThread())
            {
                thread->signalThreadShouldExit();
                ended = true;
            }
    }

    // Called on the thread that starts the device: the message thread, within the call that opens it.
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override {}

    juce::AudioDeviceManager& manager;
    std::atomic<bool> endNow{false};
    // Set on the last block the device's thread delivers: its block count moves no more.
    std::atomic<bool> ended{false};
    std::atomic<int> starts{0};
};

TEST (AudioPlayerWithoutDevice, AMissingDeviceIsNotReopenedInALoop)
{
    useAlsaOutput (AlsaOutput::none);

    auto* player = AudioPlayer::getInstance();
    ASSERT_NE (player, nullptr);
    auto& devices = player->getDeviceManager();
    EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr);

    CountingListener listener;
    devices.addChangeListener (&listener);

    // A device event makes the player try the default device again: once, not for ever.
    devices.sendChangeMessage();
    const auto deadline = juce::Time::getMillisecondCounter() + 1500;

    while (juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_LE (listener.count, 3);
    devices.removeChangeListener (&listener);
    AudioPlayer::deleteInstance();
}

TEST (AudioPlayerWithoutDevice, AStartPlaysNothingSaysSoOnceAndPlaysOnceADeviceOpens)
{
    useAlsaOutput (AlsaOutput::none);
    auto* player = AudioPlayer::getInstance();
    ASSERT_NE (player, nullptr);
    ASSERT_EQ (player->getDeviceManager().getCurrentAudioDevice(), nullptr);

    {
        PlayerWatch watch (*player);
        const auto wav = juce::URL (writeQuietWav ("tone.wav", 3.0));
        player->load (wav, false);
        ASSERT_EQ (player->getCurrentUrl(), wav) << "loading needs no device";

        // Every caller's start: a one-shot pad and a preview restart, a looping pad and the
        // editor's play button toggle. None may leave a play state that no device ever ends.
        for (const auto restart : {true, false, true, false})
        {
            SCOPED_TRACE (restart ? "restart" : "toggle");
            player->startOrStop (restart);
            EXPECT_FALSE (player->isPlaying());
        }

        EXPECT_TRUE (glorvak::test::deliverQueuedMessages());
        EXPECT_EQ (watch.failures, Failures{Failure::noOutput}) << "said once, on the first start";
        EXPECT_EQ (watch.playingAtMessage, std::vector<bool>{false}) << "the load's message alone";

        // An output that can be opened now: the next start opens it and plays.
        useAlsaOutput (AlsaOutput::null);
        player->startOrStop (true);
        EXPECT_NE (player->getDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_TRUE (player->isPlaying());
        EXPECT_EQ (watch.failures.size(), 1u);

        player->startOrStop (false);
        EXPECT_FALSE (player->isPlaying());
        EXPECT_TRUE (pumpWhileDeviceGoes ([&] { return watch.lastMessageSaidStopped(); }));
    }

    AudioPlayer::deleteInstance();
}

struct OutputLoss
{
    const char* what;
    // How it goes: the device's thread ends by itself, or the device manager closes the device
    // (as JUCE does with a device that has left its list).
    bool threadEnds;
    // Whether the default output opens again afterwards (another card took its place).
    bool anotherOutput;
};

const OutputLoss outputLosses[] = {
    {"the device's thread ends, nothing else to open", true, false},
    {"the device's thread ends, the default opens again", true, true},
    {"the device manager closes the device, nothing else to open", false, false},
    {"the device manager closes the device, the default opens again", false, true},
};

TEST (AudioPlayerWithoutDevice, AnOutputGoingAwayEndsThePlayState)
{
    for (const auto& loss : outputLosses)
    {
        SCOPED_TRACE (loss.what);
        useAlsaOutput (AlsaOutput::null);
        auto* player = AudioPlayer::getInstance();
        ASSERT_NE (player, nullptr);
        auto& devices = player->getDeviceManager();
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "ALSA's null device did not open";

        {
            DeviceThreadEnder ender (devices);
            PlayerWatch watch (*player);

            // Looping: without a loss it would play for ever.
            player->setLooping (true);
            player->load (juce::URL (writeQuietWav ("loop.wav", 2.0)), false);
            player->setLoopRange ({0.0, 1.0});
            player->startOrStop (true);
            ASSERT_TRUE (player->isPlaying());

            if (!loss.anotherOutput)
                useAlsaOutput (AlsaOutput::none);

            if (loss.threadEnds)
                ender.endNow = true;
            else
                devices.closeAudioDevice();

            ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return !player->isPlaying(); }));
            EXPECT_TRUE (pumpWhileDeviceGoes ([&] { return watch.lastMessageSaidStopped(); }))
                << "the views hear that it stopped";
            EXPECT_TRUE (glorvak::test::deliverQueuedMessages());
            EXPECT_FALSE (player->isPlaying());
            EXPECT_EQ (watch.failures, loss.anotherOutput ? Failures{} : Failures{Failure::noOutput});
            EXPECT_EQ (devices.getCurrentAudioDevice() != nullptr, loss.anotherOutput);

            // The next start plays on the output there is now, or says nothing again.
            player->startOrStop (true);
            EXPECT_EQ (player->isPlaying(), loss.anotherOutput);
            player->startOrStop (false);
            EXPECT_EQ (watch.failures.size(), loss.anotherOutput ? 0u : 1u);
        }

        AudioPlayer::deleteInstance();
    }
}

// A device that goes while nothing plays moves its block count one last time after the player's
// last look, which may be minutes old. A press after such a quiet spell must not take that move for
// a live device: it opens the default device anew, and says at once when there is none.
TEST (AudioPlayerWithoutDevice, APressAfterAQuietSpellOpensTheDeviceAnew)
{
    for (const auto anotherOutput : {false, true})
    {
        SCOPED_TRACE (anotherOutput ? "the default opens again" : "nothing else to open");
        useAlsaOutput (AlsaOutput::null);
        auto* player = AudioPlayer::getInstance();
        ASSERT_NE (player, nullptr);
        auto& devices = player->getDeviceManager();
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "ALSA's null device did not open";

        // The quiet spell passes on the test's clock, not the machine's.
        auto now = juce::Time::getMillisecondCounter();
        player->setClock ([&now] { return now; });

        {
            DeviceThreadEnder ender (devices);
            PlayerWatch watch (*player);
            // Loading stops the transport, and so looks at the device.
            player->load (juce::URL (writeQuietWav ("pad.wav", 2.0)), false);

            if (!anotherOutput)
                useAlsaOutput (AlsaOutput::none);

            ender.endNow = true;
            ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return ender.ended.load(); }));
            constexpr juce::uint32 aMinute = 60 * 1000;
            now += aMinute;

            const auto startsBefore = ender.starts.load();
            player->startOrStop (true);
            EXPECT_EQ (player->isPlaying(), anotherOutput);
            EXPECT_EQ (watch.failures, anotherOutput ? Failures{} : Failures{Failure::noOutput})
                << "said at once, not after the silence limit";
            EXPECT_EQ (ender.starts.load(), startsBefore + (anotherOutput ? 1 : 0))
                << "the press plays on a device opened anew, not on the one that went";
            player->startOrStop (false);
        }

        AudioPlayer::deleteInstance();
    }
}
} // namespace
