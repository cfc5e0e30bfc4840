/*
 * Drives the updater's dialogs on a live message loop against a loopback HTTP server that serves
 * both the update document and the file to download. The fixture builds each Updater with a launch
 * callback that records its arguments and returns a chosen result, a quit callback that only
 * counts, a temporary settings file and a fresh downloads folder under the home directory that
 * TearDown deletes. A test starts a check or a download, pumps messages until a dialog with the
 * expected title shows, reads its buttons and clicks one. It then checks the settings, the
 * recorded launches, the quit count and what is left on disk. Routes are set before the updater
 * asks for them, and each dialog is closed by pumping until it stops showing.
 */
#include "common/AppSettings.h"
#include "common/updater/Updater.h"

#include "support/LoopbackHttpServer.h"

#include "support/MessagePump.h"
#include "support/Screenshot.h"

#include <gmock/gmock.h>

#include <unistd.h>

using common::updater::Updater;
using glorvak::test::LoopbackHttpServer;

namespace
{
using glorvak::test::pumpMessagesUntil;
using glorvak::test::screenshot;

// Builds a document offering the given version, with the given address as the Linux download and
// fixed Windows address and notes. The text goes through juce::JSON and back, so the body served
// is the library's own serialisation. Version and address are pasted in unescaped, so they must
// not contain quotes.
juce::String documentOffering (const juce::String& version, const juce::String& address)
{
    return juce::JSON::toString (juce::JSON::parse (
        "{ \"version\": \"" + version +
        "\", \"download_url\": { \"win\": \"https://example.com/setup.exe\", \"linux\": \"" + address +
        "\" }, \"release_notes\": { \"en\": \"Faster export.\\r\\nNew pads.\" } }"));
}

// Collects the text of the window's direct TextButton children in child order. Callers compare the
// result with an ordered StringArray, so the order of the buttons is part of what they check.
juce::StringArray buttonTexts (juce::AlertWindow& window)
{
    juce::StringArray texts;

    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

// Each test gets a new server, settings file and downloads folder, so routes, a skipped version or
// leftover files never carry over from one test to the next.
class UpdaterGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name not yet in use, so files from earlier runs cannot
        // skew the child counts the tests make. The folder is only named here, not created.
        downloads = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                        .getNonexistentChildFile ("downloads", "");
        settings = std::make_unique<common::AppSettings> (settingsFile.getFile(), juce::File());
        // By default the update document offers 1.0.1.0001, which is newer than the 1.0.0.0336
        // that makeUpdater reports, and points at the route set just below.
        serveDocument (documentOffering ("1.0.1.0001", server.url ("/files/glorvak-updater.run")));

        // The "program" to download is a two-line shell script; the Update Now test compares the
        // saved file with this exact text.
        LoopbackHttpServer::Response program =
            LoopbackHttpServer::Response::text (200, "#!/bin/sh\nexit 0\n");
        server.setRoute ("/files/glorvak-updater.run", program);
    }

    // Only the downloads folder needs removing here; the settings file goes with its
    // TemporaryFile.
    void TearDown() override { downloads.deleteRecursively(); }

    // Replaces the document route. Tests call this before makeUpdater so the next check sees the
    // new text and status.
    void serveDocument (const juce::String& text, int status = 200)
    {
        server.setRoute ("/update-info.json", LoopbackHttpServer::Response::text (status, text));
    }

    // An empty infoPath leaves updateInfoUrl empty, which the tests use to mean "no update
    // server". allowLoopbackHttp is what lets the updater speak plain HTTP to the loopback server
    // at all.
    std::unique_ptr<Updater> makeUpdater (const juce::String& infoPath = "/update-info.json")
    {
        Updater::Options options;
        options.updateInfoUrl = infoPath.isEmpty() ? juce::String() : server.url (infoPath);
        options.productVersion = "1.0.0.0336";
        options.downloadFolder = downloads;
        options.settings = settings.get();
        options.allowLoopbackHttp = true;
        // Nothing is started: the arguments are stored in order and the result comes from
        // launchSucceeds, so a test can make the launch fail without a real process.
        options.launch = [this] (const juce::StringArray& arguments)
        {
            launches.add (arguments);
            return launchSucceeds;
        };
        options.quit = [this] { ++quits; };
        return std::make_unique<Updater> (std::move (options));
    }

    // The updater's dialog once it shows with this title; null (and a failure) otherwise.
    static juce::AlertWindow* waitForDialog (Updater& updater, const juce::String& title)
    {
        // Waits for the current dialog to show with exactly this title. A dialog with another
        // title keeps the wait going until pumpMessagesUntil gives up.
        const bool shown = pumpMessagesUntil (
            [&]
            {
                auto* dialog = updater.getCurrentDialog();
                return dialog != nullptr && dialog->isShowing() && dialog->getName() == title;
            });

        // On failure the message names whatever dialog is current, which is usually the quickest
        // clue to the path the updater took.
        EXPECT_TRUE (shown) << "no dialog \"" << title << "\"; current: "
                            << (updater.getCurrentDialog() != nullptr ? updater.getCurrentDialog()->getName()
                                                                      : juce::String ("none"));
        return shown ? updater.getCurrentDialog() : nullptr;
    }

    // Runs the automatic check to its end; true when it showed the update dialog.
    bool automaticCheckOffersUpdate (Updater& updater)
    {
        // Being busy right after the call shows the check really started. A switched-off or
        // server-less check stays idle, as the silent-check test shows.
        updater.startAutomaticCheck();
        EXPECT_TRUE (updater.isBusy());
        // The check runs on its own thread. Once the thread has ended, any dialog it produced has
        // only been posted, so the queue is flushed before looking.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return !updater.isThreadRunning(); }));
        glorvak::test::deliverQueuedMessages(); // the dialog is posted to the message thread
        auto* dialog = updater.getCurrentDialog();
        // A silent outcome returns false instead of failing, so callers can assert either result.
        return dialog != nullptr && dialog->isShowing();
    }

    LoopbackHttpServer server;
    juce::TemporaryFile settingsFile{".json"};
    std::unique_ptr<common::AppSettings> settings;
    juce::File downloads;
    // One entry per call to the launch callback, in call order: first the updater's start, then
    // any "Open Folder".
    juce::Array<juce::StringArray> launches;
    bool launchSucceeds = true;
    // Counts calls to the quit callback; the successful update expects exactly one.
    int quits = 0;
};
} // namespace

// An automatic check that finds a newer version offers three choices. "Remind Me Later" writes no
// skip setting and launches nothing.
TEST_F (UpdaterGui, AutomaticCheckOffersANewerVersionWithThreeChoices)
{
    auto updater = makeUpdater();
    ASSERT_TRUE (automaticCheckOffersUpdate (*updater));

    auto* dialog = waitForDialog (*updater, "A new version is available");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (buttonTexts (*dialog),
               juce::StringArray ("Update Now", "Remind Me Later", "Skip This Version"));
    EXPECT_EQ (updater->getLastOffer().version, "1.0.1.0001");
    screenshot ("update-dialog-automatic");

    // While it shows, neither check starts again.
    updater->checkNow();
    // While the offer is showing, both kinds of check are refused, so the updater stays idle.
    updater->startAutomaticCheck();
    EXPECT_FALSE (updater->isBusy());

    dialog->triggerButtonClick ("Remind Me Later");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !dialog->isShowing(); }));
    // A void value means the skip key was never written.
    EXPECT_TRUE (settings->getValue (common::SettingsKey::SkipThisVersion, {}).isVoid());
    EXPECT_TRUE (launches.isEmpty());
}

// Each case is a reason the automatic check must not bother the user: same or older version, an
// error status, a truncated document, or a plain-http download address that is not loopback.
TEST_F (UpdaterGui, AutomaticCheckStaysSilentUnlessANewerVersionIsReadable)
{
    const struct
    {
        const char* what;
        juce::String document;
        int status;
    } cases[] = {
        {"equal version", documentOffering ("1.0.0.0336", server.url ("/files/u.run")), 200},
        {"older version", documentOffering ("1.0.0.0335", server.url ("/files/u.run")), 200},
        {"404", documentOffering ("1.0.1.0001", server.url ("/files/u.run")), 404},
        {"500", documentOffering ("1.0.1.0001", server.url ("/files/u.run")), 500},
        {"malformed", "{ \"version\": \"1.0.1.0001\"", 200},
        {"plain http", documentOffering ("1.0.1.0001", "http://example.com/u.run"), 200},
    };

    // Each case serves its document on the same route, then builds a new updater so nothing is
    // left from the previous case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        serveDocument (c.document, c.status);
        auto updater = makeUpdater();
        EXPECT_FALSE (automaticCheckOffersUpdate (*updater));
    }

    // Switched off, or no server configured: no check at all.
    settings->setAutoUpdate (false);
    auto updater = makeUpdater();
    updater->startAutomaticCheck();
    EXPECT_FALSE (updater->isBusy());
    // Auto-update is switched back on, so only the missing server can explain why the second
    // updater stays idle.
    settings->setAutoUpdate (true);
    auto withoutServer = makeUpdater ({});
    withoutServer->startAutomaticCheck();
    EXPECT_FALSE (withoutServer->isBusy());
}

// "Skip This Version" stores the offered version. A later automatic check for that same version
// stays silent, a manual check still offers it, and a newer version is offered again
// automatically.
TEST_F (UpdaterGui, SkippedVersionSilencesOnlyTheAutomaticCheckForThatVersion)
{
    {
        auto updater = makeUpdater();
        ASSERT_TRUE (automaticCheckOffersUpdate (*updater));
        auto* dialog = waitForDialog (*updater, "A new version is available");
        ASSERT_NE (dialog, nullptr);
        dialog->triggerButtonClick ("Skip This Version");
        // The setting is written after the click is handled through the message loop, so the test
        // waits until it appears as a string.
        ASSERT_TRUE (pumpMessagesUntil (
            [&] { return settings->getValue (common::SettingsKey::SkipThisVersion, {}).isString(); }));
        EXPECT_EQ (settings->getValue (common::SettingsKey::SkipThisVersion, {}).toString(), "1.0.1.0001");
    }

    // The new updater shares the fixture's settings, so it reads the stored skip value.
    EXPECT_FALSE (automaticCheckOffersUpdate (*makeUpdater()));

    // The manual check still offers it, with "Update Now" and "Close".
    auto manual = makeUpdater();
    // A manual check ignores the skipped version and offers it with "Update Now" and "Close"
    // instead of three choices.
    manual->checkNow();
    auto* offered = waitForDialog (*manual, "A new version is available");
    ASSERT_NE (offered, nullptr);
    EXPECT_EQ (buttonTexts (*offered), juce::StringArray ("Update Now", "Close"));
    screenshot ("update-dialog-manual");
    offered->triggerButtonClick ("Close");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !offered->isShowing(); }));

    // The next version is offered again.
    serveDocument (documentOffering ("1.0.1.0002", server.url ("/files/glorvak-updater.run")));
    EXPECT_TRUE (automaticCheckOffersUpdate (*makeUpdater()));
}

// Each case with a server must end with a single-button dialog: "Up to Date" for a same or older
// version, "Unable to Check for Updates" for error statuses, non-JSON, an object without a
// version, or a plain-http download.
TEST_F (UpdaterGui, ManualCheckWithAServerAlwaysEndsWithADialogAndWithoutOneDoesNothing)
{
    const struct
    {
        const char* what;
        juce::String document;
        int status;
        const char* title;
    } cases[] = {
        {"equal version", documentOffering ("1.0.0.0336", server.url ("/files/u.run")), 200, "Up to Date"},
        {"older version", documentOffering ("1.0.0.0100", server.url ("/files/u.run")), 200, "Up to Date"},
        {"404", documentOffering ("1.0.1.0001", server.url ("/files/u.run")), 404,
         "Unable to Check for Updates"},
        {"500", documentOffering ("1.0.1.0001", server.url ("/files/u.run")), 500,
         "Unable to Check for Updates"},
        {"malformed", "<html>Service Unavailable</html>", 200, "Unable to Check for Updates"},
        {"empty object", "{}", 200, "Unable to Check for Updates"},
        {"plain http download", documentOffering ("1.0.1.0001", "http://example.com/u.run"), 200,
         "Unable to Check for Updates"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        serveDocument (c.document, c.status);
        auto updater = makeUpdater();
        updater->checkNow();
        // Busy as soon as it starts, and idle again (line below) once its result is shown.
        EXPECT_TRUE (updater->isBusy());

        auto* dialog = waitForDialog (*updater, c.title);
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ("OK"));
        EXPECT_FALSE (updater->isBusy());

        if (juce::String (c.what) == "500")
            screenshot ("unable-to-check");

        dialog->triggerButtonClick ("OK");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !dialog->isShowing(); }));
    }

    // Without a server there is nothing to ask and nothing to report: a dialog would be posted
    // ahead of the marker, so once the marker has run none came.
    auto withoutServer = makeUpdater ({});
    withoutServer->checkNow();
    EXPECT_FALSE (withoutServer->isBusy());
    bool markerRan = false;
    // callAsync queues the marker after anything checkNow may have posted, so by the time it has
    // run, any such message has been handled.
    juce::MessageManager::callAsync ([&markerRan] { markerRan = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&markerRan] { return markerRan; }));
    EXPECT_EQ (withoutServer->getCurrentDialog(), nullptr);

    // A slow server: the progress window stays until the answer is in.
    auto slow = LoopbackHttpServer::Response::text (
        200, documentOffering ("1.0.0.0336", server.url ("/files/u.run")));
    // midBody makes the server send part of the body and then wait until release() is called,
    // which keeps the check in progress.
    slow.hold = LoopbackHttpServer::Response::Hold::midBody;
    server.setRoute ("/slow.json", slow);
    auto patient = makeUpdater ("/slow.json");
    patient->checkNow();
    // Waiting for the request means the check has begun, and with it the progress window.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getNumRequests ("/slow.json") > 0; }));
    auto* progress =
        dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getName(), "Checking for Updates...");
    // The progress window of a check has no buttons, so it cannot be dismissed until an answer
    // arrives.
    EXPECT_EQ (progress->getNumButtons(), 0);
    screenshot ("checking-for-updates");
    // Once released, the rest of the body arrives; it offers the current version, so the check
    // ends with "Up to Date".
    server.release();
    EXPECT_NE (waitForDialog (*patient, "Up to Date"), nullptr);
}

// "Update Now" saves the file under its own name, launches it with its full path as the only
// argument, and then quits once.
TEST_F (UpdaterGui, UpdateNowDownloadsStartsTheUpdaterAndQuits)
{
    auto updater = makeUpdater();
    updater->checkNow();
    auto* dialog = waitForDialog (*updater, "A new version is available");
    ASSERT_NE (dialog, nullptr);
    dialog->triggerButtonClick ("Update Now");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return quits > 0; }));
    const auto target = downloads.getChildFile ("glorvak-updater.run");
    ASSERT_EQ (launches.size(), 1);
    EXPECT_EQ (launches[0], juce::StringArray (target.getFullPathName()));
    EXPECT_EQ (target.loadFileAsString(), "#!/bin/sh\nexit 0\n");
    // access with X_OK returning 0 means the saved file has been made executable.
    EXPECT_EQ (::access (target.getFullPathName().toRawUTF8(), X_OK), 0);
    // A single child, the updater itself, shows no temporary file is left from the download.
    EXPECT_EQ (downloads.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left
    EXPECT_EQ (quits, 1);
}

// A 404, a hostile file name and a plain-http address each end in "Download Error", with nothing
// left on disk, nothing launched and no quit.
TEST_F (UpdaterGui, FailedDownloadsAreReportedAndLeaveNothingBehind)
{
    auto updater = makeUpdater();

    // An old download of the same name is replaced, never started instead.
    downloads.getChildFile ("glorvak-updater.run").create();
    server.setRoute ("/files/glorvak-updater.run", LoopbackHttpServer::Response::text (404, "no such file"));
    // startDownload returns true once the download is accepted, even though the transfer itself
    // fails later.
    ASSERT_TRUE (updater->startDownload (server.url ("/files/glorvak-updater.run")));
    auto* error = waitForDialog (*updater, "Download Error");
    ASSERT_NE (error, nullptr);
    screenshot ("download-error");
    EXPECT_EQ (downloads.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    error->triggerButtonClick ("OK");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !error->isShowing(); }));

    // Hostile names and plain addresses are refused before anything is fetched.
    for (const auto* path : {"/files/..%2F..%2F.profile", "/files/..", "/files/"})
    {
        SCOPED_TRACE (path);
        // These names are accepted as requests but refused by the file-name check, which the zero
        // request count below confirms.
        ASSERT_TRUE (updater->startDownload (server.url (path)));
        auto* refused = waitForDialog (*updater, "Download Error");
        ASSERT_NE (refused, nullptr);
        refused->triggerButtonClick ("OK");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !refused->isShowing(); }));
        EXPECT_EQ (server.getNumRequests (juce::String (path).upToFirstOccurrenceOf ("?", false, false)), 0);
    }

    // A copy of the test options with loopback HTTP switched off acts like the product, which
    // refuses any plain-http address.
    Updater::Options productOptions = updater->getOptions();
    productOptions.allowLoopbackHttp = false;
    Updater product (productOptions);
    server.setRoute ("/files/plain.run", LoopbackHttpServer::Response::text (200, "x"));
    product.startDownload (server.url ("/files/plain.run"));
    EXPECT_NE (waitForDialog (product, "Download Error"), nullptr);
    EXPECT_EQ (server.getNumRequests ("/files/plain.run"), 0);

    EXPECT_TRUE (launches.isEmpty());
    EXPECT_EQ (quits, 0);
}

// Cancelling a download that is still running shows "Download Canceled" and removes the partial
// file.
TEST_F (UpdaterGui, CancelDeletesThePartialDownload)
{
    // A 200000-byte body held partway, so the download is still running when Cancel is clicked.
    auto held = LoopbackHttpServer::Response::text (200, juce::String::repeatedString ("x", 200000));
    held.hold = LoopbackHttpServer::Response::Hold::midBody;
    server.setRoute ("/files/big-updater.run", held);

    auto updater = makeUpdater();
    ASSERT_TRUE (updater->startDownload (server.url ("/files/big-updater.run")));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getNumRequests ("/files/big-updater.run") > 0; }));

    // A second "Update Now" while it runs does nothing.
    EXPECT_FALSE (updater->startDownload (server.url ("/files/big-updater.run")));

    auto* progress =
        dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getName(), "Downloading updater...");
    screenshot ("downloading");

    // Cancel is the progress window's button; the cancellation ends with its own dialog and an
    // empty downloads folder.
    progress->triggerButtonClick ("Cancel");
    auto* canceled = waitForDialog (*updater, "Download Canceled");
    ASSERT_NE (canceled, nullptr);
    screenshot ("download-canceled");
    EXPECT_EQ (downloads.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (launches.isEmpty());
}

// When launching fails, the downloaded file is kept, the program does not quit, and the dialog
// offers to open the folder.
TEST_F (UpdaterGui, AnUpdaterThatCannotStartIsReportedAndTheProgramKeepsRunning)
{
    launchSucceeds = false;
    auto updater = makeUpdater();
    ASSERT_TRUE (updater->startDownload (server.url ("/files/glorvak-updater.run")));
    auto* failed = waitForDialog (*updater, "Failed to Launch Updater");
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (buttonTexts (*failed), juce::StringArray ("Open Folder", "OK"));
    screenshot ("failed-to-launch");
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (downloads.getChildFile ("glorvak-updater.run").existsAsFile());

    failed->triggerButtonClick ("Open Folder");
    // "Open Folder" goes through the same launch callback, so it becomes the second recorded
    // launch: xdg-open with the folder path.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return launches.size() == 2; }));
    EXPECT_EQ (launches[1], juce::StringArray ("xdg-open", downloads.getFullPathName()));
}

TEST_F (UpdaterGui, TheRealLauncherRefusesWhatCannotRun)
{
    // Default launcher: a file without the right to run it is refused before any process starts.
    Updater::Options options = Updater::Options::forThisProgram();
    juce::TemporaryFile notAProgram (".run");
    ASSERT_TRUE (notAProgram.getFile().replaceWithText ("data"));
    // The launcher returns false for a file with no execute permission, a missing file and an
    // empty argument list.
    EXPECT_FALSE (options.launch (juce::StringArray (notAProgram.getFile().getFullPathName())));
    EXPECT_FALSE (options.launch (juce::StringArray (downloads.getChildFile ("missing").getFullPathName())));
    EXPECT_FALSE (options.launch ({}));
}
