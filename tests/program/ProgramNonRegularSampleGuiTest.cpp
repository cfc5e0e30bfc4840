// A folder, FIFO or device node where a SLOT's WAV should be, as a damaged data folder or a user's
// own hand leaves it: the SLOT counts as one whose WAV is missing. The program starts with such a
// SLOT selected, a click on a SLOT row whose WAV is the same is answered, and the next click too;
// each SLOT keeps the range "model.json" stored for it.

#include "ProgramSteps.h"
#include "support/NonRegularPaths.h"

namespace
{
using namespace glorvak::test;
using namespace vantor::dataset;

// SLOT A of BANK 1 is selected at a start; SLOT B is loaded only when its row is clicked.
constexpr int slotSelectedAtStart = 0, slotClickedLater = 1, slotClickedLast = 2;
constexpr juce::int64 keptRangeStart = 4800, keptRangeEnd = 48000;

struct NonRegularSampleCase
{
    const char* what;
    NonRegularPath kind;
};

void PrintTo (const NonRegularSampleCase& c, std::ostream* out)
{
    *out << c.what;
}

const NonRegularSampleCase nonRegularSampleCases[] = {
    {"a folder", NonRegularPath::folder},
    {"a FIFO", NonRegularPath::fifo},
    {"a link to /dev/zero", NonRegularPath::linkToDevZero},
};

class NonRegularSample : public ProgramTest, public ::testing::WithParamInterface<NonRegularSampleCase>
{
protected:
    juce::var savedSlot (int slot) const { return slotOf (readJson (user.modelFile()), 0, slot); }

    /** Stores a range for the SLOT in "model.json" and puts the case's kind of path where its WAV
        was. */
    void replaceWav (int slotIndex)
    {
        auto model = readJson (user.modelFile());
        auto* slot = slotOf (model, 0, slotIndex).getDynamicObject();
        ASSERT_NE (slot, nullptr);
        slot->setProperty (slotkeys::startSample, keptRangeStart);
        slot->setProperty (slotkeys::endSample, keptRangeEnd);
        // Another length than the program's save gives it, so that only that save matches.
        slot->setProperty (slotkeys::sampleNum, 1);
        ASSERT_TRUE (user.modelFile().replaceWithText (juce::JSON::toString (model, false, 15)));

        const auto wav = getBareChildFile (getSamplesFolder (user.modelFile().getParentDirectory()),
                                           slot->getProperty (slotkeys::fileName).toString());
        ASSERT_TRUE (wav.deleteFile()) << wav.getFullPathName();

        ASSERT_TRUE (makeNonRegularPath (GetParam().kind, wav));
    }

    void expectStoredRange (int slotIndex) const
    {
        SCOPED_TRACE ("SLOT " + juce::String::charToString ((juce::juce_wchar) ('A' + slotIndex)));
        const auto slot = savedSlot (slotIndex);
        EXPECT_EQ ((juce::int64)slot[slotkeys::startSample], keptRangeStart) << juce::JSON::toString (slot);
        EXPECT_EQ ((juce::int64)slot[slotkeys::endSample], keptRangeEnd) << juce::JSON::toString (slot);
        EXPECT_TRUE (slot[slotkeys::fileName].toString().isNotEmpty()) << juce::JSON::toString (slot);
    }

    /** Clicks the SLOT's row and waits until it shows selected: the window has answered. */
    void clickSlotRow (int row)
    {
        ASSERT_TRUE (run->click (layout->slotRowCentre (row)));
        ASSERT_TRUE (waitForSlotRowLook (*run, *layout, row, RowLook::focused))
            << "SLOT row " << row << " never showed selected: " << describeSlotRows (*run, *layout);
    }

    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<WindowLayout> layout;
};

TEST_P (NonRegularSample, CountsAsAMissingWavAndTheWindowAnswers)
{
    ASSERT_TRUE (writeFilledDataFolder (user, 0));
    ASSERT_NO_FATAL_FAILURE (replaceWav (slotSelectedAtStart));
    ASSERT_NO_FATAL_FAILURE (replaceWav (slotClickedLater));

    run = std::make_unique<ProgramRun> (user);
    const auto window = run->waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << "the main window never showed; " << run->output();
    layout = std::make_unique<WindowLayout> (window.bounds);
    ASSERT_TRUE (run->showAnew());

    ASSERT_NO_FATAL_FAILURE (clickSlotRow (slotClickedLater));
    ASSERT_NO_FATAL_FAILURE (clickSlotRow (slotClickedLast));
    run->screenshot (juce::String ("program-non-regular-sample-") + GetParam().what);

    // The save after a start: both SLOTs read as ones whose WAV is missing.
    EXPECT_TRUE (run->waitUntil (
        [&]
        {
            return (juce::int64)savedSlot (slotSelectedAtStart)[slotkeys::sampleNum] == 0 &&
                   (juce::int64)savedSlot (slotClickedLater)[slotkeys::sampleNum] == 0;
        }))
        << juce::JSON::toString (readJson (user.modelFile()));

    expectCleanEnd (*run);
    run.reset();
    expectStoredRange (slotSelectedAtStart);
    expectStoredRange (slotClickedLater);
}

INSTANTIATE_TEST_SUITE_P (InPlaceOfAWav, NonRegularSample, ::testing::ValuesIn (nonRegularSampleCases),
                          [] (const auto& info)
                          {
                              return juce::String (info.param.what)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  .toStdString();
                          });
} // namespace
