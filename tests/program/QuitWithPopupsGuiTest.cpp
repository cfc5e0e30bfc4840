// The main window closed while a popup of it shows: each popup goes before what it draws with and
// what it was opened from, so the program ends with 0 and writes nothing but its own lines (in the
// sanitizer build JUCE writes its assertions there too). Screenshots of the popups go to
// $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;

struct OpenPopup
{
    const char* name;
    /** Opens the popup and returns its window (invalid when it never shows). */
    ProgramWindow (*open) (ProgramRun&, WindowLayout&);
};

ProgramWindow openRowMenu (ProgramRun& run, WindowLayout& layout)
{
    const auto before = run.visibleWindows();

    if (!run.click (layout.bankRowCentre (1), 3))
        return {};

    return run.waitForWindow ([&] (const ProgramWindow& w) { return run.isNewSince (w, before); });
}

const OpenPopup openPopups[] = {
    {"File menu", [] (ProgramRun& run, WindowLayout&) { return run.openMenu (fileMenu); }},
    {"Help menu", [] (ProgramRun& run, WindowLayout&) { return run.openMenu (helpMenu); }},
    {"row menu of a BANK", openRowMenu},
};
} // namespace

TEST_F (ProgramTest, ClosedWithAPopupOpenEndsCleanly)
{
    // A BANK with a name, whose row menu offers its actions.
    ASSERT_TRUE (writeFilledDataFolder (user, 0));

    for (const auto& popup : openPopups)
    {
        SCOPED_TRACE (popup.name);
        ProgramRun run (user);
        const auto window = run.waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run.output();
        WindowLayout layout (window.bounds);
        ASSERT_TRUE (run.activate());

        const auto shown = popup.open (run, layout);
        ASSERT_TRUE (shown.isValid()) << run.describeWindows();
        run.screenshot (juce::String ("program-closed-with-") + popup.name);

        expectCleanEnd (run);
        const auto stray = strayOutputLines (run);
        EXPECT_TRUE (stray.isEmpty()) << stray.joinIntoString ("\n");
    }
}
