/*
 * Handles drops on the SLOT table: sample-tree items and audio files from the computer go to
 * onFileDropped with the drop row, and row drags from this table go to the base row-drag handling.
 */
#include "vantor/slot/DraggableTableListBox.h"

#include "vantor/slot/SlotDrop.h"

namespace vantor::slot
{
DraggableTableListBox::DraggableTableListBox()
    : ui::RowDragTableListBox (ui::dragprefix::slot, {})
{
}

bool DraggableTableListBox::isForeign (const SourceDetails& details) const
{
    return SlotDrop::isSampleTreeDrag (details);
}

void DraggableTableListBox::foreignDropped (const SourceDetails& details)
{
    // Nothing is reported when the tree does not have exactly one selected item or when no
    // callback is set.
    if (const auto path = SlotDrop::selectedTreeFile (details); path && onFileDropped)
        onFileDropped (getDropRow(), *path);
}

void DraggableTableListBox::itemDropped (const SourceDetails& details)
{
    // The release can lie past the last move: the drop goes to the row under it.
    followRowUnderPointer (details.localPosition);
    ui::RowDragTableListBox::itemDropped (details);
}

bool DraggableTableListBox::isInterestedInFileDrag (const juce::StringArray& files)
{
    return SlotDrop::isAudioFileDrop (files);
}

void DraggableTableListBox::fileDragEnter (const juce::StringArray&, int x, int y)
{
    followRowUnderPointer ({x, y});
    repaint();
}

void DraggableTableListBox::fileDragMove (const juce::StringArray&, int x, int y)
{
    // An async update is requested only when followRowUnderPointer returns true; every move still
    // repaints.
    if (followRowUnderPointer ({x, y}))
        triggerAsyncUpdate();

    repaint();
}

void DraggableTableListBox::fileDragExit (const juce::StringArray&)
{
    backToIdle();
}

void DraggableTableListBox::filesDropped (const juce::StringArray& files, int x, int y)
{
    // The row comes from the release point, because the last move may have been over another row.
    followRowUnderPointer ({x, y});

    // Only the first file is passed on, and the drag state is reset even when nothing is taken.
    if (!files.isEmpty() && onFileDropped)
    {
        takeFocusAfterDrop();
        onFileDropped (getDropRow(), files[0]);
    }

    backToIdle();
}
} // namespace vantor::slot
