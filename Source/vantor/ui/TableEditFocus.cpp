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
} // namespace vantor::ui
