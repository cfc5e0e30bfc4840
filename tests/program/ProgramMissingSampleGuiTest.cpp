// A SLOT's WAV away at a start, as when the user has moved it out of the samples folder for a
// while: the program starts, saves "model.json" (it does so a few seconds after every start) and
// quits with the WAV away, then starts again with the WAV back. The SLOT then plays the range the
// user set, at the BPM, gain and loop the user set: in "model.json" and in the SLOT table, which
// shows the range's time as at a start before the WAV went away.

#include "ProgramSteps.h"

namespace
{
using namespace glorvak::test;
using namespace vantor::dataset;

// SLOT C of the first BANK, whose WAV goes away: a SLOT that may loop (A and B are one-shot).
constexpr int awayBank = 0, awaySlot = 2;

// What the user set for it, within its WAV of one second (96000 frames).
constexpr juce::int64 storedStart = 9600, storedEnd = 72000, wavFrames = 96000;
constexpr int storedBpm = 12345;
constexpr float storedGain = -2.3f;

class MissingSampleAtStart : public ProgramTest
{
protected:
    juce::var savedSlot() const { return slotOf (readJson (user.modelFile()), awayBank, awaySlot); }

    /** Sets the range, BPM, gain and loop of the SLOT in "model.json" and gives its WAV. */
    juce::File storeSettings() const
    {
        auto model = readJson (user.modelFile());
        auto* slot = slotOf (model, awayBank, awaySlot).getDynamicObject();

        if (slot == nullptr)
            return {};

        slot->setProperty (slotkeys::startSample, storedStart);
        slot->setProperty (slotkeys::endSample, storedEnd);
        slot->setProperty (slotkeys::bpm, storedBpm);
        slot->setProperty (slotkeys::gain, (double)storedGain);
        slot->setProperty (slotkeys::isLoop, 1);
        EXPECT_TRUE (user.modelFile().replaceWithText (juce::JSON::toString (model, false, 15)));
        return getBareChildFile (getSamplesFolder (user.modelFile().getParentDirectory()),
                                 slot->getProperty (slotkeys::fileName).toString());
    }

    /** Starts the program and waits until it has saved "model.json" with the SLOT's sample
        length as it reads its WAV now (0 while the WAV is away): the save after the start. */
    void startAndWaitForTheSave (juce::int64 sampleCount)
    {
        // Written before the start with another length, so that only the program's save matches.
        auto model = readJson (user.modelFile());
        auto* slot = slotOf (model, awayBank, awaySlot).getDynamicObject();
        ASSERT_NE (slot, nullptr);
        slot->setProperty (slotkeys::sampleNum, sampleCount + 1);
        ASSERT_TRUE (user.modelFile().replaceWithText (juce::JSON::toString (model, false, 15)));

        run = std::make_unique<ProgramRun> (user);
        window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        ASSERT_TRUE (
            run->waitUntil ([&] { return (juce::int64)savedSlot()[slotkeys::sampleNum] == sampleCount; }))
            << "\"model.json\" was never saved with the SLOT's sample count " << sampleCount << "; it holds "
            << juce::JSON::toString (savedSlot());
    }

    /** The SLOT's row in the SLOT table once it is painted, the window painted anew and the mouse
        where it lights up nothing. */
    juce::Image slotRowShown()
    {
        EXPECT_TRUE (run->showAnew());
        EXPECT_TRUE (restMouse (*run, *layout));
        return waitForSteadyCapture (
            *run, [&] { return captureInMainWindow (*run, layout->slotRowBounds (awaySlot)); });
    }

    void quit()
    {
        expectCleanEnd (*run);
        run.reset();
    }

    void expectStoredSettings (const char* when) const
    {
        SCOPED_TRACE (when);
        const auto slot = savedSlot();
        EXPECT_EQ ((juce::int64)slot[slotkeys::startSample], storedStart) << juce::JSON::toString (slot);
        EXPECT_EQ ((juce::int64)slot[slotkeys::endSample], storedEnd) << juce::JSON::toString (slot);
        EXPECT_EQ ((int)slot[slotkeys::bpm], storedBpm);
        EXPECT_EQ ((float)(double)slot[slotkeys::gain], storedGain);
        EXPECT_EQ ((int)slot[slotkeys::isLoop], 1);
    }

    std::unique_ptr<ProgramRun> run;
    ProgramWindow window;
    std::unique_ptr<WindowLayout> layout;
};

TEST_F (MissingSampleAtStart, KeepsTheSlotsRangeBpmGainAndLoopUntilTheWavIsBack)
{
    ASSERT_TRUE (writeFilledDataFolder (user, 0, (double)wavFrames / 96000.0));
    const auto wav = storeSettings();
    ASSERT_TRUE (wav.existsAsFile()) << wav.getFullPathName();
    const auto wavName = wav.getFileName();
    const auto away = user.root().getChildFile ("away.wav");

    // The SLOT as it shows with its WAV there.
    ASSERT_NO_FATAL_FAILURE (startAndWaitForTheSave (wavFrames));
    expectStoredSettings ("saved with the WAV there");
    const auto rowWithWav = slotRowShown();
    ASSERT_TRUE (rowWithWav.isValid());
    ASSERT_NO_FATAL_FAILURE (quit());

    // With the WAV away: saved, and its row shows a time of 0.
    ASSERT_TRUE (wav.moveFileTo (away));
    ASSERT_NO_FATAL_FAILURE (startAndWaitForTheSave (0));
    const auto rowWithoutWav = slotRowShown();
    run->screenshot ("program-missing-sample-away");
    EXPECT_GT (differingShare (rowWithoutWav, rowWithWav), 0.0)
        << "SLOT C's row shows its time of 0 while the WAV is away";
    ASSERT_NO_FATAL_FAILURE (quit());
    expectStoredSettings ("saved with the WAV away");
    EXPECT_EQ (savedSlot()[slotkeys::fileName].toString(), wavName);
    EXPECT_EQ ((double)savedSlot()[slotkeys::timeLength], 0.0);

    // The WAV back: the SLOT as before it went.
    ASSERT_TRUE (away.moveFileTo (wav));
    ASSERT_NO_FATAL_FAILURE (startAndWaitForTheSave (wavFrames));
    expectStoredSettings ("saved with the WAV back");
    EXPECT_DOUBLE_EQ ((double)savedSlot()[slotkeys::timeLength], (double)(storedEnd - storedStart) / 96000.0);

    juce::Image now;
    EXPECT_TRUE (run->showAnew());
    EXPECT_TRUE (restMouse (*run, *layout));
    EXPECT_TRUE (run->waitUntil (
        [&]
        {
            now = captureInMainWindow (*run, layout->slotRowBounds (awaySlot));
            return differingShare (now, rowWithWav) == 0.0;
        }))
        << "SLOT C's row shows what it showed before the WAV went away; "
        << describeDifference (rowWithWav, now);
    run->screenshot ("program-missing-sample-back");
    ASSERT_NO_FATAL_FAILURE (quit());
}
} // namespace
