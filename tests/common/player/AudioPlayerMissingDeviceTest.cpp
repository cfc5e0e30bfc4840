#include "common/player/AudioPlayer.h"
#include "support/MessagePump.h"
#include "support/TestAudioOutput.h"
#include "support/ThreadSleeps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using common::player::AudioPlayer;
using glorvak::test::AlsaOutput;
using glorvak::test::OutputDeviceWatch;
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
        player.setFailureCallback (
            [this] (Failure failure)
            {
                failures.push_back (failure);

                if (onFailure)
                    onFailure();
            });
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
    // Looks at the player's surroundings as each failure is told, within the call that tells it.
    std::function<void()> onFailure;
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
            // At a sound card's pace, as the device is closed under a playing transport below.
            OutputDeviceWatch device (devices, glorvak::test::DevicePace::realTime);
            PlayerWatch watch (*player);

            // Looping: without a loss it would play for ever.
            player->setLooping (true);
            player->load (juce::URL (writeQuietWav ("loop.wav", 2.0)), false);
            player->setLoopRange ({0.0, 1.0});
            player->startOrStop (true);
            ASSERT_TRUE (player->isPlaying());

            // The output goes once the preview is heard. (A device lost before the first block
            // after a press is that press's answer: see below.) The second block counted from here
            // began after the press had returned, so the player pulled it after its start.
            const auto blocksAtPress = device.blocks.load();
            ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return device.blocks.load() - blocksAtPress >= 2; }))
                << "the device pulled no blocks after the start";

            if (!loss.anotherOutput)
                useAlsaOutput (AlsaOutput::none);

            if (loss.threadEnds)
                device.endNow = true;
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

struct DeviceGoing
{
    const char* what;
    // The device's thread ends a minute before the press, or so shortly before it that the press
    // cannot tell yet: the press then starts the transport, which no block reaches.
    bool justBeforeThePress;
    // Whether the default output opens again afterwards (another card took its place).
    bool anotherOutput;
    // The player's clock is the test's, which moves only when the test moves it, or the machine's:
    // then the silence after the press lasts as long as the player waits for a block.
    bool machineClock = false;
};

const DeviceGoing devicesGoing[] = {
    {"gone during a pause, nothing else to open", false, false},
    {"gone during a pause, the default opens again", false, true},
    {"gone just before the press, nothing else to open", true, false},
    {"gone just before the press, the default opens again", true, true},
    {"gone just before the press, on the machine's clock", true, true, true},
};

// One device going; the player, on the null device, is the caller's to delete.
void checkAGoneDeviceIsToldAtThePress (const DeviceGoing& going)
{
    auto* player = AudioPlayer::getInstance();
    ASSERT_NE (player, nullptr);
    auto& devices = player->getDeviceManager();
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "ALSA's null device did not open";
    auto& now = glorvak::test::manualMilliseconds();

    if (!going.machineClock)
        player->setClock (&glorvak::test::readManualMilliseconds);

    OutputDeviceWatch device (devices, glorvak::test::DevicePace::realTime);
    PlayerWatch watch (*player);
    player->setLooping (true);
    player->load (juce::URL (writeQuietWav ("pad.wav", 2.0)), false);
    player->setLoopRange ({0.0, 1.0});

    if (!going.anotherOutput)
        useAlsaOutput (AlsaOutput::none);

    // A device that has played, as one does that goes while the program runs: one that goes
    // before it has taken more blocks than fill its buffer looks like a sound server still
    // starting its stream, and the player gives it as long as a device that stops mid-playback.
    ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return device.blocks.load() >= 64; }))
        << "the device pulled no blocks";

    const auto* goneDevice = devices.getCurrentAudioDevice();
    const auto startsBefore = device.starts.load();
    device.endNow = true;
    ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return device.ended.load(); }))
        << "the device's thread did not end";
    const auto lastBlock = device.blocks.load();

    if (!going.justBeforeThePress)
        now += 60 * 1000;

    // What the player holds as it tells the failure.
    struct
    {
        double ms = 0.0;
        const juce::AudioIODevice* device = nullptr;
        int starts = 0;
        juce::uint32 blocks = 0;
        bool playing = true;
    } atMessage;

    watch.onFailure = [&]
    {
        atMessage = {juce::Time::getMillisecondCounterHiRes(), devices.getCurrentAudioDevice(),
                     device.starts.load(), device.blocks.load(), player->isPlaying()};
    };

    const auto pressedAt = juce::Time::getMillisecondCounterHiRes();
    player->startOrStop (true);

    if (going.justBeforeThePress)
    {
        // The device's last block is as recent as the press: the transport starts, and the player
        // finds the silence once it has lasted longer than any gap between two blocks of a device
        // that runs.
        EXPECT_TRUE (watch.failures.empty()) << "told before the device was silent at all";

        if (!going.machineClock)
            now += 1000;

        ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return !watch.failures.empty(); }))
            << "no message while the device stayed silent";
    }
    else
    {
        EXPECT_EQ (watch.failures, Failures{Failure::noOutput}) << "not told within the press";
    }

    ASSERT_EQ (watch.failures, Failures{Failure::noOutput});
    std::cout << "[ measured ] " << going.what << ": the message came "
              << juce::String (atMessage.ms - pressedAt, 2) << " ms after the press"
              << (going.machineClock         ? ""
                  : going.justBeforeThePress ? ", the player's clock moved 1 s past it at once"
                                             : ", a minute after the device went")
              << "\n";
    EXPECT_EQ (atMessage.device, goneDevice) << "the device was let go before the message";
    EXPECT_EQ (atMessage.starts, startsBefore) << "a device opened before the message";
    EXPECT_FALSE (atMessage.playing) << "still playing at the message";
    EXPECT_EQ (atMessage.blocks, lastBlock) << "a block came after the device had gone";

    // Nothing played unheard: a press on a device long gone does not start the transport.
    if (!going.justBeforeThePress)
    {
        EXPECT_TRUE (std::none_of (watch.playingAtMessage.begin(), watch.playingAtMessage.end(),
                                   [] (bool playing) { return playing; }))
            << "the views were told of a start";
    }

    // Then the default device is opened anew, or tried and found missing.
    if (going.anotherOutput)
    {
        ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return device.starts.load() == startsBefore + 1; }))
            << "the default device was not opened anew";
    }
    else
    {
        ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return devices.getCurrentAudioDevice() == nullptr; }))
            << "the gone device was kept";
    }

    EXPECT_TRUE (glorvak::test::deliverQueuedMessages());
    EXPECT_EQ (device.starts.load(), startsBefore + (going.anotherOutput ? 1 : 0));

    // The next press plays on the device opened anew, or says nothing again.
    player->startOrStop (true);
    EXPECT_EQ (player->isPlaying(), going.anotherOutput) << "the next press";
    player->startOrStop (false);
    EXPECT_EQ (watch.failures, Failures{Failure::noOutput}) << "told once";
}

// A device that goes keeps its place in the device manager, and a press after it must neither play
// unheard nor wait for a device to open before it answers: the message comes with no device opened
// or closed first, and only then is the default device opened anew, so that the next press plays.
// The player's clock is the test's: a minute passes at once, and the device's silence after the
// press lasts as long as the test says, however slow the machine.
TEST (AudioPlayerWithoutDevice, AGoneDeviceIsToldAtThePressAndOpenedAnewAfterwards)
{
    for (const auto& going : devicesGoing)
    {
        SCOPED_TRACE (going.what);
        useAlsaOutput (AlsaOutput::null);
        checkAGoneDeviceIsToldAtThePress (going);
        AudioPlayer::deleteInstance();
    }
}

// What a user does to a pad that plays, on a device that has stopped asking for blocks (its sink
// suspended, its card gone) before the player has noticed: each ends the sound at once, with no
// wait for a block that never comes.
struct ActionOnAPlayingPad
{
    const char* what;
    std::function<void (AudioPlayer&, const juce::URL& otherFile)> act;
};

const ActionOnAPlayingPad actionsOnAPlayingPad[] = {
    {"a stop (the pad pressed again)",
     [] (AudioPlayer& player, const juce::URL&) { player.startOrStop (false); }},
    {"an unload (the SLOT cleared or written anew)",
     [] (AudioPlayer& player, const juce::URL&) { player.load ({}, false); }},
    {"a load of another file (another SLOT or BANK clicked)",
     [] (AudioPlayer& player, const juce::URL& otherFile) { player.load (otherFile, false); }},
};

// The player's clock is the test's and stands still, so to the player the silent device's last
// block is always just now: as in the moments after a sink is suspended, the player has no reason
// yet to take the device for gone. The message thread must not sleep while it lets go of the
// pad's sound; the new file's read-ahead may wait for its first reads after that.
TEST (AudioPlayerWithoutDevice, AStopAnUnloadOrALoadWaitsForNoBlockOfASilentDevice)
{
    for (const auto& action : actionsOnAPlayingPad)
    {
        SCOPED_TRACE (action.what);
        useAlsaOutput (AlsaOutput::null);
        auto* player = AudioPlayer::getInstance();
        ASSERT_NE (player, nullptr);
        auto& devices = player->getDeviceManager();
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "ALSA's null device did not open";
        player->setClock (&glorvak::test::readManualMilliseconds);

        {
            OutputDeviceWatch device (devices, glorvak::test::DevicePace::realTime);
            PlayerWatch watch (*player);
            const auto pad = juce::URL (writeQuietWav ("pad.wav", 2.0));
            const auto otherFile = juce::URL (writeQuietWav ("other.wav", 2.0));
            player->setLooping (true);
            player->load (pad, false);
            player->setLoopRange ({0.0, 1.0});
            player->startOrStop (true);

            const auto blocksAtPress = device.blocks.load();
            ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return device.blocks.load() - blocksAtPress >= 2; }))
                << "the device pulled no blocks after the start";
            device.endNow = true;
            ASSERT_TRUE (pumpWhileDeviceGoes ([&] { return device.ended.load(); }))
                << "the device's thread did not end";
            ASSERT_TRUE (player->isPlaying());

            int sleeps = 0;

            {
                const glorvak::test::ThreadSleeps whileThePadIsHeld (
                    [&] { return player->getCurrentUrl() == pad; });
                action.act (*player, otherFile);
                sleeps = whileThePadIsHeld.count();
            }

            EXPECT_EQ (sleeps, 0) << "the message thread slept, waiting for a block of the device";
            EXPECT_FALSE (player->isPlaying());
            EXPECT_TRUE (pumpWhileDeviceGoes ([&] { return watch.lastMessageSaidStopped(); }))
                << "the views did not hear that it stopped";
        }

        AudioPlayer::deleteInstance();
    }
}
} // namespace
