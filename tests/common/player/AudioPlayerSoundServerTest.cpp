#include "common/player/AudioPlayer.h"
#include "support/ChildProgram.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SpawnArguments.h"
#include "support/TestAudioOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using common::player::AudioPlayer;
using glorvak::test::runChildProgram;

namespace
{
// The preview player behind a PulseAudio server of the test's own, as on a desktop: the ALSA
// default goes to the server through ALSA's pulse plug-in, and the server plays into a null sink.
// While that sink is suspended the server takes nothing, and a write to it waits for as long as
// the sink stays so.
class SinkServer
{
public:
    static constexpr const char* sinkName = "glorvak_player_sink";

    // Why no server can run here, or empty.
    static juce::String whyCannotRun()
    {
        const auto path =
            juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});

        for (const auto* tool : {"pulseaudio", "pactl"})
            if (std::none_of (path.begin(), path.end(),
                              [tool] (const juce::String& folder)
                              { return juce::File (folder).getChildFile (tool).existsAsFile(); }))
                return juce::String (tool) + " is not installed (Debian's pulseaudio, pulseaudio-utils)";

        for (const auto& folder : juce::File ("/usr/lib").findChildFiles (juce::File::findDirectories, false))
            if (folder.getChildFile ("alsa-lib/libasound_module_pcm_pulse.so").existsAsFile())
                return {};

        return "ALSA's pulse plug-in is not installed (Debian's libasound2-plugins)";
    }

    SinkServer()
        : folder (makeFolder())
    {
        folder.getChildFile ("server.pa")
            .replaceWithText ("load-module module-native-protocol-unix\n"
                              "load-module module-null-sink sink_name=" +
                              juce::String (sinkName) + "\nset-default-sink " + sinkName + "\n");
        // A client never starts a server of its own, here or anywhere else on the machine.
        folder.getChildFile ("client.conf").replaceWithText ("autospawn = no\n");

        glorvak::test::SpawnArguments arguments ({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                                  "--use-pid-file=no", "-F",
                                                  folder.getChildFile ("server.pa").getFullPathName()});
        const auto log = folder.getChildFile ("server.log").getFullPathName();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, log.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        if (posix_spawnp (&server, arguments.first(), &actions, nullptr, arguments.get(), environ) != 0)
            server = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~SinkServer()
    {
        if (server > 0)
        {
            ::kill (server, SIGTERM);
            ::waitpid (server, nullptr, 0);
        }

        folder.deleteRecursively();
    }

    // Done once the server answers.
    bool waitUntilAnswering() const
    {
        return server > 0 && glorvak::test::pumpMessagesUntil (
                                 [] {
                                     return runChildProgram ({"pactl", "info"}).succeeded();
                                 });
    }

    bool suspendSink (bool suspended) const
    {
        return runChildProgram ({"pactl", "suspend-sink", sinkName, suspended ? "1" : "0"}).succeeded();
    }

    juce::String log() const { return folder.getChildFile ("server.log").loadFileAsString(); }

    // The server's runtime folder, where it and its clients meet.
    const juce::File folder;

private:
    static juce::File makeFolder()
    {
        const auto made =
            juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("sink-server");
        made.deleteRecursively();
        made.createDirectory();
        return made;
    }

    // The server and every client of it in this process (the player's ALSA plug-in, pactl) find
    // each other there and nowhere else.
    glorvak::test::ScopedEnvironmentVariable runtime{"XDG_RUNTIME_DIR", folder.getFullPathName()};
    glorvak::test::ScopedEnvironmentVariable clientConfig{
        "PULSE_CLIENTCONFIG", folder.getChildFile ("client.conf").getFullPathName()};
    glorvak::test::ScopedEnvironmentVariable address{
        "PULSE_SERVER", "unix:" + folder.getChildFile ("pulse/native").getFullPathName()};
    pid_t server = -1;
};

// Resumes the sink if the message thread has not come back within a minute: a player that waits
// for its device's thread until the sink resumes would otherwise hold the test for good. The test
// then fails, saying so.
class SinkResumer : private juce::Thread
{
public:
    explicit SinkResumer (const SinkServer& serverToUse)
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

    const SinkServer& server;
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

struct SuspendedSink
{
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
    {"the sink suspended while a SLOT plays", false, true},
    {"the sink suspended while the player is idle", false, false},
    {"the sink suspended before the player opens its device", true, false},
};

// The message thread never waits for the sink: the player tells the silence as a lost output,
// opens its device anew and closes it at the end while the sink stays suspended, and no device
// thread is killed.
TEST (AudioPlayerOnASoundServer, ASuspendedSinkNeitherHoldsTheMessageThreadNorGetsAThreadKilled)
{
    if (const auto why = SinkServer::whyCannotRun(); why.isNotEmpty())
        GTEST_SKIP() << why;

    for (const auto& sink : suspendedSinks)
    {
        SCOPED_TRACE (sink.what);
        SinkServer server;
        ASSERT_TRUE (server.waitUntilAnswering()) << server.log();
        glorvak::test::useAlsaOutput (glorvak::test::AlsaOutput::pulse);
        KilledThreadLog log;

        if (sink.beforeTheDeviceOpens)
        {
            ASSERT_TRUE (server.suspendSink (true));
        }

        auto* player = AudioPlayer::getInstance();
        ASSERT_NE (player, nullptr);
        auto& devices = player->getDeviceManager();
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "the server's device did not open";

        std::vector<AudioPlayer::Failure> failures;
        player->setFailureCallback ([&] (AudioPlayer::Failure failure) { failures.push_back (failure); });

        // From the suspension on: a message thread that waits for the sink fails the test, rather
        // than holding it for good.
        std::optional<SinkResumer> resumer;

        {
            glorvak::test::OutputDeviceWatch device (devices);
            player->setLooping (true);
            player->load (juce::URL (writeSinkTestWav()), false);
            player->setLoopRange ({0.0, 1.0});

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
                ASSERT_TRUE (server.suspendSink (true));
            }

            resumer.emplace (server);
            ASSERT_TRUE (waitUntilTheDeviceWaitsForTheSink (device, *resumer))
                << (resumer->resumedTheSink() ? "the message thread waited for the sink"
                                              : "the device kept pulling blocks");

            if (sink.playing)
            {
                // The silence stops the SLOT; the player opens its device anew meanwhile.
                EXPECT_TRUE (glorvak::test::pumpMessagesUntil (
                    [&]
                    { return !player->isPlaying() && device.starts.load() > startsBeforeTheSuspension; }));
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
                ASSERT_TRUE (server.suspendSink (false));
                player->startOrStop (true);
                const auto blocksAtPress = device.blocks.load();
                EXPECT_TRUE (glorvak::test::pumpMessagesUntil (
                    [&] { return device.blocks.load() - blocksAtPress >= 20 || !player->isPlaying(); }));
                EXPECT_TRUE (player->isPlaying()) << "the press after the resume was not heard";
                EXPECT_EQ (failures.size(), 1u);
                player->startOrStop (false);

                ASSERT_TRUE (server.suspendSink (true));
                resumer.emplace (server);
                ASSERT_TRUE (waitUntilTheDeviceWaitsForTheSink (device, *resumer))
                    << (resumer->resumedTheSink() ? "the message thread waited for the sink"
                                                  : "the device kept pulling blocks");
            }
        }

        player->setFailureCallback ({});
        const auto endedFrom = juce::Time::getMillisecondCounterHiRes();
        AudioPlayer::deleteInstance();
        std::cout << "[ measured ] " << sink.what << ": the player ended in "
                  << juce::String (juce::Time::getMillisecondCounterHiRes() - endedFrom, 1) << " ms\n";
        EXPECT_FALSE (resumer->resumedTheSink()) << "the player's end waited for the sink";
        resumer.reset();
        EXPECT_FALSE (log.lines().contains ("killing thread")) << log.lines();
    }
}

// A sound server answers a new stream's first blocks late (PulseAudio's null sink after about
// 1.8 s), and later ones at its own pace. None of that is a lost output: every press plays on the
// device opened at the start, the first one too, and none opens it anew (each new stream would
// stall again).
TEST (AudioPlayerOnASoundServer, PressesOnAWorkingServerPlayWithoutOpeningTheDeviceAnew)
{
    if (const auto why = SinkServer::whyCannotRun(); why.isNotEmpty())
        GTEST_SKIP() << why;

    SinkServer server;
    ASSERT_TRUE (server.waitUntilAnswering()) << server.log();
    glorvak::test::useAlsaOutput (glorvak::test::AlsaOutput::pulse);

    auto* player = AudioPlayer::getInstance();
    ASSERT_NE (player, nullptr);
    auto& devices = player->getDeviceManager();
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "the server's device did not open";

    std::vector<AudioPlayer::Failure> failures;
    player->setFailureCallback ([&] (AudioPlayer::Failure failure) { failures.push_back (failure); });

    {
        glorvak::test::OutputDeviceWatch device (devices);
        const auto startsBefore = device.starts.load();
        player->setLooping (true);
        player->load (juce::URL (writeSinkTestWav()), false);
        player->setLoopRange ({0.0, 1.0});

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

    player->setFailureCallback ({});
    AudioPlayer::deleteInstance();
}
} // namespace
