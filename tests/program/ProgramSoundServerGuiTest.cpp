// The program on a desktop's sound server: a PulseAudio server of the test's own with a null sink,
// the program's ALSA default going to it through the pulse plug-in. What the program plays is
// read from the sink's monitor, the sink is suspended as a desktop suspends it (pactl
// suspend-sink), and the server's events tell each connection and stream of the program's device.
//
// Whatever the sink does, the window answers and a quit ends with 0 while the sink stays
// suspended; on a working sink every press is heard, on the device opened once. How soon is
// printed, on the sink's clock (the recording) from the moment the input was given, not bounded:
// glorvak_measure_press_delay measures it beside JUCE's own device. How soon a quit ends is
// printed too: on a loaded machine the sanitizer build's quit alone took 2 s.

#include "program/ProgramSteps.h"
#include "support/PulseAudioServer.h"
#include "vantor/dataset/SlotJsonKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{
using namespace glorvak::test;

// Pad A plays its 1 s sample once; pad D loops its own.
constexpr int oneShotPad = 0;
constexpr int loopingPad = 3;
constexpr double secondsPerSample = 1.0;

using Recording = PulseAudioServer::Recording;

juce::int64 framesOf (double seconds)
{
    return (juce::int64) (seconds * Recording::rate);
}

class ProgramWithSoundServer : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();

        if (IsSkipped())
            return;

        if (const auto reason = PulseAudioServer::whyCannotRun(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        ASSERT_TRUE (writeFilledDataFolder (user, 0, secondsPerSample));
        server = std::make_unique<PulseAudioServer> (user.soundServerAccount());
        ASSERT_TRUE (server->started());
        recording = std::make_unique<Recording> (*server);
        ASSERT_TRUE (recording->waitUntilRecording (ProgramRun::defaultTimeoutMs));
    }

    /** Starts the program and waits until its window has settled, the mouse resting. */
    std::unique_ptr<ProgramRun> start()
    {
        auto run = std::make_unique<ProgramRun> (user);
        const auto window = run->waitForMainWindow();

        if (!window.isValid())
        {
            ADD_FAILURE() << "no main window: " << run->output() << "\nthe server's log:\n" << server->log();
            return nullptr;
        }

        layout = std::make_unique<WindowLayout> (window.bounds);

        if (!run->activate() || !restMouse (*run, *layout) || !run->waitUntilInputHandled())
        {
            ADD_FAILURE() << "the window never settled: " << run->output();
            return nullptr;
        }

        return run;
    }

    /** Clicks a pad as a hand does and rests the mouse; the recording's position on the sink's
        clock once the click has been given: the sound can come no earlier than the click, and
        the position is taken after it. */
    juce::int64 pressPad (ProgramRun& run, int pad, juce::int64& before)
    {
        before = recording->positionNow();
        EXPECT_TRUE (run.click (layout->pad (pad).getCentre()));
        const auto after = recording->positionNow();
        EXPECT_TRUE (restMouse (run, *layout));
        return after;
    }

    /** Waits until a sound is heard at or after a frame of the recording; its first frame, or -1
        when none came while the program ran. */
    juce::int64 waitUntilHeard (ProgramRun& run, juce::int64 from)
    {
        juce::int64 onset = -1;
        run.waitUntil (
            [&]
            {
                onset = recording->firstLoudFrame (from);
                return onset >= 0;
            });
        return onset;
    }

    /** Waits until the last moments of the recording are silent: what was played has ended. */
    StepResult waitUntilSilent (ProgramRun& run)
    {
        return run
            .waitUntil (
                [this]
                {
                    const auto end = recording->framesSoFar();
                    return end > framesOf (0.3) &&
                           recording->peakLevel (end - framesOf (0.3), end) < Recording::loudLevel;
                })
            .within ("wait for silence on the sink");
    }

    /** Whether a BANK row shows selected. */
    bool bankRowShowsSelected (ProgramRun& run, int row)
    {
        return rowLookOnScreen (run, layout->bankRowBounds (row)) != RowLook::unselected;
    }

    // Declared after the user, whose folders the server uses; the runs end before it does.
    std::unique_ptr<PulseAudioServer> server;
    std::unique_ptr<Recording> recording;
    std::unique_ptr<WindowLayout> layout;
};

TEST_F (ProgramWithSoundServer, WhileTheSinkIsSuspendedTheWindowAnswersAndAPressSaysThereIsNoOutput)
{
    auto run = start();
    ASSERT_NE (run, nullptr);

    juce::int64 before = 0;
    pressPad (*run, loopingPad, before);
    ASSERT_GE (waitUntilHeard (*run, before), 0) << "the looping pad was never heard\n" << server->log();

    ASSERT_TRUE (server->suspendSink (true));
    // How long a desktop may keep a sink suspended while the program plays: the window of a
    // program stuck writing to it stopped answering about 3 s after the suspension.
    std::this_thread::sleep_for (std::chrono::seconds (8));

    // A click on another BANK row selects it at once: what the click changes shows as soon as the
    // program has taken it.
    ASSERT_FALSE (bankRowShowsSelected (*run, 1));
    ASSERT_TRUE (run->click (layout->bankRowNumberCentre (1)));
    ASSERT_TRUE (run->waitUntilInputHandled());
    EXPECT_TRUE (bankRowShowsSelected (*run, 1))
        << "the BANK row clicked 8 s into the suspension is not selected once the program took the click";
    run->screenshot ("sound-server-suspended-bank-row");

    // A press says why nothing is heard, at once, in a bubble that is up for 3 s: the look for it
    // is drawn before the press and begins right after the click, the mouse resting only then.
    ASSERT_TRUE (restMouse (*run, *layout));
    const MessageBarExpectation noOutputMessage (*run, TRANS ("No audio output is available."));
    ASSERT_TRUE (run->click (layout->pad (oneShotPad).getCentre()));
    const auto said = noOutputMessage.waitUntilShown (*run);
    run->screenshot ("sound-server-suspended-press");
    EXPECT_TRUE (said) << said;
    ASSERT_TRUE (restMouse (*run, *layout));

    // Once the sink runs again, a press is heard.
    ASSERT_TRUE (server->suspendSink (false));
    recording->restartClock();
    ASSERT_TRUE (waitUntilSilent (*run));
    pressPad (*run, oneShotPad, before);
    EXPECT_GE (waitUntilHeard (*run, before), 0) << "no press was heard after the sink resumed\n"
                                                 << server->log();

    expectCleanEnd (*run);
}

// Looks at the program's message thread from a thread of its own, as often as it can, and counts
// the looks that find it asleep for a set time: as a wait for the device in short sleeps does.
class MessageThreadSleepLooks : private juce::Thread
{
public:
    explicit MessageThreadSleepLooks (const ProgramRun& programToWatch)
        : juce::Thread ("sleep looks")
        , program (programToWatch)
    {
        startThread();
    }

    ~MessageThreadSleepLooks() override { stopThread (-1); }

    int looks() const { return looksTaken.load(); }
    int asleep() const { return looksAsleep.load(); }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            if (program.messageThreadSleepsForATime())
                ++looksAsleep;

            ++looksTaken;
            wait (1);
        }
    }

    const ProgramRun& program;
    std::atomic<int> looksTaken{0}, looksAsleep{0};
};

// A click on a BANK row a moment after the sink is suspended under a playing pad, as a hand gives
// it: the click lets go of the pad's sound. Its answer shows while the sink stays suspended, and
// the message thread never sleeps between the click and the answer: it waits for no block of the
// device, which a suspended sink never lets through.
TEST_F (ProgramWithSoundServer, AClickJustAfterTheSinkIsSuspendedIsAnsweredWithoutWaitingForTheDevice)
{
    // The BANK clicked has lost its WAVs, so that the click loads no file: a file's read-ahead
    // sleeps on the message thread for its first reads, a few ms of waiting for the disk that the
    // looks could not tell from a wait for the device.
    const auto model = readJson (user.modelFile());

    for (int slot = 0; slot < 4; ++slot)
        ASSERT_TRUE (
            user.dataFolder()
                .getChildFile ("model/samples")
                .getChildFile (slotOf (model, 1, slot)[vantor::dataset::slotkeys::fileName].toString())
                .deleteFile());

    auto run = start();
    ASSERT_NE (run, nullptr);

    juce::int64 before = 0;
    pressPad (*run, loopingPad, before);
    ASSERT_GE (waitUntilHeard (*run, before), 0) << "the looping pad was never heard\n" << server->log();
    ASSERT_FALSE (bankRowShowsSelected (*run, 1));

    ASSERT_TRUE (server->suspendSink (true));
    // As soon after as a hand clicks.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    auto answered = StepResult::done();
    int looks = 0, asleep = 0;

    {
        const MessageThreadSleepLooks sleeps (*run);
        ASSERT_TRUE (run->click (layout->bankRowNumberCentre (1)));
        answered = run->waitUntil ([&] { return bankRowShowsSelected (*run, 1); });
        looks = sleeps.looks();
        asleep = sleeps.asleep();
    }

    run->screenshot ("sound-server-click-after-suspension");
    EXPECT_TRUE (answered) << answered;
    std::cout << "[ measured ] between the click and its answer the message thread slept at " << asleep
              << " of " << looks << " looks" << std::endl;
    EXPECT_EQ (asleep, 0) << "the message thread slept at " << asleep << " of " << looks
                          << " looks between the click and its answer";

    ASSERT_TRUE (server->suspendSink (false));
    expectCleanEnd (*run);
}

struct StateAtQuit
{
    const char* name;
    bool playing;
};

class QuitWithSuspendedSink : public ProgramWithSoundServer, public ::testing::WithParamInterface<StateAtQuit>
{
};

// A close that waited for the sink, inside ALSA's pulse plug-in or for a block of the device's
// thread, would never end while the sink stays suspended: the program's end is waited for with
// the sink still suspended, and how long it took is printed, not bounded (a busy machine slows
// any quit).
TEST_P (QuitWithSuspendedSink, TheProgramEndsWithZeroWhileTheSinkStaysSuspended)
{
    auto run = start();
    ASSERT_NE (run, nullptr);

    if (GetParam().playing)
    {
        juce::int64 before = 0;
        pressPad (*run, loopingPad, before);
        ASSERT_GE (waitUntilHeard (*run, before), 0) << "the looping pad was never heard";
    }

    ASSERT_TRUE (server->suspendSink (true));
    // The suspension held a while, as a desktop holds it: past the moment (about 3 s) at which a
    // program stuck writing to the sink once stopped answering.
    std::this_thread::sleep_for (std::chrono::seconds (4));

    const auto closed = juce::Time::getMillisecondCounterHiRes();
    const auto ended = run->closeAndWaitForExit();
    const auto tookSeconds = (juce::Time::getMillisecondCounterHiRes() - closed) / 1000.0;
    std::cout << "[ measured ] the program ended " << tookSeconds << " s after the close" << std::endl;

    ASSERT_TRUE (ended) << ended << "\n" << run->output();
    EXPECT_EQ (run->exitCode(), 0) << run->output();
    EXPECT_FALSE (run->hasSanitizerReport()) << run->output();
    EXPECT_FALSE (run->output().contains ("killing thread by force")) << run->output();
}

const StateAtQuit statesAtQuit[] = {{"Idle", false}, {"Playing", true}};

void PrintTo (const StateAtQuit& state, std::ostream* out)
{
    *out << state.name;
}

INSTANTIATE_TEST_SUITE_P (SinkSuspended, QuitWithSuspendedSink, ::testing::ValuesIn (statesAtQuit),
                          [] (const ::testing::TestParamInfo<StateAtQuit>& info) { return info.param.name; });

// The program opens its device once: a press never opens it anew, which would make a new client
// connection to the server and stall its first blocks. The pulse plug-in re-creates its stream on
// the same connection after an underrun, which load alone can cause: those are counted for the
// failure message.
TEST_F (ProgramWithSoundServer, EveryPressIsHeardWithoutOpeningTheDeviceAnew)
{
    PulseAudioServer::StreamEvents events (*server);
    ASSERT_TRUE (events.waitUntilListening (ProgramRun::defaultTimeoutMs));

    auto run = start();
    ASSERT_NE (run, nullptr);

    // A device opened before the first press is the one every press plays on; one opened by the
    // first press is the one the others play on. Nothing else connects during the presses: the
    // recorder and the event reader are connected already, and no tool of the server's is run.
    const auto connectedBefore = server->clientsOf (run->pid());
    const auto clientsBefore = events.newClients().size();
    const auto streamsBefore = events.newSinkInputs().size();

    constexpr int presses = 20;
    juce::StringArray measured;
    juce::int64 lastPress = -framesOf (10.0);
    auto streamsSoFar = streamsBefore;

    for (int press = 1; press <= presses; ++press)
    {
        // A few seconds apart, each after the last one's sound has ended.
        ASSERT_TRUE (waitUntilSilent (*run));
        ASSERT_TRUE (run->waitUntil ([&] { return recording->positionNow() - lastPress >= framesOf (2.5); }));

        const auto streamsAtPress = events.newSinkInputs().size();
        juce::int64 before = 0;
        lastPress = pressPad (*run, oneShotPad, before);
        const auto onset = waitUntilHeard (*run, before);
        ASSERT_GE (onset, 0) << "press " << press << " was never heard";

        const auto delay = (double)(onset - lastPress) / Recording::rate;
        const auto streamsHeard = events.newSinkInputs().size();
        const auto line = "press " + juce::String (press) + ": heard after " + juce::String (delay, 3) +
                          " s; new streams since the last press's sound: " +
                          juce::String ((int)(streamsAtPress - streamsSoFar)) + " before the press, " +
                          juce::String ((int)(streamsHeard - streamsAtPress)) + " between it and its sound";
        streamsSoFar = streamsHeard;
        measured.add (line);
    }

    std::cout << "[ measured ] " << measured.joinIntoString ("\n[ measured ] ") << std::endl;

    const auto connections = (int)(events.newClients().size() - clientsBefore);
    const auto streams = (int)(events.newSinkInputs().size() - streamsBefore);
    const auto report =
        juce::String (connections) + " new connection(s) and " + juce::String (streams) +
        " new stream(s) during the presses (the program connected before them: " +
        (connectedBefore.isEmpty() ? "no" : "yes, client " + connectedBefore.joinIntoString (", ")) +
        "); a stream beyond a new connection's is re-created after an underrun on the same one";
    std::cout << "[ measured ] " << report << std::endl;

    EXPECT_EQ (connections, connectedBefore.isEmpty() ? 1 : 0)
        << "the device was opened anew during the presses: " << report << "\nthe server's log:\n"
        << server->log();

    expectCleanEnd (*run);
}
} // namespace
