#include "vantor/dataset/DiskSync.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using vantor::dataset::DiskSync;

// Several files and their folder synced at once succeed as one; whatever cannot be synced fails
// the whole call, without stopping the others. A FIFO, which has nothing to sync, does not block it.
TEST (DiskSync, SyncsSeveralItemsTogetherAndReportsAnyThatCannotBe)
{
    glorvak::test::ScratchFolder folder;
    juce::Array<juce::File> written;

    for (int i = 0; i < 12; ++i)
    {
        const auto file = folder.child ("sample" + juce::String (i) + ".wav");
        ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", 1000 * (i + 1))));
        written.add (file);
    }

    const auto pipe = folder.child ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* name;
        juce::Array<juce::File> items;
        bool synced;
    };

    auto with = [&written] (std::initializer_list<juce::File> more)
    {
        auto items = written;
        items.addArray (more);
        return items;
    };

    const Case cases[] = {
        {"nothing", {}, true},
        {"one file", {written[0]}, true},
        {"more files than threads, and their folder", with ({folder.get()}), true},
        {"a missing file among them", with ({folder.child ("missing.wav")}), false},
        {"an empty name among them", with ({juce::File()}), false},
        {"a pipe among them", with ({pipe}), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (DiskSync::together (c.items), c.synced);
    }

    for (int i = 0; i < written.size(); ++i)
        EXPECT_EQ (written[i].getSize(), 1000 * (i + 1));
}
} // namespace
