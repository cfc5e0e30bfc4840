#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** A window that opens while a key is held takes no press of that key until the key has been
    released: the presses it would get are the key's auto-repeat, given for a window the user had
    not seen when pressing it.

    X repeats a held key as further presses (JUCE 7.0.5 drops the releases between them), and
    they go to whichever window has the keys by then. Return held a moment in the desktop's file
    chooser took the file, and its repeats answered the question that the choice opened ("All
    current contents will be overwritten...") with Yes; a second Return cancelled the backup's
    progress window. So the window notes the keys X has down as it opens (modifiers aside) and
    swallows their presses, and their key-down changes (a button's shortcut clicks on the key's
    release after one), until X says the key is up. A key pressed meanwhile is the user's own and
    acts.

    Up is read in the order X sent it: a press taken here is a repeat whose release X sends after
    it to the same window, and the key counts as up once that release has been read here (or the
    key has stayed up for two looks); a key released before any repeat reached the window counts
    as up at the next look, every 50 ms, so that a press given afterwards acts. The order holds
    because X sends a key's repeats before its release on the one connection JUCE reads, and
    JUCE reads them in that order: when JUCE hands the window a release and X has the key up, the
    repeats before it have been read. And a release due here is read between two looks, as
    JUCE's message loop reads its socket between them (unless its messages keep it busy for the
    whole 50 ms).

    That holds only while the guard reads nothing from JUCE's connection itself. A question asked
    there is a round trip, and while Xlib waits for the answer it reads every event waiting into
    its queue, where nothing tells JUCE of them (JUCE reads its connection when the socket turns
    readable): a held key's release taken so from the timer waited past both looks, the key
    counted as up, and the repeat before the release pressed the window's button. So X's
    keyboard is asked on a connection of the guard's own, the server's keyboard being the same on
    every connection.

    Call it just before the window first shows; nothing when no key is down or there is no display.
    The listeners go into the window and every component in it then. Message thread. */
void ignoreKeysHeldAtOpening (juce::Component& window);

/** True while the window still swallows the presses of a key held when it opened: for tests. */
bool isIgnoringHeldKeys (const juce::Component& window);
} // namespace platform
