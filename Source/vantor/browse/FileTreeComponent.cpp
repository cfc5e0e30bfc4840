/*
 * Builds a tree of FileListTreeItems over a FolderContentsList owned elsewhere. A change message
 * from that list does one of two things: it makes a new root item when none exists or the list's
 * folder has changed, or it lets the root item follow the list. The items open their own sub-lists
 * on the same filter and thread. The root item is owned here but may be shown by this view or by
 * another tree view, so deleting it first takes it out of any host. Clicks, double-clicks and
 * selection reach the JUCE file-browser listeners through the notify methods.
 */
#include "vantor/browse/FileTreeComponent.h"

#include "vantor/browse/FileListTreeItem.h"

namespace vantor::browse
{
namespace
{
const char* const openFolderSvg =
    R"(<svg width="16" height="16" viewBox="0 0 16 16" fill="none" xmlns="http://www.w3.org/2000/svg">)"
    R"(<path d="M2 13V3H6L8 5H13V6H2.93617V11L4.05957 7H14L12.5957 13H2Z" fill="white"/></svg>)";

const char* const closedFolderSvg =
    R"(<svg width="16" height="16" viewBox="0 0 16 16" fill="none" xmlns="http://www.w3.org/2000/svg">)"
    R"(<path d="M2 3H6L8 5H14V13H2V3Z" fill="white"/></svg>)";

// 20 x 20 drawn unscaled into 16 x 16: the right end of the band and the two longest bars are cut.
const char* const audioFileSvg =
    R"(<svg width="20" height="20" viewBox="0 0 20 20" fill="none" xmlns="http://www.w3.org/2000/svg">)"
    R"(<path d="M7.2002 8.59961H8.59961V6.5H10V3.7002H11.4004V5.7998H12.7998V8.59961H14.2002V6.5H15.5996)"
    R"(V8.59961H17V11.4004H15.5996V13.5H14.2002V11.4004H12.7998V14.2002H11.4004V16.2998H10V13.5H8.59961)"
    R"(V11.4004H7.2002V17H5.7998V14.9004H4.40039V11.4004H3V8.59961H4.40039V5.09961H5.7998V3H7.2002V8.59961Z")"
    R"( fill="white"/></svg>)";

} // namespace

juce::Image FileTreeComponent::renderIcon (const char* svg)
{
    // The last argument clears the image, so whatever the SVG leaves blank stays transparent; a
    // document that fails to parse yields an empty icon.
    juce::Image image (juce::Image::ARGB, 16, 16, true, juce::NativeImageType());

    if (auto xml = juce::XmlDocument::parse (svg))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
        {
            juce::Graphics g (image);
            drawable->draw (g, 1.0f);
        }

    return image;
}

FileTreeComponent::Icons FileTreeComponent::renderIcons()
{
    return {renderIcon (openFolderSvg), renderIcon (closedFolderSvg), renderIcon (audioFileSvg)};
}

// The unused contents list is a base listed first, so it exists before
// DirectoryContentsDisplayComponent is handed a reference to it.
FileTreeComponent::FileTreeComponent (FolderContentsList& listToShow, RootItemShown shown)
    : juce::DirectoryContentsDisplayComponent (list)
    , rootList (listToShow)
    , rootItemShown (shown)
    , filter (listToShow.getFilter())
    , thread (listToShow.getThread())
    , icons (renderIcons())
{
    setRootItemVisible (false);
    rootList.addChangeListener (this);

    // A list read before the tree was made gets its root item now rather than at its next change
    // message.
    if (rootList.hasBeenRead())
        makeRootItem();
}

FileTreeComponent::~FileTreeComponent()
{
    rootList.removeChangeListener (this);
    deleteRootFileItem();
}

void FileTreeComponent::setDragAndDropDescription (const juce::String& description)
{
    dragAndDropDescription = description;
}

void FileTreeComponent::refresh()
{
    rootList.refresh();
}

void FileTreeComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (rootFileItem == nullptr || rootFileItem->getFile() != rootList.getDirectory())
    {
        // A new folder gets its root item once the reading ends or its first published batch has
        // arrived; a folder with no accepted entries yet waits for the end.
        if (rootList.hasBeenRead() || rootList.getNumFiles() > 0)
            makeRootItem();

        return;
    }

    rootFileItem->followList (rootList);
}

void FileTreeComponent::makeRootItem()
{
    if (rootList.getDirectory() == juce::File())
        return;

    deleteRootFileItem();

    FolderContentsList::Entry entry;
    entry.file = rootList.getDirectory();
    rootFileItem = std::make_unique<FileListTreeItem> (*this, entry, false);
    rootFileItem->markRootListRead(); // this reading is the one it opens with

    // Opened as a hidden root is, which fills it from the list.
    if (rootItemShown == RootItemShown::inThisTree)
        setRootItem (rootFileItem.get());
    else
        rootFileItem->setOpen (true);

    // When opening has already filled the item, this walk matches each item to its entry by file
    // and kind and adds nothing.
    rootFileItem->followList (rootList);
    // Announces the new root item to pages that take it into their own tree view.
    sendChangeMessage();
}

void FileTreeComponent::deleteRootFileItem()
{
    if (rootFileItem == nullptr)
        return;

    // False keeps the host from deleting the item, which rootFileItem owns.
    if (auto* host = rootFileItem->getParentItem()) // taken into another tree view
        host->removeSubItem (rootFileItem->getIndexInParent(), false);

    if (getRootItem() == rootFileItem.get())
        setRootItem (nullptr);

    rootFileItem.reset();
}

// The base's sendMouseClickMessage and sendDoubleClickMessage tell the listeners only when the
// folder of its own contents list exists, and this tree never gives that list a folder.
void FileTreeComponent::notifyClicked (const juce::File& file, const juce::MouseEvent& e)
{
    // A listener may delete the tree; the checker stops the calls to the remaining listeners once
    // it has.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileClicked (file, e); });
}

void FileTreeComponent::notifyDoubleClicked (const juce::File& file)
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileDoubleClicked (file); });
}

int FileTreeComponent::getNumSelectedFiles() const
{
    // Counts selected rows, folders included.
    return juce::TreeView::getNumSelectedItems();
}

juce::File FileTreeComponent::getSelectedFile (int index) const
{
    if (auto* item = dynamic_cast<const FileListTreeItem*> (getSelectedItem (index)))
        return item->getFile();

    return {};
}

void FileTreeComponent::deselectAllFiles()
{
    clearSelectedItems();
}

void FileTreeComponent::scrollToTop()
{
    getViewport()->getVerticalScrollBar().setCurrentRangeStart (0);
}

namespace
{
// Depth-first search by full path, among items that already exist.
juce::TreeViewItem* findItem (juce::TreeViewItem& item, const juce::String& uniqueName)
{
    if (item.getUniqueName() == uniqueName)
        return &item;

    for (int i = 0; i < item.getNumSubItems(); ++i)
        if (auto* found = findItem (*item.getSubItem (i), uniqueName))
            return found;

    return nullptr;
}
} // namespace

void FileTreeComponent::setSelectedFile (const juce::File& file)
{
    if (rootFileItem != nullptr)
        if (auto* item = findItem (*rootFileItem, file.getFullPathName()))
        {
            item->setSelected (true, true);
            return;
        }

    // A file with no item leaves nothing selected.
    clearSelectedItems();
}
} // namespace vantor::browse
