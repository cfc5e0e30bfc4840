// A key acts only on what the user saw when pressing it, around File > Backup's and File >
// Restore's chooser, with real keys from the X server (xdotool through XTEST, which X repeats
// while one is held, as it repeats a key of the keyboard).
//
// Return, or the keypad's Enter, held in Restore's chooser: the chooser takes the file, and the
// question that follows ("All current contents will be overwritten...") shows while the key is
// still down. The key's auto-repeat must not answer it: it stays open, unanswered, and the data
// stays as it was. JUCE reads the keypad's Enter as Return, but X repeats it under a key code of
// its own.
//
// Return given again once Backup's chooser has gone, with the backup's progress window in front:
// its Cancel answers its button and Escape, not Return, and the backup completes.
//
// Return, or the keypad's Enter, held over File > Backup's chooser on an existing zip: the
// question before it is replaced ("File already exists") shows while the key is still down, and
// stays open, the old zip as it was. Cancel goes back to the chooser, with the name chosen;
// Overwrite writes the backup.
//
// Each runs with the desktop's chooser (zenity) and with JUCE's own.
//
// Return (or the keypad's Enter) held on a BANK or SLOT row while Delete is pressed and released
// there: the question Delete opens stays open once the held key is released, and the row keeps
// what it holds.

#include "program/FileChooserSteps.h"
#include "program/ProgramSteps.h"
#include "support/DialogLayout.h"
#include "support/FullDataFolder.h"
#include "support/ProgramUnderTest.h"
#include "support/XdoTool.h"
#include "vantor/FileOperations.h"
#include "vantor/dataset/BackupArchive.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "support/KeyboardAutoRepeat.h" // last: it brings Xlib

namespace
{
using namespace glorvak::test;

/** Files below the data folder's "model" and "bankcollection" folders, with their bytes. */
std::map<juce::String, juce::MemoryBlock> restoredContentsOf (const juce::File& dataFolder)
{
    std::map<juce::String, juce::MemoryBlock> contents;

    for (const auto* folder : {"model", "bankcollection"})
        for (const auto& entry : juce::RangedDirectoryIterator (dataFolder.getChildFile (folder), true, "*",
                                                                juce::File::findFiles))
            entry.getFile().loadFileAsData (contents[entry.getFile().getRelativePathFrom (dataFolder)]);

    return contents;
}

/** A backup archive of another data folder, made as the program makes one. */
bool writeArchiveOfOtherData (const juce::File& otherDataFolder, const juce::File& archive)
{
    FullDataFolder other;
    other.secondsPerSlot = 0.5;
    other.storedBanks = 1;
    other.seed = 7;

    if (!other.write (otherDataFolder))
        return false;

    juce::Array<vantor::dataset::BackupArchive::Entry> entries;

    for (const auto* folder : {"model", "bankcollection"})
        for (const auto& entry : juce::RangedDirectoryIterator (otherDataFolder.getChildFile (folder), true,
                                                                "*", juce::File::findFiles))
            entries.add (
                {entry.getFile(),
                 entry.getFile().getRelativePathFrom (otherDataFolder).replaceCharacter ('/', '\\')});

    return vantor::dataset::BackupArchive::write (entries, archive, nullptr).isEmpty();
}

/** Types a file's whole path into the chooser, which has the keys, without taking it: zenity's
    location box opens with the first "/" (and in save mode takes the path over the proposed name,
    selected); JUCE's chooser takes it in its file name box, clicked first. */
StepResult typePathIntoChooser (ProgramRun& run, const ProgramWindow& seen, const juce::File& file,
                                bool saving, ChooserKind kind)
{
    const auto step = "\"" + file.getFullPathName() + "\" typed into the chooser";

    if (!seen.isValid())
        return StepResult::failed (step + ": no chooser showed");

    if (kind == ChooserKind::desktop)
    {
        if (auto activated = ProgramRun::activate (seen); !activated)
            return activated.within (step);

        if (!waitForSteadyCapture (run, [&seen] { return capture (seen.bounds); }).isValid())
            return StepResult::failed (step + ": the chooser never held still");

        return inTurn ({[&] { return saving ? run.key ("ctrl+a") : StepResult::done(); },
                        [&] { return run.typeText (file.getFullPathName()); }})
            .within (step);
    }

    const auto layout = layOutBuiltInChooser (saving);
    const auto chooser = run.waitForSize (seen, layout.window);

    if (!chooser.isValid() || layout.fileBox.isEmpty())
        return StepResult::failed (step + ": the chooser never showed at its size " +
                                   layout.window.toString());

    return inTurn (
               {[&] { return run.clickOnScreen (chooser.bounds.getPosition() + layout.fileBox.getCentre()); },
                [&] { return run.key ("ctrl+a"); }, [&] { return run.typeText (file.getFullPathName()); }})
        .within (step);
}

/** The program's run, and the steps to its choosers. */
class ChooserSteps : public ProgramWithChooserTest
{
protected:
    void start()
    {
        run = std::make_unique<ProgramRun> (user);
        ASSERT_TRUE (run->started());
        ASSERT_TRUE (run->waitForMainWindow().isValid()) << run->output();
    }

    ProgramWindow openChooser (FileItem item, const juce::String& title)
    {
        if (!run->activate() || !pickMenuItem (*run, fileMenu, fileItemCount, item))
            return {};

        return waitForChooser (*run, title, chooser());
    }

    /** The user's data of short samples, quick to back up. */
    bool writeShortSamples (int storedBanks)
    {
        FullDataFolder data;
        data.secondsPerSlot = 0.5;
        data.storedBanks = storedBanks;
        return data.write (user.dataFolder());
    }

    std::unique_ptr<ProgramRun> run;
};

class KeysOverChooserAnswer : public ChooserSteps, public ::testing::WithParamInterface<ChooserKind>
{
protected:
    ChooserKind chooser() const override { return GetParam(); }
};

/** A chooser with one of the keys JUCE reads as Return held over it (its X key symbol, as xdotool
    names it). */
class HeldEnterOverChooser : public ChooserSteps,
                             public ::testing::WithParamInterface<std::tuple<ChooserKind, std::string>>
{
protected:
    ChooserKind chooser() const override { return std::get<0> (GetParam()); }
    juce::String heldKey() const { return std::get<1> (GetParam()); }
};
} // namespace

TEST_P (HeldEnterOverChooser, LeavesRestoresQuestionUnanswered)
{
    const KeyboardAutoRepeatOn autoRepeat;
    ASSERT_TRUE (autoRepeat.isOn()) << "X's auto-repeat could not be turned on";

    ASSERT_TRUE (writeShortSamples (1));
    const auto archive = user.home().getChildFile ("other.zip");
    ASSERT_TRUE (writeArchiveOfOtherData (user.home().getChildFile ("other data"), archive));

    // What the program keeps of the data once it has started and ended untouched.
    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (*run));
    const auto before = restoredContentsOf (user.dataFolder());

    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_TRUE (
        typePathIntoChooser (*run, openChooser (restoreItem, TRANS ("Open")), archive, false, chooser()));

    // Held as a hand holds it: the chooser takes the path at the first press or a repeat of it,
    // and the question shows while the key is still down; then the key stays down a second more.
    ASSERT_TRUE (runProgram ({"xdotool", "keydown", heldKey()}));
    // Not activated: the question gets the keys as it opens, or not at all.
    const auto question = run->waitForWindow (
        [this] (const ProgramWindow& w)
        { return w.id != run->mainWindow().id && ProgramRun::titleOf (w) == TRANS ("Restore"); });
    const auto heldUntilSeen = question.isValid();

    if (heldUntilSeen)
        juce::Thread::sleep (1000); // the key held: the input itself, not a wait for the program

    ASSERT_TRUE (runProgram ({"xdotool", "keyup", heldKey()}));
    ASSERT_TRUE (heldUntilSeen) << "the question never showed:\n" << describeWindowsAndChildren (*run);
    ASSERT_TRUE (run->waitUntilInputHandled());

    const auto layout =
        layOutDialog ([&archive] { vantor::confirmRestore (nullptr, archive); }, TRANS ("No"));
    ASSERT_FALSE (layout.button.isEmpty());
    const auto unanswered = ProgramRun::isShown (question);
    EXPECT_TRUE (unanswered) << "the question was answered by the held " << heldKey()
                             << "'s repeats, unseen:\n"
                             << describeWindowsAndChildren (*run);

    if (unanswered)
    {
        const auto shown = run->waitForSize (question, layout.dialog);
        ASSERT_TRUE (shown.isValid()) << "the question at its laid-out size " << layout.dialog.toString();
        ASSERT_TRUE (run->clickOnScreenUntil (shown.bounds.getPosition() + layout.button.getCentre(),
                                              [&shown] { return !ProgramRun::isShown (shown); }))
            << "the question answers its No";
    }

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (*run));
    EXPECT_TRUE (restoredContentsOf (user.dataFolder()) == before) << "the data was replaced";
}

TEST_P (KeysOverChooserAnswer, ReturnAgainAfterBackupsChooserLeavesTheBackupToComplete)
{
    // Enough WAVs that the backup runs for seconds, in either build.
    FullDataFolder data;
    data.secondsPerSlot = 2.0;
    data.storedBanks = 0;
    ASSERT_TRUE (data.write (user.dataFolder()));
    const auto archive = user.home().getChildFile ("backup.zip");

    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_TRUE (chooseFile (*run, openChooser (backupItem, TRANS ("Save As")), archive, true, GetParam()));

    const auto completionLayout = layOutCompletionBox (TRANS ("Backup"));
    const auto progress = run->waitForWindow (
        [this] (const ProgramWindow& w)
        { return w.id != run->mainWindow().id && ProgramRun::titleOf (w) == TRANS ("Backup"); });
    ASSERT_TRUE (progress.isValid()) << describeWindowsAndChildren (*run);
    ASSERT_FALSE (progress.hasSize (completionLayout.dialog))
        << "the backup completed before its progress window was seen: give it more to write";

    // The second Return of a hand that pressed twice, once the progress window has the keys.
    ASSERT_TRUE (run->waitUntil (
        [&]
        { return ProgramRun::keyboardFocusWindowId() == progress.id || !ProgramRun::isShown (progress); }))
        << "X never sent the keys to the progress window\n"
        << describeWindowsAndChildren (*run);
    ASSERT_TRUE (ProgramRun::isShown (progress)) << "the backup completed before Return could reach it";
    ASSERT_TRUE (run->key ("Return"));

    const auto box = run->waitForWindow (
        [&] (const ProgramWindow& w)
        {
            return w.id != run->mainWindow().id && w.hasSize (completionLayout.dialog) &&
                   ProgramRun::titleOf (w) == TRANS ("Backup");
        });
    EXPECT_TRUE (box.isValid()) << "the backup never completed (Return cancelled it?); the archive "
                                << (archive.existsAsFile() ? "exists" : "is missing") << "\n"
                                << describeWindowsAndChildren (*run);

    if (box.isValid())
    {
        ASSERT_TRUE (run->clickOnScreenUntil (box.bounds.getPosition() + completionLayout.button.getCentre(),
                                              [&box] { return !ProgramRun::isShown (box); }));
    }

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (*run));
    EXPECT_TRUE (archive.existsAsFile()) << "the backup left no archive";
}

TEST_P (HeldEnterOverChooser, LeavesTheQuestionBeforeReplacingAnExistingZipOpen)
{
    const KeyboardAutoRepeatOn autoRepeat;
    ASSERT_TRUE (autoRepeat.isOn()) << "X's auto-repeat could not be turned on";

    ASSERT_TRUE (writeShortSamples (0));
    const auto archive = user.home().getChildFile ("backup.zip");
    const juce::String oldBytes ("an older backup, to be replaced only once the user says so");
    ASSERT_TRUE (archive.replaceWithText (oldBytes));
    const auto archiveIsOld = [&archive, &oldBytes] { return archive.loadFileAsString() == oldBytes; };

    ASSERT_NO_FATAL_FAILURE (start());
    const auto title = TRANS ("File already exists");
    const auto notMain = [this] (const ProgramWindow& w) { return w.id != run->mainWindow().id; };
    // The question as it shows now (found anew after each step: a question answered and asked
    // again is another window).
    const auto shownQuestion = [&]
    {
        for (const auto& w : run->visibleWindows())
            if (notMain (w) && ProgramRun::titleOf (w) == title)
                return w;

        return ProgramWindow();
    };
    ASSERT_TRUE (
        typePathIntoChooser (*run, openChooser (backupItem, TRANS ("Save As")), archive, true, chooser()));

    // Held as a hand holds it: the chooser takes the path at the first press or a repeat of it,
    // and the question shows while the key is still down (or, answered unseen, the backup's own
    // window); then the key stays down a second more.
    ASSERT_TRUE (runProgram ({"xdotool", "keydown", heldKey()}));
    const auto seen = run->waitForWindow (
        [&] (const ProgramWindow& w) {
            return notMain (w) &&
                   (ProgramRun::titleOf (w) == title || ProgramRun::titleOf (w) == TRANS ("Backup"));
        });

    if (seen.isValid())
        juce::Thread::sleep (1000); // the key held: the input itself, not a wait for the program

    ASSERT_TRUE (runProgram ({"xdotool", "keyup", heldKey()}));
    ASSERT_TRUE (seen.isValid()) << "neither the question nor the backup showed:\n"
                                 << describeWindowsAndChildren (*run);
    ASSERT_TRUE (run->waitUntilInputHandled());

    auto question = shownQuestion();
    EXPECT_TRUE (question.isValid()) << "the question before replacing the zip was answered by the held "
                                     << heldKey() << "'s repeats, unseen:\n"
                                     << describeWindowsAndChildren (*run);
    EXPECT_TRUE (archiveIsOld()) << "the old zip was replaced";

    if (!question.isValid())
        return; // the run is closed as it goes

    // Cancel: back to the chooser, which still holds the name chosen: taken again, it asks again.
    ASSERT_TRUE (keysOnlyTo (*run, question, "Escape"));
    ASSERT_TRUE (run->waitUntil ([&question] { return !ProgramRun::isShown (question); }))
        << "Escape left the question open";
    const auto chooserAgain = waitForChooser (*run, TRANS ("Save As"), chooser());
    ASSERT_TRUE (chooserAgain.isValid()) << "Cancel did not go back to the chooser\n"
                                         << describeWindowsAndChildren (*run);
    EXPECT_TRUE (archiveIsOld()) << "Cancel replaced the old zip";

    if (chooser() == ChooserKind::desktop)
    {
        ASSERT_TRUE (
            waitForSteadyCapture (*run, [&chooserAgain] { return capture (chooserAgain.bounds); }).isValid());
        ASSERT_TRUE (keysOnlyTo (*run, chooserAgain, "Return"));
    }
    else
    {
        const auto layout = layOutBuiltInChooser (true);
        const auto shown = run->waitForSize (chooserAgain, layout.window);
        ASSERT_TRUE (shown.isValid());
        ASSERT_TRUE (run->clickOnScreen (shown.bounds.getPosition() + layout.okButton.getCentre()));
    }

    ASSERT_TRUE (run->waitUntil ([&] { return shownQuestion().isValid(); }) && run->waitUntilInputHandled())
        << "the chooser did not take the name chosen before\n"
        << describeWindowsAndChildren (*run);
    question = shownQuestion();

    // Overwrite: the backup replaces the old zip.
    ASSERT_TRUE (waitForSteadyCapture (*run, [&] { return capture (shownQuestion().bounds); }).isValid());
    ASSERT_TRUE (keysOnlyTo (*run, shownQuestion(), "Return"));
    const auto completionLayout = layOutCompletionBox (TRANS ("Backup"));
    const auto box = run->waitForWindow (
        [&] (const ProgramWindow& w)
        {
            return notMain (w) && w.hasSize (completionLayout.dialog) &&
                   ProgramRun::titleOf (w) == TRANS ("Backup");
        });
    ASSERT_TRUE (box.isValid()) << "the backup never completed\n" << describeWindowsAndChildren (*run);
    ASSERT_TRUE (run->clickOnScreenUntil (box.bounds.getPosition() + completionLayout.button.getCentre(),
                                          [&box] { return !ProgramRun::isShown (box); }));
    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (*run));

    juce::ZipFile written (archive);
    EXPECT_GT (written.getNumEntries(), 0) << "Overwrite left no backup in the zip";
}

INSTANTIATE_TEST_SUITE_P (Choosers, KeysOverChooserAnswer,
                          ::testing::Values (ChooserKind::desktop, ChooserKind::builtIn), chooserTestName);

INSTANTIATE_TEST_SUITE_P (
    ChoosersAndKeys, HeldEnterOverChooser,
    ::testing::Combine (::testing::Values (ChooserKind::desktop, ChooserKind::builtIn),
                        ::testing::Values ("Return", "KP_Enter")),
    [] (const ::testing::TestParamInfo<HeldEnterOverChooser::ParamType>& info) {
        return chooserTestName ({std::get<0> (info.param), info.index}) + "_" + std::get<1> (info.param);
    });

namespace
{
/** A row whose Delete asks, what of "model.json" it holds, and the key held over Delete. */
struct DeletedRow
{
    const char* name;
    juce::Point<int> (WindowLayout::*rowPoint) (int); // where a click selects the row
    int row;
    const char* questionTitle;
    int bank;
    int slot;            // -1: the whole BANK
    const char* heldKey; // as xdotool names it: a key JUCE reads as Return
};

void PrintTo (const DeletedRow& row, std::ostream* out)
{
    *out << row.name;
}

// The SLOT table shows the SLOTs of BANK 1.
const DeletedRow deletedRows[] = {
    {"BANK", &WindowLayout::bankRowNumberCentre, 1, "Delete BANK", 1, -1, "Return"},
    {"SLOT", &WindowLayout::slotRowCentre, 1, "Delete SLOT", 0, 1, "Return"},
    {"BANK_keypad_Enter", &WindowLayout::bankRowNumberCentre, 1, "Delete BANK", 1, -1, "KP_Enter"},
};

/** The names and sample files "model.json" keeps for the row. */
juce::StringArray heldByRow (const ProgramUser& user, const DeletedRow& row)
{
    namespace keys = vantor::dataset;
    const auto model = readJson (user.modelFile());
    juce::StringArray lines;

    if (row.slot < 0)
        lines.add ("bank: " + bankOf (model, row.bank)[keys::bankkeys::bankName].toString());

    for (int slot = 0; slot < 4; ++slot)
        if (row.slot < 0 || row.slot == slot)
        {
            const auto saved = slotOf (model, row.bank, slot);
            lines.add ("slot " + juce::String (slot) + ": " + saved[keys::slotkeys::slotName].toString() +
                       ", " + saved[keys::slotkeys::fileName].toString());
        }

    return lines;
}

class HeldEnterOverDelete : public ProgramTest, public ::testing::WithParamInterface<DeletedRow>
{
};
} // namespace

TEST_P (HeldEnterOverDelete, LeavesTheQuestionOpenAndTheRowWhole)
{
    const auto& row = GetParam();
    const KeyboardAutoRepeatOn autoRepeat;
    ASSERT_TRUE (autoRepeat.isOn()) << "X's auto-repeat could not be turned on";

    ASSERT_TRUE (writeFilledDataFolder (user, 0, 0.5));
    const auto before = heldByRow (user, row);
    ASSERT_FALSE (before.joinIntoString ("").isEmpty());

    ProgramRun run (user);
    const auto window = run.waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << run.output();
    WindowLayout layout (window.bounds);
    ASSERT_TRUE (run.activate());
    ASSERT_TRUE (run.click ((layout.*row.rowPoint) (row.row)));

    // A hand rolling from the held key onto Delete: Delete pressed and released with the key
    // still down, then the key let go once the question shows.
    ASSERT_TRUE (runProgram ({"xdotool", "keydown", row.heldKey}));
    const auto delivered = run.key ("Delete");
    const auto question =
        delivered ? run.waitForWindow (
                        [&] (const ProgramWindow& w)
                        { return w.id != window.id && ProgramRun::titleOf (w) == TRANS (row.questionTitle); })
                  : ProgramWindow();

    if (question.isValid())
        juce::Thread::sleep (500); // the key held: the input itself, not a wait for the program

    ASSERT_TRUE (runProgram ({"xdotool", "keyup", row.heldKey}));
    ASSERT_TRUE (delivered);
    ASSERT_TRUE (question.isValid()) << "Delete opened no \"" << row.questionTitle << "\"\n"
                                     << run.describeWindows();
    ASSERT_TRUE (run.waitUntilInputHandled());

    const auto open = ProgramRun::isShown (question);
    EXPECT_TRUE (open) << row.heldKey << "'s release answered the question";

    if (open)
    {
        ASSERT_TRUE (keysOnlyTo (run, question, "Escape"));
        ASSERT_TRUE (run.waitUntil ([&question] { return !ProgramRun::isShown (question); }))
            << "Escape left the question open";
    }

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (run));
    EXPECT_EQ (heldByRow (user, row), before) << "the row was cleared";
}

INSTANTIATE_TEST_SUITE_P (Rows, HeldEnterOverDelete, ::testing::ValuesIn (deletedRows),
                          [] (const ::testing::TestParamInfo<DeletedRow>& info) { return info.param.name; });
