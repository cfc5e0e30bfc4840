// The automatic update check's offer arriving while File > Backup's chooser shows: the offer
// shows above the chooser, and the chooser stays above the main window, which it belongs to.
// The user sees the chooser behind the offer, not the main window in its place, and a click into
// the chooser leaves the keys with the offer.
//
// Runs with the desktop's chooser (zenity's window, of a child process of the program) and with
// JUCE's own.

#include "program/FileChooserSteps.h"
#include "program/ProgramSteps.h"
#include "support/LoopbackHttpServer.h"
#include "support/WindowManagerRoundTrip.h"

#include <gtest/gtest.h>

#include <memory>

// Xlib last: its macros (None, Bool, KeyPress) break the GoogleTest and JUCE headers after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
using namespace glorvak::test;

/** The windows the window manager manages, bottom first, as it stacks them
    (_NET_CLIENT_LIST_STACKING on the root), by their ids as ProgramWindow names them. */
juce::StringArray managedWindowsBottomFirst()
{
    juce::StringArray order;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return order;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, DefaultRootWindow (display),
                            XInternAtom (display, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False,
                            XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        const auto* windows = reinterpret_cast<const unsigned long*> (data);

        for (unsigned long i = 0; i < count; ++i)
            order.add (juce::String ((juce::int64)windows[i]));
    }

    if (data != nullptr)
        XFree (data);

    XCloseDisplay (display);
    return order;
}

using OfferOverChooserStacking = ChooserTest;
} // namespace

TEST_P (OfferOverChooserStacking, TheChooserStaysAboveTheMainWindowBeneathTheOffer)
{
    LoopbackHttpServer server;
    std::unique_ptr<ProgramRun> started;
    ProgramWindow chooser;
    ASSERT_NO_FATAL_FAILURE (openBackupChooserWithTheOfferHeld (user, server, started, chooser, GetParam()));
    auto& run = *started;
    server.release();

    const auto question = run.waitForWindowTitled (TRANS ("A new version is available"));
    ASSERT_TRUE (question.isValid()) << run.describeWindows();
    ASSERT_TRUE (run.waitUntil ([&] { return ProgramRun::keyboardFocusWindowId() == question.id; }))
        << "X never sent the keys to the offer\n"
        << describeWindowsAndChildren (run);
    ASSERT_TRUE (waitForTheWindowManagerToCatchUp ([&run] (const std::function<bool()>& condition)
                                                   { return run.waitUntil (condition); }));
    ASSERT_TRUE (run.waitUntilInputHandled());
    ASSERT_TRUE (waitForTheWindowManagerToCatchUp ([&run] (const std::function<bool()>& condition)
                                                   { return run.waitUntil (condition); }));

    // The program may restack a moment after JUCE has: wait for the order to come right.
    auto order = managedWindowsBottomFirst();
    const auto rightlyStacked = [&]
    {
        order = managedWindowsBottomFirst();
        const auto mainPlace = order.indexOf (run.mainWindow().id);
        return mainPlace >= 0 && order.indexOf (chooser.id) > mainPlace &&
               order.indexOf (question.id) > order.indexOf (chooser.id);
    };
    const auto stacked = run.waitUntil (rightlyStacked); // the checks below say what is wrong
    run.screenshot ("update-offer-over-chooser-stacking");
    const auto mainPlace = order.indexOf (run.mainWindow().id);
    const auto chooserPlace = order.indexOf (chooser.id);
    const auto offerPlace = order.indexOf (question.id);
    const auto described = "stacked bottom first: " + order.joinIntoString (" ") + "; the main window " +
                           run.mainWindow().id + ", the chooser " + chooser.id + ", the offer " + question.id;
    EXPECT_TRUE (stacked) << described;
    EXPECT_GE (mainPlace, 0) << described;
    EXPECT_GT (chooserPlace, mainPlace) << "the main window lies above the chooser: " << described;
    EXPECT_GT (offerPlace, chooserPlace) << "the offer lies beneath the chooser: " << described;

    // A click into the chooser, where the user sees it beside the offer (and nothing answers a
    // click): the offer keeps the keys. The window manager hands them on as it takes the click in.
    const juce::Point<int> onChooser (chooser.bounds.getX() + 40, chooser.bounds.getY() + 12);
    ASSERT_FALSE (question.bounds.contains (onChooser)) << run.describeWindows();
    ASSERT_TRUE (run.clickOnScreen (onChooser));
    ASSERT_TRUE (waitForTheWindowManagerToCatchUp ([&run] (const std::function<bool()>& condition)
                                                   { return run.waitUntil (condition); }));
    ASSERT_EQ (ProgramRun::keyboardFocusWindowId(), question.id)
        << "the click into the chooser took the keys from the offer above it\n"
        << describeWindowsAndChildren (run);

    // The offer answers Escape ("Remind Me Later"); the chooser then takes Escape too.
    ASSERT_TRUE (run.key ("Escape"));
    ASSERT_TRUE (run.waitUntil ([&question] { return !ProgramRun::isShown (question); }))
        << run.describeWindows();
    EXPECT_EQ (server.getNumRequests ("/updater.run"), 0) << "Escape started the download";
    ASSERT_TRUE (ProgramRun::activate (chooser));
    ASSERT_TRUE (cancelChooser (run, chooser));
    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (run));
}

INSTANTIATE_TEST_SUITE_P (Choosers, OfferOverChooserStacking,
                          ::testing::Values (ChooserKind::desktop, ChooserKind::builtIn), chooserTestName);
