// A folder or FIFO named as a WAV, where a user's hand finds it: dropped on a pad from a file
// manager, dragged from SAMPLE BROWSE's tree onto a pad, or selected there and previewed with
// Space. Nothing hangs (the window answers a click afterwards), nothing plays and nothing is
// imported: the pad's SLOT stays empty, and neither "model.json" nor the samples folder gains
// anything.

#include "ProgramSteps.h"
#include "support/NonRegularPaths.h"

namespace
{
using namespace glorvak::test;
using namespace vantor::dataset;

// Pad B: SLOT A is selected at a start, so a drop that selected its SLOT shows.
constexpr int padTried = 1;

enum class HandRoad
{
    dropFromFileManager,
    dragFromTree,
    previewInTree
};

struct NonRegularDropCase
{
    const char* what;
    NonRegularPath kind;
    const char* name;
    HandRoad road;
    // A folder's row in the tree opens, and starts no drag: that road never reaches a pad.
    bool reachesThePad;
};

void PrintTo (const NonRegularDropCase& c, std::ostream* out)
{
    *out << c.what;
}

const NonRegularDropCase nonRegularDropCases[] = {
    {"a folder dropped on a pad from a file manager", NonRegularPath::folder, "x.wav",
     HandRoad::dropFromFileManager, true},
    {"a FIFO dropped on a pad from a file manager", NonRegularPath::fifo, "y.wav",
     HandRoad::dropFromFileManager, true},
    {"a folder dragged from the tree onto a pad", NonRegularPath::folder, "x.wav", HandRoad::dragFromTree,
     false},
    {"a FIFO dragged from the tree onto a pad", NonRegularPath::fifo, "y.wav", HandRoad::dragFromTree, true},
    {"a folder selected and previewed in the tree", NonRegularPath::folder, "x.wav", HandRoad::previewInTree,
     false},
    {"a FIFO selected and previewed in the tree", NonRegularPath::fifo, "y.wav", HandRoad::previewInTree,
     false},
};

class NonRegularDrop : public ProgramTest, public ::testing::WithParamInterface<NonRegularDropCase>
{
protected:
    juce::File samplesFolder() const { return getSamplesFolder (user.modelFile().getParentDirectory()); }

    juce::StringArray samplesNow() const
    {
        juce::StringArray names;

        for (const auto& entry :
             juce::RangedDirectoryIterator (samplesFolder(), false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    /** Clicks a BANK row and waits until it shows selected: the window has answered. */
    void clickBankRow (int row)
    {
        ASSERT_TRUE (run->click (layout->bankRowCentre (row)));
        ASSERT_TRUE (run->waitUntil (
            [&] { return rowLookOnScreen (*run, layout->bankRowBounds (row)) != RowLook::unselected; }))
            << "BANK row " << row << " never showed selected";
    }

    FileManagerStandIn fileManager;
    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<WindowLayout> layout;
};

TEST_P (NonRegularDrop, NothingHangsAndNothingIsImported)
{
    const auto& c = GetParam();
    const auto music = user.home().getChildFile ("Music");
    ASSERT_TRUE (music.createDirectory());
    const auto path = music.getChildFile (c.name);
    ASSERT_TRUE (makeNonRegularPath (c.kind, path));

    run = std::make_unique<ProgramRun> (user);
    const auto window = run->waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << "the main window never showed; " << run->output();
    layout = std::make_unique<WindowLayout> (window.bounds);
    ASSERT_TRUE (run->showAnew());
    // The save after a start.
    ASSERT_TRUE (run->waitUntil ([&] { return user.modelFile().existsAsFile(); }));
    const auto modelBefore = readJson (user.modelFile());
    const auto samplesBefore = samplesNow();
    run->screenshot (juce::String ("program-non-regular-drop-start-") + c.what);

    switch (c.road)
    {
        case HandRoad::dropFromFileManager:
            ASSERT_NO_FATAL_FAILURE (
                fileManager.dropOnPad (*run, *layout, {path.getFullPathName()}, padTried));
            break;
        case HandRoad::dragFromTree:
            ASSERT_NO_FATAL_FAILURE (selectTheFirstEntryInMusic (*run, *layout));
            run->screenshot (juce::String ("program-non-regular-drop-selected-") + c.what);
            ASSERT_TRUE (run->drag (layout->userTreeRow (userTreeFirstInMusicRow).getCentre(),
                                    layout->pad (padTried).getCentre()));
            break;
        case HandRoad::previewInTree:
            ASSERT_NO_FATAL_FAILURE (selectTheFirstEntryInMusic (*run, *layout));
            ASSERT_TRUE (run->key ("space"));
            break;
    }

    // A drop taken gives the SLOT table the keys, on the message thread before the file is
    // looked at: the selected SLOT A shows so.
    if (c.reachesThePad)
    {
        EXPECT_TRUE (waitForSlotRowLook (*run, *layout, 0, RowLook::focused))
            << "the drop never reached the pad: " << describeSlotRows (*run, *layout);
    }

    run->screenshot (juce::String ("program-non-regular-drop-after-") + c.what);
    ASSERT_NO_FATAL_FAILURE (clickBankRow (1));
    ASSERT_NO_FATAL_FAILURE (clickBankRow (0));
    run->screenshot (juce::String ("program-non-regular-drop-answered-") + c.what);

    expectCleanEnd (*run);
    run.reset();
    EXPECT_TRUE (slotOf (readJson (user.modelFile()), 0, padTried)[slotkeys::fileName].toString().isEmpty());
    EXPECT_EQ (samplesNow(), samplesBefore);
    EXPECT_EQ (juce::JSON::toString (readJson (user.modelFile())), juce::JSON::toString (modelBefore));
}

INSTANTIATE_TEST_SUITE_P (NamedAsAWav, NonRegularDrop, ::testing::ValuesIn (nonRegularDropCases),
                          [] (const auto& info)
                          {
                              return juce::String (info.param.what)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  .toStdString();
                          });
} // namespace
