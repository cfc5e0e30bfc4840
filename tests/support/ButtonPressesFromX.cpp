#include "support/ButtonPressesFromX.h"

#include "platform/JuceXDisplay.h"

// Xlib's hooks for the conversion of events read off the wire, meant for its extensions.
#include <X11/Xlibint.h>

#include <atomic>

namespace glorvak::test
{
namespace
{
using WireToEvent = Bool (*) (::Display*, XEvent*, xEvent*);

std::atomic<int> pressesRead{0};
// Xlib's own conversion of a ButtonPress, which still does all the work.
WireToEvent convertButtonPress = nullptr;

Bool countButtonPress (::Display* display, XEvent* event, xEvent* wire)
{
    ++pressesRead;
    return convertButtonPress (display, event, wire);
}
} // namespace

ButtonPressesFromX::ButtonPressesFromX()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* display = platform::displayOfJuce();

    if (display == nullptr)
        return;

    jassert (convertButtonPress == nullptr); // one at a time
    juce::XWindowSystemUtilities::ScopedXLock lock;
    convertButtonPress = XESetWireToEvent (display, ButtonPress, countButtonPress);
    counting = true;
}

ButtonPressesFromX::~ButtonPressesFromX()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!counting)
        return;

    // JUCE's connection stays open until the test program ends.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XESetWireToEvent (platform::displayOfJuce(), ButtonPress, convertButtonPress);
    convertButtonPress = nullptr;
}

int ButtonPressesFromX::count()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (counting)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (platform::displayOfJuce(), False);
    }

    return pressesRead.load();
}
} // namespace glorvak::test
