/*
 * Lets a custom table cell pass mouse presses on to its row and table. The content child converts
 * its own press, drag and release into the row's coordinates and hands them to the row component,
 * then to the owner, whose mouseDown and mouseUp select the row in the table and pass right-clicks
 * on for the context menu. The row is found through rowFollower, which is pointed at the new
 * parent whenever the hierarchy changes.
 */
#include "vantor/ui/ColumnCustomComponent.h"

namespace vantor::ui
{
ColumnCustomComponent::Content::Content (ColumnCustomComponent& ownerToUse)
    : owner (ownerToUse)
{
}

void ColumnCustomComponent::Content::mouseDown (const juce::MouseEvent& e)
{
    if (auto* rowComponent = owner.rowFollower.getRow())
    {
        // Converted into the row's space because the owner compares the position with getBounds,
        // which is in its parent's space.
        const auto inRow = e.getEventRelativeTo (rowComponent);
        rowComponent->mouseDown (inRow);
        owner.mouseDown (inRow);
    }
}

void ColumnCustomComponent::Content::mouseDrag (const juce::MouseEvent& e)
{
    // The row starts the drag of its rows, as it does when it is dragged itself: same
    // description, same image.
    if (auto* rowComponent = owner.rowFollower.getRow())
        rowComponent->mouseDrag (e.getEventRelativeTo (rowComponent));
}

void ColumnCustomComponent::Content::mouseUp (const juce::MouseEvent& e)
{
    if (auto* rowComponent = owner.rowFollower.getRow())
    {
        const auto inRow = e.getEventRelativeTo (rowComponent);
        rowComponent->mouseUp (inRow);
        owner.mouseUp (inRow);
    }
}

void ColumnCustomComponent::Content::paint (juce::Graphics& g)
{
    owner.paintContent (g, getWidth(), getHeight());
}

//==============================================================================
ColumnCustomComponent::ColumnCustomComponent (juce::Component* tableToUse)
    : table (tableToUse)
    , rowFollower (*this)
    , content (*this)
{
    addAndMakeVisible (content);
    // The cell lets clicks through while its children, the content among them, still take them.
    setInterceptsMouseClicks (false, true);
}

void ColumnCustomComponent::parentHierarchyChanged()
{
    rowFollower.follow (getParentComponent());
}

void ColumnCustomComponent::mouseDown (const juce::MouseEvent& e)
{
    if (!getBounds().contains (e.getPosition()))
        return;

    if (auto* tableListBox = dynamic_cast<juce::TableListBox*> (table.get()))
    {
        tableListBox->selectRowsBasedOnModifierKeys (row, e.mods, false);

        // Right-clicks reach the table too, so that its menu opens for the row just selected.
        if (e.mods.isRightButtonDown())
            tableListBox->mouseDown (e);
    }
}

void ColumnCustomComponent::mouseUp (const juce::MouseEvent& e)
{
    if (!getBounds().contains (e.getPosition()))
        return;

    if (auto* tableListBox = dynamic_cast<juce::TableListBox*> (table.get()))
        if (e.mods.isRightButtonDown())
            tableListBox->mouseUp (e);
}

void ColumnCustomComponent::setRow (int newRow)
{
    row = newRow;
}

void ColumnCustomComponent::paintContent (juce::Graphics&, int, int) {}

void ColumnCustomComponent::setTooltip (const juce::String& text)
{
    content.setTooltip (text);
}
} // namespace vantor::ui
