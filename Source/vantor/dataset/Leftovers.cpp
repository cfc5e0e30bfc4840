#include "vantor/dataset/Leftovers.h"

#include "common/FileReplacer.h"
#include "common/RegularFile.h"
#include "vantor/dataset/BankCollectionJsonKeys.h"
#include "vantor/dataset/DiskSync.h"
#include "vantor/dataset/FileSwap.h"
#include "vantor/dataset/ModelJsonKeys.h"
#include "vantor/dataset/SampleFiles.h"
#include "vantor/dataset/UnitFolder.h"

namespace vantor::dataset
{
namespace
{
constexpr const char* temporaryPrefix = ".glorvak-tmp";
constexpr const char* outsideRecordName = ".glorvak-outside-temporary";

bool isAlphanumeric (const juce::String& text)
{
    return text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

juce::Array<juce::File> childrenOf (const juce::File& folder)
{
    if (!folder.isDirectory() || folder.isSymbolicLink())
        return {};

    return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                  juce::File::FollowSymlinks::no);
}

void removeItem (const juce::File& item)
{
    // deleteRecursively does not follow links: a link is removed, never what it points to.
    if (item.isDirectory() && !item.isSymbolicLink())
        item.deleteRecursively (false);
    else
        item.deleteFile();
}

void removeTemporariesIn (const juce::File& folder)
{
    for (const auto& child : childrenOf (folder))
        if (Leftovers::isTemporaryName (child.getFileName()))
            removeItem (child);
}

// A swap that could be neither finished nor undone may keep the only whole state in a temporary
// folder: they all stay with its journal until a later try succeeds.
void recoverSwapThenRemoveTemporaries (const juce::File& journalFolder)
{
    if (FileSwap::recover (journalFolder) != FileSwap::Recovery::failed)
        removeTemporariesIn (journalFolder);
}

// A conversion writes a staged WAV (".import.wav") under a hidden temporary name of its own
// first ("..import_temp<hex>.wav").
bool isTemporaryOfStagedWav (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto staged = name.substring (1).upToLastOccurrenceOf ("_temp", false, false) + ".wav";

    return isStagedWavName (staged) &&
           common::FileReplacer::isTemporaryOf (name, file.getSiblingFile (staged));
}

void removeStagedWavs (const juce::File& samplesFolder)
{
    for (const auto& child : childrenOf (samplesFolder))
        if (!child.isDirectory() && (isStagedWavName (child.getFileName()) || isTemporaryOfStagedWav (child)))
            child.deleteFile();
}
} // namespace

juce::File Leftovers::makeTemporaryPlace (const juce::File& parent)
{
    // Numbered without brackets (".glorvak-tmp2"), the form isTemporaryName knows.
    return parent.getNonexistentChildFile (temporaryPrefix, {}, false);
}

bool Leftovers::isTemporaryName (const juce::String& name)
{
    if (!name.startsWith (temporaryPrefix))
        return false;

    auto rest = name.substring (juce::String (temporaryPrefix).length());
    const auto dot = rest.indexOfChar ('.');

    // The zip library writes the archive as "<name>.XXXXXX" first.
    if (dot >= 0)
    {
        const auto suffix = rest.substring (dot + 1);

        if (suffix.length() != 6 || !isAlphanumeric (suffix))
            return false;

        rest = rest.substring (0, dot);
    }

    return rest.containsOnly ("0123456789");
}

void Leftovers::cleanDataFolder (const juce::File& dataFolder)
{
    if (!dataFolder.isDirectory())
        return;

    // First the swap: its old or new parts may wait in a temporary folder.
    recoverSwapThenRemoveTemporaries (dataFolder);
    common::FileReplacer::removeTemporariesOf (FileSwap::getJournalFile (dataFolder));

    for (const auto& [folderName, fileName] :
         {std::pair{modelkeys::folderName, modelkeys::fileName},
          std::pair{collectionkeys::folderName, collectionkeys::fileName}})
    {
        const auto folder = dataFolder.getChildFile (folderName);
        common::FileReplacer::removeTemporariesOf (folder.getChildFile (fileName));
        removeStagedWavs (getSamplesFolder (folder));
    }

    const auto record = dataFolder.getChildFile (outsideRecordName);

    // A path is a few hundred bytes; anything else there (a link, a FIFO, a device) is no record
    // of ours, and goes with it below.
    if (const auto bytes = common::readRegularFile (record, 65535, common::Links::refuse))
    {
        const juce::File recorded (bytes->toString().trim());

        // Only a name of ours is removed, whatever the record says.
        if (juce::File::isAbsolutePath (recorded.getFullPathName()) &&
            isTemporaryName (recorded.getFileName()))
            for (const auto& sibling : childrenOf (recorded.getParentDirectory()))
                if (sibling.getFileName().startsWith (recorded.getFileName()) &&
                    isTemporaryName (sibling.getFileName()))
                    removeItem (sibling);
    }

    forgetOutsideTemporary (dataFolder);
    common::FileReplacer::removeTemporariesOf (record);
}

void Leftovers::cleanUnitFolder (const juce::File& volumeRoot)
{
    const auto makerFolder = UnitFolder::getMakerFolder (volumeRoot);

    if (!makerFolder.isDirectory() || makerFolder.isSymbolicLink())
        return;

    recoverSwapThenRemoveTemporaries (makerFolder);
    common::FileReplacer::removeTemporariesOf (FileSwap::getJournalFile (makerFolder));

    if (!UnitFolder::getUnitFolder (volumeRoot).isSymbolicLink())
        common::FileReplacer::removeTemporariesOf (UnitFolder::getSettingsFile (volumeRoot));
}

void Leftovers::recordOutsideTemporary (const juce::File& dataFolder, const juce::File& temporary)
{
    const auto record = dataFolder.getChildFile (outsideRecordName);

    if (record.replaceWithText (temporary.getFullPathName()))
        DiskSync::item (record) && DiskSync::item (dataFolder);
}

void Leftovers::forgetOutsideTemporary (const juce::File& dataFolder)
{
    const auto record = dataFolder.getChildFile (outsideRecordName);

    if (record.exists() || record.isSymbolicLink())
        record.deleteFile();
}
} // namespace vantor::dataset
