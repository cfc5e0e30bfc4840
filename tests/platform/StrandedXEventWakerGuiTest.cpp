#include "platform/StrandedXEventWaker.h"

#include "platform/WindowTest.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace
{
using glorvak::test::pumpMessagesUntil;
using platform::StrandedXEventWaker;

/** A top-level window that counts the window manager's close requests it was given. */
class ClosableWindow : public juce::Component
{
public:
    ClosableWindow()
    {
        setBounds (100, 100, 200, 150);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~ClosableWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        ++paints;
    }

    void userTriedToCloseWindow() override { ++closeRequests; }

    std::uintptr_t xWindow() const
    {
        auto* peer = getPeer();
        return peer != nullptr ? (std::uintptr_t)peer->getNativeHandle() : 0;
    }

    int paints = 0;
    int closeRequests = 0;
};

class StrandedXEventWakerGui : public glorvak::test::WindowTest
{
};

TEST_F (StrandedXEventWakerGui, SendsNothingWhenNoEventWaits)
{
    ClosableWindow window;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.xWindow() != 0 && window.paints > 0; }));

    // Every event that arrives is read by JUCE's handler, which leaves the queue empty.
    StrandedXEventWaker waker;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return !waker.wakeIfEventsWait(); }));
    EXPECT_EQ (window.closeRequests, 0);
}
} // namespace
