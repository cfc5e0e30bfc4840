#pragma once

#include "vantor/ui/RowDragTableListBox.h"

#include <functional>

namespace vantor::slot
{
/** The SLOT table's list: rows dragged onto other rows, audio files and sample-tree items dropped
    on rows, keys and the right-click menu handed to its owner through callbacks. While something
    is dragged over it, the drop row is the row under the pointer (-1 for none), outlined by the
    view; a drop acts on the row under the pointer where it is released.
    Threads: message thread only. */
class DraggableTableListBox : public ui::RowDragTableListBox, public juce::FileDragAndDropTarget
{
public:
    DraggableTableListBox();

    std::function<void (int row, const juce::String& path)> onFileDropped;

    void itemDropped (const SourceDetails& details) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    bool isForeign (const SourceDetails& details) const override;
    void foreignDropped (const SourceDetails& details) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableTableListBox)
};
} // namespace vantor::slot
