#include "platform/ForgottenChildReaper.h"

#include "platform/ChildProcesses.h"
#include "support/MessagePump.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using glorvak::test::pumpMessagesUntil;
using glorvak::test::ScratchFolder;
using platform::ForgottenChildReaper;

namespace
{
/** Starts a script of that name which exits with the code (at once, or once the file waitFor
    exists), and, as JUCE does with the children it gives up on, never waits for it: once ended it
    stays defunct until someone reaps it. */
pid_t startAndForget (ScratchFolder& scratch, const juce::String& name, int exitCode,
                      const juce::File& waitFor = {})
{
    const auto script = scratch.child ("bin").getChildFile (name);
    script.getParentDirectory().createDirectory();
    const auto wait = waitFor == juce::File() ? juce::String()
                                              : "while [ ! -e " + waitFor.getFullPathName().quoted ('\'') +
                                                    " ]; do sleep 0.05; done\n";
    script.replaceWithText ("#!/bin/sh\n" + wait + "exit " + juce::String (exitCode) + "\n", false, false,
                            "\n");
    script.setExecutePermission (true);

    const auto path = script.getFullPathName().toStdString();
    char* const arguments[] = {const_cast<char*> (path.c_str()), nullptr};
    pid_t pid = 0;
    return posix_spawn (&pid, path.c_str(), nullptr, nullptr, arguments, environ) == 0 ? pid : 0;
}

char stateOf (pid_t pid)
{
    for (const auto& child : platform::childProcessesOf (getpid()))
        if (child.pid == pid)
            return child.state;
    return 0; // not a child (any more)
}
} // namespace

// A forgotten "gsettings" goes once it has ended; another ended child stays for its starter, who
// still gets its exit status.
TEST (ForgottenChildReaper, ReapsEndedChildrenOfItsNamesOnlyAndLeavesOthersTheirExitStatus)
{
    ScratchFolder scratch;
    const auto forgotten = startAndForget (scratch, "gsettings", 0);
    const auto owned = startAndForget (scratch, "other-tool", 3);
    ASSERT_GT (forgotten, 0);
    ASSERT_GT (owned, 0);
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return stateOf (forgotten) == 'Z' && stateOf (owned) == 'Z'; }, 60000));

    const ForgottenChildReaper reaper;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stateOf (forgotten) == 0; }, 60000)) << "still defunct";
    EXPECT_EQ (stateOf (owned), 'Z');

    int status = 0;
    ASSERT_EQ (waitpid (owned, &status, WNOHANG), owned) << "the other child was taken from its starter";
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 3);
}

// JUCE starts a gsettings again whenever it looks at the displays or the theme, long after
// start-up: one that ends while the reaper runs goes as it ends, with nobody asking for a reap, and
// one still running is left to its starter even when another child's end makes the reaper look.
TEST (ForgottenChildReaper, ReapsAChildOfItsNamesAsItEndsAndNeverOneStillRunning)
{
    ScratchFolder scratch;
    ForgottenChildReaper reaper;
    ASSERT_TRUE (reaper.isWatching());

    const auto go = scratch.child ("go");
    const auto slow = startAndForget (scratch, "gsettings", 0, go);
    const auto owned = startAndForget (scratch, "other-tool", 3);
    ASSERT_GT (slow, 0);
    ASSERT_GT (owned, 0);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return stateOf (owned) == 'Z'; }, 60000));
    EXPECT_EQ (reaper.reapEndedChildren(), 0);
    const auto running = stateOf (slow);
    EXPECT_TRUE (running != 0 && running != 'Z') << "state " << running;

    ASSERT_TRUE (go.create());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stateOf (slow) == 0; }, 60000)) << "still defunct";

    int status = 0;
    ASSERT_EQ (waitpid (owned, &status, WNOHANG), owned) << "the other child was taken from its starter";
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 3);
}
