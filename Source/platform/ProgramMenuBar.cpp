#include "platform/ProgramMenuBar.h"

#include <utility>

namespace platform
{
void ProgramMenuBar::mouseDown (const juce::MouseEvent& e)
{
    // While a menu is on screen it holds the input: the bar sees clicks only as a global listener.
    if (isCurrentlyBlockedByAnotherModalComponent())
    {
        clickWhileMenuShows (e);
        juce::MenuBarComponent::mouseDown (e);
        return;
    }

    // Nothing holds the input, so any menu has left the screen, whatever the bar still counts:
    // closing that count now lets the bar open the menu under this click.
    if (countedOpen)
        showMenu (-1);

    lastOpeningClick = e.eventTime;
    juce::MenuBarComponent::mouseDown (e);
}

void ProgramMenuBar::clickWhileMenuShows (const juce::MouseEvent& e)
{
    // The click that opened the menu comes here too, once the menu holds the input.
    if (!countedOpen || e.eventTime == lastOpeningClick)
        return;

    const auto index = indexOfNameAt (e.getEventRelativeTo (this).getPosition());
    if (index < 0)
        return;

    // The menu closes itself on the first click on a name; a later one, before it has gone,
    // means to open the menu again.
    if (std::exchange (closeAsked, true))
        heldIndex = index;
}

void ProgramMenuBar::menuBarActivated (juce::MenuBarModel*, bool isActive)
{
    countedOpen = isActive;
    closeAsked = false;
    if (isActive || heldIndex < 0)
        return;

    // The bar resets its open index only after telling its listeners: open the menu once it has.
    juce::MessageManager::callAsync (
        [bar = SafePointer<ProgramMenuBar> (this), index = std::exchange (heldIndex, -1)]
        {
            if (bar != nullptr && !bar->countedOpen)
                bar->showMenu (index);
        });
}

int ProgramMenuBar::indexOfNameAt (juce::Point<int> position) const
{
    // The bar's children are its names' accessible items, in the order of the names.
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (getChildComponent (i)->getBounds().contains (position))
            return i;
    return -1;
}
} // namespace platform
