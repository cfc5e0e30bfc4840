/*
 * Downloads the updater behind a progress window with Cancel, then hands the result to the owning
 * Updater. start runs on the message thread and checks the address, the file name and the folder
 * before anything runs. It also sets address, target and focusNote, which run and threadComplete
 * then use. run writes the answer through FileReplacer and records success. threadComplete
 * launches the file or reports the outcome with a dialog.
 */
#include "common/updater/UpdaterDownloader.h"

#include "common/AppInfo.h"
#include "common/FileReplacer.h"
#include "common/updater/WebRequest.h"
#include "platform/DialogWindows.h"

namespace common::updater
{
Updater::Downloader::Downloader (Updater& ownerToUse)
    // Cancel, the window closed at quit and the destructor wait for the thread without a time-out:
    // the transfer ends on the exit signal, and a thread killed at a deadline aborts the program.
    : juce::ThreadWithProgressWindow (TRANS ("Downloading updater..."), true, true, -1)
    , owner (ownerToUse)
{
}

Updater::Downloader::~Downloader()
{
    // The transfer watches this thread's exit signal, so the thread ends before anything it
    // uses goes away.
    stopThread (-1);
}

void Updater::Downloader::start (const juce::String& addressText)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isThreadRunning())
        return;

    address = juce::URL (addressText);
    // The file name comes from the address itself; an empty name means it was refused.
    const auto name = makeSafeFileName (address);
    const auto folder = owner.getOptions().downloadFolder;

    // Any refusal shows "Download Error" and starts no thread.
    if (!owner.isAcceptableAddress (addressText) || name.isEmpty() || folder == juce::File() ||
        !AppInfo::createPrivateFolder (folder))
    {
        owner.showDownloadError();
        return;
    }

    target = folder.getChildFile (name);

    // An old download of the same name must not be started in place of the new one.
    if (!target.deleteFile())
    {
        owner.showDownloadError();
        return;
    }

    // Cleared so a second start on this object never sees an earlier success.
    succeeded = false;
    focusNote = platform::noteFocusForModalWindow (*getAlertWindow()); // before the window shows
    launchThread();
}

void Updater::Downloader::run()
{
    // With no size known yet, the window shows "- MB" and a moving bar.
    setProgress (0, 0);

    const auto& options = owner.getOptions();
    succeeded = FileReplacer::replace (
        target,
        [&] (juce::OutputStream& out)
        {
            WebRequest request (address, options.downloadTimeoutMs, options.maxDownloadBytes, this);
            const auto outcome = request.readInto (out, [this] (juce::int64 done, juce::int64 total)
                                                   { setProgress (done, total); });
            // An exit signal that arrives after the last bytes still counts as failure, so a
            // cancelled transfer never replaces the target.
            return outcome == WebRequest::Outcome::ok && !threadShouldExit();
        });
}

void Updater::Downloader::threadComplete (bool userPressedCancel)
{
    if (userPressedCancel)
    {
        // On Cancel any file at the target is removed as well.
        target.deleteFile();
        owner.showDownloadCanceled();
    }
    else if (succeeded)
    {
        owner.launchUpdater (target);
    }
    else
    {
        owner.showDownloadError();
    }

    // Dropped only after the outcome dialog has been posted, so that dialog takes over the focus
    // note.
    dropFocusNoteAfterOutcome (std::move (focusNote));
}

void Updater::Downloader::setProgress (juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    // A total of zero or below means the size is unknown.
    const auto size = totalLength > 0 ? formatFileSize (totalLength) : juce::String ("- MB");
    setStatusMessage (TRANS ("Downloading the latest version.\r\nFile size : {bytes}\r\nThe application will "
                             "automatically close when the download is complete.")
                          .replace ("{bytes}", size));
    // For example, 512 of 2048 bytes gives 0.25; with an unknown total, -1.0 keeps the bar moving.
    ThreadWithProgressWindow::setProgress (totalLength > 0 ? (double)bytesDownloaded / (double)totalLength
                                                           : -1.0);
}

juce::String Updater::Downloader::formatFileSize (juce::int64 bytes)
{
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    auto value = (double)bytes;
    int unit = 0;

    // For example, 1536 bytes gives "1.5 KB" and 1023 gives "1023.0 B"; the loop stops at GB, unit
    // index 3.
    while (value >= 1024.0 && unit < 3)
    {
        value /= 1024.0;
        ++unit;
    }

    return juce::String::formatted ("%.1f ", value) + units[unit];
}

juce::String Updater::Downloader::makeSafeFileName (const juce::URL& address)
{
    // The query and fragment are cut off in case the subpath still holds them.
    const auto path = address.getSubPath (false)
                          .upToFirstOccurrenceOf ("?", false, false)
                          .upToFirstOccurrenceOf ("#", false, false);
    // A path ending in "/" leaves an empty segment, which is refused below.
    const auto segment = path.fromLastOccurrenceOf ("/", false, false).toStdString();

    // Decoded by hand: a decoded NUL, "/" or "\\" must be seen, not end or split the name.
    std::string bytes;

    // For example, "My%20Setup.run" decodes to "My Setup.run", which leaves as "My_Setup.run".
    for (size_t i = 0; i < segment.size(); ++i)
    {
        auto c = (unsigned char)segment[i];

        // A "%" without two hex digits after it stays a literal "%", which later becomes "_".
        if (c == '%' && i + 2 < segment.size() &&
            juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar)segment[i + 1]) >= 0 &&
            juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar)segment[i + 2]) >= 0)
        {
            c = (unsigned char)(juce::CharacterFunctions::getHexDigitValue (
                                    (juce::juce_wchar)segment[i + 1]) *
                                    16 +
                                juce::CharacterFunctions::getHexDigitValue (
                                    (juce::juce_wchar)segment[i + 2]));
            i += 2;
        }

        // Testing after decoding catches "%2F", "%5C" and "%00"; any one of them refuses the whole
        // name.
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return {};

        bytes += (char)c;
    }

    const auto name = juce::String::fromUTF8 (bytes.data(), (int)bytes.size());

    // "." and ".." are refused, and the 255-byte limit counts decoded bytes.
    if (name.isEmpty() || name.containsOnly (".") || bytes.size() > 255)
        return {};

    juce::String safe;

    // Each non-ASCII character becomes one "_".
    for (auto c : name)
    {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-';
        safe << (allowed ? c : (juce::juce_wchar)'_');
    }

    return safe;
}
} // namespace common::updater
