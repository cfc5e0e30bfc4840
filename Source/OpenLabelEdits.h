#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What is being typed into a label's editor anywhere in the program (a name in one of the
    tables, a time or the BPM in SLOT EDIT, the number of beats) is committed, as the label itself
    commits it when the user clicks or looks elsewhere: through its own Return, so the same
    checks run as for a Return typed (a name cut to 50 characters, a BANK name in use left as it
    was), or through its Escape for a label whose loss of focus discards the edit.

    A quit needs this before it posts its quit message: the close button and a signal move no
    focus, and a loss of focus reaches a label only through a message of its editor's own, which a
    quit posted at once would leave unhandled. What a commit sets off later (a message bubble,
    a combo box's change) is posted ahead of the quit message and so still handled; the data it
    changed is saved as the program shuts down.
    Threads: message thread. */
struct OpenLabelEdits
{
    static void commitAll();
};
