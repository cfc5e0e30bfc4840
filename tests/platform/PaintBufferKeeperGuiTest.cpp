#include "platform/PaintBufferKeeper.h"

#include "platform/WindowTest.h"
#include "support/MessagePump.h"
#include "support/Screenshot.h"
#include "support/WindowManagerRoundTrip.h"
#include "support/XdoTool.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using glorvak::test::AfterTheRaise;
using glorvak::test::pickMenuItemAsAHand;
using glorvak::test::pointWithXdotool;
using glorvak::test::pumpMessagesUntil;
using glorvak::test::runProgram;
using glorvak::test::screenshot;
using glorvak::test::waitForTheWindowManagersAnswers;

/** Lights up on a press, as a menu bar's name or a table's row does, and opens a menu under it:
    the press's own repaint is the first paint after the window has been still. */
class MenuOpener : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (lit ? juce::Colours::orange : juce::Colours::darkgrey);
        ++paints;

        if (g.getClipBounds() == juce::Rectangle<int> (0, 0, 1, 1))
            ++keepersPixels;
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        lit = true;
        paintsAtPress = paints;
        repaint();

        juce::PopupMenu menu;
        menu.addItem (1, "First");
        menu.addItem (2, "Second");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                            [safe = juce::Component::SafePointer<MenuOpener> (this)] (int result)
                            {
                                if (safe != nullptr)
                                    safe->chosen = result;
                            });
    }

    bool lit = false;
    int paints = 0;
    int keepersPixels = 0; // the keeper's own repaints: one pixel at the window's corner
    int paintsAtPress = 0;
    int chosen = -1; // the menu's answer once it has closed: 0 when it closed without a choice
};

/** A window as the program's: with the window manager's title bar, on which JUCE closes an open
    menu whenever it hears that the window was configured. */
class TitledWindow : public juce::DocumentWindow
{
public:
    TitledWindow()
        : juce::DocumentWindow ("Paint buffer keeper", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&opener, false);
        setBounds (80, 80, 320, 200);
        setVisible (true);
    }

    ~TitledWindow() override { clearContentComponent(); }

    MenuOpener opener;
};

bool aMenuIsOpen()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

// The open menu's window: the one window on the desktop besides the test's own.
juce::Component* menuWindow (const juce::Component& ownWindow)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != &ownWindow && window->isShowing())
            return window;

    return nullptr;
}

/** How the window spends the seconds before the click that opens a menu. */
enum class Pause
{
    // Nothing to paint, the message loop turning: a still window on an idle machine.
    still,
    // The message loop held: the program not run at all, as on a machine busier than it has cores
    // for. The click waits in the X connection, and so do JUCE's overdue timers: the refresh tick
    // that would drop the buffer before the press, and the keeper's.
    stalled
};

const char* nameOf (Pause pause)
{
    return pause == Pause::still ? "still" : "stalled";
}

class PaintBufferKeeperGui : public glorvak::test::WindowTest, public ::testing::WithParamInterface<Pause>
{
};

// JUCE drops a window's paint buffer in its refresh tick once 3 s have passed without a paint; the
// keeper keeps it, whether the window was still or the whole program was held up, so the paint of
// the press that opens a menu sends the window manager nothing, and the menu stays open to be
// chosen from.
TEST_P (PaintBufferKeeperGui, AMenuOpenedAfterTheWindowWasStillStaysOpen)
{
    platform::PaintBufferKeeper keeper;
    TitledWindow window;
    auto& opener = window.opener;
    // The keeper has reached the window once it has painted its pixel; until then a pause could
    // outlast the buffer of a window that has just shown.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return opener.isShowing() && opener.keepersPixels > 0; }));

    // A raise is answered with a configure notification too, which must not come once the menu
    // is open.
    ASSERT_TRUE (pointWithXdotool (opener, {40, 40}, AfterTheRaise::waitForTheWindowManagersAnswer));

    // Longer than JUCE keeps a buffer. There is no state to wait for, the time itself is what the
    // window goes through.
    constexpr int pauseMs = 4000;
    if (GetParam() == Pause::still)
        pumpMessagesUntil ([] { return false; }, pauseMs);
    else
        juce::Thread::sleep (pauseMs);

    ASSERT_TRUE (runProgram ({"xdotool", "click", "1"}));
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return (aMenuIsOpen() && opener.paints > opener.paintsAtPress) || opener.chosen >= 0; }));
    // Whatever the press's paint sent the window manager has been answered, and the answer
    // handled, while the pointer is still off the menu: without the keeper that answer closes it.
    ASSERT_TRUE (waitForTheWindowManagersAnswers());
    const auto menuSeenAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (aMenuIsOpen()) << "the menu closed at once, answering " << opener.chosen;
    screenshot (juce::String ("paint-buffer-keeper-menu-open-") + nameOf (GetParam()));

    auto* menu = menuWindow (window);
    ASSERT_NE (menu, nullptr);
    // The first of the two items lies in the menu's upper half.
    ASSERT_TRUE (pickMenuItemAsAHand (
        *menu, {menu->getScreenX() + menu->getWidth() / 2, menu->getScreenY() + menu->getHeight() / 4},
        menuSeenAt))
        << "the first item lit up under the pointer and took a press";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return opener.chosen >= 0; }));
    EXPECT_EQ (opener.chosen, 1) << "the menu was open to choose its first item from";
}

INSTANTIATE_TEST_SUITE_P (Pauses, PaintBufferKeeperGui, ::testing::Values (Pause::still, Pause::stalled),
                          [] (const auto& info) { return std::string (nameOf (info.param)); });
} // namespace
