#include "vantor/ui/RowDragTableListBox.h"

#include "platform/FocusHandBack.h"
#include "platform/XInputFocus.h"

#include "vantor/ui/RowDragImage.h"
#include "vantor/ui/RowDropGeometry.h"
#include "vantor/ui/TableRows.h"

#include <utility>

namespace vantor::ui
{
RowDragTableListBox::RowDragTableListBox (juce::String own, juce::String foreign)
    : juce::TableListBox ({}, nullptr)
    , ownPrefix (std::move (own))
    , foreignPrefix (std::move (foreign))
{
}

RowDragTableListBox::~RowDragTableListBox()
{
    cancelPendingUpdate();
}

void RowDragTableListBox::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (juce::roundToInt (e.getDistanceFromDragStart()) <= menuSlackPixels && onRowMenuRequested)
            onRowMenuRequested (menuRowFor (e));
        return;
    }

    juce::TableListBox::mouseUp (e);
}

bool RowDragTableListBox::keyPressed (const juce::KeyPress& key)
{
    if (onKeyPressed)
        onKeyPressed (TableRows::lastSelectedRowOrNone (*this), key);

    return juce::TableListBox::keyPressed (key);
}

void RowDragTableListBox::focusGained (juce::Component::FocusChangeType cause)
{
    TableRows::refreshSelectedRowForFocus (*this, cause);
}

void RowDragTableListBox::focusLost (juce::Component::FocusChangeType cause)
{
    TableRows::refreshSelectedRowForFocus (*this, cause);
}

void RowDragTableListBox::focusOfChildComponentChanged (juce::Component::FocusChangeType cause)
{
    TableRows::refreshSelectedRowForFocus (*this, cause);
}

int RowDragTableListBox::menuRowFor (const juce::MouseEvent&)
{
    return getSelectedRow (0);
}

bool RowDragTableListBox::isOwn (const SourceDetails& details) const
{
    return details.sourceComponent.get() == this;
}

bool RowDragTableListBox::isForeign (const SourceDetails& details) const
{
    return RowDragDescription::startsWith (details.description, foreignPrefix);
}

void RowDragTableListBox::foreignDropped (const SourceDetails& details)
{
    RowDragDescription dropped;

    if (RowDragDescription::read (details.description, foreignPrefix, dropped))
        foreignRowDropped (dropped);
}

juce::ScaledImage RowDragTableListBox::createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y)
{
    return RowDragImage::onTableBackground (juce::TableListBox::createSnapshotOfRows (rows, x, y), *this);
}

bool RowDragTableListBox::isInterestedInDragSource (const SourceDetails& details)
{
    return isOwn (details) || isForeign (details);
}

bool RowDragTableListBox::follow (const SourceDetails& details, bool)
{
    return followRowUnderPointer (details.localPosition);
}

bool RowDragTableListBox::followRowUnderPointer (juce::Point<int> position)
{
    const auto geometry = RowDropGeometry::of (*this, position);
    isHovering |= geometry.isInInnerBand();
    dropRow = geometry.rowUnderPointer();
    insertionRow = geometry.nearestBoundary();
    return isHovering;
}

void RowDragTableListBox::itemDragEnter (const SourceDetails& details)
{
    follow (details, true);
    repaint();
}

void RowDragTableListBox::itemDragMove (const SourceDetails& details)
{
    if (follow (details, false))
        triggerAsyncUpdate();

    repaint();
}

void RowDragTableListBox::handleAsyncUpdate()
{
    if (insertionRow >= 0)
    {
        scrollToEnsureRowIsOnscreen (juce::jmax (0, insertionRow - 1));
        scrollToEnsureRowIsOnscreen (juce::jmin (insertionRow, getNumRows() - 1));
        repaint();
    }
}

void RowDragTableListBox::backToIdle()
{
    insertionRow = -1;
    dropRow = -1;
    isHovering = false;
    repaint();
}

void RowDragTableListBox::itemDragExit (const SourceDetails&)
{
    backToIdle();
}

void RowDragTableListBox::itemDropped (const SourceDetails& details)
{
    if (isOwn (details))
    {
        const auto target = ownDropTarget();
        RowDragDescription dropped;

        if (RowDragDescription::read (details.description, ownPrefix, dropped) && dropped.row != target &&
            onRowMoved)
        {
            takeFocusAfterDrop();
            onRowMoved (dropped.row, target);
        }
    }
    else if (isForeign (details))
    {
        takeFocusAfterDrop();
        foreignDropped (details);
    }

    backToIdle();
}

void RowDragTableListBox::takeFocusAfterDrop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* peer = getPeer();

    if (peer == nullptr || !isShowing())
        return;

    // Taken before the drop is handed on, so that a dialog the drop opens (an overwrite to
    // confirm) takes the focus after it, not before.
    const bool windowHadFocus = platform::holdsInputFocus (*peer);
    grabKeyboardFocus();

    // A drop from another program comes while that program has the input focus. The grab asks X
    // for it, and the window's focus-in, which comes later, would hand the focus to whatever had
    // it when the window lost it: the window is made to remember this table instead. When X
    // refused the grab (the other program's focus was newer than the window's last event), the
    // table takes the focus once the window gets it back.
    if (windowHadFocus)
        return;

    if (hasKeyboardFocus (false))
        platform::FocusHandBack::recordAsLastFocused (*this);
    else
        platform::FocusHandBack::give (*this);
}
} // namespace vantor::ui
