/*
 * Finds an alert window's text button by its exact text, and marks such a button as the dialog's
 * default answer by painting it white with black text.
 */
#include "platform/DialogButtons.h"

namespace platform
{
juce::TextButton* findButton (juce::AlertWindow& window, const juce::String& text)
{
    // Only the window's direct children are searched, and the first match wins.
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return button;

    return nullptr;
}

void makeDefaultButton (juce::AlertWindow& window, const juce::String& text)
{
    // No button with this text leaves the window unchanged.
    if (auto* button = findButton (window, text))
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    }
}
} // namespace platform
