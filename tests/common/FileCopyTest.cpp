/*
 * Tests that FileCopy::copyWholeFile copies every byte within one file system and, when a
 * SmallDrive can be mounted, onto another one. It also checks the cases the copy must refuse: a
 * target that already exists, a missing source, a folder, a FIFO, a link to a device, and a link
 * under Links::refuse. In every refused or failed copy, including one onto a full drive, no target
 * file may remain. Contents come from patterned, so a misplaced block shows up.
 */
#include "common/FileCopy.h"

#include "support/NonRegularPaths.h"
#include "support/ScratchFolder.h"
#include "support/SmallDrive.h"

#include <gtest/gtest.h>

namespace
{
using common::FileCopy;
using glorvak::test::ScratchFolder;
using glorvak::test::SmallDrive;

// Low byte of i*131 + seed*7 + i/4093: for seed 1, bytes 0 and 1 are 7 and 138. The odd multiplier
// makes neighbours differ, and the i/4093 term shifts the pattern every 4093 bytes, so blocks do
// not repeat with a period of 256.
juce::MemoryBlock patterned (size_t bytes, int seed)
{
    juce::MemoryBlock block (bytes);

    for (size_t i = 0; i < bytes; ++i)
        block[i] = (char)((i * 131 + (size_t)seed * 7 + i / 4093) & 0xff);

    return block;
}

// juce::File::replaceWithData deletes the file for no bytes; an empty file is a case of its own here.
bool writeFile (const juce::File& file, const juce::MemoryBlock& content)
{
    // create gives an existing empty file, and appending zero bytes keeps it, so size 0 is tested
    // as a real file.
    return file.create().wasOk() && file.appendData (content.getData(), content.getSize());
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    // The result is ignored: a missing file gives an empty block, which then fails the comparison.
    file.loadFileAsData (block);
    return block;
}

// Sizes around the fallback's buffer, so that a copy by the loop takes one, two and several rounds.
constexpr size_t sizes[] = {0, 1, FileCopy::fallbackBufferBytes - 1, FileCopy::fallbackBufferBytes,
                            FileCopy::fallbackBufferBytes * 3 + 17};

TEST (FileCopy, CopiesEveryByteOnOneFileSystemAndAcrossTwo)
{
    ScratchFolder scratch;
    // 16 MiB holds every size in sizes; on a full drive the copy would fail for another reason.
    SmallDrive drive (scratch.child ("drive"), 16 * 1024 * 1024);

    // Incremented before use, so each size has its own pattern and its own file names.
    int seed = 0;

    for (const auto bytes : sizes)
    {
        const auto content = patterned (bytes, ++seed);
        const auto source = scratch.child ("source" + juce::String (seed) + ".wav");
        ASSERT_TRUE (writeFile (source, content));

        juce::Array<juce::File> targets{scratch.child ("same" + juce::String (seed) + ".wav")};

        // Another device: the kernel may refuse, and the loop takes over.
        if (drive.isMounted())
            targets.add (drive.get().getChildFile ("other" + juce::String (seed) + ".wav"));

        for (const auto& target : targets)
        {
            SCOPED_TRACE (target.getFullPathName() + ", " + juce::String ((juce::int64)bytes) + " bytes");
            // ASSERT stops the test before contents are compared for a copy that failed.
            ASSERT_TRUE (FileCopy::copyWholeFile (source, target));
            EXPECT_EQ (contentOf (target), content);
        }
    }
}

TEST (FileCopy, NeverOverwritesAndLeavesNoPartialFile)
{
    ScratchFolder scratch;
    const auto source = scratch.child ("source.wav");
    const auto content = patterned (4096, 1);
    ASSERT_TRUE (writeFile (source, content));

    const auto existing = scratch.child ("existing.wav");
    ASSERT_TRUE (existing.replaceWithText ("the user's"));
    // The target exists: the copy fails and the user's text stays.
    EXPECT_FALSE (FileCopy::copyWholeFile (source, existing));
    EXPECT_EQ (existing.loadFileAsString(), "the user's");

    const auto fromNothing = scratch.child ("fromNothing.wav");
    EXPECT_FALSE (FileCopy::copyWholeFile (scratch.child ("missing.wav"), fromNothing));
    EXPECT_FALSE (fromNothing.exists());

    // The source is the scratch folder itself.
    EXPECT_FALSE (FileCopy::copyWholeFile (scratch.get(), scratch.child ("folder.wav")))
        << "a folder is no file to copy";
    EXPECT_FALSE (scratch.child ("folder.wav").exists());
}

// A caller checks a sample long before it copies it (an export plans every copy first): whatever
// stands at the path by then is refused at once, a FIFO without a writer included.
TEST (FileCopy, CopiesNoFolderFifoDeviceOrRefusedLinkAndWaitsForNone)
{
    using glorvak::test::NonRegularPath;

    // Each case is laid out in a fresh scratch folder, so one case's path cannot affect another.
    const glorvak::test::NonRegularPathCase cases[] = {
        {"a folder", NonRegularPath::folder, "x.wav"},
        {"a FIFO without a writer", NonRegularPath::fifo, "x.wav"},
        {"a link to /dev/zero", NonRegularPath::linkToDevZero, "x.wav"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        ASSERT_TRUE (makeNonRegularPath (c.kind, scratch.child (c.name)));

        EXPECT_FALSE (FileCopy::copyWholeFile (scratch.child (c.name), scratch.child ("copy.wav")));
        EXPECT_FALSE (scratch.child ("copy.wav").exists());
    }
}

TEST (FileCopy, FollowsALinkUnlessToldToRefuseIt)
{
    ScratchFolder scratch;
    ASSERT_TRUE (writeFile (scratch.child ("real.wav"), patterned (4096, 3)));
    // The final true lets the link replace anything already at link.wav.
    ASSERT_TRUE (scratch.child ("real.wav").createSymbolicLink (scratch.child ("link.wav"), true));
    EXPECT_TRUE (FileCopy::copyWholeFile (scratch.child ("link.wav"), scratch.child ("followed.wav")));
    // The same link, now refused: the copy fails before any target is created.
    EXPECT_FALSE (FileCopy::copyWholeFile (scratch.child ("link.wav"), scratch.child ("refused.wav"),
                                           common::Links::refuse));
    EXPECT_FALSE (scratch.child ("refused.wav").exists());
}

TEST (FileCopy, AFullDriveFailsTheCopyAndKeepsNoPartOfIt)
{
    ScratchFolder scratch;
    // 1 MiB, against a 3 MiB source, so the copy must run out of space partway through.
    SmallDrive drive (scratch.child ("drive"), 1024 * 1024);

    // Mounting may need rights the process lacks; without a drive there is nothing to fill.
    if (!drive.isMounted())
        GTEST_SKIP() << "this process may not mount a small file system";

    const auto content = patterned (3 * 1024 * 1024, 2);
    const auto source = scratch.child ("big.wav");
    ASSERT_TRUE (writeFile (source, content));

    const auto target = drive.get().getChildFile ("big.wav");
    EXPECT_FALSE (FileCopy::copyWholeFile (source, target));
    EXPECT_FALSE (target.exists());
}
} // namespace
