/*
 * Each data-set job returns an ErrorKind string, and finishWholeSetOperation turns it into the
 * result: empty means success, cancelled means a quiet false, and anything else becomes a message
 * code through ScopedErrorMessage. Restore and import also queue refreshAll on the message thread
 * once they succeed. The export first copies what it needs of the model into ExportFacts on the
 * message thread and refuses a BANK over the budget. It then runs the data set's export and writes
 * the usage records from those facts only after success.
 */
#include "vantor/service/VantorService.h"

#include "common/usage/UsageLogger.h"
#include "vantor/dataset/FrameTime.h"
#include "vantor/dataset/MessageThreadCall.h"
#include "vantor/service/IndexRules.h"
#include "vantor/service/MessageCode.h"

// The whole-set operations of the service, with the messages and usage records they give. Backup,
// restore, importFromDevice and exportToDevice run on the worker thread of a progress window: what
// they need of the model they read through a call on the message thread; messages may be sent from
// any thread.

namespace vantor::service
{
using namespace indexrules;

// Each known kind maps to its own code, so invalidFormat gives unsupportedFormat, for example; any
// other string gives generalError.
int VantorService::toMessageCode (const juce::String& errorKind)
{
    if (errorKind == dataset::errorkind::copy)
        return MessageCode::copyFailed;

    if (errorKind == dataset::errorkind::notFound)
        return MessageCode::fileMissing;

    if (errorKind == dataset::errorkind::invalidFormat)
        return MessageCode::unsupportedFormat;

    return MessageCode::generalError;
}

bool VantorService::finishWholeSetOperation (const dataset::ErrorKind& kind, ScopedErrorMessage& message)
{
    if (kind.isEmpty())
        return true;

    // A cancel is not an error: the result is false, with no message.
    if (kind == dataset::errorkind::cancelled)
        return false;

    return message.fail (toMessageCode (kind));
}

bool VantorService::finishReplacingOperation (const dataset::ErrorKind& kind, ScopedErrorMessage& message,
                                              bool includeCollection)
{
    // No refresh is posted after a failure or a cancel.
    if (!finishWholeSetOperation (kind, message))
        return false;

    // The data set has posted its reload already: the refresh posted now runs after it.
    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<VantorService> (this), includeCollection]
        {
            // The weak reference skips the refresh when the service is destroyed before the call
            // runs.
            if (auto* service = weakThis.get())
                service->refreshAll (includeCollection);
        });

    return true;
}

bool VantorService::backup (const juce::File& zipFile, dataset::JobProgress* progress)
{
    if (dataSet == nullptr)
        return false;

    ScopedErrorMessage message (*this);
    return finishWholeSetOperation (dataSet->backup (zipFile, progress), message);
}

bool VantorService::restore (const juce::File& zipFile, dataset::JobProgress* progress)
{
    if (dataSet == nullptr)
        return false;

    ScopedErrorMessage message (*this);
    // true: a restore replaces the BANK collection as well, so the browse view model is reloaded.
    // The import below passes false and leaves it out.
    return finishReplacingOperation (dataSet->restore (zipFile, progress), message, true);
}

bool VantorService::importFromDevice (const juce::File& volumeRoot, dataset::JobProgress* progress)
{
    if (dataSet == nullptr)
        return false;

    ScopedErrorMessage message (*this);
    return finishReplacingOperation (dataSet->importFromDevice (volumeRoot, progress), message, false);
}

VantorService::ExportFacts VantorService::gatherExportFacts (const dataset::WyxModel& model)
{
    ExportFacts facts;
    facts.favoriteBank = model.getFavoriteBank();
    const auto& banks = model.getBankList();

    // Only the first banksInModel BANKs count, with at most slotsPerBank SLOTs each. longestBank
    // is the greatest getTimeLength among those SLOT lists.
    for (int b = 0; b < juce::jmin (banks.size(), banksInModel); ++b)
    {
        const auto& slots = banks[b]->getSlotList();
        facts.longestBank = juce::jmax (facts.longestBank, slots.getTimeLength());

        for (int s = 0; s < juce::jmin (slots.size(), slotsPerBank); ++s)
        {
            const auto* slot = slots[s];

            // A SLOT with no file, or whose file is gone, gives no record.
            if (slot == nullptr || slot->getFile() == juce::File() || !slot->getFile().exists())
                continue;

            const auto& info = slot->getFileInfo();
            // BANK and SLOT numbers become 1-based here. The BPM is stored times 100, so 12000
            // becomes 120.0.
            facts.slots.push_back ({b + 1, s + 1, slot->isLoop(),
                                    dataset::FrameTime::toSeconds (info.sampleCount, info.sampleRate),
                                    slot->getTimeLength(), slot->getGainDb(), slot->getBpm() / 100.0,
                                    slot->getBeatLength()});
        }
    }

    return facts;
}

void VantorService::logExport (const ExportFacts& facts)
{
    int usedBanks = 0;

    // Every BANK number gets a logBankInfo even when it has no records, with the count and the
    // summed playSeconds of its records. BANKs with at least one record count as used.
    for (int bankNumber = 1; bankNumber <= banksInModel; ++bankNumber)
    {
        int count = 0;
        double seconds = 0.0;

        for (const auto& slot : facts.slots)
        {
            if (slot.bankNumber != bankNumber)
                continue;

            common::UsageLogger::logSlotInfo (bankNumber, slot.slotNumber, slot.loop, slot.fileSeconds,
                                              slot.gainDb, slot.bpm, slot.beats);
            ++count;
            seconds += slot.playSeconds;
        }

        common::UsageLogger::logBankInfo (bankNumber, seconds, count);

        if (count > 0)
            ++usedBanks;
    }

    // The model's favorite index is 0-based; the log takes it 1-based.
    common::UsageLogger::logBankGeneral (usedBanks, facts.favoriteBank + 1);
}

bool VantorService::exportToDevice (const juce::File& volumeRoot, dataset::JobProgress* progress)
{
    if (dataSet == nullptr || model == nullptr)
        return false;

    ScopedErrorMessage message (*this);

    // The model lives on the message thread; its values are read there, once.
    ExportFacts facts;

    // When this call reports false, the export stops before the device is written, with no
    // message.
    if (!dataset::MessageThreadCall::run (progress, [this, &facts] { facts = gatherExportFacts (*model); }))
        return false;

    // The budget is checked against the longest BANK, so a single BANK over it stops the whole
    // export with bankTooLong before the data set's export is called.
    if (exceedsBankBudget (facts.longestBank))
        return message.fail (MessageCode::bankTooLong);

    if (!finishWholeSetOperation (dataSet->exportToDevice (volumeRoot, progress), message))
        return false;

    // Usage is logged only after a successful export.
    logExport (facts);
    return true;
}

bool VantorService::showExportDialog()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (exportDriveDialog == nullptr)
        return false;

    // true means the dialog was opened; the export itself runs later through exportToDevice.
    exportDriveDialog (this);
    return true;
}

} // namespace vantor::service
