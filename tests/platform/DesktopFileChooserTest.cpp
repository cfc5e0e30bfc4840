#include "platform/DesktopFileChooser.h"

#include "platform/ChildProcesses.h"
#include "support/MessagePump.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using glorvak::test::pumpMessagesUntil;
using glorvak::test::ScratchFolder;
using platform::DesktopFileChooser;
using Program = DesktopFileChooser::Program;
using Kind = DesktopFileChooser::Outcome::Kind;

namespace
{
/** Writes an executable shell script (the test's stand-in for a chooser) and returns it. */
juce::File writeScript (const juce::File& file, const juce::String& body)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    file.setExecutePermission (true);
    return file;
}

/** The test program's children that have ended but were never reaped, but for JUCE's own: when
    the test program starts, JUCE asks gsettings for the desktop's theme and lets go of the child
    if the answer takes more than 200 ms, as it does on a busy machine. The program reaps those
    (ForgottenChildReaper); this test program does not, and they are none of the chooser's. */
std::vector<pid_t> defunctChildren()
{
    std::vector<pid_t> defunct;
    for (const auto& child : platform::childProcessesOf (getpid()))
        if (child.state == 'Z' && child.name != "gsettings")
            defunct.push_back (child.pid);
    return defunct;
}
} // namespace

TEST (DesktopFileChooser, FindsTheDesktopsChooserOnThePath)
{
    ScratchFolder scratch;
    const auto zenityOnly = scratch.child ("zenity-only");
    const auto kdialogOnly = scratch.child ("kdialog-only");
    const auto both = scratch.child ("both");
    const auto notExecutable = scratch.child ("not-executable");
    writeScript (zenityOnly.getChildFile ("zenity"), "exit 0");
    writeScript (kdialogOnly.getChildFile ("kdialog"), "exit 0");
    writeScript (both.getChildFile ("zenity"), "exit 0");
    writeScript (both.getChildFile ("kdialog"), "exit 0");
    notExecutable.createDirectory();
    notExecutable.getChildFile ("zenity").replaceWithText ("not a program");
    notExecutable.getChildFile ("kdialog").createDirectory(); // a folder, not a program

    const auto path = [] (const juce::File& folder) { return folder.getFullPathName(); };
    const struct
    {
        juce::String searchPath;
        bool kdeSession;
        std::optional<Program> expected;
    } cases[] = {
        {path (zenityOnly), false, Program::zenity},
        {path (zenityOnly), true, Program::zenity},
        {path (kdialogOnly), false, Program::kdialog},
        {path (both), false, Program::zenity},
        {path (both), true, Program::kdialog},
        {"::" + path (notExecutable) + ":" + path (zenityOnly), false, Program::zenity},
        {path (notExecutable), false, std::nullopt},
        {path (scratch.child ("missing")), true, std::nullopt},
        {"", false, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.searchPath + (c.kdeSession ? " (KDE)" : ""));
        EXPECT_EQ (DesktopFileChooser::findProgram (c.searchPath, c.kdeSession), c.expected);
    }
}

TEST (DesktopFileChooser, CommandLinesNameEveryPlaceWholeAndReadNoTitleAsAnOption)
{
    ScratchFolder scratch;
    const auto folder = scratch.child (juce::CharPointer_UTF8 ("Sicherungen \xc3\xa4 -x"));
    ASSERT_TRUE (folder.createDirectory());
    const auto proposed = folder.getChildFile ("GLORVAK Sample Manager_backup_20261215.zip");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const struct
    {
        Program program;
        platform::FileChooserRequest request;
        juce::uint64 owner;
        juce::StringArray expected;
    } cases[] = {
        {Program::zenity,
         {"Save As", proposed, "*.zip", true},
         4194317,
         {"zenity", "--file-selection", "--title=Save As", "--modal", "--attach=4194317", "--save",
          "--file-filter=*.zip", "--filename=" + proposed.getFullPathName()}},
        {Program::zenity,
         {"--help", folder, "*.zip", false},
         0,
         {"zenity", "--file-selection", "--title=--help", "--file-filter=*.zip",
          "--filename=" + folder.getFullPathName() + "/"}},
        // A proposed file in a folder that is gone, and a folder that is gone: the home folder.
        {Program::zenity,
         {"Save As", scratch.child ("gone/backup.zip"), "*", true},
         7,
         {"zenity", "--file-selection", "--title=Save As", "--modal", "--attach=7", "--save",
          "--filename=" + home.getChildFile ("backup.zip").getFullPathName()}},
        {Program::zenity,
         {"Open", scratch.child ("gone"), "", false},
         0,
         {"zenity", "--file-selection", "--title=Open", "--filename=" + home.getFullPathName() + "/"}},
        {Program::kdialog,
         {"Save As", proposed, "*.zip", true},
         4194317,
         {"kdialog", "--title", "Save As", "--attach", "4194317", "--getsavefilename",
          proposed.getFullPathName(), "*.zip"}},
        {Program::kdialog,
         {"Open", folder, "", false},
         0,
         {"kdialog", "--title", "Open", "--getopenfilename", folder.getFullPathName() + "/", "*"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected.joinIntoString (" "));
        EXPECT_EQ (DesktopFileChooser::commandLine (c.program, c.request, c.owner), c.expected);
    }
}

TEST (DesktopFileChooser, ReadsWhatTheChooserAnswered)
{
    const auto exited = [] (int code) { return code << 8; }; // a wait status, as waitpid gives it
    const auto killed = SIGKILL;
    const juce::String chosen (juce::CharPointer_UTF8 ("/home/u/Sicherung \xc3\xa4.zip"));
    const juce::String withLineEnd ("/tmp/dir/a\nb.zip");

    const struct
    {
        const char* what;
        juce::String output;
        int status;
        bool showedWindow;
        Kind kind;
        juce::File file;
    } cases[] = {
        {"chosen", chosen + "\n", exited (0), true, Kind::chosen, juce::File (chosen)},
        {"chosen, no line end", chosen, exited (0), true, Kind::chosen, juce::File (chosen)},
        {"a name with a line end", withLineEnd + "\n", exited (0), true, Kind::chosen,
         juce::File (withLineEnd)},
        {"a name ending in a line end", withLineEnd + "\n\n", exited (0), true, Kind::chosen,
         juce::File (withLineEnd + "\n")},
        {"a name ending in a space", "/tmp/dir/b.zip \n", exited (0), true, Kind::chosen,
         juce::File ("/tmp/dir/b.zip ")},
        {"nothing printed", "", exited (0), true, Kind::cancelled, {}},
        {"only the line end", "\n", exited (0), true, Kind::cancelled, {}},
        {"a relative path", "backup.zip\n", exited (0), true, Kind::failed, {}},
        {"a relative path after a line end", "\n/tmp/b.zip\n", exited (0), true, Kind::failed, {}},
        {"cancelled", "", exited (1), true, Kind::cancelled, {}},
        {"1 and no window ever: no display", "", exited (1), false, Kind::failed, {}},
        {"no display (kdialog)", "", exited (255), false, Kind::failed, {}},
        {"not started", "", exited (127), false, Kind::failed, {}},
        {"killed", chosen + "\n", killed, true, Kind::failed, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::MemoryBlock output (c.output.toRawUTF8(), c.output.getNumBytesAsUTF8());
        const auto outcome = DesktopFileChooser::readOutcome (output, c.status, c.showedWindow);
        EXPECT_EQ (outcome.kind, c.kind);
        EXPECT_EQ (outcome.file, c.file);
    }

    // A path holds no zero byte: output with one is no answer.
    const char withZero[] = "/tmp/a.zip\0/etc/passwd\n";
    EXPECT_EQ (DesktopFileChooser::readOutcome (juce::MemoryBlock (withZero, sizeof (withZero) - 1),
                                                exited (0), true)
                   .kind,
               Kind::failed);
}

//==============================================================================
class DesktopFileChooserRun : public ::testing::Test
{
protected:
    /** Starts a stand-in chooser whose body the test gives; its arguments are the test's. */
    bool start (const juce::String& body, const juce::StringArray& arguments = {})
    {
        juce::StringArray command (writeScript (scratch.child ("chooser"), body).getFullPathName());
        command.addArray (arguments);
        chooser = std::make_unique<DesktopFileChooser> ([this] (const DesktopFileChooser::Outcome& o)
                                                        { outcome = o; });
        return chooser->start (command);
    }

    bool waitForTheEnd()
    {
        return pumpMessagesUntil ([this] { return outcome.has_value(); });
    }

    ScratchFolder scratch;
    std::unique_ptr<DesktopFileChooser> chooser;
    std::optional<DesktopFileChooser::Outcome> outcome;
};

TEST_F (DesktopFileChooserRun, GivesTheChosenFileAndLeavesNeitherChildNorWorkingFolderBehind)
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    const auto chosen = scratch.child (juce::CharPointer_UTF8 ("\xe3\x83\x90\xe3\x83\x83\xe3\x82\xaf.zip"));
    const auto seen = scratch.child ("seen.txt");

    // What the chooser sees of the program: its arguments as given, no input, and none of the
    // program's own descriptors (one is left open across exec here on purpose).
    const auto inherited = open ("/dev/null", O_RDONLY);
    ASSERT_GE (inherited, 0);
    const auto seenPath = seen.getFullPathName();
    ASSERT_TRUE (start ("printf '%s|' \"$@\" > '" + seenPath + "'; readlink /proc/$$/fd/0 >> '" + seenPath +
                            "'; [ -e /proc/$$/fd/" + juce::String (inherited) + " ] && echo inherited >> '" +
                            seenPath + "'; cd /; printf '%s\\n' \"$1\"",
                        {chosen.getFullPathName(), "--title=a b"}));
    close (inherited);
    const auto pid = chooser->getProcessId();
    EXPECT_GT (pid, 0);
    ASSERT_TRUE (waitForTheEnd());

    EXPECT_EQ (outcome->kind, Kind::chosen);
    EXPECT_EQ (outcome->file, chosen);
    EXPECT_FALSE (chooser->isRunning());
    EXPECT_EQ (seen.loadFileAsString(), chosen.getFullPathName() + "|--title=a b|/dev/null\n");
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingFolder);
    EXPECT_EQ (waitpid (pid, nullptr, WNOHANG), -1) << "the chooser was reaped";
}

// Stand-ins that end as the desktop's choosers end when they cannot be one. None shows a window,
// so zenity's 1 (its Cancel's code, and its code when it cannot open its display) is a failure
// too: the program's own chooser then shows, and Backup never does nothing. A cancel comes only
// from a chooser that showed its window (DesktopFileChooserGuiTest.cpp).
TEST_F (DesktopFileChooserRun, AChooserThatNeverShowedAWindowFailed)
{
    const struct
    {
        const char* body;
        Kind kind;
    } cases[] = {
        {"echo 'cannot open display' >&2; exit 1", Kind::failed},
        {"exit 1", Kind::failed},
        {"echo 'cannot open display' >&2; exit 255", Kind::failed},
        {"kill -TERM $$", Kind::failed},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        outcome.reset();
        ASSERT_TRUE (start (c.body));
        ASSERT_TRUE (waitForTheEnd());
        EXPECT_EQ (outcome->kind, c.kind);
    }
}

TEST_F (DesktopFileChooserRun, AChooserStillOpenIsKilledAndReapedWithoutAnAnswer)
{
    ASSERT_TRUE (start ("echo /tmp/half; exec sleep 600"));
    const auto pid = chooser->getProcessId();
    ASSERT_TRUE (pumpMessagesUntil (
        [pid] {
            return juce::File ("/proc/" + juce::String (pid) + "/cmdline")
                .loadFileAsString()
                .startsWith ("sleep");
        }));

    chooser.reset();

    EXPECT_FALSE (outcome.has_value()) << "no answer from a chooser closed by the program";
    EXPECT_EQ (defunctChildren(), std::vector<pid_t>());
    EXPECT_EQ (waitpid (pid, nullptr, WNOHANG), -1) << "the chooser was reaped";
}

TEST_F (DesktopFileChooserRun, AProgramThatIsNotThereDoesNotStart)
{
    chooser =
        std::make_unique<DesktopFileChooser> ([this] (const DesktopFileChooser::Outcome& o) { outcome = o; });
    EXPECT_FALSE (chooser->start ({scratch.child ("missing").getFullPathName()}));
    EXPECT_FALSE (chooser->isRunning());
    EXPECT_FALSE (chooser->bringToFront());
    glorvak::test::deliverQueuedMessages();
    EXPECT_FALSE (outcome.has_value());
}

// A GTK chooser writes the path as the file is named, with one line end after it; a name may hold
// a line end of its own, and the whole name is the answer.
TEST_F (DesktopFileChooserRun, TakesTheChosenPathWholeWithItsOwnLineEnds)
{
    const auto chosen = scratch.child ("a\nb.zip");
    ASSERT_TRUE (start ("printf '%s\\n' \"$1\"", {chosen.getFullPathName()}));
    ASSERT_TRUE (waitForTheEnd());

    EXPECT_EQ (outcome->kind, Kind::chosen);
    EXPECT_EQ (outcome->file.getFullPathName(), chosen.getFullPathName());
}

// A chooser that some other part of the process reaped: waitpid has nothing to wait for any more
// (ECHILD). The chooser has ended, as a failure; its pid may be another process's by now, so it is
// neither waited for nor killed again.
TEST_F (DesktopFileChooserRun, AChooserReapedElsewhereEndsAsAFailureAndIsLetGo)
{
    ASSERT_TRUE (start ("exec sleep 600"));
    const auto pid = chooser->getProcessId();
    ASSERT_EQ (kill (pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid) << "reaped here, as by another part of the program";

    ASSERT_TRUE (waitForTheEnd()) << "the chooser still counts as open";
    EXPECT_EQ (outcome->kind, Kind::failed);
    EXPECT_FALSE (chooser->isRunning());
    EXPECT_EQ (chooser->getProcessId(), 0) << "a pid no longer ours is kept, to be killed later";
}

// A stand-in that writes for ever: the chooser is ended as a failure once it has written more
// than a path can be, killed and reaped, and the memory taken stays that size.
TEST_F (DesktopFileChooserRun, AChooserWritingWithoutEndIsEndedAsAFailure)
{
    ASSERT_TRUE (start ("exec yes /tmp/backup.zip"));
    const auto pid = chooser->getProcessId();

    ASSERT_TRUE (waitForTheEnd()) << "the chooser's output was read without an end";
    EXPECT_EQ (outcome->kind, Kind::failed);
    EXPECT_FALSE (chooser->isRunning());
    EXPECT_EQ (defunctChildren(), std::vector<pid_t>());
    EXPECT_EQ (waitpid (pid, nullptr, WNOHANG), -1) << "the chooser was reaped";
}
