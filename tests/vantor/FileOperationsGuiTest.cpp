/*
 * Tests that drive export, import, backup and restore through a real editing window over the
 * program's own data folder, pumping the message loop until a dialog, the worker or the message
 * queue reaches the expected state. The fixture rebuilds a one-SLOT data set and an empty
 * collection before it builds the component. It tears down in a fixed order: the component, then
 * the remaining modal windows, then the default look and feel, then the data. The checks cover the
 * progress note, refusal of a second request while one runs, completion boxes, error bubbles,
 * cancelling, the restore question and the proposed backup file name.
 */
#include "vantor/FileOperations.h"

#include "common/AppInfo.h"
#include "common/AppSettingsSingleton.h"
#include "vantor/VantorComponent.h"
#include "vantor/ui/DialogHelper.h"
#include "vantor/ui/DialogHelperCommandThread.h"
#include "vantor/ui/LookAndFeel.h"

#include "support/MessagePump.h"
#include "support/Screenshot.h"
#include "support/WholeSetFixtures.h"

#include <gtest/gtest.h>

using namespace glorvak::test;
using vantor::ui::DialogHelper;

namespace
{
// Looks only at direct children of the alert window that are text editors, and needs an exact text
// match; it returns false when there is none.
bool hasTextBlock (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            if (editor->getText() == text)
                return true;
    return false;
}

/** The whole editing side over a data folder with one SLOT, shown in a window, as the program
    builds it; a folder stands for the removable volume. */
class FileOperationsGui : public ::testing::Test
{
protected:
    FileOperationsGui()
    {
        // Set before the component is built and cleared only in the destructor, so the member is
        // the default for the component's whole life.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // The data folder is wiped first, so files from an earlier run cannot mix into the
        // fixture's set.
        dataFolder.deleteRecursively();
        // One sample on the first pad of the first BANK, named "first"; the failure test reads
        // that name back to show the set was not replaced.
        writeModelFolder (dataFolder, {{0, 0, "a.wav", 9600, 0, -1, "first"}});
        writeCollectionFolder (dataFolder, 1, {});
        component = std::make_unique<vantor::VantorComponent>();
        component->setSize (1280, 776);
        component->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        component->setVisible (true);
        volume.createDirectory();
    }

    ~FileOperationsGui() override
    {
        component.reset(); // releases the dialogs and waits for the worker
        // Runs after the component is gone, so the dialogs it released can close before the look
        // and feel they paint with is unset.
        pumpMessagesUntil (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        dataFolder.deleteRecursively();
    }

    vantor::service::IVantorDataMediator* service() { return &component->getService(); }

    // True only while a dialog is showing, with exactly this title and the message "Completed.".
    bool completedBoxTitled (const juce::String& title)
    {
        auto* box = DialogHelper::getCurrentDialog();
        return box != nullptr && box->getName() == title &&
               DialogHelper::getDialogMessage (*box) == "Completed.";
    }

    bool waitForTheWorker()
    {
        // Waits up to 120 s; a false result means the worker was still busy.
        return pumpMessagesUntil ([] { return DialogHelper::isWorkerFree(); }, 120000);
    }

    juce::StringArray errorBubbles()
    {
        juce::StringArray texts;
        // Only queued entries of kind 0 are collected; the tests treat an empty result as "no
        // failure was shown".
        for (const auto& entry : component->getMessageManager().getQueuedEntries())
            if (entry.kind == 0)
                texts.add (entry.text);
        return texts;
    }

    vantor::LookAndFeel lookAndFeel;
    ScratchFolder scratch;
    // This is the user data folder the component itself reads, which is why the fixture deletes it
    // on both ends.
    juce::File dataFolder = common::AppInfo::getUserDataFolder();
    juce::File volume = scratch.child ("USB STICK");
    std::unique_ptr<vantor::VantorComponent> component;
};
} // namespace

TEST_F (FileOperationsGui, ExportShowsTheNoteDropsASecondRequestAndCompletesAfterSuccess)
{
    ASSERT_TRUE (vantor::runExport (service(), volume));
    auto* worker = DialogHelper::getCurrentWorker();
    ASSERT_NE (worker, nullptr);
    auto& progress = worker->getProgressWindow();
    EXPECT_TRUE (
        hasTextBlock (*progress.getAlertWindow(),
                      TRANS ("*Do not remove the storage device until the processing is complete.")));
    // While the first export runs, a second export and a backup are both refused, and the current
    // worker stays the same object.
    EXPECT_FALSE (vantor::runExport (service(), volume));
    EXPECT_FALSE (vantor::runBackup (service(), scratch.child ("b.zip")));
    EXPECT_EQ (DialogHelper::getCurrentWorker(), worker);
    screenshot ("file-operations-export-progress");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return completedBoxTitled (TRANS ("Export")); }, 120000));
    screenshot ("file-operations-export-completed");
    EXPECT_TRUE (volume.getChildFile ("Quorvane/GLORVAK/GLORVAKSETTINGS.json").existsAsFile());
    EXPECT_TRUE (progress.getStatusHistory().contains ("Preparing..."));
    EXPECT_TRUE (errorBubbles().isEmpty());

    // Once it has finished, the next one starts normally.
    ASSERT_TRUE (waitForTheWorker());
    // The completion box must be dismissed before the import can show its own dialogs.
    DialogHelper::getCurrentDialog()->exitModalState (0);
    ASSERT_TRUE (vantor::runImport (service(), volume));
    // Only the export carries the note about removing the storage device; the import's progress
    // window does not.
    EXPECT_FALSE (
        hasTextBlock (*DialogHelper::getCurrentWorker()->getProgressWindow().getAlertWindow(),
                      TRANS ("*Do not remove the storage device until the processing is complete.")));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return completedBoxTitled (TRANS ("Import")); }, 120000));
}

TEST_F (FileOperationsGui, AFailureShowsItsBubbleAndNoCompletionBox)
{
    const auto notAnArchive = scratch.child ("broken.zip");
    notAnArchive.replaceWithText ("not a zip");

    // The call reports only that the restore started; the bad archive is reported later, as an
    // error bubble and with no dialog.
    ASSERT_TRUE (vantor::runRestore (service(), notAnArchive));
    ASSERT_TRUE (waitForTheWorker());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return !errorBubbles().isEmpty(); }));
    screenshot ("file-operations-restore-failed");
    EXPECT_EQ (DialogHelper::getCurrentDialog(), nullptr);
    EXPECT_EQ (component->getSlotView().getRowName (0), "first"); // the working set is untouched
    EXPECT_TRUE (dataFolder.getChildFile ("model/model.json").existsAsFile());

    // An import from a folder without the unit's files fails the same way.
    ASSERT_TRUE (vantor::runImport (service(), scratch.child ("empty")));
    ASSERT_TRUE (waitForTheWorker());
    EXPECT_EQ (DialogHelper::getCurrentDialog(), nullptr);
}

TEST_F (FileOperationsGui, CancelLeavesNoCompletionBoxAndNoHalfArchive)
{
    const auto archive = scratch.child ("backup.zip");
    ASSERT_TRUE (vantor::runBackup (service(), archive));
    // Cancelling succeeds only while an operation runs; after the worker is free, both checks turn
    // false.
    EXPECT_TRUE (vantor::isFileOperationRunning());
    EXPECT_TRUE (vantor::cancelRunningFileOperation());
    ASSERT_TRUE (waitForTheWorker());
    EXPECT_FALSE (vantor::isFileOperationRunning());
    EXPECT_FALSE (vantor::cancelRunningFileOperation());

    // The archive is whole or absent, never half-written: it appears in one step once complete.
    // A cancel that came after that step leaves the whole archive without a completion box.
    if (DialogHelper::getCurrentDialog() != nullptr)
    {
        EXPECT_TRUE (completedBoxTitled (TRANS ("Backup")));
    }
    if (archive.exists())
    {
        EXPECT_GT (juce::ZipFile (archive).getNumEntries(), 0);
    }
    EXPECT_TRUE (errorBubbles().isEmpty());
}

TEST_F (FileOperationsGui, RestoreAlwaysAsksUnderItsOwnTitleAndBringsTheBackupBack)
{
    const auto archive = scratch.child ("backup.zip");
    ASSERT_TRUE (vantor::runBackup (service(), archive));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return completedBoxTitled (TRANS ("Backup")); }, 120000));
    ASSERT_TRUE (waitForTheWorker());
    DialogHelper::getCurrentDialog()->exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([] { return DialogHelper::getCurrentDialog() == nullptr; }));

    // A rename makes the working set differ from the backup, so the restore's effect shows in row
    // 0.
    service()->renameSlot (0, "renamed");
    auto* settings = common::AppSettingsSingleton::getInstance();
    // With the overwrite warning off, the restore question must still appear.
    settings->setWarnOverwriting (false);

    // "No" runs nothing.
    vantor::confirmRestore (service(), archive);
    auto* question = DialogHelper::getCurrentDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), TRANS ("Restore"));
    EXPECT_EQ (DialogHelper::getDialogMessage (*question),
               TRANS ("All current contents will be overwritten.\r\nAre you sure you want to restore?"));
    screenshot ("file-operations-restore-question");
    // Result 0 answers "No": the question closes and no worker starts.
    question->exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([] { return DialogHelper::getCurrentDialog() == nullptr; }));
    EXPECT_TRUE (DialogHelper::isWorkerFree());

    // "Yes" restores.
    vantor::confirmRestore (service(), archive);
    // Result 1 answers "Yes" and starts the restore from the archive.
    DialogHelper::getCurrentDialog()->exitModalState (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return completedBoxTitled (TRANS ("Restore")); }, 120000));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return component->getSlotView().getRowName (0) == "first"; }));
    // The shared settings object keeps its state across tests, so the warning is switched back on.
    settings->setWarnOverwriting (true);
}

TEST (FileOperations, TheBackupIsProposedInTheDocumentsFolderWithTodaysDate)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const juce::Time date (2026, 0, 5, 23, 59); // 5 January 2026, local time
    const auto name = common::AppInfo::getProductName() + "_backup_20260105.zip";

    // Without a documents folder, the proposal falls back to the home folder; the next call sees
    // it recreated.
    documents.deleteRecursively();
    EXPECT_EQ (vantor::defaultBackupFile (date), home.getChildFile (name)); // no documents folder
    ASSERT_TRUE (documents.createDirectory());
    EXPECT_EQ (vantor::defaultBackupFile (date), documents.getChildFile (name));
    // The date appears as year, month and day with no separators, so 5 January 2026 becomes
    // 20260105.
    EXPECT_EQ (name, "GLORVAK Sample Manager_backup_20260105.zip");
}
