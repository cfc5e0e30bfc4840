// The automatic update check's offer comes while File > Backup's "Save As" chooser shows.
//
// Answered with a click on "Remind Me Later", and Return then reaching the chooser at once: the
// chooser goes while the covers that keep the answering click from the windows beneath still lie
// over it. The program ends with 0 and writes nothing but its own lines (in the sanitizer build
// JUCE writes its assertions there too).
//
// Coming while the user clicks in the chooser: the window manager shows the offer above the
// chooser whenever X sends the offer the keys, and Return typed at the chooser while the offer
// lies beneath it never answers the offer unseen.
//
// Each runs with the desktop's chooser (zenity's window, of a child process of the program) and
// with JUCE's own, a window of the program.

#include "program/FileChooserSteps.h"
#include "program/ProgramSteps.h"

#include "common/updater/Updater.h"
#include "platform/DialogButtons.h"
#include "support/LoopbackHttpServer.h"
#include "support/WindowManagerRoundTrip.h"

#include <BuildInfo.h>
#include <gtest/gtest.h>

#include <memory>

// Xlib last: its macros (None, Bool, KeyPress) break the GoogleTest and JUCE headers after it.
#include <X11/Xlib.h>

namespace
{
using namespace glorvak::test;

const juce::String offeredVersion ("999.0.0.1");

/** Where "Remind Me Later" lies in the automatic check's offer, from the offer's bottom centre,
    laid out by the program's own code. */
juce::Point<int> remindLaterFromBottomCentre()
{
    const ProgramLookAndFeelScope lookAndFeel;
    const auto message =
        common::updater::Updater::composeUpdateMessage (buildinfo::productVersion, offeredVersion, {});
    const auto offer = common::updater::Updater::makeUpdateDialog (message, true);
    const auto* button = platform::findButton (*offer, TRANS ("Remind Me Later"));

    if (button == nullptr)
        return {};

    return button->getBounds().getCentre() - juce::Point<int> (offer->getWidth() / 2, offer->getHeight());
}

/** The program's windows as the X server stacks them and sends the keys, read on the test's own
    connection, as another program (the window manager) reads them. */
class ServerView
{
public:
    ServerView()
        : display (XOpenDisplay (nullptr))
    {
    }

    bool isOpen() const { return display != nullptr; }

    /** The window the program's window lies in that is a child of the root: the window
        manager's frame round it; 0 when it has gone. */
    ::Window frameOf (::Window window) const
    {
        for (auto current = window; current != 0;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display.get(), current, &root, &parent, &children, &count) == 0)
                return 0;

            if (children != nullptr)
                XFree (children);

            if (parent == root)
                return current;

            current = parent;
        }

        return 0;
    }

    /** The place of each child of the root, bottom first, as X stacks them now. */
    juce::Array<::Window> stacking() const
    {
        juce::Array<::Window> order;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display.get(), DefaultRootWindow (display.get()), &root, &parent, &children,
                        &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
                order.add (children[i]);

            if (children != nullptr)
                XFree (children);
        }

        return order;
    }

    /** The window X sends the keys to now. */
    ::Window focus() const
    {
        ::Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display.get(), &focused, &revertTo);
        return focused;
    }

    /** How the offer and the chooser lie now, as one line for a failure message. */
    struct Look
    {
        bool offerMapped = false;
        bool offerHasKeys = false;
        bool offerOnTop = false; // its frame above the chooser's
        juce::String line;
    };

    Look look (::Window offer, ::Window chooser) const
    {
        Look now;
        const auto order = stacking();
        const auto offerFrame = offer != 0 ? frameOf (offer) : 0;
        const auto chooserFrame = frameOf (chooser);
        const auto focused = focus();
        const auto offerPlace = offerFrame != 0 ? order.indexOf (offerFrame) : -1;
        const auto chooserPlace = order.indexOf (chooserFrame);

        now.offerMapped = offerPlace >= 0;
        now.offerHasKeys =
            offer != 0 && (focused == offer || (offerFrame != 0 && frameOf (focused) == offerFrame));
        now.offerOnTop = now.offerMapped && offerPlace > chooserPlace;
        now.line << "offer " << (now.offerMapped ? (now.offerOnTop ? "above" : "BELOW") : "not yet mapped")
                 << " the chooser (stacking places " << offerPlace << " and " << chooserPlace << "), keys at "
                 << juce::String ((juce::pointer_sized_int)focused)
                 << (now.offerHasKeys     ? " (the offer)"
                     : focused == chooser ? " (the chooser)"
                                          : "");
        return now;
    }

private:
    struct Closer
    {
        void operator() (::Display* d) const { XCloseDisplay (d); }
    };

    std::unique_ptr<::Display, Closer> display;
};

::Window windowOf (const ProgramWindow& window)
{
    return (::Window)window.id.getLargeIntValue();
}

using UpdateOfferOverFileChooser = ChooserTest;
} // namespace

TEST_P (UpdateOfferOverFileChooser, AnUpdateOfferAnsweredOverTheFileChooserLeavesItCleanly)
{
    const auto remindLater = remindLaterFromBottomCentre();
    ASSERT_NE (remindLater, juce::Point<int>());

    LoopbackHttpServer server;
    std::unique_ptr<ProgramRun> started;
    ProgramWindow chooser;
    ASSERT_NO_FATAL_FAILURE (
        openBackupChooserWithTheOfferHeld (user, server, started, chooser, GetParam(), offeredVersion));
    auto& run = *started;
    server.release();

    const auto question = run.waitForWindowTitled (TRANS ("A new version is available"));
    ASSERT_TRUE (question.isValid()) << run.describeWindows();
    run.screenshot ("update-offer-over-file-chooser");

    // One click, as a hand gives it, and Return as soon as X sends the keys to the chooser again:
    // the chooser takes it and goes, within a double click's time of the click.
    ASSERT_TRUE (run.clickOnScreen (
        juce::Point<int> (question.bounds.getCentreX(), question.bounds.getBottom()) + remindLater));
    ASSERT_TRUE (run.waitUntil ([&] { return !ProgramRun::isShown (question); }))
        << describeWindowsAndChildren (run);
    ASSERT_TRUE (run.waitUntil ([&] { return ProgramRun::keyboardFocusWindowId() == chooser.id; }))
        << "X never sent the keys to the chooser again; they go to " << ProgramRun::keyboardFocusWindowId()
        << "\n"
        << describeWindowsAndChildren (run);
    ASSERT_TRUE (run.key ("Return"));
    ASSERT_TRUE (run.waitUntil ([&] { return !ProgramRun::isShown (chooser); }))
        << describeWindowsAndChildren (run);

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (run));
    const auto stray = strayOutputLines (run);
    EXPECT_TRUE (stray.isEmpty()) << stray.joinIntoString ("\n");
}

TEST_P (UpdateOfferOverFileChooser,
        AnUpdateOfferComingWhileTheUserClicksInTheFileChooserTakesTheKeysOnlyOnTop)
{
    const ServerView xServer;
    ASSERT_TRUE (xServer.isOpen());

    LoopbackHttpServer server;
    std::unique_ptr<ProgramRun> started;
    ProgramWindow chooser;
    ASSERT_NO_FATAL_FAILURE (
        openBackupChooserWithTheOfferHeld (user, server, started, chooser, GetParam(), offeredVersion));
    auto& run = *started;

    // The user works in the chooser: clicks beside its title, where nothing answers a click, while
    // the offer is on its way. The window manager takes every such click as the user's.
    const juce::Point<int> besideTitle (chooser.bounds.getX() + 40, chooser.bounds.getY() + 12);
    const auto offerTitle = TRANS ("A new version is available");
    ProgramWindow offer;
    juce::StringArray seen;
    bool hiddenWithKeys = false;

    const auto watch = [&]
    {
        const auto now = xServer.look (offer.isValid() ? windowOf (offer) : 0, windowOf (chooser));

        if (seen.isEmpty() || seen[seen.size() - 1] != now.line)
            seen.add (now.line);

        hiddenWithKeys = hiddenWithKeys || (now.offerHasKeys && !now.offerOnTop);
        return now;
    };

    ASSERT_TRUE (run.clickOnScreen (besideTitle));
    server.release();

    bool clicked = true;
    ASSERT_TRUE (run.waitUntil (
        [&]
        {
            clicked = clicked && run.clickOnScreen (besideTitle);
            watch();

            for (const auto& window : run.visibleWindows())
                if (ProgramRun::titleOf (window) == offerTitle)
                    offer = window;

            return !clicked || offer.isValid();
        }))
        << "the offer never showed:\n"
        << run.describeWindows();
    ASSERT_TRUE (clicked) << "a click on the chooser failed";

    // Until the window manager has taken the offer in and done all it was asked since.
    ASSERT_TRUE (waitForTheWindowManagerToCatchUp (
        [&] (const std::function<bool()>& condition)
        {
            return run.waitUntil (
                [&]
                {
                    watch();
                    return condition();
                });
        }));
    const auto settled = watch();
    run.screenshot ("update-offer-while-clicking-in-the-file-chooser");

    EXPECT_FALSE (hiddenWithKeys) << "X sent the keys to the offer while it lay beneath the chooser:\n"
                                  << seen.joinIntoString ("\n");
    EXPECT_TRUE (settled.offerOnTop) << "the offer lies beneath the chooser:\n" << seen.joinIntoString ("\n");

    if (!settled.offerOnTop)
    {
        // Return, typed at the chooser the user sees: it saves there, or goes nowhere.
        ASSERT_TRUE (run.key ("Return"));
        ASSERT_TRUE (
            run.waitUntil ([&] { return !ProgramRun::isShown (chooser) || !ProgramRun::isShown (offer); }))
            << run.describeWindows();
        EXPECT_TRUE (ProgramRun::isShown (offer)) << "Return answered the offer beneath the chooser";
        EXPECT_EQ (server.getNumRequests ("/updater.run"), 0) << "Return started the download, unseen";
    }
    else
    {
        // The offer the user sees answers Escape: "Remind Me Later", and the chooser stays.
        ASSERT_TRUE (run.key ("Escape"));
        ASSERT_TRUE (run.waitUntil ([&] { return !ProgramRun::isShown (offer); }))
            << "the offer on top did not answer Escape:\n"
            << run.describeWindows();
        EXPECT_TRUE (ProgramRun::isShown (chooser)) << run.describeWindows();
        EXPECT_EQ (server.getNumRequests ("/updater.run"), 0) << "Escape started the download";
    }

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (run));
}

INSTANTIATE_TEST_SUITE_P (Choosers, UpdateOfferOverFileChooser,
                          ::testing::Values (ChooserKind::desktop, ChooserKind::builtIn), chooserTestName);
