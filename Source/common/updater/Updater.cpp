/*
 * Runs the program's update cycle: an automatic check on the "Updater" thread after a short wait,
 * a manual check through Checker, a download through Downloader, then starting the downloaded
 * program and quitting. Results computed off the message thread reach it only through
 * MessageManager::callAsync with a weak reference, so an updater destroyed in between drops them.
 * Each new dialog replaces the one held in currentDialog. Options can be injected, and empty
 * launch or quit functions fall back to the real ones.
 */
#include "common/updater/Updater.h"

#include "common/AppInfo.h"
#include "common/AppSettingsSingleton.h"
#include "common/updater/UpdaterChecker.h"
#include "common/updater/UpdaterDownloader.h"
#include "common/updater/WebRequest.h"
#include "platform/DialogButtons.h"
#include "platform/DialogWindows.h"

#include <unistd.h>

namespace common::updater
{
namespace
{
// Starting a program happens in a child process where a failed exec goes unseen: what can be
// checked is checked before.
bool startProgram (const juce::StringArray& arguments)
{
    // An empty list or an empty program name fails at once, without starting anything.
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    // Only an absolute path is checked for an executable file here; a bare name such as "xdg-open"
    // is left to ChildProcess to resolve.
    if (juce::File::isAbsolutePath (arguments[0]))
    {
        const juce::File program (arguments[0]);

        if (!program.existsAsFile() || ::access (program.getFullPathName().toRawUTF8(), X_OK) != 0)
            return false;
    }

    juce::ChildProcess process;
    // Stream flags 0: none of the child's output is captured.
    return process.start (arguments, 0);
}

void quitApplication()
{
    // Without an application instance, as in a test, nothing happens.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

/** Every dialog of the updater starts here, held off the desktop: its parts come next, and its
    window is made once, at its final size (see platform::putOnDesktopAsBuilt). Message thread. */
std::unique_ptr<juce::AlertWindow> makeHeldOffDialog (const juce::String& title, const juce::String& message,
                                                      juce::MessageBoxIconType icon)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, message, icon);
    platform::holdOffDesktop (*dialog);
    return dialog;
}
} // namespace

//==============================================================================
Updater::Options Updater::Options::forThisProgram()
{
    Options options;
    options.updateInfoUrl = AppInfo::getUpdateInfoUrl();

    // Tests of the whole program answer the check from a server of their own.
    const auto loopbackAddress = AppInfo::loopbackAddressFromVariable ("GLORVAK_UPDATE_INFO_URL");

    // An address from the variable overrides the built-in one and allows plain http, but
    // isAcceptableAddress still limits that to host 127.0.0.1.
    if (loopbackAddress.isNotEmpty())
    {
        options.updateInfoUrl = loopbackAddress;
        options.allowLoopbackHttp = true;
    }

    options.productVersion = AppInfo::getProductVersion();
    options.downloadFolder = AppInfo::getTempFolder();
    options.launch = startProgram;
    options.quit = quitApplication;
    return options;
}

JUCE_IMPLEMENT_SINGLETON (Updater)

bool Updater::isOfferedByThisProgram()
{
    // Options are rebuilt on each call, so the variable is read anew every time.
    return Options::forThisProgram().updateInfoUrl.isNotEmpty();
}

Updater::Updater()
    : Updater (Options::forThisProgram())
{
}

Updater::Updater (Options optionsToUse)
    : juce::Thread ("Updater")
    , options (std::move (optionsToUse))
{
    // An injected Options may leave launch or quit empty; filling them here lets launchUpdater and
    // showLaunchFailed call them without a check.
    if (!options.launch)
        options.launch = startProgram;

    if (!options.quit)
        options.quit = quitApplication;

    // The weak reference's shared part is made here, on the message thread, so that the
    // "Updater" thread only ever copies it.
    juce::WeakReference<Updater> self (this);
}

Updater::~Updater()
{
    // No time-out: the wait between steps and the fetch both end on the exit signal (the request
    // watches this thread), and a thread killed at a deadline it missed for want of the CPU would
    // abort the program.
    stopThread (-1);
    clearSingletonInstance();

    // The checker's and downloader's threads end in their destructors; the dialogs go last.
    checker.reset();
    downloader.reset();
    currentDialog.reset();
}

AppSettings& Updater::getSettings() const
{
    // A null settings pointer means the process-wide store.
    if (options.settings != nullptr)
        return *options.settings;

    return *AppSettingsSingleton::getInstance();
}

//==============================================================================
void Updater::startAutomaticCheck()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!hasUpdateServer() || !getSettings().getAutoUpdate())
        return;

    // Calling startThread on a thread that already runs does nothing, so repeated calls never
    // start a second check.
    if (currentDialog != nullptr && currentDialog->isVisible())
        return;

    startThread();
}

void Updater::checkNow()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!hasUpdateServer() || isThreadRunning() || (currentDialog != nullptr && currentDialog->isVisible()) ||
        (checker != nullptr && checker->isThreadRunning()))
        return;

    // A new checker replaces the finished one; the check above guarantees that the old one's
    // thread has already ended.
    checker = std::make_unique<Checker> (*this);
    checker->launchThread();
}

bool Updater::isBusy() const
{
    return isThreadRunning() || (checker != nullptr && checker->isThreadRunning());
}

void Updater::run()
{
    // Four waits of 500 ms give about 2 s of delay, and stopThread's exit signal cuts any wait
    // short.
    for (int step = 0; step < 4 && !threadShouldExit(); ++step)
        wait (500);

    if (threadShouldExit())
        return; // shutting down: nobody would see the answer

    // Passing this thread lets the request watch its exit signal.
    auto info = fetchUpdateInfo (this);

    // The automatic check stays silent on a failed read, an offer that is not newer or an unusable
    // download address.
    if (info.has_value() && isNewerVersion (*info) && isAcceptableAddress (info->downloadUrl))
    {
        // The offer is copied into the message by value, so nothing on this thread is shared with
        // the message thread.
        juce::MessageManager::callAsync (
            [self = juce::WeakReference<Updater> (this), offered = *info]
            {
                if (self != nullptr)
                    self->offerUpdate (offered, true);
            });
    }
}

std::optional<UpdateInfo> Updater::fetchUpdateInfo (juce::Thread* thread) const
{
    const juce::URL address (options.updateInfoUrl);

    // A local file address skips the scheme and host rules; every other address must pass them.
    if (!address.isLocalFile() && !isAcceptableAddress (options.updateInfoUrl))
        return std::nullopt;

    const auto text =
        WebRequest::readText (address, options.checkTimeoutMs, options.maxDocumentBytes, thread);

    if (!text.has_value())
        return std::nullopt;

    // Parsing can still yield nothing, and the caller treats that like a failed read.
    return UpdateInfo::parse (*text);
}

bool Updater::isNewerVersion (const UpdateInfo& info) const
{
    return UpdateInfo::compareVersions (info.version, options.productVersion);
}

bool Updater::isAcceptableAddress (const juce::String& address) const
{
    // Anything that could hide the real host, or be read differently by two URL parsers, is out.
    if (address.containsAnyOf (" \t\r\n\\@") ||
        !address.containsOnly (
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]!$&'()*+,;=%"))
        return false;

    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto authority =
        address.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);

    if (host.isEmpty() || host.containsAnyOf ("?#"))
        return false;

    if (scheme == "https")
        return true;

    return options.allowLoopbackHttp && scheme == "http" && host == "127.0.0.1";
}

void Updater::checkFinished (const std::optional<UpdateInfo>& info)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!info.has_value())
    {
        showCheckFailed();
    }
    else if (!isNewerVersion (*info))
    {
        // The offer is kept even when it is not newer, so getLastOffer reflects the document just
        // read.
        offer = *info;
        showUpToDate();
    }
    else if (!isAcceptableAddress (info->downloadUrl))
    {
        // A newer version that cannot be fetched is a broken document, not "up to date".
        showCheckFailed();
    }
    else
    {
        // A manual check passes false, so a version the user skipped is still offered.
        offerUpdate (*info, false);
    }
}

//==============================================================================
juce::String Updater::composeUpdateMessage (const juce::String& currentVersion,
                                            const juce::String& offeredVersion,
                                            const juce::String& releaseNotes)
{
    const juce::String newLine ("\r\n");
    // Each text is translated with its "{version}" placeholder intact, then filled in.
    auto text = TRANS ("Current version: {version}").replace ("{version}", currentVersion) + newLine +
                TRANS ("New version: {version}").replace ("{version}", offeredVersion) + newLine + newLine;

    if (releaseNotes.isNotEmpty())
        text << TRANS ("Release Notes:") << newLine << releaseNotes << newLine << newLine;

    return text + TRANS ("Would you like to update now?");
}

void Updater::offerUpdate (const UpdateInfo& info, bool automatic)
{
    JUCE_ASSERT_MESSAGE_THREAD
    offer = info;

    auto& settings = getSettings();

    if (automatic)
    {
        const auto skipped = settings.getValue (SettingsKey::SkipThisVersion, {}).toString();

        // An empty stored value never matches, so nothing is skipped until the user picks "Skip
        // This Version".
        if (skipped.isNotEmpty() && skipped == offer.version)
            return;
    }

    // Notes are looked up only for the GUI language; without an entry for it the dialog shows no
    // notes at all.
    const auto notes = offer.releaseNotes.count (settings.getGuiLangId()) != 0
                           ? offer.releaseNotes.at (settings.getGuiLangId())
                           : juce::String();
    const auto message = composeUpdateMessage (options.productVersion, offer.version, notes);

    // The dialog is built in a later message, and its answer arrives only through
    // updateDialogAnswered.
    juce::MessageManager::callAsync (
        [self = juce::WeakReference<Updater> (this), message, automatic]
        {
            if (self == nullptr)
                return;

            // replaceDialog destroys any previous dialog, whose SafePointer then reads null.
            auto* dialog = self->replaceDialog (makeUpdateDialog (message, automatic));
            platform::enterModalState (
                *dialog,
                [self, window = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result)
                {
                    // A dialog deleted while it showed answers 0: nothing to do.
                    if (self == nullptr || window == nullptr)
                        return;

                    // The window is hidden, not deleted, since currentDialog still owns it.
                    window->setVisible (false);
                    self->updateDialogAnswered (result);
                });
        });
}

std::unique_ptr<juce::AlertWindow> Updater::makeUpdateDialog (const juce::String& message, bool automatic)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto dialog = makeHeldOffDialog (TRANS ("A new version is available"), message,
                                     juce::MessageBoxIconType::QuestionIcon);

    dialog->addButton (TRANS ("Update Now"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    platform::makeDefaultButton (*dialog, TRANS ("Update Now"));

    if (automatic)
    {
        // Escape and "Remind Me Later" both answer 0, which does nothing, so the next automatic
        // check offers the version again.
        dialog->addButton (TRANS ("Remind Me Later"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        dialog->addButton (TRANS ("Skip This Version"), 2);
    }
    else
    {
        dialog->addButton (TRANS ("Close"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    return dialog;
}

void Updater::updateDialogAnswered (int result)
{
    // 0 does nothing. 2 stores the version, which from then on silences only automatic offers of
    // it.
    if (result == 1)
        startDownload (offer.downloadUrl);
    else if (result == 2)
        getSettings().setValue (SettingsKey::SkipThisVersion, offer.version);
}

juce::AlertWindow* Updater::replaceDialog (std::unique_ptr<juce::AlertWindow> dialog)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentDialog = std::move (dialog);
    return currentDialog.get();
}

void Updater::dropFocusNoteAfterOutcome (std::shared_ptr<void> focusNote)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::MessageManager::callAsync ([focusNote = std::move (focusNote)] {});
}

void Updater::showMessage (const juce::String& title, const juce::String& message)
{
    // The dialog is built in a later message, and a destroyed updater shows nothing.
    juce::MessageManager::callAsync (
        [self = juce::WeakReference<Updater> (this), title, message]
        {
            if (self == nullptr)
                return;

            auto* dialog =
                self->replaceDialog (makeHeldOffDialog (title, message, juce::MessageBoxIconType::NoIcon));
            dialog->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
            platform::enterModalState (
                *dialog,
                [window = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int)
                {
                    // OK only hides the window; there is nothing to act on.
                    if (window != nullptr)
                        window->setVisible (false);
                });
        });
}

void Updater::showCheckFailed()
{
    showMessage (TRANS ("Unable to Check for Updates"),
                 TRANS ("Unable to retrieve update information.\r\nPlease try again later."));
}

void Updater::showUpToDate()
{
    showMessage (TRANS ("Up to Date"), TRANS ("No updates are currently available."));
}

void Updater::showDownloadError()
{
    showMessage (TRANS ("Download Error"), TRANS ("Download failed.\r\nPlease try again later."));
}

void Updater::showDownloadCanceled()
{
    showMessage (
        TRANS ("Download Canceled"),
        TRANS ("The updater download has been canceled.\r\nTo update again, select [Check for Updates] "
               "from the [Help] menu."));
}

//==============================================================================
bool Updater::startDownload (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (downloader != nullptr && downloader->isThreadRunning())
        return false;

    // The finished previous downloader is destroyed here.
    downloader = std::make_unique<Downloader> (*this);
    downloader->start (address);
    return true;
}

void Updater::launchUpdater (const juce::File& target)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (target != juce::File() && target.existsAsFile() && target.setExecutePermission (true) &&
        options.launch (juce::StringArray (target.getFullPathName())))
    {
        // The application quits only after the updater has started.
        options.quit();
        return;
    }

    showLaunchFailed (target);
}

void Updater::showLaunchFailed (const juce::File& target)
{
    // The dialog is shown directly, without a posted message; the caller is on the message thread.
    auto* dialog = replaceDialog (makeHeldOffDialog (
        TRANS ("Failed to Launch Updater"),
        TRANS ("The updater could not be launched automatically.\r\nPlease open the folder and run "
               "it manually."),
        juce::MessageBoxIconType::NoIcon));

    dialog->addButton (TRANS ("Open Folder"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    platform::makeDefaultButton (*dialog, TRANS ("Open Folder"));
    dialog->addButton (TRANS ("OK"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    platform::enterModalState (
        *dialog,
        [self = juce::WeakReference<Updater> (this),
         window = juce::Component::SafePointer<juce::AlertWindow> (dialog), target] (int result)
        {
            if (self == nullptr || window == nullptr)
                return;

            window->setVisible (false);

            // The file manager opens the folder; no shell sees the path.
            if (result == 1)
                self->options.launch (
                    juce::StringArray ("xdg-open", target.getParentDirectory().getFullPathName()));
        });
}
} // namespace common::updater
