#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** The main window's menu bar: JUCE's bar, made to answer every click on a name, however soon it
    follows the click that closed the name's menu.

    JUCE 7.0.5's bar loses such clicks in two moments. While the menu is still on screen a click on
    a name only asks it to close, and the menu closes a message later: a second click in between is
    taken as one more request to close. Once the menu has gone, the bar learns so only two messages
    later; a click in between finds the bar still "open" and is dropped. Either way the name stays
    lit and nothing opens. Here the first is held and opens its menu as soon as the bar has closed,
    and the second closes the bar's stale state at once and opens the menu.
    A menu that closed as soon as it had opened is a different fault: see PaintBufferKeeper.
    Threads: message thread. */
class ProgramMenuBar : public juce::MenuBarComponent
{
public:
    ProgramMenuBar() = default;

    void mouseDown (const juce::MouseEvent& e) override;

private:
    // Called through the bar's model as the bar opens (true) and once it has fully closed (false).
    void menuBarActivated (juce::MenuBarModel*, bool isActive) override;

    void clickWhileMenuShows (const juce::MouseEvent& e);
    int indexOfNameAt (juce::Point<int> position) const;

    bool countedOpen = false;    // the bar's own idea, which lags behind the screen
    bool closeAsked = false;     // a click on a name has asked the menu on screen to close
    int heldIndex = -1;          // a name clicked again before that menu had gone
    juce::Time lastOpeningClick; // the click that opened the menu, seen again as it opens

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramMenuBar)
};
} // namespace platform
