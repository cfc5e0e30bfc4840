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
    swallows their presses until X says the key is up. A press is swallowed when any held key
    gives its key code: JUCE reads several X keys as one (the keypad's Enter as Return; with
    NumLock off the keypad's Delete, arrows, Home and End as the main keys), and the keypad's
    Enter held in the chooser answered the question after it as Return did.

    Meanwhile no key change reaches the window's components at all. JUCE's Button goes down on any
    key change while its shortcut key is down, and clicks when that key comes up: Return held on a
    row, Delete pressed there, opened "Delete SLOT"; Delete's release put its Yes down (Return was
    down), and Return's release clicked it. A key pressed meanwhile is the user's own and acts:
    the button it is the shortcut of is clicked at its press, as JUCE's AlertWindow clicks one when
    the press comes to it, and its repeats and release count as held from then.

    Up is read in the order X sent it, from JUCE's own record of the keys down, which JUCE keeps
    as it reads each press and release, and the keyboard's state X sends with the focus and the
    pointer as they come to one of its windows. X sends a key's repeats before its release, so
    once that record has a key up again after having had it down, JUCE has read the release and
    every repeat before it. A held key the record has had down counts as up once the record and
    X both have it up: the record alone says up for a moment while the key is still held when
    JUCE takes a repeat's release for the key's own (the repeat's press not yet read), and X alone
    says up before JUCE has read the release. Both are read as JUCE hands the window a key, and
    every 50 ms, which takes a release read by another of the program's windows, or the state X
    sends after a release that went to another program. A held key the record has not had down
    (held in another program's window as this one opened) counts as up once X has it up at two
    looks in a row: X has sent JUCE what came before the first, and JUCE's message loop reads its
    socket between the two (unless its messages keep it busy for the whole 50 ms).

    The guard never asks anything on JUCE's connection outside JUCE's own reading of it: X's
    keyboard is asked on a connection of its own, and JUCE's record is read where JUCE has its
    key map already (a look on JUCE's connection reads the events waiting there into Xlib's queue,
    where nothing tells JUCE of them; a release read so waited past the guard's looks).

    Call it just before the window first shows; nothing when no key is down or there is no display.
    The listeners go into the window and every component in it then. Message thread. */
void ignoreKeysHeldAtOpening (juce::Component& window);

/** True while the window still swallows the presses of a key held when it opened: for tests. */
bool isIgnoringHeldKeys (const juce::Component& window);
} // namespace platform
