#pragma once

#include "vantor/ui/RowDragTableListBox.h"

namespace vantor::bank
{
/** The BANK table: takes drops of its own rows (swapped with the row under the pointer, which
    shows a drop outline) and of stored BANKs from the bank collection, and scrolls a row at a
    time while a drag is held near its top or bottom edge. No file drops.
    Threads: message thread. */
class DraggableTableListBox : public ui::RowDragTableListBox
{
public:
    DraggableTableListBox();

    std::function<void (int collectionIndex, juce::String name, int row)> onBankDropped;

private:
    void foreignRowDropped (const ui::RowDragDescription& dropped) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableTableListBox)
};
} // namespace vantor::bank
