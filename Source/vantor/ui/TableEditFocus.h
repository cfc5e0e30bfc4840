#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::ui
{
/** Where the keyboard focus goes when the name editor in a cell of one of the program's tables
    closes. JUCE's text editor gives the focus away to nobody as it is deleted: keys would then
    reach only the window, and the next Ctrl+C, Ctrl+V or arrow key would never get to the table.

    So once the editor has gone, the table takes the focus back when the edit ended by a key
    (Return, Escape) or by a click inside the table; a click on anything else keeps whatever that
    click focused (platform::FocusHandBack). An edit that ended because another program came to
    the front takes no focus from it: the table gets the focus when its window next has it. The
    selection is the table's own and is left as it is: the edited row stays selected, or the row
    that the ending click selected.

    Threads: message thread only. */
struct TableEditFocus
{
    /** Called by a cell while its editor is about to be hidden (the editor still has the focus). */
    static void returnAfterEdit (juce::Component& table);
};
} // namespace vantor::ui
