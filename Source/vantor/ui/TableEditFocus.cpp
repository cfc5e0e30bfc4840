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

    // The press itself chose the table, so it takes the keys now, before any key reaches the part.
    platform::FocusHandBack::give (table);
}
} // namespace vantor::ui
