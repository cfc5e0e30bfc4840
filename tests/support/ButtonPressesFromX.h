#pragma once

namespace glorvak::test
{
/** Counts the button presses the X server gives this program: every ButtonPress event Xlib reads
    from JUCE's connection, as it reads it, before JUCE looks at it and whether or not JUCE ever
    hands it to a component. A test tells by it a click the server never gave the program from one
    lost inside the program (an event left waiting in Xlib's queue, or dropped by JUCE).

    One at a time; does nothing without a display or before JUCE has opened its connection. Made,
    read and destroyed on the message thread; the presses are counted on whichever thread reads
    the connection, under the display's lock. */
class ButtonPressesFromX
{
public:
    ButtonPressesFromX();
    ~ButtonPressesFromX();

    /** The presses read so far, once a round trip has read everything the server sent before this
        call. */
    int count();

private:
    bool counting = false;

    ButtonPressesFromX (const ButtonPressesFromX&) = delete;
    ButtonPressesFromX& operator= (const ButtonPressesFromX&) = delete;
};
} // namespace glorvak::test
