// The keyboard after a dialog, in the real program through real input: a table's paste or delete
// asks, the answer comes by Return or by a click on Yes, and the keys that follow act on the same
// table again, each road many times over (the focus used to go astray now and then, by timing).
// Where a click on Yes falls over the browser's rows, they stay as they were. Screenshots of a
// failed step go to $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"
#include "vantor/dataset/BankCollectionJsonKeys.h"
#include "vantor/dataset/BankJsonKeys.h"
#include "vantor/dataset/ModelJsonKeys.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;

// Each road is taken this many times in a row: a focus that goes astray one time in several
// shows within them.
constexpr int roundsPerRoad = 20;

constexpr int storedBanks = roundsPerRoad + 5;

enum class Answer
{
    returnKey,
    clickOnYes
};

enum class Road
{
    slotPaste,       // paste a copied SLOT over another, then Delete asks about that SLOT
    bankPaste,       // the same for a BANK
    collectionDelete // delete stored BANKs of the collection one after another
};

struct DialogRoad
{
    const char* name;
    Road road;
    Answer answer;
};

const DialogRoad dialogRoads[] = {
    {"SLOT paste, Yes by Return", Road::slotPaste, Answer::returnKey},
    {"SLOT paste, Yes by a click", Road::slotPaste, Answer::clickOnYes},
    {"BANK paste, Yes by Return", Road::bankPaste, Answer::returnKey},
    {"BANK paste, Yes by a click", Road::bankPaste, Answer::clickOnYes},
    {"collection delete, Yes by Return", Road::collectionDelete, Answer::returnKey},
    {"collection delete, Yes by a click", Road::collectionDelete, Answer::clickOnYes},
};

juce::var parsedFile (const juce::File& file)
{
    return file.existsAsFile() ? juce::JSON::parse (file.loadFileAsString()) : juce::var();
}

int storedBankCount (const ProgramUser& user)
{
    const auto banks =
        parsedFile (user.bankCollectionFile())[vantor::dataset::collectionkeys::bankCollection];
    return banks.isArray() ? banks.size() : -1;
}

/** A table whose rows are copied, pasted over another and deleted, with the titles of its
    dialogs. */
struct PastedTable
{
    juce::Point<int> (WindowLayout::*rowPoint) (int); // where a click selects a row
    const char* overwriteTitle;
    const char* deleteTitle;
};

const PastedTable slotTable{&WindowLayout::slotRowCentre, "Overwrite SLOT", "Delete SLOT"};
const PastedTable bankTable{&WindowLayout::bankRowNumberCentre, "Overwrite BANK", "Delete BANK"};

//==============================================================================
class DialogFocus : public ProgramTest, public ::testing::WithParamInterface<DialogRoad>
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();

        if (IsSkipped())
            return;

        // Rows in the browser's tree, beneath the place where dialogs show.
        const auto music = user.home().getChildFile ("Music");
        ASSERT_TRUE (music.createDirectory());

        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE (
                music.getChildFile ("Sample " + juce::String (i).paddedLeft ('0', 2) + ".wav").create());
    }

    /** Starts the program on a data folder written anew: every SLOT holding a sample, every
        BANK named, the collection holding its stored BANKs. */
    void start()
    {
        ASSERT_TRUE (writeFilledDataFolder (user, storedBanks));

        run = std::make_unique<ProgramRun> (user);
        ASSERT_TRUE (run->started());
        window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        ASSERT_TRUE (run->activate());
    }

    juce::Point<int> onScreen (juce::Point<int> inWindow) const
    {
        return window.bounds.getPosition() + inWindow;
    }

    /** The one window besides the main window, once it shows with its title: a window that went
        again before its title was read (a tooltip) is none. */
    ProgramWindow waitForDialog()
    {
        return run->waitForWindow ([this] (const ProgramWindow& w)
                                   { return w.id != window.id && ProgramRun::titleOf (w).isNotEmpty(); });
    }

    /** Until the dialog has gone and the keys go to the main window again: the window manager
        gives the main window the keyboard focus only after the dialog's window has gone, and keys
        typed in between reach no window, as a hand's would (a Delete right after the answer did
        nothing, now and then on a busy machine). */
    bool waitUntilNoDialog()
    {
        return run->waitUntil (
                   [this]
                   {
                       const auto windows = run->visibleWindows();
                       return std::all_of (windows.begin(), windows.end(),
                                           [this] (const ProgramWindow& w) { return w.id == window.id; });
                   }) &&
               run->waitUntil ([this] { return ProgramRun::keyboardFocusWindowId() == window.id; });
    }

    /** Keys sent at the table, the dialog they open, its title checked. */
    ProgramWindow dialogAfterKeys (const juce::String& keys, const juce::String& expectedTitle, int round)
    {
        if (!run->key (keys))
            return {};

        const auto dialog = waitForDialog();
        const auto title = ProgramRun::titleOf (dialog);

        if (title != expectedTitle)
        {
            run->screenshot ("dialog-focus-wrong-dialog");
            ADD_FAILURE() << keys << " in round " << round << " opened \"" << title << "\", not \""
                          << expectedTitle << "\": the keys went to another list\n"
                          << run->describeWindows();
            return {};
        }

        return dialog;
    }

    /** Where the browser's tree lies on the screen. */
    juce::Rectangle<int> treeOnScreen() const { return layout->userTree() + window.bounds.getPosition(); }

    /** The browser's tree as it shows now, once it is painted. */
    juce::Image captureTree()
    {
        return waitForSteadyCapture (*run, [&] { return capture (treeOnScreen()); });
    }

    /** Answers a confirmation with Yes, by Return or by a click on the button. A click that lies
        over the browser's tree must leave the tree as it was: no row of it selected. */
    void answerYes (const ProgramWindow& dialog, Answer answer)
    {
        if (answer == Answer::returnKey)
        {
            ASSERT_TRUE (run->key ("Return"));
            ASSERT_TRUE (waitUntilNoDialog());
            return;
        }

        const auto yes = yesOn (dialog);
        const auto overTree = watchTree && treeOnScreen().contains (yes);
        clicksOverTree += overTree ? 1 : 0;
        ASSERT_TRUE (run->clickOnScreenUntil (yes, [&dialog] { return !ProgramRun::isShown (dialog); }))
            << "Yes clicked at " << yes.toString() << ", on the question (" << dialog.id << ") first seen at "
            << dialog.bounds.toString() << "; the windows shown now:\n"
            << run->describeWindows();
        ASSERT_TRUE (waitUntilNoDialog());

        if (overTree)
        {
            // The screen under a dialog that has gone shows the dialog until the main window has
            // painted there again (X keeps no copy of what a window hid), and a busy machine can
            // leave it so for several captures in a row: the tree is waited for as it was. A click
            // that reached it selected a row, which stays drawn, and the tree never comes back.
            juce::Image now;
            const auto asBefore = run->waitUntil (
                [&]
                {
                    now = quickCapture (treeOnScreen());
                    return now.isValid() && differingShare (now, treeBefore) == 0.0;
                });

            if (!asBefore)
            {
                run->screenshot ("dialog-focus-click-reached-the-tree");
                FAIL() << "the click on Yes reached the tree beneath: "
                       << describeDifference (treeBefore, now);
            }
        }
    }

    bool answerNo() { return run->key ("Escape") && waitUntilNoDialog(); }

    /** The first row copied, the third selected: each round pastes over the third row, answers
        Yes, then Delete must ask about that row (answered No). */
    void pasteOverAndAskToDelete (const PastedTable& table, Answer answer)
    {
        ASSERT_TRUE (run->click ((layout.get()->*table.rowPoint) (0)));
        ASSERT_TRUE (run->key ("ctrl+c"));
        ASSERT_TRUE (run->click ((layout.get()->*table.rowPoint) (2)));

        for (int round = 0; round < roundsPerRoad; ++round)
        {
            const auto overwrite = dialogAfterKeys ("ctrl+v", TRANS (table.overwriteTitle), round);
            ASSERT_TRUE (overwrite.isValid());
            ASSERT_NO_FATAL_FAILURE (answerYes (overwrite, answer));
            ASSERT_TRUE (dialogAfterKeys ("Delete", TRANS (table.deleteTitle), round).isValid());
            ASSERT_TRUE (answerNo());
        }
    }

    /** The collection opened, a stored BANK selected: each round deletes the selected one (the
        next takes its row), answering Yes. */
    void deleteStoredBanks (Answer answer)
    {
        ASSERT_TRUE (openCollection (*run, *layout, user)) << "the collection opens";
        const auto collection = juce::Rectangle<int> (vantor::browse::BrowseView::collectionWidth, 80)
                                    .withCentre (onScreen (layout->openCollectionTableCentre()));
        ASSERT_TRUE (waitForSteadyCapture (*run, [&] { return capture (collection); }).isValid())
            << "the collection is painted";
        ASSERT_EQ (storedBankCount (user), storedBanks);
        ASSERT_TRUE (run->click (layout->openCollectionTableCentre()));

        for (int round = 0; round < roundsPerRoad; ++round)
        {
            const auto confirmation = dialogAfterKeys ("Delete", TRANS ("Delete BANK"), round);
            ASSERT_TRUE (confirmation.isValid());
            ASSERT_NO_FATAL_FAILURE (answerYes (confirmation, answer));
        }

        // Every Delete reached the collection: none of them cleared a BANK of the table.
        EXPECT_TRUE (run->waitUntil ([&] { return storedBankCount (user) == storedBanks - roundsPerRoad; }))
            << storedBankCount (user) << " stored BANKs";
    }

    std::unique_ptr<ProgramRun> run;
    ProgramWindow window;
    std::unique_ptr<WindowLayout> layout;
    juce::Image treeBefore; // the browser's tree before the first dialog
    bool watchTree = false; // the tree shows where the layout has it (the collection is closed)
    int clicksOverTree = 0;
};
} // namespace

// Each road is a test of its own: twenty rounds of the sanitizer build on a busy machine take
// minutes.
TEST_P (DialogFocus, KeysAfterAnAnswerActOnTheTableTheDialogCameFrom)
{
    const auto& road = GetParam();
    ASSERT_NO_FATAL_FAILURE (start());
    const auto namesBefore = savedBankNames (user);
    ASSERT_EQ (namesBefore.size(), 15);
    treeBefore = captureTree();
    ASSERT_TRUE (treeBefore.isValid());
    watchTree = road.road != Road::collectionDelete;

    if (road.road == Road::collectionDelete)
        ASSERT_NO_FATAL_FAILURE (deleteStoredBanks (road.answer));
    else
        ASSERT_NO_FATAL_FAILURE (
            pasteOverAndAskToDelete (road.road == Road::slotPaste ? slotTable : bankTable, road.answer));

    if (road.answer == Answer::clickOnYes && watchTree)
    {
        // A dialog shows over the middle of the main window, or of the screen when JUCE counts no
        // window of the program active at that moment: 20 pixels higher, over the browser's header.
        EXPECT_GT (clicksOverTree, 0) << "Yes lies over the browser's tree";
    }

    expectCleanEnd (*run);
    run.reset();

    if (road.road == Road::collectionDelete)
    {
        EXPECT_EQ (savedBankNames (user), namesBefore) << "no BANK of the table was cleared";
    }
}

INSTANTIATE_TEST_SUITE_P (Roads, DialogFocus, ::testing::ValuesIn (dialogRoads),
                          [] (const ::testing::TestParamInfo<DialogRoad>& info)
                          {
                              return juce::String (info.param.name)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ")
                                  .replace (" ", "_")
                                  .toStdString();
                          });
