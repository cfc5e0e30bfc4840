// No reader of the factory, the program's own nor JUCE's behind the wrapper, opens a folder, FIFO or
// device under a name it takes, and none waits: JUCE's FLAC reader read a folder for ever, and a
// FIFO held whoever opened it until a writer came.

#include "common/reader/AudioReaderFactory.h"
#include "support/NonRegularPaths.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using glorvak::test::NonRegularPath;
using glorvak::test::NonRegularPathCase;

const NonRegularPathCase nonRegularReaderCases[] = {
    {"a folder named as a FLAC", NonRegularPath::folder, "x.flac"},
    {"a folder named as a WAV", NonRegularPath::folder, "x.wav"},
    {"a folder named as an M4A", NonRegularPath::folder, "x.m4a"},
    {"a folder named as an MP3", NonRegularPath::folder, "x.mp3"},
    {"a FIFO named as a WAV", NonRegularPath::fifo, "x.wav"},
    {"a FIFO named as a FLAC", NonRegularPath::fifo, "x.flac"},
    {"a FIFO named as an M4A", NonRegularPath::fifo, "x.m4a"},
    {"a FIFO named as an AIFF", NonRegularPath::fifo, "x.aif"},
    {"a link to /dev/zero named as a FLAC", NonRegularPath::linkToDevZero, "x.flac"},
    {"a link to /dev/zero named as a WAV", NonRegularPath::linkToDevZero, "x.wav"},
};

TEST (AudioReaderFactoryOnNonRegularFiles, NoReaderOpensAFolderFifoOrDeviceAndNoneWaits)
{
    quelbix::AudioReaderFactory factory;
    factory.addDefaultFactories();

    for (const auto& c : nonRegularReaderCases)
    {
        SCOPED_TRACE (c.what);
        glorvak::test::ScratchFolder scratch;
        ASSERT_TRUE (makeNonRegularPath (c.kind, scratch.child (c.name)));

        // The readers say on standard output which of them failed.
        testing::internal::CaptureStdout();
        auto reader = factory.createReader (scratch.child (c.name).getFullPathName());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ (reader, nullptr);
    }
}
} // namespace
