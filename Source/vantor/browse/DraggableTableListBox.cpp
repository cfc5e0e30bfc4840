/*
 * Specialises the shared row-drag table for the collection. Its own rows, marked with the
 * collection prefix, can be reordered with an insertion line; BANK-table rows are accepted as
 * foreign drops and forwarded to onBankDropped.
 */
#include "vantor/browse/DraggableTableListBox.h"

#include "vantor/ui/RowDropGeometry.h"

namespace vantor::browse
{
DraggableTableListBox::DraggableTableListBox()
    : ui::RowDragTableListBox (ui::dragprefix::bankCollection, ui::dragprefix::bank)
{
    setOutlineThickness (1);
}

// Returns false for a foreign row, so no insertion line is drawn for it.
bool DraggableTableListBox::follow (const SourceDetails& details, bool entering)
{
    if (!isOwn (details))
    {
        // A BANK row hovers: the outline lights up; no insertion line.
        setColour (juce::ListBox::outlineColourId,
                   getLookAndFeel().findColour (juce::TreeView::selectedItemBackgroundColourId));
        return false;
    }

    // An own row: on entering the row under the pointer, then the nearest row boundary.
    const auto geometry = ui::RowDropGeometry::of (*this, details.localPosition);
    // Stays set for the rest of the drag once the pointer has reached a row's inner band.
    isHovering |= geometry.isInInnerBand();
    insertionRow = entering ? geometry.rowUnderPointer() : geometry.nearestBoundary();
    return isHovering;
}

int DraggableTableListBox::menuRowFor (const juce::MouseEvent& e)
{
    const auto pressed = e.getEventRelativeTo (this).getMouseDownPosition();
    return getRowContainingPosition (pressed.x, pressed.y);
}

void DraggableTableListBox::foreignRowDropped (const ui::RowDragDescription& dropped)
{
    // Without a callback the drop is ignored.
    if (onBankDropped)
        onBankDropped (dropped.row, dropped.name);
}

void DraggableTableListBox::backToIdle()
{
    // Removes the outline highlight set for a foreign hover before the base class resets its own
    // state.
    setColour (juce::ListBox::outlineColourId, juce::Colour (idleOutlineColour));
    ui::RowDragTableListBox::backToIdle();
}

void DraggableTableListBox::handleAsyncUpdate()
{
    if (insertionRow >= 0)
    {
        // Both rows at the boundary are repainted, because paintRowBackground may draw the line at
        // either one.
        repaintRow (insertionRow - 1);
        repaintRow (insertionRow);
        repaint();
    }
}
} // namespace vantor::browse
