#pragma once

// X's keyboard auto-repeat, on for a test's run: a key held with xdotool (through XTEST) repeats
// as a key of a keyboard does on a desktop.
//
// Include it last, in a test compiled on its own (outside the unity build): Xlib's macros (None,
// Bool) break the GoogleTest and JUCE headers after it. X's KeyPress is taken back here, so that
// the test may still name juce::KeyPress.

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#undef KeyPress

namespace glorvak::test
{
/** Turns X's auto-repeat on for its lifetime, on a connection of its own, and back off after
    when it was off. Threads: the test's. */
class KeyboardAutoRepeatOn
{
public:
    KeyboardAutoRepeatOn()
        : display (XOpenDisplay (nullptr))
    {
        wasOn = isOn();
        setOn (true);
    }

    ~KeyboardAutoRepeatOn()
    {
        if (!wasOn)
            setOn (false);

        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** False also without a display. */
    bool isOn() const
    {
        if (display == nullptr)
            return false;

        XKeyboardState state;
        XGetKeyboardControl (display, &state);
        return state.global_auto_repeat == AutoRepeatModeOn;
    }

private:
    void setOn (bool on)
    {
        if (display == nullptr)
            return;

        XKeyboardControl values;
        values.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
        XChangeKeyboardControl (display, KBAutoRepeatMode, &values);
        XSync (display, False);
    }

    ::Display* const display;
    bool wasOn = true;

    JUCE_DECLARE_NON_COPYABLE (KeyboardAutoRepeatOn)
};
} // namespace glorvak::test
