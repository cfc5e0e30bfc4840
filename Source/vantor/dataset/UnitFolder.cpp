/*
 * Builds the paths of the unit's folder on a volume and provides the helpers that export and
 * import share: a process-wide lock over those folders, a record and replay of the items an export
 * carries over, checks and copies that refuse links and anything but plain files, and clamping of
 * imported BANK and SLOT values. findKeptItems walks the old unit folder with lstat, so each link
 * is recorded as a link and never followed. copyKeptItems replays that list in order, which works
 * because every folder is listed before its contents. stripEditorKeys removes the editor-only slot
 * keys, and restoreEditorKeys sets them again for a freshly imported file.
 */
#include "vantor/dataset/UnitFolder.h"

#include "common/FileCopy.h"

#include "vantor/dataset/BankJsonKeys.h"
#include "vantor/dataset/GainLimits.h"
#include "vantor/dataset/SampleFiles.h"
#include "vantor/dataset/SlotJsonKeys.h"
#include "vantor/dataset/UnitJsonKeys.h"
#include "vantor/dataset/WyxSlotImpl.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::dataset
{
juce::File UnitFolder::getMakerFolder (const juce::File& volumeRoot)
{
    return volumeRoot.getChildFile (unitkeys::makerFolder);
}

juce::File UnitFolder::getUnitFolder (const juce::File& volumeRoot)
{
    return getMakerFolder (volumeRoot).getChildFile (unitkeys::unitFolder);
}

juce::File UnitFolder::getSettingsFile (const juce::File& volumeRoot)
{
    return getUnitFolder (volumeRoot).getChildFile (unitkeys::settingsFile);
}

juce::File UnitFolder::childAt (const juce::File& folder, const juce::String& relativePath)
{
    // Plain string joining, so a relativePath such as "~Loop.wav" stays below folder instead of
    // being taken as a home-folder path.
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + relativePath);
}

juce::String UnitFolder::getBankFolderName (int bankIndex)
{
    // Zero-padded and one-based: index 0 gives "01", and index 14 gives "15".
    return juce::String::formatted ("%02d", bankIndex + 1);
}

std::unique_lock<std::mutex> UnitFolder::lockVolumes()
{
    // The function-local static makes this one mutex shared by the whole process, and its first
    // construction is thread-safe. The returned lock keeps it held until the caller's lock object
    // goes out of scope.
    static std::mutex volumes;
    return std::unique_lock<std::mutex> (volumes);
}

namespace
{
bool lstatOf (const juce::File& item, struct stat& info)
{
    // A default juce::File, whose path is empty, is refused before reaching lstat. lstat describes
    // a link itself rather than its target.
    return item != juce::File() && ::lstat (item.getFullPathName().toRawUTF8(), &info) == 0;
}

void collectKept (const juce::File& unitFolder, const juce::File& folder, bool keepEverything,
                  juce::Array<UnitFolder::KeptItem>& items)
{
    using Kind = UnitFolder::KeptItem::Kind;

    // Not following links keeps the walk from entering a folder that a link points to.
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                    juce::File::FollowSymlinks::no))
    {
        struct stat info;

        if (!lstatOf (child, info))
            continue;

        // Once a folder's name begins with ".", keepEverything carries on to everything below it.
        // Below other folders, only items whose names begin with "." are kept.
        const auto keep = keepEverything || child.getFileName().startsWithChar ('.');
        const auto path = child.getRelativePathFrom (unitFolder);

        // Every real folder is recorded, kept or not, and it is added before the recursion. This
        // puts each parent before its contents, so copyKeptItems can create the parents first.
        if (S_ISDIR (info.st_mode))
        {
            items.add ({path, Kind::folder, 0});
            collectKept (unitFolder, child, keep, items);
        }
        else if (keep && S_ISLNK (info.st_mode))
        {
            items.add ({path, Kind::link, 0});
        }
        else if (keep && S_ISREG (info.st_mode))
        {
            items.add ({path, Kind::file, (juce::int64)info.st_size});
        }
    }
}

bool copyLink (const juce::File& link, const juce::File& copy)
{
    // readlink does not add a terminating zero. Reading at most PATH_MAX bytes into PATH_MAX + 1
    // leaves room for the zero written below.
    juce::HeapBlock<char> target (PATH_MAX + 1);
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), target.get(), PATH_MAX);

    if (length < 0)
        return false;

    target[length] = 0;
    return ::symlink (target.get(), copy.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

juce::Array<UnitFolder::KeptItem> UnitFolder::findKeptItems (const juce::File& unitFolder)
{
    juce::Array<KeptItem> items;
    struct stat info;

    if (lstatOf (unitFolder, info) && S_ISDIR (info.st_mode))
        collectKept (unitFolder, unitFolder, false, items);

    return items;
}

bool UnitFolder::copyKeptItems (const juce::Array<KeptItem>& items, const juce::File& unitFolder,
                                const juce::File& newUnitFolder)
{
    for (const auto& item : items)
    {
        const auto from = childAt (unitFolder, item.relativePath);
        const auto to = childAt (newUnitFolder, item.relativePath);
        bool copied = false;

        switch (item.kind)
        {
            case KeptItem::Kind::folder:
                // A folder that already exists below newUnitFolder counts as copied, so an
                // existing folder does not fail the whole replay.
                copied = to.isDirectory() || to.createDirectory().wasOk();
                break;
            case KeptItem::Kind::file:
                copied = common::FileCopy::copyWholeFile (from, to, common::Links::refuse);
                break;
            case KeptItem::Kind::link:
                copied = copyLink (from, to);
                break;
        }

        if (!copied)
            return false;
    }

    return true;
}

bool UnitFolder::isPlainFileBelow (const juce::File& root, const juce::File& item)
{
    struct stat info;

    if (!item.isAChildOf (root) || !lstatOf (item, info) || !S_ISREG (info.st_mode))
        return false;

    // Each folder between item and root must be a real directory under lstat, so a link anywhere
    // along the path rejects the item. The isAChildOf test above makes the climb end at root.
    for (auto folder = item.getParentDirectory(); folder != root; folder = folder.getParentDirectory())
        if (!lstatOf (folder, info) || !S_ISDIR (info.st_mode))
            return false;

    return true;
}

UnitFolder::CopyResult UnitFolder::copyPlainFile (const juce::File& source, const juce::File& target)
{
    const auto opened = common::RegularFile::open (source, common::Links::refuse);

    // A refused open, meaning a link or something other than a plain file, is reported apart from
    // an ordinary read failure.
    if (!opened.isOpen())
        return opened.wasRefused() ? CopyResult::notPlainFile : CopyResult::failed;

    return common::FileCopy::copyFromDescriptor (opened.getDescriptor(), opened.getSize(), target)
               ? CopyResult::copied
               : CopyResult::failed;
}

void UnitFolder::limitImportedBank (juce::DynamicObject& bank)
{
    bank.setProperty (bankkeys::bankName,
                      bank.getProperty (bankkeys::bankName).toString().substring (0, maxNameLength));
}

void UnitFolder::limitImportedSlot (juce::DynamicObject& slot, int slotIndex)
{
    // Any value that converts to true gives 1; anything else gives 0.
    const auto flag = [&slot] (const char* key) { return (bool)slot.getProperty (key) ? 1 : 0; };

    slot.setProperty (slotkeys::slotName,
                      slot.getProperty (slotkeys::slotName).toString().substring (0, maxNameLength));
    slot.setProperty (slotkeys::bpm, WyxSlotImpl::limitBpm ((int)slot.getProperty (slotkeys::bpm)));
    slot.setProperty (slotkeys::gain,
                      (double)GainLimits::asStored ((float)(double)slot.getProperty (slotkeys::gain)));
    // SLOTs 0 and 1 always get 0 here. SLOTs 2 and 3 keep their loop flag, reduced to 0 or 1.
    slot.setProperty (slotkeys::isLoop, slotIndex >= 2 ? flag (slotkeys::isLoop) : 0);
    slot.setProperty (slotkeys::isDubkickMode, flag (slotkeys::isDubkickMode));
}

int UnitFolder::limitFavorite (const juce::var& favorite)
{
    if (!(favorite.isInt() || favorite.isInt64() || favorite.isDouble()))
        return 0;

    const auto value = (double)favorite;
    // With bankCount 15: 20.7 gives 14, -3 gives 0, and 6.9 truncates to 6.
    return value >= bankCount - 1 ? bankCount - 1 : (value <= 0.0 ? 0 : (int)value);
}

void stripEditorKeys (juce::DynamicObject* slotObject)
{
    if (slotObject == nullptr)
        return;

    for (const auto* key : {slotkeys::startSample, slotkeys::endSample, unitkeys::beatBpmLock,
                            slotkeys::displayFileName, slotkeys::originalFileName})
        slotObject->removeProperty (key);
}

void restoreEditorKeys (juce::DynamicObject* slotObject, const juce::File& newFile, const juce::String& base)
{
    if (slotObject == nullptr)
        return;

    WyxSlotFileInfo info;

    // A missing or unreadable file gets a sample count of 0, so the range becomes 0 to 0.
    if (newFile == juce::File() || !readWavFileInfo (newFile, info))
        info.sampleCount = 0;

    // A SLOT with no file gets empty stored and original names, and its display name is just base.
    const auto fileName = newFile == juce::File() ? juce::String() : newFile.getFileName();
    const auto extension = newFile == juce::File() ? juce::String() : newFile.getFileExtension();

    slotObject->setProperty (slotkeys::startSample, 0);
    slotObject->setProperty (slotkeys::endSample, info.sampleCount);
    slotObject->setProperty (slotkeys::displayFileName, base + extension);
    slotObject->setProperty (slotkeys::originalFileName, fileName);
    slotObject->setProperty (slotkeys::fileName, fileName);
}
} // namespace vantor::dataset
