#pragma once

#include "vantor/browse/FolderContentsList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vantor::browse
{
class FileTreeComponent;

/** One file or folder of a FileTreeComponent. A folder item reads its folder each time it is
    opened, through a list of its own that it drops when it closes, and follows that list by adding
    and removing single items (an item that stays keeps its openness, selection and sub-items).
    So what was made or deleted while a folder was closed shows when it is opened again. The
    tree's root item reads its folder again through the tree's root list instead.

    The folder test: an item is a folder when its listing entry says so or, for an item without
    one (a tree's root), when the file system says so now. Folders are never drag sources.

    Threads: message thread only. */
class FileListTreeItem : public juce::TreeViewItem, private juce::ChangeListener
{
public:
    /** The owner outlives the item. */
    FileListTreeItem (FileTreeComponent& owner, const FolderContentsList::Entry& entry, bool hasListingEntry);
    ~FileListTreeItem() override;

    const juce::File& getFile() const noexcept { return entry.file; }
    bool isFolder() const;

    /** Takes the values of a new listing entry of the same file. */
    void updateEntry (const FolderContentsList::Entry& newEntry);

    /** Follows the list: inserts the items of new entries in place and, once the reading is
        complete, removes the items of entries that left (a list still reading has not reached
        them yet). An open folder item that stays and holds no list reads its folder again. The
        root item follows the tree's root list this way. */
    void followList (const FolderContentsList& list);

    /** The root item's folder has just been read: opening it shows that list without a new
        reading. */
    void markRootListRead() noexcept { rootListIsCurrent = true; }

    /** The folder test may pass now (a root folder that was missing has appeared): the row gains
        its open button, and an item that was opened while it was missing reads its folder. */
    void folderMayHaveAppeared();

    /** The icon the row shows now (open or closed folder, or audio file). */
    const juce::Image& getIcon() const;

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    void itemOpennessChanged (bool isNowOpen) override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    juce::var getDragSourceDescription() override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::String getAccessibilityName() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isRoot() const;
    /** Starts a new reading of the folder (the root: when its list is not current). */
    void readFolder();
    /** An open folder item without a list (opened while it was missing, or a list dropped by a
        parent's closing) starts a reading. */
    void readFolderIfOpenWithoutList();
    /** Drops the folder's list and those below it; the items stay until the next reading. */
    void forgetFolder();
    bool hasCurrentList() const { return isRoot() ? rootListIsCurrent : subList != nullptr; }

    FileTreeComponent& owner;
    FolderContentsList::Entry entry;
    const bool hasListingEntry;
    juce::String sizeText, dateText;
    std::unique_ptr<FolderContentsList> subList; // while the folder is open
    bool rootListIsCurrent = false;              // the root item: its list was read since it was last closed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListTreeItem)
};
} // namespace vantor::browse
