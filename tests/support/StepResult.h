#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <iostream>
#include <ostream>

namespace glorvak::test
{
/** The outcome of one step of a window test (a click, a key, a wait for what the program shows):
    done, or failed with a line naming the step and what it saw. A failed assertion on it prints
    that line, and so does << :

        ASSERT_TRUE (run.click (point));      // Actual: false (click at 300,200: ...)
        const auto typed = run.typeText (name);
        EXPECT_TRUE (typed) << typed;

    It converts to bool, so a caller that keeps a bool (or joins steps with &&) still compiles and
    works; only the line is lost there. So that it is never lost altogether, every failure is also
    written to the test's output when it happens (the innermost step that saw it). */
class StepResult
{
public:
    static StepResult done() { return StepResult (true, {}); }

    /** A failed step: what was done and what was seen instead, e.g. "key Return: xdotool ended with
        1". Written to the test's output at once. */
    static StepResult failed (const juce::String& what)
    {
        std::cout << "step failed: " << what << std::endl;
        return StepResult (false, what);
    }

    /** A bool of a check whose failure the caller describes: done when true, else failed (what). */
    static StepResult check (bool succeeded, const juce::String& what)
    {
        return succeeded ? done() : failed (what);
    }

    operator bool() const noexcept { return succeeded; }

    /** For gtest's ASSERT_TRUE/EXPECT_TRUE, which print the message of a failure. */
    operator ::testing::AssertionResult() const
    {
        return succeeded ? ::testing::AssertionSuccess()
                         : ::testing::AssertionFailure() << text.toStdString();
    }

    /** Empty when the step was done. */
    const juce::String& message() const noexcept { return text; }

    /** The failure with the name of the step that took the failed one in front ("rename from the
        row menu: click on the line 'Rename': ..."); the same when done. Not written again. */
    StepResult within (const juce::String& step) const
    {
        return succeeded ? *this : StepResult (false, step + ": " + text);
    }

    friend std::ostream& operator<< (std::ostream& out, const StepResult& result)
    {
        return out << (result.succeeded ? juce::String ("done") : result.text);
    }

private:
    StepResult (bool done, juce::String what)
        : succeeded (done)
        , text (std::move (what))
    {
    }

    bool succeeded;
    juce::String text;
};
} // namespace glorvak::test
