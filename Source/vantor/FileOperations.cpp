/*
 * Starts the four file operations, export to and import from a drive and backup to and restore
 * from a zip file, each as one command run on a worker thread behind a progress window. The show
 * functions open a drive dialog, file chooser or confirmation whose callback calls the matching
 * run function, which builds a job with makeJob and hands it to startWorker. Only one worker
 * exists at a time, so a request made while one is busy returns false and is dropped.
 * isFileOperationRunning and cancelRunningFileOperation look at that same worker.
 */
#include "vantor/FileOperations.h"

#include "common/AppInfo.h"
#include "vantor/ui/DialogHelper.h"
#include "vantor/ui/DialogHelperCommandThread.h"
#include "vantor/ui/MessageBoxIconTypeComponent.h"
#include "vantor/ui/ProgressWindowJobProgress.h"
#include "vantor/viewmodel/RunCommand.h"
#include "vantor/viewmodel/WholeSetCmd.h"

#include <stdexcept>

namespace vantor
{
namespace
{
using ui::DialogHelper;

/** The worker's job: one command, then the completion box. A failure ends the job quietly: the
    service has already posted its message bubble, or the user cancelled. */
template <typename Command>
DialogHelper::CommandThread::Job makeJob (service::IVantorDataMediator* service, const juce::File& target)
{
    // The job copies the service pointer and the target, so it does not depend on the caller's
    // frame; the completion box shows only when runCommand returns without throwing.
    return [service, target] (juce::ThreadWithProgressWindow* progress)
    {
        try
        {
            ui::ProgressWindowJobProgress jobProgress (progress);
            runCommand<Command> (service, target, jobProgress.get());
            DialogHelper::notifyCommandCompleted (progress);
        }
        catch (const std::exception&)
        {
        }
    };
}

/** Starts the worker unless one is still running, in which case the request is dropped. */
bool startWorker (const juce::String& title, DialogHelper::CommandThread::Job job,
                  const juce::String& note = {})
{
    // The check and the hand-over both happen on the message thread, so two requests cannot both
    // find the worker free.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!DialogHelper::isWorkerFree())
        return false;
    DialogHelper::setCurrentWorker (
        std::make_unique<DialogHelper::CommandThread> (title, std::move (job), true, note));
    return true;
}
} // namespace

void showExportDriveDialog (service::IVantorDataMediator* service)
{
    DialogHelper::showDriveSelectionDialog (TRANS ("Export"), [service] (const juce::File& root)
                                            { runExport (service, root); });
}

void showImportDriveDialog (service::IVantorDataMediator* service)
{
    DialogHelper::showDriveSelectionDialog (TRANS ("Import"), [service] (const juce::File& root)
                                            { runImport (service, root); });
}

void showBackupChooser (service::IVantorDataMediator* service)
{
    // The suggested file is dated by defaultBackupFile and lies in documentsFolder.
    DialogHelper::launchFileChooser (
        {TRANS ("Save As"), defaultBackupFile (juce::Time::getCurrentTime()), "*.zip", true},
        [service] (const juce::File& zipFile) { runBackup (service, zipFile); });
}

void showRestoreChooser (service::IVantorDataMediator* service)
{
    DialogHelper::launchFileChooser ({TRANS ("Open"), documentsFolder(), "*.zip", false},
                                     [service] (const juce::File& zipFile)
                                     { confirmRestore (service, zipFile); });
}

bool runExport (service::IVantorDataMediator* service, const juce::File& volumeRoot)
{
    // Only export carries the note about keeping the device attached.
    return startWorker (TRANS ("Export"), makeJob<ExportCmd> (service, volumeRoot),
                        TRANS ("*Do not remove the storage device until the processing is complete."));
}

bool runImport (service::IVantorDataMediator* service, const juce::File& volumeRoot)
{
    return startWorker (TRANS ("Import"), makeJob<ImportCmd> (service, volumeRoot));
}

bool runBackup (service::IVantorDataMediator* service, const juce::File& zipFile)
{
    return startWorker (TRANS ("Backup"), makeJob<BackupCmd> (service, zipFile));
}

bool runRestore (service::IVantorDataMediator* service, const juce::File& zipFile)
{
    return startWorker (TRANS ("Restore"), makeJob<RestoreCmd> (service, zipFile));
}

void confirmRestore (service::IVantorDataMediator* service, const juce::File& zipFile)
{
    // Asked whatever "WarnOverwriting" says: a restore replaces everything at once.
    DialogHelper::showConfirmDialog (
        TRANS ("Restore"),
        TRANS ("All current contents will be overwritten.\r\nAre you sure you want to restore?"),
        [service, zipFile] { runRestore (service, zipFile); }, false,
        ui::MessageBoxIconTypeComponent::warning);
}

juce::File documentsFolder()
{
    // JUCE names ~/Documents even where it does not exist.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents
                                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File defaultBackupFile (juce::Time now)
{
    // The name is the product name, then "_backup_", then the day as year, month and day digits,
    // then ".zip".
    return documentsFolder().getChildFile (common::AppInfo::getProductName() + "_backup_" +
                                           now.formatted ("%Y%m%d") + ".zip");
}

bool isFileOperationRunning()
{
    return !DialogHelper::isWorkerFree();
}

bool cancelRunningFileOperation()
{
    // Returns true whenever a worker is busy, even if no current worker is returned to cancel.
    JUCE_ASSERT_MESSAGE_THREAD
    if (DialogHelper::isWorkerFree())
        return false;
    if (auto* worker = DialogHelper::getCurrentWorker())
        worker->cancel();
    return true;
}
} // namespace vantor
