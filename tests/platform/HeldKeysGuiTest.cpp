#include "platform/DialogWindows.h"
#include "platform/HeldKeys.h"
#include "platform/XInputFocus.h"

#include "platform/WindowTest.h"
#include "support/MessagePump.h"
#include "support/XdoTool.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/OwnXConnectionTest.h" // after them: it brings Xlib
#include "support/KeyboardAutoRepeat.h"

#include <X11/keysym.h>

namespace
{
using glorvak::test::deliverQueuedMessages;
using glorvak::test::KeyboardAutoRepeatOn;
using glorvak::test::pumpMessagesUntil;
using glorvak::test::runProgram;

/** Counts the presses JUCE hands a window's components. Added after the window's guard, it hears
    each press before the guard: JUCE asks a component's key listeners last added first. */
struct PressCounter : juce::KeyListener
{
    explicit PressCounter (juce::Component& window) { listenTo (window); }

    ~PressCounter() override
    {
        for (auto& component : listened)
            if (component != nullptr)
                component->removeKeyListener (this);
    }

    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        ++presses;
        return false;
    }

    void listenTo (juce::Component& component)
    {
        component.addKeyListener (this);
        listened.emplace_back (&component);

        for (auto* child : component.getChildren())
            listenTo (*child);
    }

    int presses = 0;
    std::vector<juce::Component::SafePointer<juce::Component>> listened;
};

/** A question as the program's are: Yes on Return, No on Escape, opened with enterModalState. */
struct HeldKeyQuestion
{
    HeldKeyQuestion()
    {
        window->addButton ("Yes", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("No", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        platform::holdOffDesktop (*window);
        platform::enterModalState (*window, [this] (int result) { answer = result; });
        pressesHeard = std::make_unique<PressCounter> (*window);
    }

    ~HeldKeyQuestion()
    {
        pressesHeard.reset();

        if (window->isCurrentlyModal (false))
            window->exitModalState (0);

        deliverQueuedMessages();
    }

    bool hasKeys() const
    {
        auto* peer = window->getPeer();
        return peer != nullptr && platform::holdsInputFocus (*peer);
    }

    std::unique_ptr<juce::AlertWindow> window =
        std::make_unique<juce::AlertWindow> ("Held keys", "Sure?", juce::MessageBoxIconType::QuestionIcon);
    std::optional<int> answer;
    std::unique_ptr<PressCounter> pressesHeard;
};

/** A key whose press JUCE reads as Return. */
struct EnterKey
{
    const char* name; // the X key symbol, as xdotool names it
    int stateKeyCode; // the JUCE key code under which JUCE keeps whether it is down
};

void PrintTo (const EnterKey& key, std::ostream* out)
{
    *out << key.name;
}

// JUCE reads the keypad's Enter as Return as it takes a press, but keeps its state, as that of
// every key, under the X key code the press came with: a key of its own, named by its symbol.
const EnterKey enterKeys[] = {
    {"Return", juce::KeyPress::returnKey},
    {"KP_Enter", (XK_KP_Enter & 0xff) | (juce::KeyPress::upKey & ~0xff)},
};

/** An Enter key held while a question opens, as xdotool holds it; released by the end of the test. */
class HeldKeys : public glorvak::test::WindowTest, public ::testing::WithParamInterface<EnterKey>
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        ASSERT_TRUE (autoRepeat.isOn()) << "X's auto-repeat could not be turned on";
        ASSERT_TRUE (runProgram ({"xdotool", "keydown", GetParam().name}));
        held = true;
    }

    void TearDown() override { release(); }

    void release()
    {
        if (std::exchange (held, false))
        {
            EXPECT_TRUE (runProgram ({"xdotool", "keyup", GetParam().name}));
        }
    }

    bool isDownForJuce() const { return juce::KeyPress::isKeyCurrentlyDown (GetParam().stateKeyCode); }

    /** Opens the question and waits until the key's repeats reach it: JUCE has handed it a press.
        (JUCE's record has the key down before that, from the keyboard's state X sends with the
        focus.) */
    void openWhileHeld()
    {
        question = std::make_unique<HeldKeyQuestion>();
        EXPECT_TRUE (platform::isIgnoringHeldKeys (*question->window)) << "the key is down as it opens";
        ASSERT_TRUE (pumpMessagesUntil ([this] { return question->hasKeys(); }))
            << "the question never got the keys";
        ASSERT_TRUE (
            pumpMessagesUntil ([this] { return question->pressesHeard->presses > 0 || question->answer; }))
            << "no repeat of the key reached the question";
        deliverQueuedMessages(); // a click that a repeat pressed is answered by now
    }

    KeyboardAutoRepeatOn autoRepeat;
    bool held = false;
    std::unique_ptr<HeldKeyQuestion> question;
};
} // namespace

TEST_P (HeldKeys, EnterHeldAsTheQuestionOpensAnswersNothingUntilReleasedThenAPressAnswers)
{
    ASSERT_NO_FATAL_FAILURE (openWhileHeld());
    EXPECT_FALSE (question->answer.has_value()) << "a repeat of the held key answered " << *question->answer;

    release();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return !isDownForJuce(); }));
    deliverQueuedMessages();
    EXPECT_FALSE (question->answer.has_value()) << "the held key's release answered " << *question->answer;
    EXPECT_FALSE (platform::isIgnoringHeldKeys (*question->window)) << "the key is up";

    // A press the user gives the question it sees answers it.
    ASSERT_TRUE (runProgram ({"xdotool", "key", GetParam().name}));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return question->answer.has_value(); }))
        << "the key, pressed anew";
    EXPECT_EQ (*question->answer, 1);
}

TEST_P (HeldKeys, AnotherKeyPressedWhileOneIsHeldActs)
{
    ASSERT_NO_FATAL_FAILURE (openWhileHeld());
    ASSERT_FALSE (question->answer.has_value()) << "a repeat of the held key answered";

    ASSERT_TRUE (runProgram ({"xdotool", "key", "Escape"}));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return question->answer.has_value(); }))
        << "Escape, pressed meanwhile";
    EXPECT_EQ (*question->answer, 0);
}

// JUCE's Button goes down on any key change while its shortcut key is down and clicks when that
// key comes up: a key tapped while Return is held would put Yes down for Return's release.
TEST_P (HeldKeys, AnotherKeyTappedWhileOneIsHeldPutsNoButtonDownForItsRelease)
{
    ASSERT_NO_FATAL_FAILURE (openWhileHeld());
    ASSERT_FALSE (question->answer.has_value()) << "a repeat of the held key answered";

    // Delete is no button's shortcut; its press, release and state changes come before the held
    // key's release, in X's order.
    ASSERT_TRUE (runProgram ({"xdotool", "key", "Delete"}));
    release();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return !isDownForJuce(); }));
    deliverQueuedMessages();
    EXPECT_FALSE (question->answer.has_value())
        << "the held key's release answered " << *question->answer << " after Delete was tapped";
}

INSTANTIATE_TEST_SUITE_P (Keys, HeldKeys, ::testing::ValuesIn (enterKeys),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
/** The look at the keys as a window opens, with nothing held or with a key held (which also
    makes the window's guard). */
struct OpeningLook
{
    const char* name;
    bool returnHeld;
};

void PrintTo (const OpeningLook& look, std::ostream* out)
{
    *out << look.name;
}

class HeldKeysLook : public glorvak::test::OwnXConnectionTest,
                     public ::testing::WithParamInterface<OpeningLook>
{
protected:
    void TearDown() override
    {
        if (std::exchange (held, false))
        {
            EXPECT_TRUE (runProgram ({"xdotool", "keyup", "Return"}));
        }

        OwnXConnectionTest::TearDown();
    }

    bool held = false;
};
} // namespace

// JUCE reads its connection only when the socket turns readable: an event that a question asked
// on it took into Xlib's queue would wait there unannounced.
TEST_P (HeldKeysLook, TakesNoEventOfJucesConnectionIntoXlibsQueue)
{
    if (GetParam().returnHeld)
    {
        ASSERT_TRUE (runProgram ({"xdotool", "keydown", "Return"}));
        held = true;
    }

    juce::Component window;
    window.setSize (200, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    const auto handle = (::Window) (juce::pointer_sized_uint)window.getWindowHandle();
    ASSERT_NE (handle, 0u);

    auto* juceDisplay = platform::displayOfJuce();
    ASSERT_NE (juceDisplay, nullptr);
    ASSERT_TRUE (pumpMessagesUntil (
        [juceDisplay]
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            return XEventsQueued (juceDisplay, QueuedAlready) == 0;
        }))
        << "JUCE never emptied Xlib's queue";

    // Sent before the look and handled by the server before it: on JUCE's connection it comes
    // ahead of any answer to a question the look might ask there.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = handle;
    event.xclient.message_type = XInternAtom (ownDisplay, "GLORVAK_HELD_KEYS_TEST", False);
    event.xclient.format = 32;
    XSendEvent (ownDisplay, handle, False, NoEventMask, &event);
    XSync (ownDisplay, False);

    platform::ignoreKeysHeldAtOpening (window);
    EXPECT_EQ (platform::isIgnoringHeldKeys (window), GetParam().returnHeld);

    juce::XWindowSystemUtilities::ScopedXLock lock;
    EXPECT_EQ (XEventsQueued (juceDisplay, QueuedAlready), 0)
        << "the look read JUCE's events into Xlib's queue, where nothing wakes JUCE for them";
}

INSTANTIATE_TEST_SUITE_P (Openings, HeldKeysLook,
                          ::testing::Values (OpeningLook{"nothing_held", false},
                                             OpeningLook{"Return_held", true}),
                          [] (const auto& info) { return std::string (info.param.name); });
