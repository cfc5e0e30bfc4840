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
