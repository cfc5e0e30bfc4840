#include "common/player/AudioPlayer.h"
#include "support/MessagePump.h"
#include "support/PulseAudioServer.h"
#include "support/TestAudioOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>

using common::player::AudioPlayer;
using glorvak::test::PulseAudioServer;

namespace
{
// The preview player behind a PulseAudio server of the test's own, as on a desktop: the ALSA
// default goes to the server through ALSA's pulse plug-in, and the server plays into a null sink.
// While that sink is suspended the server takes nothing, and a write to it waits for as long as
// the sink stays so.
// Resumes the sink if the message thread has not come back within a minute: a player that waits
// for its device's thread until the sink resumes would otherwise hold the test for good. The test
// then fails, saying so.
class SinkResumer : private juce::Thread
{
public:
    explicit SinkResumer (const PulseAudioServer& serverToUse)
        : juce::Thread ("sink resumer")
        , server (serverToUse)
    {
        startThread();
    }

    ~SinkResumer() override
    {
        back.signal();
        stopThread (-1);
    }

    // Whether the sink had to be resumed for the message thread to come back.
    bool resumedTheSink() const { return resumed.load(); }

private:
    void run() override
    {
        if (!back.wait (60000))
        {
            server.suspendSink (false);
            resumed = true;
        }
    }

    const PulseAudioServer& server;
    juce::WaitableEvent back;
    std::atomic<bool> resumed{false};
};

// JUCE tells of a thread it kills through the logger.
struct KilledThreadLog : juce::Logger
{
    KilledThreadLog() { juce::Logger::setCurrentLogger (this); }
    ~KilledThreadLog() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock lock (guard);
        text << message << "\n";
    }

    juce::String lines() const
    {
        const juce::ScopedLock lock (guard);
        return text;
    }

    juce::CriticalSection guard;
    juce::String text;
};

juce::File writeSinkTestWav()
{
    const auto file =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("sink.wav");
    juce::AudioBuffer<float> tone (2, 44100);

    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.25f * (float)std::sin (i * 0.0627));

    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}

// Pumps the message loop until the device has pulled no block for 3 s: with the sink suspended,
// once the server's buffer is full, its thread waits for the sink, and after that long a device
// that waits 2 s for room before it writes regardless (JUCE's) is inside its write.
// Gives up once the sink had to be resumed for the message thread to come back.
bool waitUntilTheDeviceWaitsForTheSink (const glorvak::test::OutputDeviceWatch& device,
                                        const SinkResumer& resumer)
{
    auto blocksSeen = device.blocks.load();
    auto seenAt = juce::Time::getMillisecondCounter();

    return glorvak::test::pumpMessagesUntil (
               [&]
               {
                   const auto now = juce::Time::getMillisecondCounter();

                   if (resumer.resumedTheSink())
                       return true;

                   if (device.blocks.load() != blocksSeen)
                   {
                       blocksSeen = device.blocks.load();
                       seenAt = now;
                   }

                   return now - seenAt > 3000;
               }) &&
           !resumer.resumedTheSink();
}

// The player on a server of the test's own, its device open on the sink, a 1 s tone loaded to
// loop whole; what it tells of its failures is kept.
class AudioPlayerOnASoundServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto why = PulseAudioServer::whyCannotRun(); why.isNotEmpty())
            GTEST_SKIP() << why;

        server = std::make_unique<PulseAudioServer> (PulseAudioServer::Account::ofThisProcess());
        ASSERT_TRUE (server->started());
    }

    void TearDown() override { endPlayer(); }

    /** Opens the player on the sink's device; the test fails when it opens none. */
    void openPlayer()
    {
        player = AudioPlayer::getInstance();
        ASSERT_NE (player, nullptr);
        ASSERT_NE (player->getDeviceManager().getCurrentAudioDevice(), nullptr)
            << "the server's device did not open\n"
            << server->log();
        player->setFailureCallback ([this] (AudioPlayer::Failure failure) { failures.push_back (failure); });
    }

    void loadLoopingTone()
    {
        player->setLooping (true);
        player->load (juce::URL (writeSinkTestWav()), false);
        player->setLoopRange ({0.0, 1.0});
    }

    /** Ends the player as the program's end does; how long that took, in ms. */
    double endPlayer()
    {
        if (player == nullptr)
            return 0.0;

        player->setFailureCallback ({});
        player = nullptr;
        const auto endedFrom = juce::Time::getMillisecondCounterHiRes();
        AudioPlayer::deleteInstance();
        return juce::Time::getMillisecondCounterHiRes() - endedFrom;
    }

    std::unique_ptr<PulseAudioServer> server;
    AudioPlayer* player = nullptr;
    std::vector<AudioPlayer::Failure> failures;
};

struct SuspendedSink
{
    const char* name;
    const char* what;
    // The sink is suspended before the player opens its device: no write of the device ever
    // completes, from its first block on.
    bool beforeTheDeviceOpens;
    // A SLOT plays as the sink is suspended: the player finds the device silent, stops, and opens
    // the device anew; a press then says that no output is available, and once the sink resumes a
    // press plays.
    bool playing;
};

const SuspendedSink suspendedSinks[] = {
    {"WhileASlotPlays", "the sink suspended while a SLOT plays", false, true},
    {"WhileThePlayerIsIdle", "the sink suspended while the player is idle", false, false},
    {"BeforeThePlayerOpensItsDevice", "the sink suspended before the player opens its device", true, false},
};

void PrintTo (const SuspendedSink& sink, std::ostream* out)
{
    *out << sink.what;
}

class AudioPlayerWithSuspendedSink : public AudioPlayerOnASoundServer,
                                     public ::testing::WithParamInterface<SuspendedSink>
{
};

// The message thread never waits for the sink: the player tells the silence as a lost output,
// opens its device anew and closes it at the end while the sink stays suspended, and no device
// thread is killed.
TEST_P (AudioPlayerWithSuspendedSink, NeitherHoldsTheMessageThreadNorGetsAThreadKilled)
{
    const auto& sink = GetParam();
    KilledThreadLog log;

    if (sink.beforeTheDeviceOpens)
    {
        ASSERT_TRUE (server->suspendSink (true));
    }

    ASSERT_NO_FATAL_FAILURE (openPlayer());

    auto& devices = player->getDeviceManager();

    // From the suspension on: a message thread that waits for the sink fails the test, rather
    // than holding it for good.
    std::optional<SinkResumer> resumer;

    {
        glorvak::test::OutputDeviceWatch device (devices);
        loadLoopingTone();

        // A device that plays, as long after the start as a user presses: the server has
        // started its stream.
        if (!sink.beforeTheDeviceOpens)
        {
            ASSERT_TRUE (glorvak::test::pumpMessagesUntil ([&] { return device.blocks.load() >= 64; }))
                << "the server played nothing";
        }

        if (sink.playing)
        {
            player->startOrStop (true);
            const auto blocksAtPress = device.blocks.load();
            ASSERT_TRUE (glorvak::test::pumpMessagesUntil (
                [&] { return device.blocks.load() - blocksAtPress >= 2 && player->isPlaying(); }))
                << "the SLOT did not play on a working sink";
        }

        const auto startsBeforeTheSuspension = device.starts.load();

        if (!sink.beforeTheDeviceOpens)
        {
            ASSERT_TRUE (server->suspendSink (true));
        }

        resumer.emplace (*server);
        ASSERT_TRUE (waitUntilTheDeviceWaitsForTheSink (device, *resumer))
            << (resumer->resumedTheSink() ? "the message thread waited for the sink"
                                          : "the device kept pulling blocks");

        if (sink.playing)
        {
            // The silence stops the SLOT; the player opens its device anew meanwhile.
            EXPECT_TRUE (glorvak::test::pumpMessagesUntil (
                [&] { return !player->isPlaying() && device.starts.load() > startsBeforeTheSuspension; }));
            ASSERT_TRUE (waitUntilTheDeviceWaitsForTheSink (device, *resumer))
                << (resumer->resumedTheSink() ? "the message thread waited for the sink"
                                              : "the device kept pulling blocks");

            // A press hears nothing: it is told, and the device is opened anew afterwards.
            const auto startsAtPress = device.starts.load();
            player->startOrStop (true);
            EXPECT_TRUE (glorvak::test::pumpMessagesUntil (
                [&] { return !failures.empty() && device.starts.load() > startsAtPress; }));
            EXPECT_FALSE (player->isPlaying());
            EXPECT_EQ (failures, std::vector<AudioPlayer::Failure>{AudioPlayer::Failure::noOutput});
            EXPECT_FALSE (resumer->resumedTheSink()) << "the message thread waited for the sink";
            resumer.reset();

            // Once the sink resumes, a press plays.
            ASSERT_TRUE (server->suspendSink (false));
            player->startOrStop (true);
            const auto blocksAtPress = device.blocks.load();
            EXPECT_TRUE (glorvak::test::pumpMessagesUntil (
                [&] { return device.blocks.load() - blocksAtPress >= 20 || !player->isPlaying(); }));
            EXPECT_TRUE (player->isPlaying()) << "the press after the resume was not heard";
            EXPECT_EQ (failures.size(), 1u);
            player->startOrStop (false);

            ASSERT_TRUE (server->suspendSink (true));
            resumer.emplace (*server);
            ASSERT_TRUE (waitUntilTheDeviceWaitsForTheSink (device, *resumer))
                << (resumer->resumedTheSink() ? "the message thread waited for the sink"
                                              : "the device kept pulling blocks");
        }
    }

    const auto endedInMs = endPlayer();
    std::cout << "[ measured ] " << sink.what << ": the player ended in " << juce::String (endedInMs, 1)
              << " ms\n";
    EXPECT_FALSE (resumer->resumedTheSink()) << "the player's end waited for the sink";
    resumer.reset();
    EXPECT_FALSE (log.lines().contains ("killing thread")) << log.lines();
}

INSTANTIATE_TEST_SUITE_P (SinkSuspended, AudioPlayerWithSuspendedSink, ::testing::ValuesIn (suspendedSinks),
                          [] (const ::testing::TestParamInfo<SuspendedSink>& info)
                          { return info.param.name; });

// A sound server answers a new stream's first blocks late (PulseAudio's null sink after about
// 1.8 s), and later ones at its own pace. None of that is a lost output: every press plays on the
// device opened at the start, the first one too, and none opens it anew (each new stream would
// stall again).
TEST_F (AudioPlayerOnASoundServer, PressesOnAWorkingServerPlayWithoutOpeningTheDeviceAnew)
{
    ASSERT_NO_FATAL_FAILURE (openPlayer());

    {
        glorvak::test::OutputDeviceWatch device (player->getDeviceManager());
        const auto startsBefore = device.starts.load();
        loadLoopingTone();

        for (int press = 1; press <= 20; ++press)
        {
            SCOPED_TRACE ("press " + std::to_string (press));
            player->startOrStop (true);
            const auto blocksAtPress = device.blocks.load();

            // About a quarter of a second of the SLOT pulled by the server after the press.
            EXPECT_TRUE (glorvak::test::pumpMessagesUntil (
                [&] { return device.blocks.load() - blocksAtPress >= 20 || !player->isPlaying(); }));
            EXPECT_TRUE (player->isPlaying()) << "the press was taken for a lost output";
            EXPECT_TRUE (failures.empty());
            EXPECT_EQ (device.starts.load(), startsBefore) << "the working device was opened anew";
        }

        player->startOrStop (false);
    }
}
} // namespace
