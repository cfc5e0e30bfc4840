// The automatic update check's offer comes while File > Backup's "Save As" chooser shows, is
// answered with a click on "Remind Me Later", and Return then reaches the chooser at once: the
// chooser goes while the covers that keep the answering click from the windows beneath still lie
// over it. The program ends with 0 and writes nothing but its own lines (in the sanitizer build
// JUCE writes its assertions there too).

#include "program/ProgramSteps.h"

#include "common/updater/Updater.h"
#include "platform/DialogButtons.h"
#include "support/LoopbackHttpServer.h"

#include <BuildInfo.h>
#include <gtest/gtest.h>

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
} // namespace

TEST_F (ProgramTest, AnUpdateOfferAnsweredOverTheFileChooserLeavesItCleanly)
{
    const auto remindLater = remindLaterFromBottomCentre();
    ASSERT_NE (remindLater, juce::Point<int>());

    // The offer is held until the chooser shows, so that it comes over the chooser; blanks keep the
    // check from giving up meanwhile, however long the chooser takes on a busy machine.
    auto offer = LoopbackHttpServer::Response::text (
        200,
        R"({"version": ")" + offeredVersion + R"(", "download_url": {"linux": "http://127.0.0.1/u.run"}})");
    offer.hold = LoopbackHttpServer::Response::Hold::blanksBeforeBody;
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.setRoute ("/update-info.json", offer);
    user.setVariable (programVariables::updateInfoUrl, server.url ("/update-info.json"));

    ProgramRun run (user);
    ASSERT_TRUE (run.waitForMainWindow().isValid()) << run.output();
    ASSERT_TRUE (run.activate());
    ASSERT_TRUE (pickMenuItem (run, fileMenu, fileItemCount, backupItem));
    const auto chooser = run.waitForWindowTitled (TRANS ("Save As"));
    ASSERT_TRUE (chooser.isValid()) << run.describeWindows();

    ASSERT_TRUE (run.waitUntil ([&server] { return server.getNumRequests ("/update-info.json") >= 1; }));
    ASSERT_FALSE (server.clientGaveUp()) << "the check gave up before the chooser showed";
    server.release();

    const auto question = run.waitForWindowTitled (TRANS ("A new version is available"));
    ASSERT_TRUE (question.isValid()) << run.describeWindows();
    run.screenshot ("update-offer-over-file-chooser");

    // One click, as a hand gives it, and Return as soon as X sends the keys to the chooser again:
    // the chooser takes it and goes, within a double click's time of the click.
    ASSERT_TRUE (run.clickOnScreen (
        juce::Point<int> (question.bounds.getCentreX(), question.bounds.getBottom()) + remindLater));
    ASSERT_TRUE (run.waitUntil ([&] { return !ProgramRun::isShown (question); })) << run.describeWindows();
    ASSERT_TRUE (run.waitUntil ([&] { return ProgramRun::keyboardFocusWindowId() == chooser.id; }))
        << "X never sent the keys to the chooser again; they go to " << ProgramRun::keyboardFocusWindowId()
        << "\n"
        << run.describeWindows();
    ASSERT_TRUE (run.key ("Return"));
    ASSERT_TRUE (run.waitUntil ([&] { return !ProgramRun::isShown (chooser); })) << run.describeWindows();

    ASSERT_NO_FATAL_FAILURE (expectCleanEnd (run));
    const auto stray = strayOutputLines (run);
    EXPECT_TRUE (stray.isEmpty()) << stray.joinIntoString ("\n");
}
