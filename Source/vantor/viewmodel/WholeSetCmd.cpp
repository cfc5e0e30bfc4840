/*
 * Runs one whole-set File menu operation through a member-function pointer on the service. The
 * subclasses differ only in the operation, the usage counter and the failure text that they hand
 * to WholeSetCmd's constructor. execute calls the operation with the target and the progress
 * window, throws std::runtime_error with the failure text when the operation returns false, and
 * otherwise counts the success.
 */
#include "vantor/viewmodel/WholeSetCmd.h"

#include "common/usage/UsageLogger.h"

#include <stdexcept>

namespace vantor
{
WholeSetCmd::WholeSetCmd (service::IVantorDataMediator* serviceToUse, const juce::File& targetToUse,
                          dataset::JobProgress* progressToUse, Operation operationToUse,
                          void (*countSuccessToUse)(), const char* failureTextToUse)
    : service (serviceToUse)
    , target (targetToUse)
    , progress (progressToUse)
    , operation (operationToUse)
    , countSuccess (countSuccessToUse)
    , failureText (failureTextToUse)
{
}

bool WholeSetCmd::execute()
{
    // The counter runs only after the operation returned true, so a failed run is never counted,
    // and execute never returns false.
    if (!(service->*operation) (target, progress))
        throw std::runtime_error (failureText);
    countSuccess();
    return true;
}

// Export and Import take the drive's root, while Backup and Restore take a zip file.
ExportCmd::ExportCmd (service::IVantorDataMediator* service, const juce::File& volumeRoot,
                      dataset::JobProgress* progress)
    : WholeSetCmd (service, volumeRoot, progress, &service::IVantorDataMediator::exportToDevice,
                   &common::UsageLogger::countExport, "Export failed.")
{
}

ImportCmd::ImportCmd (service::IVantorDataMediator* service, const juce::File& volumeRoot,
                      dataset::JobProgress* progress)
    : WholeSetCmd (service, volumeRoot, progress, &service::IVantorDataMediator::importFromDevice,
                   &common::UsageLogger::countImport, "Import failed.")
{
}

BackupCmd::BackupCmd (service::IVantorDataMediator* service, const juce::File& zipFile,
                      dataset::JobProgress* progress)
    : WholeSetCmd (service, zipFile, progress, &service::IVantorDataMediator::backup,
                   &common::UsageLogger::countBackup, "Backup failed.")
{
}

RestoreCmd::RestoreCmd (service::IVantorDataMediator* service, const juce::File& zipFile,
                        dataset::JobProgress* progress)
    : WholeSetCmd (service, zipFile, progress, &service::IVantorDataMediator::restore,
                   &common::UsageLogger::countRestore, "Restore failed.")
{
}
} // namespace vantor
