#include "vantor/ui/TableEditFocus.h"

#include "platform/FocusHandBack.h"

namespace vantor::ui
{
void TableEditFocus::returnAfterEdit (juce::Component& table)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // After the label has deleted its editor, which happens once this call has returned; a click
    // elsewhere that ended the edit keeps whatever it focused.
    platform::FocusHandBack::giveOnceThisMessageEnds (table);
}

void TableEditFocus::keepAfterPress (juce::Component& table)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The press has just made JUCE focus a part in the table's window, as a click on the table
    // would have focused the table: the table takes the part's place now, before any key reaches
    // it. Not a hand-back that waits for the window's X focus: one left waiting would take the
    // keys later from the entry that this same click opens.
    if (table.isShowing() && table.getWantsKeyboardFocus() &&
        !table.isCurrentlyBlockedByAnotherModalComponent())
    {
        table.grabKeyboardFocus();
        // Moved "directly", the table would not draw its selected row focused until it repaints.
        table.repaint();
    }
}
} // namespace vantor::ui
