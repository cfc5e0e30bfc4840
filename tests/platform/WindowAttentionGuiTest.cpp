#include "platform/WindowAttention.h"

#include "platform/WindowTest.h"
#include "support/ChildProgram.h"
#include "support/MessagePump.h"
#include "support/Screenshot.h"
#include "support/XdoTool.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using glorvak::test::pumpMessagesUntil;
using glorvak::test::runProgram;
using glorvak::test::screenshot;

class PlainTitledWindow : public juce::DocumentWindow
{
public:
    PlainTitledWindow (const juce::String& title, juce::Rectangle<int> bounds)
        : juce::DocumentWindow (title, juce::Colours::darkgrey, 0)
    {
        setUsingNativeTitleBar (true);
        setBounds (bounds);
        setVisible (true);
    }

    juce::String xWindow() const
    {
        auto* peer = getPeer();
        return peer != nullptr ? juce::String ((juce::pointer_sized_int)peer->getNativeHandle())
                               : juce::String();
    }
};

// A property of the window as the X server holds it, as xprop prints it.
juce::String windowProperty (const juce::String& xWindow, const char* property)
{
    return glorvak::test::runChildProgram ({"xprop", "-id", xWindow, property}).output;
}

bool demandsAttention (const juce::String& xWindow)
{
    return windowProperty (xWindow, "_NET_WM_STATE").contains ("_NET_WM_STATE_DEMANDS_ATTENTION");
}

class WindowAttentionGui : public glorvak::test::WindowTest
{
};

// A window behind another one, as the first instance's window is when a second start brings it
// forward: the window manager marks it as wanting attention, which the X server then holds in the
// window's state. (A window the user is in needs no attention: the window manager drops the mark
// when the window gets the focus, so the other window keeps it.)
TEST_F (WindowAttentionGui, TheWindowManagerMarksTheWindowAsWantingAttention)
{
    PlainTitledWindow behind ("Window wanting attention", {60, 60, 300, 200});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return behind.isShowing() && behind.xWindow().isNotEmpty(); }));
    // The window manager has taken the window: it gives it its WM_STATE.
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return windowProperty (behind.xWindow(), "WM_STATE").contains ("Normal"); }));

    PlainTitledWindow inFront ("Window in use", {420, 60, 300, 200});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return inFront.isShowing() && inFront.xWindow().isNotEmpty(); }));
    ASSERT_TRUE (runProgram ({"xdotool", "windowactivate", "--sync", inFront.xWindow()}));
    EXPECT_FALSE (demandsAttention (behind.xWindow()));

    platform::demandWindowAttention (behind.getPeer()->getNativeHandle());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return demandsAttention (behind.xWindow()); }))
        << windowProperty (behind.xWindow(), "_NET_WM_STATE");
    screenshot ("window-attention");
}
} // namespace
