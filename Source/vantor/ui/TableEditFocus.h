#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::ui
{
/** Where the keyboard focus goes when an editor that took it from one of the program's tables
    closes: the name editor in a cell of the table, or one of SLOT EDIT's entries (BPM, Start,
    End), which take the keys from the SLOT table. JUCE's text editor gives the focus away to
    nobody as it is deleted: keys would then reach only the window, nothing would be drawn
    focused, and the next arrow key, F2, Ctrl+C or Ctrl+V would never get to the table.

    So once the editor has gone, the table takes the focus back when the edit ended by a key
    (Return, Escape) or by a click inside the table; a click on anything else keeps whatever that
    click focused (platform::FocusHandBack). An edit that ended because another program came to
    the front takes no focus from it: the table gets the focus when its window next has it. A
    table that does not show, or that a modal component blocks (the preferences overlay), is left
    alone. The selection is the table's own and is left as it is: the row selected before the edit
    stays selected, or the row that the ending click selected.

    Threads: message thread only. */
struct TableEditFocus
{
    /** Called while an editor is about to be hidden (the editor still has the focus), with the
        table whose keys it took. */
    static void returnAfterEdit (juce::Component& table);

    /** Called as a press lands on an editor beside the table whose parts are for the mouse only
        (SLOT EDIT's buttons, knob and waveform), once JUCE has given the keys to whatever part
        there takes them: the table takes the keys back at once, as a click on it would. */
    static void keepAfterPress (juce::Component& table);
};
} // namespace vantor::ui
