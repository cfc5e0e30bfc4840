#include "support/ProgramUnderTest.h"
#include "support/X11TestSetup.h"

#include <gtest/gtest.h>

using glorvak::test::ProgramRun;
using glorvak::test::ProgramUser;
using glorvak::test::ProgramWindow;

namespace
{
class ProgramLife : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = glorvak::test::whyProgramCannotRun(); reason.isNotEmpty())
            GTEST_SKIP() << reason;
    }

    ProgramUser user;
};
} // namespace

TEST_F (ProgramLife, ShowsTheSplashThenTheMainWindowAndEndsWithZeroWhenClosed)
{
    ProgramRun run (user);
    ASSERT_TRUE (run.started());

    const auto splash = run.waitForSplash();
    ASSERT_TRUE (splash.isValid()) << run.output();
    const auto main = run.waitForMainWindow();
    ASSERT_TRUE (main.isValid()) << run.output();
    EXPECT_EQ (main.bounds.getWidth(), 1280);
    EXPECT_EQ (main.bounds.getHeight(), 800);
    run.screenshot ("program-main");

    // A larger window gives the views the room; they are laid out again at once. (A close
    // requested within a moment of the window manager's resize can go unanswered, so the resize
    // comes before the menu.)
    ASSERT_TRUE (run.resizeMainWindow ({1600, 1000}));
    run.screenshot ("program-main-1600x1000");

    ASSERT_TRUE (run.activate());
    ASSERT_TRUE (run.click ({20, 12}));
    run.screenshot ("program-file-menu");
    ASSERT_TRUE (run.key ("Escape"));

    ASSERT_TRUE (run.closeAndWaitForExit()) << run.output();
    EXPECT_EQ (run.exitCode(), 0) << run.output();
    EXPECT_FALSE (run.hasSanitizerReport()) << run.output();
}

TEST_F (ProgramLife, TheMainWindowShowsAtTheScreensCentreAtEveryStart)
{
    // The window manager placed the main window by its own rule, away from the splash that still
    // showed: at the screen's corner, where it stayed whenever JUCE took the corner for its place
    // before it wrote back its own. One start in a few, more on a busy machine: so a few starts.
    constexpr int starts = 5;
    const auto screen = glorvak::test::screenSize();

    for (int start = 1; start <= starts; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        ProgramRun run (user);
        ASSERT_TRUE (run.started());
        ASSERT_TRUE (run.waitForMainWindow().isValid()) << run.output();
        // Painted, and every move of its window that follows handled.
        ASSERT_TRUE (run.waitUntilInputHandled());

        // The window manager's frame around the window (its title bar above it) makes the margins
        // differ a little; the corner makes them differ by hundreds of pixels.
        const auto bounds = run.mainWindow().bounds;
        const auto leftOverRight = bounds.getX() - (screen.width - bounds.getRight());
        const auto topOverBottom = bounds.getY() - (screen.height - bounds.getBottom());
        EXPECT_LE (std::abs (leftOverRight), 50) << "the main window is at " << bounds.toString();
        EXPECT_LE (std::abs (topOverBottom), 100) << "the main window is at " << bounds.toString();

        ASSERT_TRUE (run.closeAndWaitForExit()) << run.output();
        EXPECT_EQ (run.exitCode(), 0) << run.output();
    }
}
