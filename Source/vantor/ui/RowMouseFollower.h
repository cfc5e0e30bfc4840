#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::ui
{
/** A table cell's registration as a mouse listener of its row component. A cell that lets clicks
    fall through to its row learns of them this way, in the row's coordinates.

    The cell calls follow from its parentHierarchyChanged: the registration leaves the previous
    row and joins the new one, so a row the table reuses for another row keeps exactly one
    listener per cell. It leaves the row when destroyed: a table deletes the cells of reused rows
    (scrolling, shrinking), and a row must never call a cell that is gone.
    Threads: message thread. */
class RowMouseFollower
{
public:
    /** The listener is the cell that owns this registration. */
    explicit RowMouseFollower (juce::MouseListener& cell);
    ~RowMouseFollower();

    /** Listens to newRow (none when null) instead of the row followed so far. */
    void follow (juce::Component* newRow);

    /** The row whose events the cell receives; null when none. */
    juce::Component* getRow() const { return row.get(); }

private:
    void leave();

    juce::MouseListener& cell;
    juce::WeakReference<juce::Component> row;

    JUCE_DECLARE_NON_COPYABLE (RowMouseFollower)
};
} // namespace vantor::ui
