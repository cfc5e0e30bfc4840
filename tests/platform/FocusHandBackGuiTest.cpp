#include "platform/FocusHandBack.h"
#include "platform/XInputFocus.h"

#include "platform/WindowTest.h"
#include "support/MessagePump.h"
#include "support/XdoTool.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
using glorvak::test::clickWithXdotool;
using glorvak::test::deliverQueuedMessages;
using glorvak::test::pumpMessagesUntil;
using glorvak::test::runProgram;

class FocusableBox : public juce::Component
{
public:
    FocusableBox() { setWantsKeyboardFocus (true); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (hasKeyboardFocus (false) ? juce::Colours::orange : juce::Colours::grey);
    }
};

/** A window with three focusable boxes side by side: the one that had the focus before the window
    lost it, the one the focus is handed back to, and another one a click may choose. */
class ThreeBoxWindow : public juce::DocumentWindow
{
public:
    ThreeBoxWindow (const juce::String& title, juce::Rectangle<int> bounds)
        : juce::DocumentWindow (title, juce::Colours::darkgrey, 0)
    {
        setUsingNativeTitleBar (true);
        auto content = std::make_unique<juce::Component>();

        for (auto* box : {&before, target.get(), &other})
            content->addAndMakeVisible (box);

        setContentOwned (content.release(), false);
        setBounds (bounds);
        setVisible (true);
    }

    void resized() override
    {
        juce::DocumentWindow::resized();
        auto area = getLocalBounds().reduced (10);
        const auto width = area.getWidth() / 3;
        before.setBounds (area.removeFromLeft (width).reduced (5));

        if (target != nullptr)
            target->setBounds (area.removeFromLeft (width).reduced (5));

        other.setBounds (area.reduced (5));
    }

    juce::String xWindow() const
    {
        auto* peer = getPeer();
        return peer != nullptr ? juce::String ((juce::pointer_sized_int)peer->getNativeHandle())
                               : juce::String();
    }

    bool hasXFocus() const
    {
        auto* peer = getPeer();
        return peer != nullptr && peer->isFocused();
    }

    FocusableBox before, other;
    std::unique_ptr<FocusableBox> target = std::make_unique<FocusableBox>();
};

bool activate (const ThreeBoxWindow& window)
{
    return runProgram ({"xdotool", "windowactivate", "--sync", window.xWindow()});
}

/** The focus within the window, as JUCE holds it. */
bool holdsFocus (const juce::Component& window)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == &window || window.isParentOf (focused));
}

class FocusHandBackGui : public glorvak::test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        window =
            std::make_unique<ThreeBoxWindow> ("Focus hand-back", juce::Rectangle<int> (60, 60, 480, 200));
        elsewhere =
            std::make_unique<ThreeBoxWindow> ("Somewhere else", juce::Rectangle<int> (60, 400, 480, 200));
        ASSERT_TRUE (pumpMessagesUntil (
            [&] { return window->xWindow().isNotEmpty() && elsewhere->xWindow().isNotEmpty(); }));

        ASSERT_TRUE (activate (*window));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window->hasXFocus(); }));
        window->before.grabKeyboardFocus();
        ASSERT_TRUE (window->before.hasKeyboardFocus (false));
    }

    /** The user goes to another window: JUCE reads the focus-out and the other window has the
        keys. */
    void leaveWindow()
    {
        ASSERT_TRUE (activate (*elsewhere));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !window->hasXFocus() && holdsFocus (*elsewhere); }));
    }

    std::unique_ptr<ThreeBoxWindow> window, elsewhere;
};

// The hand-back's one question to X: the window manager gives the focus to the program's own
// window, not to the frame round it, so the focused window alone tells which window has it.
TEST_F (FocusHandBackGui, TheWindowWithTheFocusIsTheOneXFocusesOn)
{
    EXPECT_TRUE (platform::holdsInputFocus (*window->getPeer()));
    EXPECT_FALSE (platform::holdsInputFocus (*elsewhere->getPeer()));

    leaveWindow();

    EXPECT_FALSE (platform::holdsInputFocus (*window->getPeer()));
    EXPECT_TRUE (platform::holdsInputFocus (*elsewhere->getPeer()));
}

TEST_F (FocusHandBackGui, GivesTheKeysNowWhenTheWindowHasTheFocus)
{
    platform::FocusHandBack::give (*window->target);

    EXPECT_TRUE (window->target->hasKeyboardFocus (false));
    EXPECT_FALSE (window->before.hasKeyboardFocus (false));
}

TEST_F (FocusHandBackGui, TakesNoFocusFromAnotherWindowTheUserIsIn)
{
    leaveWindow();
    platform::FocusHandBack::give (*window->target);
    ASSERT_TRUE (deliverQueuedMessages());

    EXPECT_TRUE (holdsFocus (*elsewhere));
    EXPECT_FALSE (window->hasXFocus());
}

enum class Return
{
    byTheKeyboard, // the window activated, as Alt+Tab does
    byAClickOnAnother,
};

struct LaterCase
{
    const char* name;
    Return howTheWindowComesBack;
    bool targetDeletedMeanwhile;
};

class FocusHandBackLater : public FocusHandBackGui, public ::testing::WithParamInterface<LaterCase>
{
};

// The hand-back is asked while the window has no X focus; what has the keys once the user is
// back in the window.
TEST_P (FocusHandBackLater, WhenTheWindowComesBack)
{
    const auto& c = GetParam();
    leaveWindow();

    platform::FocusHandBack::give (*window->target);
    ASSERT_TRUE (deliverQueuedMessages());
    EXPECT_FALSE (window->target->hasKeyboardFocus (false)) << "taken before the window was back";

    if (c.targetDeletedMeanwhile)
        window->target.reset();

    juce::Component* expected = nullptr;

    if (c.howTheWindowComesBack == Return::byTheKeyboard)
    {
        ASSERT_TRUE (activate (*window));
        expected = window->target.get();
    }
    else
    {
        ASSERT_TRUE (clickWithXdotool (window->other, window->other.getLocalBounds().getCentre()));
        expected = &window->other;
    }

    if (expected == nullptr)
    {
        // Nothing to give the keys to: the window's focus-in and the focus changes it posts are
        // handled without touching the deleted component (the sanitizer build would stop).
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window->hasXFocus(); }));
        ASSERT_TRUE (deliverQueuedMessages());
        return;
    }

    // JUCE's focus-in and the focus changes it posts are handled, then the hand-back's own.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window->hasXFocus() && holdsFocus (*window); }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return expected->hasKeyboardFocus (false); }))
        << "focused: " << juce::Component::getCurrentlyFocusedComponent();
    ASSERT_TRUE (deliverQueuedMessages());
    EXPECT_TRUE (expected->hasKeyboardFocus (false));
}

const LaterCase laterCases[] = {
    {"GivenWhenTheWindowIsActivatedAgain", Return::byTheKeyboard, false},
    {"NotGivenWhenAClickChoseAnother", Return::byAClickOnAnother, false},
    {"NothingWhenTheComponentWasDeleted", Return::byTheKeyboard, true},
    {"NothingWhenDeletedAndAClickChoseAnother", Return::byAClickOnAnother, true},
};

INSTANTIATE_TEST_SUITE_P (Cases, FocusHandBackLater, ::testing::ValuesIn (laterCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
