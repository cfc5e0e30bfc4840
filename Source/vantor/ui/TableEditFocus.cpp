#include "vantor/ui/TableEditFocus.h"

namespace vantor::ui
{
namespace
{
bool isWithin (const juce::Component& table, const juce::Component* component)
{
    return component != nullptr && (component == &table || table.isParentOf (component));
}
} // namespace

void TableEditFocus::returnAfterEdit (juce::Component& table)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A button held now means a click elsewhere ended the edit; that click is delivered after
    // the editor has gone, so its target is known only then.
    const bool endedByClick = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

    // After the label has deleted its editor, which happens once this call has returned.
    juce::MessageManager::callAsync (
        [safeTable = juce::Component::SafePointer<juce::Component> (&table), endedByClick]
        {
            auto* t = safeTable.getComponent();

            if (t == nullptr || !t->isShowing())
                return;

            // An edit that ended because another program was brought to the front: never take
            // the window's focus back from it.
            if (auto* peer = t->getPeer(); peer == nullptr || !peer->isFocused())
                return;

            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            if (endedByClick)
            {
                auto* clicked = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

                if (!isWithin (*t, clicked))
                    return;
            }
            else if (focused != nullptr && !isWithin (*t, focused))
            {
                return; // something else has taken the focus meanwhile
            }

            if (focused != t)
            {
                t->grabKeyboardFocus();
                // Focus moved directly does not refresh the selected row: its colour follows now.
                t->repaint();
            }
        });
}
} // namespace vantor::ui
