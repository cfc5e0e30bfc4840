/*
 * Checks which addresses WebPageOpener accepts and what it starts for them. A fixture puts a shell
 * script named xdg-open first on PATH, and the script appends each argument it gets to a record
 * file, one per line. The tests can then compare the exact argument list, see that shell syntax
 * inside an address stays plain text, and count the children left behind. Messages are pumped
 * while waiting, because the record fills only after open has returned.
 */
#include "platform/WebPageOpener.h"

#include "platform/ChildProcesses.h"
#include "support/MessagePump.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using glorvak::test::pumpMessagesUntil;
using glorvak::test::ScratchFolder;
using platform::WebPageOpener;

TEST (WebPageOpener, OpensOnlyWebAddressesWithAHost)
{
    const struct
    {
        const char* address;
        bool openable;
    } cases[] = {
        {"https://www.quorvane.example/glorvak-sample-manager/", true},
        {"http://www.quorvane.example/ja/manual/", true},
        {"HTTPS://www.quorvane.example/", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:relative", false},
        {"https://", false},
        {"https://host/a b", false},
        {"https://host/\nnext", false},
        {"https://-option/", false},
        {"/usr/bin/xterm", false},
        {"ftp://host/file", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (WebPageOpener::isOpenableAddress (c.address), c.openable);
    }
}

class WebPageOpenerStub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A stand-in "xdg-open" first on PATH records its arguments, one per line.
        record = scratch.child ("arguments.txt");
        const auto stub = scratch.child ("bin/xdg-open");
        stub.getParentDirectory().createDirectory();
        // The script appends rather than overwrites, so each open adds its own line and the
        // reaping test can count two of them.
        stub.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                  record.getFullPathName() + "'; done\n",
                              false, false, "\n");
        stub.setExecutePermission (true);
        oldPath = std::getenv ("PATH");
        // Prepending puts this folder ahead of any installed xdg-open, and TearDown restores the
        // saved PATH.
        setenv ("PATH", (stub.getParentDirectory().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    void TearDown() override { setenv ("PATH", oldPath.toRawUTF8(), 1); }

    ScratchFolder scratch;
    juce::File record;
    juce::String oldPath;
};

TEST_F (WebPageOpenerStub, HandsTheAddressOverAsOneArgument)
{
    WebPageOpener opener;
    const juce::String address ("https://www.quorvane.example/a/b?x=1&y=2");
    ASSERT_TRUE (opener.open (address));
    // A trailing newline means the script has written the whole argument.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return record.loadFileAsString().endsWith ("\n"); }));
    EXPECT_EQ (record.loadFileAsString(), address + "\n");
}

TEST_F (WebPageOpenerStub, ShellWordsInAnAddressRunNothing)
{
    const auto marker = scratch.child ("ran");
    WebPageOpener opener;
    const auto hostile = "https://x.example/$(touch " + marker.getFullPathName() + ")";
    EXPECT_FALSE (opener.open (hostile)); // it holds a blank

    // This address has no blank, so it is accepted: the record must hold it word for word, and the
    // marker stays absent only if no shell ran the $(...) part.
    const auto noBlank = "https://x.example/$(id>" + marker.getFullPathName() + ")`id`;id";
    ASSERT_TRUE (opener.open (noBlank));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return record.loadFileAsString().endsWith ("\n"); }));
    EXPECT_EQ (record.loadFileAsString(), noBlank + "\n");
    EXPECT_FALSE (marker.exists());
}

TEST_F (WebPageOpenerStub, EveryOpenerIsReapedOnceItHasEnded)
{
    const auto openers = []
    {
        std::vector<platform::ProcessEntry> found;
        for (const auto& child : platform::childProcessesOf (getpid()))
            if (child.name == "xdg-open")
                found.push_back (child);
        return found;
    };

    WebPageOpener opener;
    ASSERT_TRUE (opener.open ("https://www.quorvane.example/glorvak-sample-manager/"));
    ASSERT_TRUE (opener.open ("https://www.quorvane.example/en/company/privacy-policy/"));
    // trimEnd drops the last newline, so fromLines counts no empty line after the two addresses.
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return juce::StringArray::fromLines (record.loadFileAsString().trimEnd()).size() == 2; }));

    // Each stand-in ends right after writing; a child that ended stays in the process table, as
    // defunct, until it is reaped. Both must go without another page being opened.
    std::vector<platform::ProcessEntry> left;
    EXPECT_TRUE (pumpMessagesUntil (
        [&]
        {
            left = openers();
            return left.empty();
        }))
        << left.size() << " opener(s) left, the first in state " << left.front().state;
}
