// File > Backup's "Save As" chooser is a dialog of the program, whichever chooser shows it: the
// desktop's (zenity, a program of its own that the program runs) or JUCE's own. While it shows,
// no other window of the program takes a click or a key: the main window's rows stay as they
// were, nothing opens, and the chooser comes to the front with the keys; once it has gone the keys
// act where they did before. A second chooser never opens, the chooser's process never outlives
// it unreaped, the program's working folder stays where it was, a close of the main window ends
// both, and no question is ever dropped unanswered. Each test runs with each chooser, through
// real input.

#include "program/FileChooserSteps.h"
#include "program/ProgramSteps.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using namespace glorvak::test;

class FileChooserModal : public ChooserTest
{
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();

        if (IsSkipped())
            return;

        // The chooser starts in the user's documents, a folder other than the one the program
        // was started in (home): a chooser that moves the program there shows.
        ASSERT_TRUE (user.documentsFolder().createDirectory());
        ASSERT_TRUE (backups().createDirectory());
    }

    void TearDown() override
    {
        // A chooser left running by a program that has ended would stay on the display for the
        // tests after this one.
        if (chooserProcess > 0 && processRuns (chooserProcess) &&
            juce::File ("/proc/" + juce::String (chooserProcess) + "/comm").loadFileAsString().trim() ==
                "zenity")
            ::kill (chooserProcess, SIGTERM);
    }

    ChooserKind kind() const { return GetParam(); }

    juce::File backups() const { return user.home().getChildFile ("Backups"); }

    /** Starts the program on a filled data folder (every BANK named, every SLOT holding a
        sample), its main window active. */
    void start()
    {
        ASSERT_TRUE (writeFilledDataFolder (user, 0));
        run = std::make_unique<ProgramRun> (user);
        ASSERT_TRUE (run->started());
        window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        ASSERT_TRUE (run->activate());
    }

    /** The star and the number of a BANK row, left of where a chooser shows over the main window. */
    juce::Rectangle<int> bankRowHead (int row)
    {
        return layout->bankCellBounds (row, 0).getUnion (layout->bankCellBounds (row, 1));
    }

    RowLook bankRowLook (int row) { return rowLookOnScreen (*run, bankRowHead (row)); }

    /** How the BANK rows show, for a failure message. */
    juce::String describeBankRows()
    {
        juce::String text;

        for (int row = 0; row < 8; ++row)
            text << "BANK " << (row + 1) << " " << describeRowLook (bankRowLook (row)) << "; ";

        return text;
    }

    /** A click on a BANK row's number selects it and gives the BANK table the keys. */
    void selectBankRow (int row)
    {
        ASSERT_TRUE (run->click (layout->bankRowNumberCentre (row)));
        ASSERT_TRUE (run->waitUntil ([&] { return bankRowLook (row) == RowLook::focused; }))
            << describeBankRows();
    }

    /** File > Backup, picked with the mouse; the chooser it opens, active. */
    void openBackupChooser()
    {
        ASSERT_TRUE (run->activate());
        ASSERT_TRUE (pickMenuItem (*run, fileMenu, fileItemCount, backupItem));
        chooser = waitForChooser (*run, TRANS ("Save As"), kind());
        ASSERT_TRUE (chooser.isValid());
        chooserProcess = ProgramRun::processOf (chooser);

        // Under the chooser the rows could be neither clicked nor read.
        const auto rows = bankRowHead (0).getUnion (bankRowHead (7)) + window.bounds.getPosition();
        ASSERT_FALSE (chooser.bounds.intersects (rows)) << "the chooser at " << chooser.bounds.toString()
                                                        << " covers the BANK rows at " << rows.toString();
    }

    /** Waits until the program has handled the input sent to it and the chooser is the active
        window with the keys, or until the other outcome shows (what the input did beneath it). The
        chooser was active before the input too: the program's rest says the input is handled. */
    StepResult waitForTheChooserOr (const std::function<bool()>& otherOutcome)
    {
        return run->waitUntil (
            [&] {
                return otherOutcome() ||
                       (run->waitUntilInputHandled() && ProgramRun::activeWindowId() == chooser.id);
            });
    }

    /** Waits until the chooser is the active window and X sends it the keys. */
    StepResult waitUntilTheChooserHasTheKeys()
    {
        return run
            ->waitUntil (
                [this]
                {
                    return ProgramRun::isShown (chooser) && ProgramRun::activeWindowId() == chooser.id &&
                           ProgramRun::keyboardFocusWindowId() == chooser.id;
                })
            .within ("the chooser came to the front with the keys\n" + describeWindowsAndChildren (*run));
    }

    /** Waits until the keys go to the main window again, once the chooser has gone. */
    StepResult waitUntilTheMainWindowHasTheKeys()
    {
        return run->waitUntil ([this] { return ProgramRun::keyboardFocusWindowId() == window.id; })
            .within ("the main window had the keys again\n" + describeWindowsAndChildren (*run));
    }

    std::unique_ptr<ProgramRun> run;
    ProgramWindow window;
    std::unique_ptr<WindowLayout> layout;
    ProgramWindow chooser;
    pid_t chooserProcess = 0;
};
} // namespace

TEST_P (FileChooserModal, ClicksAndKeysInTheMainWindowWaitWhileTheChooserShows)
{
    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_NO_FATAL_FAILURE (selectBankRow (1));
    ASSERT_NO_FATAL_FAILURE (openBackupChooser());

    // A click on another BANK row, and Down behind it, as a user who goes back to the main
    // window does. Either the program keeps both from the rows and brings the chooser to the
    // front, or a row below takes them.
    ASSERT_TRUE (run->click (layout->bankRowNumberCentre (4)));
    ASSERT_TRUE (run->key ("Down"));
    ASSERT_TRUE (waitForTheChooserOr (
        [&] { return bankRowLook (4) != RowLook::unselected || bankRowLook (5) != RowLook::unselected; }))
        << describeWindowsAndChildren (*run);
    run->screenshot ("file-chooser-modal-click-in-the-main-window");

    EXPECT_EQ (bankRowLook (4), RowLook::unselected) << "the click reached BANK 5 beneath the chooser\n"
                                                     << describeBankRows();
    EXPECT_EQ (bankRowLook (5), RowLook::unselected)
        << "the keys reached the BANK table beneath the chooser\n"
        << describeBankRows();
    EXPECT_NE (bankRowLook (1), RowLook::unselected) << "BANK 2 stays selected\n" << describeBankRows();
    ASSERT_TRUE (waitUntilTheChooserHasTheKeys());

    // Cancelled: the keys act on the BANK row that had them before the chooser.
    ASSERT_TRUE (cancelChooser (*run, chooser));
    ASSERT_TRUE (waitUntilTheMainWindowHasTheKeys());
    ASSERT_TRUE (run->key ("Down"));
    EXPECT_TRUE (run->waitUntil ([&] { return bankRowLook (2) == RowLook::focused; }))
        << "Down after the chooser never selected BANK 3\n"
        << describeBankRows();
    EXPECT_EQ (bankRowLook (1), RowLook::unselected) << describeBankRows();
    EXPECT_EQ (bankRowLook (4), RowLook::unselected) << describeBankRows();
    EXPECT_EQ (bankRowLook (5), RowLook::unselected) << describeBankRows();

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (*run));
}

TEST_P (FileChooserModal, ASecondBackupOpensNoSecondChooserAndNoChildIsLeftBehind)
{
    ASSERT_NO_FATAL_FAILURE (start());
    const auto workingFolder = workingFolderOf (run->pid());
    ASSERT_EQ (workingFolder, user.home().getFullPathName());
    ASSERT_NO_FATAL_FAILURE (openBackupChooser());
    EXPECT_EQ (workingFolderOf (run->pid()), workingFolder)
        << "the chooser moved the program's working folder";

    // File > Backup again: the menu bar is blocked too, and brings the chooser to the front.
    const auto menuOfTheProgram = [&]
    {
        for (const auto& w : run->visibleWindows())
            if (w.id != window.id && w.id != chooser.id)
                return w;

        return ProgramWindow();
    };
    ProgramWindow menu;
    ASSERT_TRUE (run->click (fileMenu));
    ASSERT_TRUE (waitForTheChooserOr (
        [&]
        {
            menu = menuOfTheProgram();
            return menu.isValid();
        }))
        << describeWindowsAndChildren (*run);

    if (menu.isValid())
    {
        ADD_FAILURE() << "File opened its menu while the chooser shows";
        const auto lines = run->readMenuLines (menu);
        ASSERT_EQ (lines.size(), (size_t)fileItemCount);
        ASSERT_TRUE (pickMenuLine (*run, lines, backupItem));

        // Until the program has done what it does with it: the chooser replaced, or another one.
        ASSERT_TRUE (run->waitUntil (
            [&]
            { return !ProgramRun::isShown (chooser) || windowsTitled (*run, TRANS ("Save As")).size() > 1; }))
            << describeWindowsAndChildren (*run);
        ASSERT_TRUE (run->waitUntil ([&] { return !windowsTitled (*run, TRANS ("Save As")).empty(); }))
            << describeWindowsAndChildren (*run);
    }

    const auto choosers = windowsTitled (*run, TRANS ("Save As"));
    ASSERT_FALSE (choosers.empty()) << describeWindowsAndChildren (*run);
    EXPECT_EQ (choosers.size(), (size_t)1) << describeWindowsAndChildren (*run);
    EXPECT_EQ (choosers.front().id, chooser.id) << "the first chooser was replaced\n"
                                                << describeWindowsAndChildren (*run);

    if (kind() == ChooserKind::desktop)
    {
        EXPECT_EQ (countChildrenNamed (*run, "zenity"), 1) << describeChildren (*run);
    }

    for (const auto& child : defunctChildrenOf (*run))
        ADD_FAILURE() << "child " << child.pid << " (" << child.name << ") is left defunct";

    // Cancelled in the chooser that shows: its process ends and is reaped, and the program works
    // where it did.
    const auto shown = choosers.front();
    ASSERT_TRUE (ProgramRun::activate (shown));
    ASSERT_TRUE (cancelChooser (*run, shown));
    EXPECT_TRUE (run->waitUntil ([&] { return countChildrenNamed (*run, "zenity") == 0; }))
        << "a zenity child is left: " << describeChildren (*run);
    EXPECT_TRUE (run->waitUntil ([&] { return defunctChildrenOf (*run).empty(); }))
        << "a defunct child is left: " << describeChildren (*run);
    EXPECT_EQ (workingFolderOf (run->pid()), workingFolder)
        << "the chooser moved the program's working folder";

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (*run));
}

TEST_P (FileChooserModal, ClosingTheMainWindowWhileTheChooserShowsEndsBoth)
{
    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_NO_FATAL_FAILURE (openBackupChooser());
    ASSERT_GT (chooserProcess, 0) << "the chooser's window names no process";

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (*run));

    if (kind() == ChooserKind::desktop)
    {
        // The program waited for the chooser's end: no zenity runs on, and none was left for
        // another process to reap.
        const auto stat = juce::File ("/proc/" + juce::String (chooserProcess) + "/stat").loadFileAsString();
        EXPECT_TRUE (stat.isEmpty()) << "zenity is left after the program's end: " << stat;
    }
}

TEST_P (FileChooserModal, AQuestionIsNeverOpenedBeneathTheChooserNorDroppedUnanswered)
{
    ASSERT_NO_FATAL_FAILURE (start());
    const auto namesBefore = savedBankNames (user);
    ASSERT_EQ (namesBefore.size(), 15);
    ASSERT_NO_FATAL_FAILURE (selectBankRow (2));
    ASSERT_NO_FATAL_FAILURE (openBackupChooser());

    // Delete on the selected BANK row, as a user who goes back to the main window does: the
    // program asks nothing while the chooser shows, and brings the chooser to the front.
    const auto deleteTitle = TRANS ("Delete BANK");
    ProgramWindow question;
    ASSERT_TRUE (run->click (layout->bankRowNumberCentre (2)));
    ASSERT_TRUE (run->key ("Delete"));
    const auto findQuestion = [&]
    {
        const auto asked = windowsTitled (*run, deleteTitle);

        if (!question.isValid() && !asked.empty())
            question = asked.front();

        return question.isValid();
    };
    ASSERT_TRUE (waitForTheChooserOr (findQuestion)) << describeWindowsAndChildren (*run);
    const auto askedAtOnce = question.isValid();
    EXPECT_FALSE (askedAtOnce) << "Delete asked beneath the chooser\n" << describeWindowsAndChildren (*run);

    // The backup chosen: it runs and completes; a question asked meanwhile is still there.
    const auto archive = backups().getChildFile ("while asked.zip");
    ASSERT_TRUE (chooseFile (*run, chooser, archive, true, kind()));
    const auto title = TRANS ("Backup");
    const auto completion = layOutCompletionBox (title);
    ProgramWindow completed;
    ASSERT_TRUE (run->waitUntil (
        [&]
        {
            for (const auto& w : run->visibleWindows())
                if (w.hasSize (completion.dialog) && ProgramRun::titleOf (w) == title)
                    completed = w;

            // A question asked late shows here.
            return completed.isValid() || (findQuestion() && !ProgramRun::isShown (question));
        }))
        << describeWindowsAndChildren (*run);
    run->screenshot ("file-chooser-modal-question-and-backup");

    if (question.isValid())
    {
        EXPECT_TRUE (askedAtOnce) << "Delete asked beneath the chooser, late";
        ASSERT_TRUE (ProgramRun::isShown (question))
            << "the question went unanswered when the backup started\n"
            << describeWindowsAndChildren (*run);

        // It still does what it says: Yes clears the BANK.
        ASSERT_TRUE (
            run->clickOnScreenUntil (yesOn (question), [&] { return !ProgramRun::isShown (question); }));
        EXPECT_TRUE (run->waitUntil ([&] { return savedBankNames (user)[2] != namesBefore[2]; }))
            << "Yes never cleared BANK 3";
    }

    ASSERT_TRUE (completed.isValid() ||
                 run->waitUntil (
                     [&]
                     {
                         for (const auto& w : run->visibleWindows())
                             if (w.hasSize (completion.dialog) && ProgramRun::titleOf (w) == title)
                                 completed = w;

                         return completed.isValid();
                     }))
        << describeWindowsAndChildren (*run);
    ASSERT_TRUE (run->clickOnScreenUntil (completed.bounds.getPosition() + completion.button.getCentre(),
                                          [&] { return !ProgramRun::isShown (completed); }));
    EXPECT_TRUE (archive.existsAsFile());

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (*run));
    run.reset();

    if (!question.isValid())
    {
        EXPECT_EQ (savedBankNames (user), namesBefore) << "no BANK was cleared";
    }
}

INSTANTIATE_TEST_SUITE_P (Choosers, FileChooserModal,
                          ::testing::Values (ChooserKind::desktop, ChooserKind::builtIn), chooserTestName);
