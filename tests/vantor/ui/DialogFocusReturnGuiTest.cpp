// Where the keyboard and the mouse go once a dialog is answered, through the X server: the focus
// goes back to the component that had it when the dialog opened (not to the window's first
// focusable child), and the click that answered, a double click included, ends in the dialog,
// not in the component that lies beneath it once its window has gone.

#include "vantor/ui/DialogHelper.h"

#include "common/AppSettingsSingleton.h"
#include "vantor/ui/LookAndFeel.h"

#include "support/ButtonPressesFromX.h"
#include "support/MessagePump.h"
#include "support/Screenshot.h"
#include "support/WindowManagerRoundTrip.h"
#include "support/XdoTool.h"

#include <gtest/gtest.h>

#include <iostream>
#include <typeinfo>
#include <utility>

using glorvak::test::pumpMessagesUntil;
using glorvak::test::runProgram;
using vantor::ui::DialogHelper;

namespace
{
/** A focusable area that counts the presses it gets and sees the pointer come. */
struct WorkArea : public juce::Component
{
    explicit WorkArea (const juce::String& name)
        : juce::Component (name)
    {
        setWantsKeyboardFocus (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (hasKeyboardFocus (false) ? juce::Colours::orange : juce::Colours::darkgrey);
    }

    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseMove (const juce::MouseEvent&) override { ++moves; }

    int presses = 0;
    int moves = 0;
};

/** A window whose first focusable child is not the one a user works in: the list beneath the
    dialog's place has the focus. */
class TablesWindow : public juce::DocumentWindow
{
public:
    TablesWindow()
        : juce::DocumentWindow ("dialog focus tables", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        content.addAndMakeVisible (first);
        content.addAndMakeVisible (worked);
        content.setSize (900, 600);
        first.setBounds (0, 0, 120, 60);
        worked.setBounds (0, 80, 900, 520);
        setContentNonOwned (&content, true);
        // Over the screen's centre, where a dialog shows when no window of the program is active.
        setTopLeftPosition (560, 240);
        setVisible (true);
    }

    juce::Component content;
    // First in focus order: where JUCE sends the focus when it knows no better.
    WorkArea first{"first list"};
    // Where the user works, lying beneath the dialogs (they show over the window).
    WorkArea worked{"worked list"};
};

/** Every press and release JUCE hands to a component of this program, timed and in order, with
    the presses a modal dialog held back: where a click went when an answer fails. */
class MouseTrace : private juce::MouseListener
{
public:
    MouseTrace() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~MouseTrace() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void note (const juce::String& what) { lines.add (juce::String (elapsedMs()) + " ms " + what); }

    int presses = 0; // every press JUCE handed out, held back or not

    /** The trace, then the state of the mouse as JUCE sees it now. */
    juce::String describe() const
    {
        const auto& source = juce::Desktop::getInstance().getMainMouseSource();
        const auto* modal = juce::Component::getCurrentlyModalComponent();
        return lines.joinIntoString ("; ") + "\nnow: " + (source.isDragging() ? "dragging" : "no drag") +
               ", buttons " + (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? "down" : "up") +
               ", under the pointer " + nameOf (source.getComponentUnderMouse()) + " at " +
               source.getScreenPosition().roundToInt().toString() + ", modal " + nameOf (modal) + " (" +
               juce::String (juce::ModalComponentManager::getInstance()->getNumModalComponents()) + ")";
    }

    /** What is held down: the buttons as the X server has them now, the keys as the last event
        reported them. */
    static juce::String heldDown()
    {
        const auto buttons = juce::ModifierKeys::getCurrentModifiersRealtime();
        juce::StringArray held;

        for (const auto& [down, name] :
             {std::pair (buttons.isLeftButtonDown(), "left button"),
              std::pair (buttons.isMiddleButtonDown(), "middle button"),
              std::pair (buttons.isRightButtonDown(), "right button"),
              std::pair (buttons.isShiftDown(), "Shift"), std::pair (buttons.isCtrlDown(), "Ctrl"),
              std::pair (buttons.isAltDown(), "Alt")})
            if (down)
                held.add (name);

        return held.isEmpty() ? "nothing" : held.joinIntoString (", ");
    }

private:
    static juce::String nameOf (const juce::Component* component)
    {
        if (component == nullptr)
            return "nothing";

        if (const auto* button = dynamic_cast<const juce::Button*> (component))
            return "button " + button->getButtonText().quoted();

        if (component->getName().isNotEmpty())
            return component->getName();

        return juce::String ("a ") + typeid (*component).name();
    }

    void noteEvent (const char* what, const juce::MouseEvent& e)
    {
        note (juce::String (what) + " on " + nameOf (e.eventComponent) +
              (e.eventComponent->isCurrentlyBlockedByAnotherModalComponent() ? " (held back by the dialog)"
                                                                             : ""));
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        ++presses;
        noteEvent ("press", e);
    }
    void mouseUp (const juce::MouseEvent& e) override { noteEvent ("release", e); }

    juce::uint32 elapsedMs() const { return juce::Time::getMillisecondCounter() - start; }

    const juce::uint32 start = juce::Time::getMillisecondCounter();
    juce::StringArray lines;
};

enum class DialogAnswer
{
    returnKey,
    escapeKey,
    clickOnYes,
    doubleClickOnYes
};

struct DialogAnswerCase
{
    const char* name;
    DialogAnswer answer;
    bool confirms;
};

const DialogAnswerCase dialogAnswerCases[] = {
    {"Return", DialogAnswer::returnKey, true},
    {"Escape", DialogAnswer::escapeKey, false},
    {"click on Yes", DialogAnswer::clickOnYes, true},
    {"double click on Yes", DialogAnswer::doubleClickOnYes, true},
};

// Each answer is given this many times: the focus went astray only now and then, by timing.
constexpr int answerRounds = 8;

juce::TextButton* yesButtonOf (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == "Yes")
            return button;

    return nullptr;
}

juce::String nativeIdOf (juce::Component& component)
{
    return juce::String ((juce::pointer_sized_int)component.getWindowHandle());
}

/** Which window the X server has under the pointer (the window manager's frame holding it), which
    it has active, and what it has held down: where a click goes, and where the keys go. */
juce::String windowsAtThePointer (juce::Component& dialog, juce::Component& mainWindow)
{
    using glorvak::test::runChildProgram;
    const auto frame =
        glorvak::test::runXdotoolForValues ({"xdotool", "getmouselocation", "--shell"})["WINDOW"];
    const auto tree = runChildProgram ({"xwininfo", "-tree", "-id", frame}).output;
    const auto holds = [&tree] (juce::Component& window)
    {
        return tree.contains (
            "0x" + juce::String::toHexString ((juce::pointer_sized_int)window.getWindowHandle()) + " ");
    };
    const auto active = runChildProgram ({"xdotool", "getactivewindow"}).output.trim();

    return juce::String ("under the pointer ") +
           (holds (dialog)       ? "the dialog"
            : holds (mainWindow) ? "the list's window"
                                 : "window " + frame) +
           ", active " +
           (active == nativeIdOf (dialog)       ? "the dialog"
            : active == nativeIdOf (mainWindow) ? "the list's window"
                                                : active) +
           "; held down at the X server: " + MouseTrace::heldDown();
}

/** The tables window in the toolkit's look, the list beneath the dialogs' place at work. */
class DialogOverTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        auto* settings = common::AppSettingsSingleton::getInstance();
        ASSERT_NE (settings, nullptr);
        settings->setWarnDeleting (true);
        window = std::make_unique<TablesWindow>();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return window->worked.isShowing(); }));
    }

    void TearDown() override
    {
        DialogHelper::releaseResources();
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The pointer moved onto the first list and a little within it, seen moving there: every
        input sent before has been handled, since the X server hands the window its events in
        order. Not "--sync": it waits for ever where the pointer is held, or there already. */
    bool inputHandled()
    {
        auto& first = window->first;
        const auto movesBefore = first.moves;
        const auto p = first.localPointToGlobal (first.getLocalBounds().getCentre());
        const auto beside = p.translated (0, 5);
        return runProgram ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y)}) &&
               runProgram ({"xdotool", "mousemove", juce::String (beside.x), juce::String (beside.y)}) &&
               pumpMessagesUntil ([&] { return first.moves > movesBefore; });
    }

    /** The user works in the list: a click gives it the focus. From the second round on the list
        has the focus already, so the click itself is waited for, its release too: a press still
        on its way when a dialog opens would meet a modal dialog, and JUCE brings the window it
        was meant for to the front before it holds the press back. */
    ::testing::AssertionResult workInTheList (const MouseTrace& trace)
    {
        auto& worked = window->worked;

        if (!runProgram ({"xdotool", "windowactivate", "--sync", nativeIdOf (*window)}))
            return ::testing::AssertionFailure() << "xdotool windowactivate failed";

        const auto pressesBefore = worked.presses;

        if (!glorvak::test::clickWithXdotool (worked, {worked.getWidth() - 20, worked.getHeight() - 20}))
            return ::testing::AssertionFailure() << "xdotool click failed";

        if (!pumpMessagesUntil (
                [&]
                {
                    return worked.presses > pressesBefore && worked.hasKeyboardFocus (false) &&
                           !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
                }))
            return ::testing::AssertionFailure()
                   << "the click into the list never ended there: " << trace.describe();

        return ::testing::AssertionSuccess();
    }

    /** Opens the delete warning over the list and waits until it shows, modal; its Yes button. */
    juce::TextButton* openDialog (std::function<void()> onYes)
    {
        DialogHelper::confirmDeleteSlot ("Kick", std::move (onYes));
        auto* dialog = DialogHelper::getCurrentDialog();

        if (dialog == nullptr ||
            !pumpMessagesUntil ([&] { return dialog->isShowing() && dialog->isCurrentlyModal(); }))
            return nullptr;

        return yesButtonOf (*dialog);
    }

    vantor::LookAndFeel lookAndFeel;
    std::unique_ptr<TablesWindow> window;
};

class DialogFocusReturn : public DialogOverTables, public ::testing::WithParamInterface<DialogAnswerCase>
{
};
} // namespace

TEST_P (DialogFocusReturn, AnsweredDialogGivesTheKeysBackAndKeepsItsClick)
{
    const auto& c = GetParam();
    auto& worked = window->worked;
    glorvak::test::ButtonPressesFromX pressesFromX;

    for (int round = 0; round < answerRounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));

        MouseTrace trace;

        ASSERT_TRUE (workInTheList (trace));
        const auto pressesBefore = worked.presses;

        int confirmed = 0;
        auto* yes = openDialog ([&] { ++confirmed; });
        ASSERT_NE (yes, nullptr);
        auto* dialog = DialogHelper::getCurrentDialog();
        ASSERT_TRUE (worked.getScreenBounds().contains (yes->getScreenBounds())) << "Yes lies over the list";
        trace.note ("dialog open");

        switch (c.answer)
        {
            case DialogAnswer::returnKey:
                ASSERT_TRUE (runProgram ({"xdotool", "key", "Return"}));
                break;
            case DialogAnswer::escapeKey:
                ASSERT_TRUE (runProgram ({"xdotool", "key", "Escape"}));
                break;
            case DialogAnswer::clickOnYes:
            case DialogAnswer::doubleClickOnYes:
            {
                const auto p = yes->localPointToGlobal (yes->getLocalBounds().getCentre());
                ASSERT_TRUE (glorvak::test::movePointerWithXdotool (p));
                const auto click = [&]
                {
                    return glorvak::test::runProgramWhileHandlingMessages (
                        {"xdotool", "click", "--repeat",
                         c.answer == DialogAnswer::doubleClickOnYes ? "2" : "1", "--delay", "80", "1"});
                };
                const auto pressesBeforeTheAnswer = trace.presses;
                const auto pressesFromXBefore = pressesFromX.count();
                ASSERT_TRUE (click());

                // Once the window manager has handled the click and the program every event it
                // was sent, a click that came to the program shows in the trace. One that the X
                // server never gave the program (seen now and then on a busy machine: neither its
                // press nor its release came) is given again, as a hand whose click did nothing
                // does; it cannot answer twice, and what follows it is checked as before. A press
                // the server gave and JUCE never handed on was lost inside the program: a fault.
                ASSERT_TRUE (glorvak::test::waitForTheWindowManagersAnswers());

                if (DialogHelper::getCurrentDialog() != nullptr && trace.presses == pressesBeforeTheAnswer)
                {
                    ASSERT_EQ (pressesFromX.count(), pressesFromXBefore)
                        << "the X server gave the program the press of the click on Yes, and JUCE never "
                           "handed it to a component: "
                        << windowsAtThePointer (*dialog, *window) << "\n"
                        << trace.describe();
                    std::cout << "[ note     ] the X server gave the program no press of the click on Yes; "
                                 "given again: "
                              << windowsAtThePointer (*dialog, *window) << "\n"
                              << trace.describe() << std::endl;
                    trace.note ("click lost, given again");
                    ASSERT_TRUE (click());
                }
                break;
            }
        }

        trace.note ("answer given");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return DialogHelper::getCurrentDialog() == nullptr; }))
            << "the dialog was never answered: " << trace.describe() << "\n"
            << windowsAtThePointer (*dialog, *window);
        EXPECT_EQ (confirmed, c.confirms ? 1 : 0);

        ASSERT_TRUE (inputHandled());
        EXPECT_EQ (worked.presses, pressesBefore)
            << "a press of the answer reached the list beneath: " << trace.describe();

        // The window manager hands the window its focus back in its own time; JUCE then gives
        // it to the list, never to the window's first focusable child.
        const auto back = pumpMessagesUntil (
            [&] { return worked.hasKeyboardFocus (false) || window->first.hasKeyboardFocus (false); });
        EXPECT_TRUE (back && worked.hasKeyboardFocus (false))
            << "the focus went to "
            << (window->first.hasKeyboardFocus (false) ? "the first child" : "nothing");

        if (HasFailure())
        {
            glorvak::test::screenshot ("dialog-focus-return-failed");
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Answers, DialogFocusReturn, ::testing::ValuesIn (dialogAnswerCases),
                          [] (const ::testing::TestParamInfo<DialogAnswerCase>& info)
                          { return juce::String (info.param.name).replace (" ", "_").toStdString(); });

// What JUCE was handed now and then on a busy machine when a double click answered: the first
// click on Yes, then the second press, taken by Yes too because the answered dialog's window had
// not gone yet; its release went to that window after JUCE had deleted it, and JUCE drops events
// for windows it no longer knows. JUCE then held the button down that the X server had up: the
// covers over the list never went, and the user's next click did nothing.
TEST_F (DialogOverTables, PressWhoseReleaseWentWithTheDialogLeavesTheNextClickItsOwn)
{
    auto& worked = window->worked;
    MouseTrace trace;
    ASSERT_TRUE (workInTheList (trace));

    int confirmed = 0;
    auto* yes = openDialog ([&] { ++confirmed; });
    ASSERT_NE (yes, nullptr);
    const auto onYes = yes->localPointToGlobal (yes->getLocalBounds().getCentre());
    ASSERT_TRUE (glorvak::test::movePointerWithXdotool (onYes));

    // Handed as JUCE's X event handling does: the buttons recorded first, then the event.
    auto* peer = yes->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto hand = [peer, at = peer->globalToLocal (onYes.toFloat())] (int buttons)
    {
        juce::ModifierKeys::currentModifiers =
            juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    hand (juce::ModifierKeys::leftButtonModifier);
    hand (0);
    hand (juce::ModifierKeys::leftButtonModifier);
    trace.note ("press, release and press handed to Yes, the second release lost");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return DialogHelper::getCurrentDialog() == nullptr; }))
        << trace.describe();
    EXPECT_EQ (confirmed, 1);

    // The covers go once no press has come for a double click's time and no button is down.
    const auto underThePointer = worked.getLocalPoint (nullptr, onYes);
    ASSERT_TRUE (worked.getLocalBounds().contains (underThePointer)) << "Yes lay over the list";
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return window->getComponentAt (window->getLocalPoint (&worked, underThePointer)) == &worked; }))
        << "the covers stayed over the list: " << trace.describe()
        << "\nheld down at the X server: " << MouseTrace::heldDown();

    // The user clicks again where the pointer rests, without a move in between.
    const auto pressesBefore = worked.presses;
    ASSERT_TRUE (runProgram ({"xdotool", "click", "1"}));
    EXPECT_TRUE (pumpMessagesUntil (
        [&] {
            return worked.presses > pressesBefore &&
                   !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        }))
        << "the next click did nothing: " << trace.describe();
}
