#pragma once

#include "support/ChildProgram.h"
#include "support/MessagePump.h"
#include "support/StepResult.h"
#include "support/WindowManagerRoundTrip.h"
#include "support/X11TestSetup.h"
#include "support/XServerQueries.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>

namespace glorvak::test
{
/** What a tool run as a step ended with, for its failure: its exit code (or that it was killed)
    and the start of what it printed. */
inline juce::String describeToolEnd (const juce::StringArray& arguments, const ChildProgramResult& result)
{
    auto text = arguments.joinIntoString (" ") +
                (result.ended ? " ended with " + juce::String (result.exitCode)
                              : " did not end within " + juce::String (toolTimeLimitMs / 1000) + " s");

    if (const auto printed = result.output.trim(); printed.isNotEmpty())
        text << " (it printed: " << printed.substring (0, 200) << ")";

    return text;
}

// Runs xdotool (or any program) with the arguments and waits for it; done when it exited with 0.
inline StepResult runProgram (const juce::StringArray& arguments)
{
    const auto result = runChildProgram (arguments);
    return result.succeeded() ? StepResult::done() : StepResult::failed (describeToolEnd (arguments, result));
}

/** As runProgram, with the message loop going on meanwhile, as a program runs while a hand gives
    its input: each press and release of a double click is handled as it comes, so the first
    click's answer can take a dialog away before the second press. (runProgram holds the loop
    until the tool ends, and the X server then hands every event to the window that was under the
    pointer when it came.) Message thread. */
inline StepResult runProgramWhileHandlingMessages (const juce::StringArray& arguments)
{
    std::atomic<bool> ended{false};
    StepResult result = StepResult::done();
    std::thread tool (
        [&]
        {
            result = runProgram (arguments);
            ended = true;
        });
    // The tool is killed after toolTimeLimitMs, so this wait always ends.
    pumpMessagesUntil ([&] { return ended.load(); }, 2 * toolTimeLimitMs);
    tool.join();
    return result;
}

/** Runs an xdotool command given "--shell" and reads its NAME=value lines; empty when it failed. */
inline juce::StringPairArray runXdotoolForValues (const juce::StringArray& arguments)
{
    juce::StringPairArray values;

    for (const auto& line : juce::StringArray::fromLines (runChildProgram (arguments).output))
        values.set (line.upToFirstOccurrenceOf ("=", false, false),
                    line.fromFirstOccurrenceOf ("=", false, false).trim());

    return values;
}

/** True once the X server shows the component's window: mapped, its window manager's frame too.
    JUCE counts a window as showing as soon as it has asked for the map; X refuses the input focus
    for a window that is not viewable yet ("xdotool windowfocus" fails with BadMatch). */
inline bool isViewable (juce::Component& window)
{
    const auto id = juce::String ((juce::pointer_sized_int)window.getWindowHandle());
    return id != "0" && xserver::viewableBoundsOf (id).has_value();
}

/** The centre on the screen of a shown window of another program, found by its name, from
    xdotool's geometry; false while no such window is shown. */
inline bool findWindowCentre (const juce::String& name, juce::Point<int>& centre)
{
    const auto values = runXdotoolForValues (
        {"xdotool", "search", "--onlyvisible", "--name", name, "getwindowgeometry", "--shell"});

    if (values["WIDTH"].getIntValue() <= 0)
        return false;

    centre = {values["X"].getIntValue() + values["WIDTH"].getIntValue() / 2,
              values["Y"].getIntValue() + values["HEIGHT"].getIntValue() / 2};
    return true;
}

/** Where the X server has the pointer now, for a failure's text. */
inline juce::String pointerLocation()
{
    const auto position = xserver::pointerPosition();
    return position.has_value() ? position->toString() : juce::String ("nowhere (no display)");
}

/** True when the X server has the pointer at a point of the screen now. */
inline bool pointerIsAt (juce::Point<int> onScreen)
{
    return xserver::pointerPosition() == onScreen;
}

/** Done when the pointer can get to a point of the screen; failed at once, saying so, when the
    point lies off the screen (the X server keeps the pointer on it, and a wait for the pointer to
    get there would last its whole time-out). */
inline StepResult pointerCanReach (juce::Point<int> onScreen)
{
    const auto size = screenSize();
    const juce::Rectangle<int> screen (size.width, size.height);
    return StepResult::check (screen.contains (onScreen),
                              "the pointer cannot reach " + onScreen.toString() + ": it is off the screen (" +
                                  juce::String (size.width) + " x " + juce::String (size.height) + ")");
}

/** The pointer moved through the X server to a point of the screen, waited for until the server
    has it there, with the message loop going on meanwhile. Not "mousemove --sync": that waits for
    the pointer's motion to be reported, and when it is there already, or the move reports none,
    it stalls for seconds before it gives up. Message thread. */
inline StepResult movePointerWithXdotool (juce::Point<int> onScreen)
{
    const auto step = "pointer moved to " + onScreen.toString();

    if (auto reachable = pointerCanReach (onScreen); !reachable)
        return reachable.within (step);

    if (auto moved =
            runProgram ({"xdotool", "mousemove", juce::String (onScreen.x), juce::String (onScreen.y)});
        !moved)
        return moved.within (step);

    return StepResult::check (pumpMessagesUntil ([onScreen] { return pointerIsAt (onScreen); }),
                              step + ": the X server still has it elsewhere (" + pointerLocation() + ")");
}

enum class AfterTheRaise
{
    clickAtOnce,
    // The window manager answers a raise with a configure notification, which may come at any
    // time after the click: where the window reacts to it (an open menu closes), its answer is
    // handled first (see waitForTheWindowManagersAnswers).
    waitForTheWindowManagersAnswer
};

// The pointer moved through the X server onto a point of the component, its window raised first:
// other test programs share the display and their windows may lie on top. Keep windows that are
// pointed at away from the screen's centre, where JUCE puts dialogs.
inline StepResult pointWithXdotool (juce::Component& component, juce::Point<int> local,
                                    AfterTheRaise afterTheRaise = AfterTheRaise::clickAtOnce)
{
    if (auto* peer = component.getPeer())
    {
        const auto raised = runProgram (
            {"xdotool", "windowraise", juce::String ((juce::pointer_sized_int)peer->getNativeHandle())});

        if (afterTheRaise == AfterTheRaise::waitForTheWindowManagersAnswer)
        {
            if (!raised)
                return raised;

            if (!waitForTheWindowManagersAnswers())
                return StepResult::failed ("window raised: the window manager never answered the raise");
        }
    }

    return movePointerWithXdotool (component.localPointToGlobal (local));
}

// A real mouse click through the X server at a point of the component (1 left, 3 right), its
// window raised first (see pointWithXdotool).
inline StepResult clickWithXdotool (juce::Component& component, juce::Point<int> local, int button = 1,
                                    AfterTheRaise afterTheRaise = AfterTheRaise::clickAtOnce)
{
    if (auto pointed = pointWithXdotool (component, local, afterTheRaise); !pointed)
        return pointed.within ("click on " + component.getName() + " at " + local.toString());

    return runProgram ({"xdotool", "click", juce::String (button)});
}

/** True when the item of an open popup menu under a point of the screen is drawn highlighted.
    JUCE's menu hands the item it highlights the accessibility focus, so that state is what the
    menu paints, read without a capture. */
inline bool menuItemIsHighlightedAt (juce::Component& menuWindow, juce::Point<int> onScreen)
{
    auto* item = menuWindow.getComponentAt (menuWindow.getLocalPoint (nullptr, onScreen));

    for (; item != nullptr && item != &menuWindow; item = item->getParentComponent())
        if (auto* handler = item->getAccessibilityHandler();
            handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
            return handler->hasFocus (false);

    return false;
}

/** Picks the item of an open popup menu at a point of the screen as a hand does: the pointer
    moved onto the item, the item shown highlighted, then the left button pressed, held and let
    go. menuSeenAt is when the test first saw the menu open (juce::Time::getMillisecondCounter).

    JUCE's menu takes a release only 250 ms after it was made, so that the release of the click
    that opened it picks nothing; a test that moves and clicks the moment it sees the menu is
    quicker than that, and its click is lost with the menu still open. No hand is that quick: the
    press is held at least a hand's press, and until that time has passed since the menu was
    seen (which is after JUCE made it). False when a step failed or the item never lit up. */
inline StepResult pickMenuItemAsAHand (juce::Component& menuWindow, juce::Point<int> onScreen,
                                       juce::uint32 menuSeenAt)
{
    constexpr juce::uint32 handPressMs = 100;
    constexpr juce::uint32 menuTakesReleasesAfterMs = 250;
    const auto step = "menu item at " + onScreen.toString() + " picked";

    if (auto moved = movePointerWithXdotool (onScreen); !moved)
        return moved.within (step);

    if (!pumpMessagesUntil ([&] { return menuItemIsHighlightedAt (menuWindow, onScreen); }))
        return StepResult::failed (step + ": the item under the pointer never lit up");

    if (auto pressed = runProgram ({"xdotool", "mousedown", "1"}); !pressed)
    {
        runProgram ({"xdotool", "mouseup", "1"});
        return pressed.within (step);
    }

    if (!pumpMessagesUntil ([] { return juce::ModifierKeys::currentModifiers.isLeftButtonDown(); }))
    {
        runProgram ({"xdotool", "mouseup", "1"});
        return StepResult::failed (step + ": the press never reached the menu");
    }

    const auto pressedAt = juce::Time::getMillisecondCounter();
    const auto releaseAt = juce::jmax (pressedAt + handPressMs, menuSeenAt + menuTakesReleasesAfterMs + 1);
    pumpMessagesUntil ([&] { return juce::Time::getMillisecondCounter() > releaseAt; });
    return runProgram ({"xdotool", "mouseup", "1"}).within (step);
}
} // namespace glorvak::test
