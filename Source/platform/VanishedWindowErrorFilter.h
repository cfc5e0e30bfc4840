#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Keeps X's answer "that window is gone" to a question about a window's place in the tree out of
    the program's error output, and hands every other X error on as before.

    JUCE 7.0.5 finds out whether a window of the program has the keyboard focus by asking X for
    the focused window and then walking up from it to the root, one XQueryTree per parent; it does
    so on every focus change it reads, when a component grabs the focus and when a window comes to
    the front. Right after a dialog's window has gone, the focus rests on the frame the window
    manager had put round it, which the window manager is destroying meanwhile: the walk asks about
    a window that no longer exists. JUCE takes the failed query as "not focused", which is the
    right answer, but the X error reaches JUCE's error handler, which in the debug build prints
    "X returned BadWindow ... for operation X_QueryTree" for each. Only that pair is dropped: a
    tree query reads and changes nothing, so its failure means only that the window has gone.

    Installed over the error handler in place (JUCE's, in the program); the destructor puts that
    one back unless another has been installed since. One at a time. Threads: made and deleted on
    the message thread; the filter itself runs on whichever thread Xlib reports the error on. */
class VanishedWindowErrorFilter
{
public:
    VanishedWindowErrorFilter();
    ~VanishedWindowErrorFilter();

    /** Whether X's error of this code, for a request of this major opcode, is the one dropped. */
    static bool isDropped (int errorCode, int requestCode);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VanishedWindowErrorFilter)
};
} // namespace platform
