#include "vantor/dataset/UnitExport.h"

#include "common/FileCopy.h"
#include "common/RegularFile.h"
#include "common/audiofile/AudioFileTools.h"
#include "vantor/dataset/BankJsonKeys.h"
#include "vantor/dataset/DiskSync.h"
#include "vantor/dataset/JsonFileStore.h"
#include "vantor/dataset/Leftovers.h"
#include "vantor/dataset/ModelJsonKeys.h"
#include "vantor/dataset/SampleFiles.h"
#include "vantor/dataset/SlotJsonKeys.h"
#include "vantor/dataset/TemporaryItem.h"
#include "vantor/dataset/UnitFolder.h"
#include "vantor/dataset/UnitJsonKeys.h"

#include <sys/statvfs.h>
#include <unistd.h>

namespace vantor::dataset
{
namespace
{
// One SLOT's file as it will go to the unit.
struct PlannedCopy
{
    int bankIndex = 0;
    juce::DynamicObject* slot = nullptr; // inside the JSON being written
    juce::File source;
    juce::Range<juce::int64> range;
    bool whole = true;
    juce::int64 bytes = 0; // what the copy writes, near enough for the free space and the bar
};

// Room for the settings file and the file system's own bookkeeping.
constexpr juce::int64 spareBytes = 1024 * 1024;

// The share of the bar that the copies fill; the sync of the volume and the swap take the rest.
constexpr double copyShare = 0.9;

juce::int64 estimatedSize (const PlannedCopy& copy, juce::int64 frames)
{
    const auto fileSize = copy.source.getSize();

    if (copy.whole || frames <= 0)
        return fileSize;

    return fileSize * copy.range.getLength() / frames + 4096;
}

// A free name in the new BANK folder, which already holds what was kept of the old one.
juce::File uniqueTarget (const juce::File& bankFolder, const juce::String& fileName)
{
    const auto split = splitFileName (fileName);
    const auto isTaken = [&] (const juce::String& name)
    {
        const auto item = UnitFolder::childAt (bankFolder, name);
        return item.exists() || item.isSymbolicLink();
    };

    auto name = split.base + split.extension;

    for (int number = 2; isTaken (name); ++number)
        name = split.base + "(" + juce::String (number) + ")" + split.extension;

    return UnitFolder::childAt (bankFolder, name);
}

// A drive mounted read-only, or one this process may not write, is refused before anything on it
// changes (also before an interrupted export there is repaired). A root that does not exist yet is
// made by the export, so the folder that will hold it is asked.
bool isWritable (const juce::File& volumeRoot)
{
    auto existing = volumeRoot;

    while (!existing.isDirectory() && existing != existing.getParentDirectory())
        existing = existing.getParentDirectory();

    struct statvfs info;
    const auto path = existing.getFullPathName();

    return ::statvfs (path.toRawUTF8(), &info) == 0 && (info.f_flag & ST_RDONLY) == 0 &&
           ::access (path.toRawUTF8(), W_OK) == 0;
}

// Follows the bytes copied, so that a few long SLOTs among many empty ones move the bar as the
// work goes.
class CopyProgress
{
public:
    CopyProgress (JobProgress* progressToUse, juce::int64 totalBytesToCopy)
        : progress (progressToUse)
        , totalBytes (juce::jmax ((juce::int64)1, totalBytesToCopy))
    {
    }

    void copied (juce::int64 bytes)
    {
        done += bytes;
        JobProgress::report (progress, copyShare * (double)done / (double)totalBytes);
    }

private:
    JobProgress* progress;
    const juce::int64 totalBytes;
    juce::int64 done = 0;
};
} // namespace

ErrorKind UnitExport::write (const juce::var& modelJson, const juce::File& samplesFolder,
                             const juce::File& volumeRoot, JobProgress* progress, FileSwap::Mover mover)
{
    auto* root = modelJson.getDynamicObject();

    if (root == nullptr)
        return errorkind::unspecified;

    root->setProperty (modelkeys::favorite,
                       UnitFolder::limitFavorite (root->getProperty (modelkeys::favorite)));

    const auto* banks = root->getProperty (modelkeys::bank).getArray();

    if (banks == nullptr)
        return errorkind::unspecified;

    // Everything is checked before the volume is touched.
    juce::Array<PlannedCopy> copies;
    juce::Array<juce::DynamicObject*> slotObjects;
    juce::int64 copyBytes = 0;

    for (int i = 0; i < juce::jmin (banks->size(), UnitFolder::bankCount); ++i)
    {
        auto* bank = banks->getReference (i).getDynamicObject();

        if (bank == nullptr)
            return errorkind::unspecified;

        const auto* slots = bank->getProperty (bankkeys::slot).getArray();

        for (int j = 0; slots != nullptr && j < juce::jmin (slots->size(), UnitFolder::slotsPerBank); ++j)
        {
            auto* slot = slots->getReference (j).getDynamicObject();

            if (slot == nullptr)
                return errorkind::unspecified;

            slotObjects.add (slot);
            const auto name = slot->getProperty (slotkeys::fileName).toString();

            if (name.isEmpty())
                continue;

            PlannedCopy copy;
            copy.bankIndex = i;
            copy.slot = slot;
            copy.source = findSampleFile (samplesFolder, name);

            if (!common::isRegularFile (copy.source))
                return errorkind::notFound;

            const auto start = (juce::int64)slot->getProperty (slotkeys::startSample);
            const auto end = (juce::int64)slot->getProperty (slotkeys::endSample);
            const auto frames = (juce::int64)slot->getProperty (slotkeys::sampleNum);
            copy.whole = start == 0 && end == frames;
            copy.range = {start, juce::jmax (start, end)};

            // Only a file that reads as a WAV goes to the unit, also one copied whole: a SLOT keeps
            // its name and range while its WAV does not read, and the unit would get the bytes.
            WyxSlotFileInfo info;

            if (!readWavFileInfo (copy.source, info) ||
                (!copy.whole && (start < 0 || copy.range.getEnd() > info.sampleCount)))
                return errorkind::copy;

            copy.bytes = estimatedSize (copy, frames);
            copyBytes += copy.bytes;
            copies.add (copy);
        }
    }

    if (JobProgress::shouldStop (progress))
        return errorkind::cancelled;

    if (!isWritable (volumeRoot))
        return errorkind::copy;

    const auto unitFolder = UnitFolder::getUnitFolder (volumeRoot);
    const auto makerFolder = UnitFolder::getMakerFolder (volumeRoot);

    // Linked folders would take the new files, and the removal of the old ones, off the volume.
    if (makerFolder.isSymbolicLink() || unitFolder.isSymbolicLink())
        return errorkind::copy;

    const auto volumeAccess = UnitFolder::lockVolumes();
    Leftovers::cleanUnitFolder (volumeRoot);

    const auto kept = UnitFolder::findKeptItems (unitFolder);
    juce::int64 keptBytes = 0;

    for (const auto& item : kept)
        keptBytes += item.bytes;

    // The new unit is written whole beside the old one: a drive without room for both keeps the
    // old unit rather than hold neither for a while.
    if (volumeRoot.getBytesFreeOnVolume() < copyBytes + keptBytes + spareBytes)
        return errorkind::copy;

    if (!makerFolder.isDirectory() && makerFolder.createDirectory().failed())
        return errorkind::copy;

    const TemporaryItem staging (makerFolder);

    if (staging.get().createDirectory().failed() ||
        !UnitFolder::copyKeptItems (kept, unitFolder, staging.get()))
        return errorkind::copy;

    for (int i = 0; i < UnitFolder::bankCount; ++i)
        staging.get().getChildFile (UnitFolder::getBankFolderName (i)).createDirectory();

    CopyProgress bar (progress, copyBytes + keptBytes);
    bar.copied (keptBytes);
    int nextCopy = 0;

    for (auto* slot : slotObjects)
    {
        if (JobProgress::shouldStop (progress))
            return errorkind::cancelled;

        if (nextCopy < copies.size() && copies.getReference (nextCopy).slot == slot)
        {
            const auto& copy = copies.getReference (nextCopy++);
            const auto target =
                uniqueTarget (staging.get().getChildFile (UnitFolder::getBankFolderName (copy.bankIndex)),
                              copy.source.getFileName());

            if (copy.whole)
            {
                if (!common::FileCopy::copyWholeFile (copy.source, target))
                    return errorkind::copy;
            }
            else if (common::AudioFileTools::copyWavRange (copy.source, copy.range, target).isNotEmpty())
            {
                return errorkind::copy;
            }

            slot->setProperty (slotkeys::fileName, target.getFileName());
            bar.copied (copy.bytes);
        }

        stripEditorKeys (slot);
    }

    if (JobProgress::shouldStop (progress))
        return errorkind::cancelled;

    // The settings file is written last and synced with the rest, below: a staged unit that holds
    // it is whole, which the repair of an interrupted swap checks on the drive.
    if (!JsonFileStore::write (staging.get().getChildFile (unitkeys::settingsFile), modelJson))
        return errorkind::copy;

    // One sync of the volume takes every new file and folder to the drive before the first rename;
    // after the renames only the maker folder needs one, which the swap makes.
    if (!DiskSync::volumeOf (staging.get()))
        return errorkind::copy;

    JobProgress::report (progress, (1.0 + copyShare) / 2.0);

    // Made only now, so that its name differs from the staging folder's; the swap moves the old unit
    // there, and the check of the volume removes it should the program die before it does.
    const TemporaryItem aside (makerFolder);
    FileSwap swap (std::move (mover));
    swap.setJournalFolder (makerFolder);
    swap.setReplacementsSynced();
    swap.setCompletionFile (unitkeys::settingsFile);
    swap.setAside (unitFolder, aside.get());
    swap.install (staging.get(), unitFolder);

    if (!swap.commit())
        return errorkind::copy;

    swap.removeSetAsideItems();
    JobProgress::report (progress, 1.0);
    return {};
}
} // namespace vantor::dataset
