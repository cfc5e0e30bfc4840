// A dialog that comes by itself while a menu is open: the automatic update check's offer arriving
// while the user has the File menu open. The menu closes as the offer opens, the offer belongs to
// the main window for the window manager (not to the menu's window, which goes), and the offer
// answers its keys.

#include "program/ProgramSteps.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProgramUnderTest.h"

#include <gtest/gtest.h>

// Xlib last: its macros (None, Bool, KeyPress) break the GoogleTest and JUCE headers after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using namespace glorvak::test;

/** The window a window belongs to for the window manager (WM_TRANSIENT_FOR), read on the test's
    own connection; 0 for none. */
::Window ownerOfWindow (const ProgramWindow& window)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return 0;

    ::Window owner = 0;

    if (XGetTransientForHint (display, (::Window)window.id.getLargeIntValue(), &owner) == 0)
        owner = 0;

    XCloseDisplay (display);
    return owner;
}

using DialogOverOpenMenu = ProgramTest;
} // namespace

TEST_F (DialogOverOpenMenu, AnUpdateOfferClosesTheFileMenuAndBelongsToTheMainWindow)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    offerUpdateWhenReleased (server, user); // once the menu is open

    ProgramRun run (user);
    ASSERT_TRUE (run.waitForMainWindow().isValid()) << run.output();
    ASSERT_TRUE (run.waitUntil ([&server] { return server.getNumRequests ("/update-info.json") >= 1; }))
        << "the check never asked";
    ASSERT_TRUE (run.activate());

    const auto lines = openMenuLines (run, fileMenu, fileItemCount);
    ASSERT_FALSE (lines.empty());
    const auto menu = lines.front().menu;
    ASSERT_FALSE (server.clientGaveUp()) << "the check gave up before the menu showed";
    server.release();

    const auto question = run.waitForWindowTitled (TRANS ("A new version is available"));
    ASSERT_TRUE (question.isValid()) << run.describeWindows();
    run.screenshot ("update-offer-over-open-menu");

    EXPECT_TRUE (run.waitUntil ([&menu] { return !ProgramRun::isShown (menu); }))
        << "the File menu stayed open with the offer:\n"
        << run.describeWindows();
    EXPECT_EQ (juce::String ((juce::int64)ownerOfWindow (question)), run.mainWindow().id)
        << "the offer belongs to another window than the main window (the menu's was " << menu.id << ")";

    // The offer the user sees answers Escape ("Remind Me Later"), once X sends it the keys.
    ASSERT_TRUE (run.waitUntil ([&] { return ProgramRun::keyboardFocusWindowId() == question.id; }))
        << "X never sent the keys to the offer; they go to " << ProgramRun::keyboardFocusWindowId() << "\n"
        << run.describeWindows();
    ASSERT_TRUE (run.key ("Escape"));
    EXPECT_TRUE (run.waitUntil ([&question] { return !ProgramRun::isShown (question); }))
        << "the offer did not answer Escape:\n"
        << run.describeWindows();
    EXPECT_EQ (server.getNumRequests ("/updater.run"), 0) << "Escape started the download";

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (run));
}
