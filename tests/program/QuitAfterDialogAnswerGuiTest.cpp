// The main window closed a moment after a click on a dialog's Yes: while the covers that keep the
// click's release from the rows beneath still lie over the window, and after they have gone. The
// program ends with 0, the answer taken, and writes nothing but its own lines (in the sanitizer
// build JUCE writes its assertions there too). Screenshots of a failed step go to
// $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;

// How long after the click on Yes the user closes the window: the covers stay until the buttons
// are up and a double click's time has passed, so the first delays close the window over them
// and the last ones after them.
const int closeDelaysMs[] = {0, 100, 200, 300, 400, 500};

juce::String slotName (const ProgramUser& user, int slot)
{
    return slotOf (readJson (user.modelFile()), 0, slot)[vantor::dataset::slotkeys::slotName].toString();
}
} // namespace

TEST_F (ProgramTest, ClosedRightAfterAClickOnADialogsYesEndsCleanly)
{
    for (const auto delayMs : closeDelaysMs)
    {
        SCOPED_TRACE ("closed " + juce::String (delayMs) + " ms after the click");
        ASSERT_TRUE (writeFilledDataFolder (user, 0));
        const auto copiedName = slotName (user, 0);
        ASSERT_NE (slotName (user, 2), copiedName);

        ProgramRun run (user);
        const auto window = run.waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run.output();
        WindowLayout layout (window.bounds);
        ASSERT_TRUE (run.activate());

        // SLOT A copied, pasted over SLOT C: the program asks first.
        ASSERT_TRUE (run.click (layout.slotRowCentre (0)));
        ASSERT_TRUE (run.key ("ctrl+c"));
        ASSERT_TRUE (run.click (layout.slotRowCentre (2)));
        ASSERT_TRUE (run.key ("ctrl+v"));
        const auto confirmation = run.waitForWindowTitled (TRANS ("Overwrite SLOT"));
        ASSERT_TRUE (confirmation.isValid()) << run.describeWindows();

        // One click, as a hand gives it, then the close: the close is the step under test, so the
        // click is not repeated until the dialog goes.
        ASSERT_TRUE (run.clickOnScreen (yesOn (confirmation)));
        // Counted from the moment the dialog has taken the answer and gone: the covers that keep
        // the answering click from the rows beneath stay a double click's time after that.
        ASSERT_TRUE (run.waitUntil ([&] { return !ProgramRun::isShown (confirmation); }));
        juce::Thread::sleep (delayMs);
        ASSERT_NO_FATAL_FAILURE (expectCleanEnd (run));

        const auto stray = strayOutputLines (run);
        EXPECT_TRUE (stray.isEmpty()) << stray.joinIntoString ("\n");
        EXPECT_EQ (slotName (user, 2), copiedName) << "the click answered Yes";

        if (HasFailure())
            break;
    }
}
