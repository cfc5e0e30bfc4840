#include "common/player/AudioPlayer.h"
#include "support/MessagePump.h"
#include "support/NonRegularPaths.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioOutput.h"

#include <gtest/gtest.h>

#include <iostream>

using common::player::AudioPlayer;

namespace
{
juce::File writeRampWav (const juce::String& name, double sampleRate, int numFrames)
{
    auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    file.deleteFile();
    juce::AudioBuffer<float> ramp (2, numFrames);

    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < 2; ++c)
            ramp.setSample (c, i, 0.1f + 0.8f * (float)i / (float)numFrames);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (ramp, 0, numFrames);
    return file;
}

// Generous: the player's messages arrive late on a loaded machine, never wrong.
bool pumpUntil (const std::function<bool()>& condition)
{
    return glorvak::test::pumpMessagesUntil (condition, 60000);
}

// Records what the player's listeners learn with each change message.
struct ChangeLog : juce::ChangeListener
{
    explicit ChangeLog (AudioPlayer& p)
        : player (p)
    {
        player.addChangeListener (this);
    }
    ~ChangeLog() override { player.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        playingAtMessage.push_back (player.isPlaying());
    }

    AudioPlayer& player;
    std::vector<bool> playingAtMessage;
};

class AudioPlayerTest : public ::testing::Test
{
protected:
    // Unpaced: playback that would take seconds on a sound card ends at once.
    static void SetUpTestSuite() { glorvak::test::useAlsaOutput (glorvak::test::AlsaOutput::null); }

    void SetUp() override
    {
        ASSERT_EQ (AudioPlayer::getInstanceWithoutCreating(), nullptr);
        player = AudioPlayer::getInstance();
        ASSERT_NE (player, nullptr);
    }

    void TearDown() override
    {
        AudioPlayer::deleteInstance();
        EXPECT_EQ (AudioPlayer::getInstanceWithoutCreating(), nullptr);
    }

    AudioPlayer* player = nullptr;
};

TEST_F (AudioPlayerTest, ChangeMessagesFollowLoadStartAndStop)
{
    ASSERT_NE (player->getDeviceManager().getCurrentAudioDevice(), nullptr)
        << "ALSA's null device did not open";

    const auto url = juce::URL (writeRampWav ("slot.wav", 44100.0, 44100 * 5));
    ChangeLog log (*player);

    player->load (url, false);
    ASSERT_TRUE (pumpUntil ([&] { return log.playingAtMessage.size() == 1; }));
    EXPECT_EQ (player->getCurrentUrl(), url);
    EXPECT_FALSE (log.playingAtMessage[0]);

    player->setLooping (true);
    player->setLoopRange ({0.5, 1.0});
    player->startOrStop (false);
    ASSERT_TRUE (pumpUntil ([&] { return log.playingAtMessage.size() == 2; }));
    EXPECT_TRUE (log.playingAtMessage[1]);
    EXPECT_TRUE (player->isPlaying());

    // Looping keeps it playing, inside the range.
    const auto transport = player->getTransportSource();
    ASSERT_TRUE (pumpUntil ([&] { return transport->getNextReadPosition() > 0; }));
    const auto rate = transport->getSampleRate();
    const auto position = (double)transport->getNextReadPosition() / rate;
    EXPECT_GE (position, 0.49);
    EXPECT_LT (position, 1.01);

    player->startOrStop (false);
    ASSERT_TRUE (pumpUntil ([&] { return log.playingAtMessage.size() == 3; }));
    EXPECT_FALSE (log.playingAtMessage[2]);
    EXPECT_FALSE (player->isPlaying());
}

TEST_F (AudioPlayerTest, OneShotEndsAtTheRangeEndWithAChangeMessage)
{
    const auto url = juce::URL (writeRampWav ("oneshot.wav", 44100.0, 44100 * 3));
    player->load (url, false);
    player->setLooping (false);
    player->setLoopRange ({0.25, 0.5});

    ChangeLog log (*player);
    // At a sound card's pace: unpaced, the null device can play the whole range before the press
    // has returned.
    glorvak::test::RealTimePacer pacer (player->getDeviceManager());
    player->startOrStop (true);
    ASSERT_TRUE (player->isPlaying());

    // Change messages that are still pending merge into one, so their number says nothing. Every
    // message delivered from here on comes after the start, and one that finds the player stopped
    // tells the listeners of the end: wait for that one.
    ASSERT_TRUE (pumpUntil ([&] { return !log.playingAtMessage.empty() && !log.playingAtMessage.back(); }));
    EXPECT_FALSE (player->isPlaying());
    const auto transport = player->getTransportSource();
    EXPECT_LT ((double)transport->getNextReadPosition() / transport->getSampleRate(), 0.6);
}

TEST_F (AudioPlayerTest, UserFilePreviewPlaysToItsEndWhenTheDeviceRunsFaster)
{
    auto& devices = player->getDeviceManager();
    auto setup = devices.getAudioDeviceSetup();
    setup.sampleRate = 48000.0;
    ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());
    ASSERT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

    const auto url = juce::URL (writeRampWav ("user file.wav", 44100.0, 44100));
    player->load (url, true);
    ASSERT_EQ (player->getCurrentUrl(), url);

    const auto transport = player->getTransportSource();
    EXPECT_EQ (transport->getLoopRange().getEnd(), transport->getTotalLength());

    player->startOrStop (true);
    ASSERT_TRUE (pumpUntil ([&] { return !player->isPlaying(); }));
    EXPECT_GE ((double)transport->getNextReadPosition(), 0.99 * (double)transport->getTotalLength());
}

// A device that works is kept however long nothing plays: a press after minutes of quiet plays on
// it at once, and never waits for a device to be closed and opened. The minutes pass on the
// player's clock, the test's, while the device goes on asking for blocks as a running one does.
TEST_F (AudioPlayerTest, PressesMinutesApartKeepTheWorkingDeviceOpen)
{
    auto& devices = player->getDeviceManager();
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "ALSA's null device did not open";
    player->setClock (&glorvak::test::readManualMilliseconds);
    // Counts the device already open as it joins, and each one opened after.
    glorvak::test::OutputDeviceWatch device (devices, glorvak::test::DevicePace::realTime);
    ASSERT_EQ (device.starts.load(), 1);

    player->setLooping (true);
    player->load (juce::URL (writeRampWav ("pad.wav", 44100.0, 44100 * 2)), false);
    player->setLoopRange ({0.5, 1.0});
    const auto transport = player->getTransportSource();

    for (int press = 1; press <= 10; ++press)
    {
        SCOPED_TRACE ("press " + std::to_string (press));
        glorvak::test::manualMilliseconds() += 60 * 1000;

        // The device asks for blocks all the while: the second one counted from here began after
        // the minute had passed, and the player timed it so.
        const auto blocks = device.blocks.load();
        ASSERT_TRUE (pumpUntil ([&] { return device.blocks.load() - blocks >= 2; }))
            << "the device pulled no blocks";

        player->startOrStop (true);
        ASSERT_TRUE (player->isPlaying()) << "the press did not start the preview";
        const auto rangeStart = transport->getLoopRange().getStart();
        ASSERT_TRUE (pumpUntil ([&] { return transport->getNextReadPosition() != rangeStart; }))
            << "the device pulled nothing of the preview";
        player->startOrStop (false);
        EXPECT_FALSE (player->isPlaying());
    }

    std::cout << "[ measured ] 10 presses a minute apart: devices opened " << device.starts.load() << "\n";
    EXPECT_EQ (device.starts.load(), 1) << "the working device was opened anew";
}

TEST_F (AudioPlayerTest, FailedLoadsCallTheCallbackOnlyForANamedFile)
{
    std::vector<AudioPlayer::Failure> failures;
    player->setFailureCallback ([&] (AudioPlayer::Failure failure) { failures.push_back (failure); });
    ChangeLog log (*player);

    const auto good = juce::URL (writeRampWav ("good.wav", 44100.0, 1000));
    player->load (good, false);
    ASSERT_EQ (player->getCurrentUrl(), good);

    player->load (juce::URL(), true);
    EXPECT_TRUE (failures.empty());
    EXPECT_TRUE (player->getCurrentUrl().isEmpty());

    const auto missing = juce::URL (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("missing.wav"));
    const auto notAudio =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("text.wav");
    notAudio.replaceWithText ("not audio");

    player->load (missing, false);
    player->load (missing, true);
    player->load (juce::URL (notAudio), false);
    testing::internal::CaptureStdout();
    player->load (juce::URL (notAudio), true);
    testing::internal::GetCapturedStdout();
    using Failure = AudioPlayer::Failure;
    EXPECT_EQ (failures, (std::vector<Failure>{Failure::fileMissing, Failure::fileMissing,
                                               Failure::fileUnreadable, Failure::fileUnreadable}));
    EXPECT_TRUE (player->getCurrentUrl().isEmpty());

    // Only the one successful load announced itself.
    glorvak::test::deliverQueuedMessages();
    EXPECT_EQ (log.playingAtMessage.size(), 1u);
}

using glorvak::test::NonRegularPath;

struct NonRegularLoad
{
    const char* what;
    NonRegularPath kind;
    const char* name;
    bool useSampleReaders;
    AudioPlayer::Failure failure;
};

const NonRegularLoad nonRegularLoads[] = {
    {"a folder named as a FLAC, through JUCE's readers", NonRegularPath::folder, "x.flac", false,
     AudioPlayer::Failure::fileMissing},
    {"a folder named as a WAV, through JUCE's readers", NonRegularPath::folder, "x.wav", false,
     AudioPlayer::Failure::fileMissing},
    {"a folder named as a FLAC, through the sample readers", NonRegularPath::folder, "x.flac", true,
     AudioPlayer::Failure::fileMissing},
    {"a FIFO named as a WAV, through JUCE's readers", NonRegularPath::fifo, "x.wav", false,
     AudioPlayer::Failure::fileUnreadable},
    {"a FIFO named as a WAV, through the sample readers", NonRegularPath::fifo, "x.wav", true,
     AudioPlayer::Failure::fileUnreadable},
    {"a FIFO named as a FLAC, through the sample readers", NonRegularPath::fifo, "x.flac", true,
     AudioPlayer::Failure::fileUnreadable},
    {"a link to /dev/zero named as a FLAC, through JUCE's readers", NonRegularPath::linkToDevZero, "x.flac",
     false, AudioPlayer::Failure::fileUnreadable},
};

// A folder, FIFO or device in place of the file: the load fails as for a file that does not read,
// and returns. A folder went to JUCE's FLAC reader, which read nothing for ever, and a FIFO held
// the open until a writer came.
TEST_F (AudioPlayerTest, AFolderFifoOrDeviceFailsToLoadAndNothingWaits)
{
    std::vector<AudioPlayer::Failure> failures;
    player->setFailureCallback ([&] (AudioPlayer::Failure failure) { failures.push_back (failure); });

    for (const auto& c : nonRegularLoads)
    {
        SCOPED_TRACE (c.what);
        glorvak::test::ScratchFolder scratch;
        const auto path = scratch.child (c.name);

        ASSERT_TRUE (makeNonRegularPath (c.kind, path));

        failures.clear();
        testing::internal::CaptureStdout();
        player->load (juce::URL (path), c.useSampleReaders);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ (failures, std::vector<AudioPlayer::Failure>{c.failure});
        EXPECT_TRUE (player->getCurrentUrl().isEmpty());
    }
}
} // namespace
