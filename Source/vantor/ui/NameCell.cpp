#include "vantor/ui/NameCell.h"

#include "platform/FocusHandBack.h"
#include "vantor/ui/TableEditFocus.h"
#include "vantor/ui/TableRows.h"

namespace vantor::ui
{
NameCell::NameCell (juce::TableListBox& ownerTable)
    : table (ownerTable)
    , rowFollower (*this)
{
    setEditable (false, true, false);
    setWantsKeyboardFocus (false);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x33000000));
    setInterceptsMouseClicks (false, true);
}

NameCell::~NameCell()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

NameCell* NameCell::reuse (juce::Component* existing, juce::TableListBox& table, const EditHandler& onEdited)
{
    return TableRows::reuseCell<NameCell> (existing,
                                           [&]
                                           {
                                               auto* cell = new NameCell (table);
                                               cell->onTextEdited = onEdited;
                                               return cell;
                                           });
}

void NameCell::parentHierarchyChanged()
{
    rowFollower.follow (getParentComponent());
    MarqueeLabel::parentHierarchyChanged();
}

void NameCell::enablementChanged()
{
    MarqueeLabel::enablementChanged();

    // Also called when the row, an ancestor, is disabled. The edit is dropped, not committed: the
    // table takes the keys back once the editor has gone (editorAboutToBeHidden).
    if (isBeingEdited() && !isEnabled())
        hideEditor (true);
}

void NameCell::showRow (int newRow, const juce::String& name, bool isRowSelected)
{
    const bool editingThisRow = isBeingEdited() && newRow == row;
    row = newRow;

    if (!editingThisRow)
        setText (name, juce::dontSendNotification);

    auto font = getFont();
    font.setBold (isRowSelected);
    setFont (font);

    stopMarquee();

    if (editingThisRow)
        return;

    if (isRowSelected && table.hasKeyboardFocus (true))
        startTimer (pauseMs);
}

bool NameCell::isInsideCell (const juce::MouseEvent& e) const
{
    // Events come from the row (as its listener) in the row's coordinates.
    if (e.eventComponent == this)
        return true;

    return getBounds().contains (e.getEventRelativeTo (getParentComponent()).getPosition());
}

void NameCell::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != getParentComponent() || !isInsideCell (e))
        return;

    table.selectRowsBasedOnModifierKeys (row, e.mods, false);

    if (!isBeingEdited() && e.mods.isRightButtonDown())
        table.mouseDown (e.getEventRelativeTo (&table));
}

void NameCell::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != getParentComponent() || !isInsideCell (e))
        return;

    if (!isBeingEdited() && e.mods.isRightButtonDown())
        table.mouseUp (e.getEventRelativeTo (&table));

    juce::Label::mouseUp (e);
}

void NameCell::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == getParentComponent() && isInsideCell (e))
        juce::Label::mouseDoubleClick (e);
}

bool NameCell::keyPressed (const juce::KeyPress& key)
{
    auto* editor = getCurrentTextEditor();

    if (editor == nullptr || editor->hasKeyboardFocus (false))
        return false; // a key the focused editor left goes on to the row and the table

    editor->grabKeyboardFocus();
    return editor->keyPressed (key);
}

void NameCell::paint (juce::Graphics& g)
{
    if (getText().isEmpty() && !isBeingEdited() && emptyText.isNotEmpty())
    {
        g.setColour (juce::Colour (0xff555555));
        g.setFont (getFont());
        g.drawText (
            emptyText,
            juce::Rectangle<int> (10, 0, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight())),
            juce::Justification::centredLeft, true);
    }

    MarqueeLabel::paint (g);
}

void NameCell::textWasEdited()
{
    if (onTextEdited)
        onTextEdited (*this, getText());

    MarqueeLabel::textWasEdited(); // scrolling rests, then restarts after the pause
}

void NameCell::editorShown (juce::TextEditor* editor)
{
    table.repaint();
    MarqueeLabel::editorShown (editor);
    stopMarquee();
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

void NameCell::globalFocusChanged (juce::Component* focused)
{
    // Called after the focus has moved (asynchronously). Only a focus that lands on the table
    // itself goes back to the editor: anything else that takes it ends the edit as a label's loss
    // of focus does.
    auto* editor = getCurrentTextEditor();

    if (editor != nullptr && focused == &table)
        platform::FocusHandBack::give (*editor);
}

void NameCell::editorAboutToBeHidden (juce::TextEditor* editor)
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    table.repaint();
    MarqueeLabel::editorAboutToBeHidden (editor); // restarts after the pause
    TableEditFocus::returnAfterEdit (table);
}
} // namespace vantor::ui
