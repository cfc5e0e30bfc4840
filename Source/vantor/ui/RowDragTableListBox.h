#pragma once

#include "vantor/ui/RowDragDescription.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantor::ui
{
/** What the program's row tables share (the BANK table, the bank-collection table and the SLOT
    table): a table whose rows are dragged out with a description starting with ownPrefix and
    that takes drops of its own rows and of drags from elsewhere (by default rows whose
    description starts with foreignPrefix, the other table's). A press on the list itself neither
    selects nor deselects; a right click that moved at most menuSlackPixels asks for the row menu;
    keys go to onKeyPressed with the selected row before the list's own handling; the selected row
    is made again whenever the table or a component inside it gains or loses the focus, so that it
    is drawn focused exactly while the keys come to the table; dragged rows show on the table's background. A
    drop it takes gives it the keyboard focus; a drag that ends elsewhere or with Escape leaves
    the focus alone (FocusKeepingDragContainer keeps it where the drag began).

    While something is dragged over the table it follows the pointer: by default the row under
    the pointer is the drop row (the one a drop acts on) and the nearest row boundary the
    insertion row; once the pointer has been inside the band half a row in from the edges, each
    move scrolls the rows beside the insertion row into view, so a drag held near the top or the
    bottom edge scrolls a row at a time. A table that follows differently, drops own rows
    elsewhere or takes other drags overrides the hooks below.
    Threads: message thread. */
class RowDragTableListBox : public juce::TableListBox,
                            public juce::DragAndDropTarget,
                            protected juce::AsyncUpdater
{
public:
    RowDragTableListBox (juce::String ownPrefix, juce::String foreignPrefix);
    ~RowDragTableListBox() override;

    /** Where a dragged own row would be inserted, 0..number of rows; -1 when none. */
    int getInsertionRow() const noexcept { return insertionRow; }
    /** The row a drop would act on; -1 when none. */
    int getDropRow() const noexcept { return dropRow; }

    /** The table takes the keyboard focus for the row a drop selects: its selected row is drawn
        as focused, and F2, Delete and the clipboard keys act on it. Called for every drop that the
        table or something beside it (a pad) takes. */
    void takeFocusAfterDrop();

    std::function<void (int from, int to)> onRowMoved;
    std::function<void (int row, const juce::KeyPress& key)> onKeyPressed;
    std::function<void (int row)> onRowMenuRequested;

    /** Right clicks that move further than this many pixels are drags, not menu requests. */
    static constexpr int menuSlackPixels = 5;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (juce::Component::FocusChangeType cause) override;
    void focusLost (juce::Component::FocusChangeType cause) override;
    /** The focus coming into or leaving a component inside the table (a name editor): JUCE tells
        only the table's own gain or loss to focusGained and focusLost, and a focus that goes from
        the editor straight elsewhere would leave the row drawn focused. */
    void focusOfChildComponentChanged (juce::Component::FocusChangeType cause) override;

    juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

protected:
    bool isOwn (const SourceDetails& details) const;

    /** Whether a drag from elsewhere is one the table takes: a row of the other table. */
    virtual bool isForeign (const SourceDetails& details) const;
    /** A drag from elsewhere dropped: its row read and handed to foreignRowDropped. */
    virtual void foreignDropped (const SourceDetails& details);
    virtual void foreignRowDropped (const RowDragDescription&) {}

    /** Follows the pointer of a drag over the table; returns whether the asynchronous step of
        the drag is due (moves only: entering is false on the first call of a drag). */
    virtual bool follow (const SourceDetails& details, bool entering);
    /** The drop row and the insertion row at the pointer; returns whether the pointer has been
        inside the inner band since the drag came. */
    bool followRowUnderPointer (juce::Point<int> position);
    /** The row of the menu of a right click: the selected one, as the press has selected it. */
    virtual int menuRowFor (const juce::MouseEvent& e);
    /** Where a dropped own row goes. */
    virtual int ownDropTarget() const { return dropRow; }
    /** The end of a drag (exit or drop): no drop row, no insertion, no hovering, repainted. */
    virtual void backToIdle();
    /** The asynchronous step of a drag: the rows beside the insertion row scrolled into view. */
    void handleAsyncUpdate() override;

    int insertionRow = -1;
    int dropRow = -1;
    bool isHovering = false;

private:
    const juce::String ownPrefix, foreignPrefix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowDragTableListBox)
};
} // namespace vantor::ui
