#include "vantor/browse/FileListTreeItem.h"

#include "vantor/browse/FileTreeComponent.h"

namespace vantor::browse
{
namespace
{
juce::String makeDateText (const juce::Time& time)
{
    return time.toMilliseconds() == 0 ? juce::String() : time.formatted ("%d %b '%y %H:%M");
}
} // namespace

FileListTreeItem::FileListTreeItem (FileTreeComponent& ownerTree, const FolderContentsList::Entry& newEntry,
                                    bool listed)
    : owner (ownerTree)
    , entry (newEntry)
    , hasListingEntry (listed)
{
    updateEntry (newEntry);
}

FileListTreeItem::~FileListTreeItem()
{
    if (subList != nullptr)
        subList->removeChangeListener (this);
}

void FileListTreeItem::updateEntry (const FolderContentsList::Entry& newEntry)
{
    entry = newEntry;

    // An item without a listing entry (a tree's root, such as "/" or a volume) has no size or
    // date to show: its zeros would read "0 bytes".
    sizeText = hasListingEntry && !entry.isDirectory ? juce::File::descriptionOfSizeInBytes (entry.size)
                                                     : juce::String();
    dateText = hasListingEntry ? makeDateText (entry.modified) : juce::String();
}

bool FileListTreeItem::isFolder() const
{
    return entry.isDirectory || (!hasListingEntry && entry.file.isDirectory());
}

bool FileListTreeItem::mightContainSubItems()
{
    return isFolder();
}

juce::String FileListTreeItem::getUniqueName() const
{
    return entry.file.getFullPathName();
}

int FileListTreeItem::getItemHeight() const
{
    return owner.getItemHeight();
}

const juce::Image& FileListTreeItem::getIcon() const
{
    const auto& icons = owner.getIcons();

    if (!isFolder())
        return icons.audioFile;

    return const_cast<FileListTreeItem*> (this)->isOpen() ? icons.openFolder : icons.closedFolder;
}

bool FileListTreeItem::isRoot() const
{
    return this == owner.getRootFileItem();
}

void FileListTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen && isFolder())
        readFolder();
    else if (!isNowOpen)
        forgetFolder();

    repaintItem();
}

void FileListTreeItem::readFolder()
{
    if (isRoot())
    {
        if (!rootListIsCurrent)
            owner.getRootList().refresh(); // the tree follows the list when the reading ends

        rootListIsCurrent = true;
        followList (owner.getRootList());
        return;
    }

    // A new list each time: what changed while the folder was closed shows now. The items stay
    // meanwhile and are matched against the new reading.
    forgetFolder();
    subList = std::make_unique<FolderContentsList> (owner.getFilter(), owner.getThread());
    subList->addChangeListener (this);
    subList->setDirectory (entry.file);
}

void FileListTreeItem::readFolderIfOpenWithoutList()
{
    if (isOpen() && isFolder() && !hasCurrentList())
        readFolder();
}

void FileListTreeItem::folderMayHaveAppeared()
{
    treeHasChanged();
    readFolderIfOpenWithoutList();
}

void FileListTreeItem::forgetFolder()
{
    rootListIsCurrent = false;

    if (subList != nullptr)
    {
        subList->removeChangeListener (this);
        subList.reset(); // waits for a slice of its reading that is running
    }

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<FileListTreeItem*> (getSubItem (i)))
            item->forgetFolder();
}

void FileListTreeItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (subList != nullptr)
        followList (*subList);
}

void FileListTreeItem::followList (const FolderContentsList& list)
{
    // Asked before the entries: a reading that ended before this call gives its whole list, one
    // that ends between the two calls is taken as still reading (and removes nothing yet).
    const bool complete = !list.isStillLoading();
    const auto entries = list.getEntries();

    // Items and entries are both in display order (a total order), so one walk over both matches
    // them: an item ahead of the current entry is not in the list.
    int next = 0;
    for (const auto& e : entries)
    {
        auto* item = dynamic_cast<FileListTreeItem*> (getSubItem (next));

        while (item != nullptr && !(item->getFile() == e.file && item->entry.isDirectory == e.isDirectory) &&
               FolderContentsList::comesBefore (item->entry, e))
        {
            if (complete)
                removeSubItem (next, true); // deleted while still in the tree, so its row goes at once
            else
                ++next;

            item = dynamic_cast<FileListTreeItem*> (getSubItem (next));
        }

        if (item != nullptr && item->getFile() == e.file && item->entry.isDirectory == e.isDirectory)
        {
            item->updateEntry (e);
            item->readFolderIfOpenWithoutList();
        }
        else
        {
            addSubItem (new FileListTreeItem (owner, e, true), next);
        }

        ++next;
    }

    if (complete)
        while (getNumSubItems() > next)
            removeSubItem (getNumSubItems() - 1, true);
}

void FileListTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto name =
        entry.file.getFileName().isEmpty() ? entry.file.getFullPathName() : entry.file.getFileName();
    auto icon = getIcon();
    owner.getLookAndFeel().drawFileBrowserRow (g, width, height, entry.file, name, &icon, sizeText, dateText,
                                               isFolder(), isSelected(), getIndexInParent(), owner);
}

juce::var FileListTreeItem::getDragSourceDescription()
{
    if (isFolder())
        return juce::String();

    return owner.getDragAndDropDescription();
}

void FileListTreeItem::itemClicked (const juce::MouseEvent& e)
{
    owner.notifyClicked (entry.file, e);
}

void FileListTreeItem::itemDoubleClicked (const juce::MouseEvent& e)
{
    juce::TreeViewItem::itemDoubleClicked (e);
    owner.notifyDoubleClicked (entry.file);
}

void FileListTreeItem::itemSelectionChanged (bool)
{
    owner.notifySelectionChanged();
}

juce::String FileListTreeItem::getAccessibilityName()
{
    return entry.file.getFileName();
}
} // namespace vantor::browse
