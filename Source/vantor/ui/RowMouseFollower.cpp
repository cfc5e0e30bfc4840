/*
 * Keeps the cell listening to at most one row, held weakly so a row already deleted is simply
 * skipped.
 */
#include "vantor/ui/RowMouseFollower.h"

namespace vantor::ui
{
RowMouseFollower::RowMouseFollower (juce::MouseListener& listeningCell)
    : cell (listeningCell)
{
}

RowMouseFollower::~RowMouseFollower()
{
    leave();
}

void RowMouseFollower::leave()
{
    if (auto* old = row.get())
        old->removeMouseListener (&cell);

    row = nullptr;
}

void RowMouseFollower::follow (juce::Component* newRow)
{
    // The same row again: no re-registration.
    if (newRow == row.get())
        return;

    leave();

    if (newRow != nullptr)
    {
        newRow->addMouseListener (&cell, false);
        row = newRow;
    }
}
} // namespace vantor::ui
