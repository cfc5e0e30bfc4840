#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantor::slot_detail
{
/** A JUCE widget with a typed entry in a text box of its own (a slider's value box, an editable
    combo box's text) that says when each typed entry closes, so that the editor can give the keys
    back to where they act.
    Threads: message thread only. */
template <typename Widget>
class WithTextEntryEnd : public Widget
{
public:
    using Widget::Widget;

    /** Called as the typed entry closes, by Return, Escape or a loss of the focus, before a typed
        value is reported. */
    std::function<void()> onTextEntryClosed;

    void lookAndFeelChanged() override
    {
        Widget::lookAndFeelChanged();

        // JUCE makes the text box anew on each change of look or colour (a combo box also on each
        // move to another parent); each new one reports the end of its editor.
        for (auto* child : this->getChildren())
            if (auto* textBox = dynamic_cast<juce::Label*> (child))
                textBox->onEditorHide = [this]
                {
                    if (onTextEntryClosed)
                        onTextEntryClosed();
                };
    }
};
} // namespace vantor::slot_detail
