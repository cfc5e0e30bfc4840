#include "common/RegularFileInputStream.h"
#include "support/NonRegularPaths.h"
#include "support/ScratchFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using glorvak::test::ScratchFolder;

enum class PathKind
{
    folder,
    fifo,
    linkToDevZero,
    missing,
    regularFile,
    linkToRegularFile
};

using glorvak::test::NonRegularPath;

struct PathCase
{
    const char* what;
    PathKind kind;
    const char* name;
};

const juce::String regularContent ("RIFF and some more bytes");

// Lays the kind of path out in the folder under the name; false when the system refused.
bool layOutPath (const ScratchFolder& scratch, PathKind kind, const juce::String& name)
{
    const auto path = scratch.child (name);

    switch (kind)
    {
        case PathKind::folder:
            return makeNonRegularPath (NonRegularPath::folder, path);
        case PathKind::fifo:
            return makeNonRegularPath (NonRegularPath::fifo, path);
        case PathKind::linkToDevZero:
            return makeNonRegularPath (NonRegularPath::linkToDevZero, path);
        case PathKind::missing:
            return true;
        case PathKind::regularFile:
            return path.replaceWithText (regularContent);
        case PathKind::linkToRegularFile:
            return scratch.child ("target.bin").replaceWithText (regularContent) &&
                   scratch.child ("target.bin").createSymbolicLink (path, true);
    }

    return false;
}

const PathCase openerCases[] = {
    {"a folder", PathKind::folder, "x.wav"},
    {"a FIFO without a writer", PathKind::fifo, "x.wav"},
    {"a link to /dev/zero", PathKind::linkToDevZero, "x.wav"},
    {"a missing path", PathKind::missing, "x.wav"},
    {"a regular file", PathKind::regularFile, "x.wav"},
    {"a link to a regular file", PathKind::linkToRegularFile, "x.wav"},
};

TEST (RegularFileInputStream, OpensOnlyARegularFileAndNeverWaitsForAWriter)
{
    for (const auto& c : openerCases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        ASSERT_TRUE (layOutPath (scratch, c.kind, c.name));
        const auto path = scratch.child (c.name);
        const bool regular = c.kind == PathKind::regularFile || c.kind == PathKind::linkToRegularFile;

        EXPECT_EQ (common::isRegularFile (path), regular);
        auto stream = common::RegularFileInputStream::open (path);
        ASSERT_EQ (stream != nullptr, regular);

        if (stream != nullptr)
        {
            EXPECT_EQ (stream->getTotalLength(), regularContent.length());
            EXPECT_EQ (stream->readEntireStreamAsString(), regularContent);
            EXPECT_TRUE (stream->isExhausted());
        }
    }
}

// The same opener for the copies and the program's own files, some of which refuse a link where
// they found none before: refused tells what stands there from a path that is missing.
TEST (RegularFile, OpensOnlyARegularFileFollowingALinkOnlyWhenAsked)
{
    for (const auto& c : openerCases)
    {
        for (const auto links : {common::Links::follow, common::Links::refuse})
        {
            SCOPED_TRACE (juce::String (c.what) + (links == common::Links::refuse ? ", links refused" : ""));
            ScratchFolder scratch;
            ASSERT_TRUE (layOutPath (scratch, c.kind, c.name));
            const auto path = scratch.child (c.name);
            const bool opens = c.kind == PathKind::regularFile ||
                               (c.kind == PathKind::linkToRegularFile && links == common::Links::follow);

            EXPECT_EQ (common::isRegularFile (path, links), opens);
            const auto opened = common::RegularFile::open (path, links);
            EXPECT_EQ (opened.isOpen(), opens);
            EXPECT_EQ (opened.wasRefused(), !opens && c.kind != PathKind::missing);

            const auto bytes = common::readRegularFile (path, 1024, links);
            ASSERT_EQ (bytes.has_value(), opens);

            if (bytes.has_value())
            {
                EXPECT_EQ (bytes->toString(), regularContent);
            }
        }
    }
}

// The program's own files are read whole: a bound keeps a file far too big, or one that grows
// while it is read, from taking the memory.
TEST (RegularFile, AWholeReadTakesNoMoreThanItsBound)
{
    ScratchFolder scratch;
    const auto path = scratch.child ("status");
    ASSERT_TRUE (path.replaceWithText (regularContent));
    const auto size = (juce::int64)regularContent.getNumBytesAsUTF8();

    EXPECT_TRUE (common::readRegularFile (path, size).has_value());
    EXPECT_FALSE (common::readRegularFile (path, size - 1).has_value());

    // Grown after the open: what comes beyond the bound is refused, not read on.
    auto opened = common::RegularFile::open (path);
    ASSERT_TRUE (opened.isOpen());
    ASSERT_TRUE (path.appendText (" and more"));
    juce::MemoryBlock block;
    EXPECT_FALSE (opened.readRest (block, size));
    EXPECT_TRUE (block.isEmpty());

    auto again = common::RegularFile::open (path);
    ASSERT_TRUE (again.readRest (block, 1024));
    EXPECT_EQ (block.toString(), regularContent + " and more");
}

TEST (RegularFileInputStream, AReadThatGivesNothingEndsTheStreamWhateverItsSizeSaid)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("shrinking.flac");
    juce::MemoryBlock bytes (8192, true);
    bytes.copyFrom ("fLaC", 0, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    auto stream = common::RegularFileInputStream::open (file);
    ASSERT_NE (stream, nullptr);

    // Cut short after the open, as when another program rewrites the file meanwhile.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 4), 0);
    EXPECT_EQ (stream->getTotalLength(), 8192);

    char buffer[64];
    EXPECT_EQ (stream->read (buffer, (int)sizeof (buffer)), 4);
    EXPECT_FALSE (stream->isExhausted());
    EXPECT_EQ (stream->read (buffer, (int)sizeof (buffer)), 0);
    EXPECT_TRUE (stream->isExhausted());

    // A jump back finds the bytes again.
    EXPECT_TRUE (stream->setPosition (0));
    EXPECT_FALSE (stream->isExhausted());
    EXPECT_EQ (stream->read (buffer, (int)sizeof (buffer)), 4);

    // JUCE's FLAC reader reads its metadata while the input is not exhausted: it gives up now.
    EXPECT_TRUE (stream->setPosition (0));
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (stream.release(), true));
    EXPECT_EQ (reader, nullptr);
}

} // namespace
