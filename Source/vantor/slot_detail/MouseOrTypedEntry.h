#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantor::slot_detail
{
/** A JUCE widget with a typed entry in a text box of its own (a slider's value box, an editable
    combo box's text) whose value moves only by the mouse or by what is typed into that entry:
    - it says when each typed entry closes, so that the editor can give the keys back to where
      they act;
    - a key that reaches the widget itself is passed on to its parents. JUCE's slider steps its
      value on an arrow key, and its combo box its item, whenever either holds the keys, and
      nothing draws them focused: the arrows meant for the SLOT rows would move a value unseen.
      An open entry's editor takes its keys before the widget sees them.
    Threads: message thread only. */
template <typename Widget>
class MouseOrTypedEntry : public Widget
{
public:
    using Widget::Widget;

    /** Called as the typed entry closes, by Return, Escape or a loss of the focus, before a typed
        value is reported. */
    std::function<void()> onTextEntryClosed;

    bool keyPressed (const juce::KeyPress&) override { return false; }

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
