// A header walk reads a few blocks whatever the file's size: a 2 GB file of a RIFF or FORM header
// and zeros held the message thread for 52 s, walking 8 bytes at a time over chunks of size 0, in
// the program's own readers and then again in JUCE's AIFF reader, which the program's reader
// factory hands every AIFF its own reader refuses. Reads are counted, not timed.

#include "common/reader/FileReader/ChunkWalker.h"
#include "common/reader/AudioReaderFactory.h"
#include "common/reader/FileReader/FileReadAiff.h"
#include "common/reader/FileReader/FileReadWav.h"
#include "support/PcmFileBuilder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <unistd.h>

using namespace glorvak::test;

namespace
{
constexpr juce::int64 twoGigabytes = (juce::int64)2 << 30;

// More than any header walk needs (a few chunk headers and JUCE's first buffer), and far less
// than the files here hold.
constexpr juce::int64 readBudget = 64 * 1024;

// Counts the bytes read through it into a counter that outlives it (readers delete their
// stream). Past a cut-off far beyond the budget it reads nothing more, so that a walk over the
// whole file ends in a moment and fails the count instead of taking minutes.
class CountingInputStream : public juce::InputStream
{
public:
    CountingInputStream (std::unique_ptr<juce::InputStream> sourceToCount, juce::int64& counter)
        : source (std::move (sourceToCount))
        , bytesRead (counter)
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return bytesRead >= cutOff || source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (bytesRead >= cutOff)
            return 0;

        const auto got = source->read (destBuffer, maxBytesToRead);
        bytesRead += juce::jmax (0, got);
        return got;
    }

private:
    static constexpr juce::int64 cutOff = 16 * 1024 * 1024;

    std::unique_ptr<juce::InputStream> source;
    juce::int64& bytesRead;
};

// The header, then zeros up to the size: a sparse file, so nothing near the size is written.
juce::File makeSparseFile (const FixtureFolder& folder, const juce::String& name,
                           const juce::MemoryBlock& header, juce::int64 size)
{
    const auto file = folder.write (name, header);
    EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t)size), 0) << name;
    EXPECT_EQ (file.getSize(), size) << name;
    return file;
}

// A container header claiming 2 GB, then zeros where chunk headers would be.
juce::MemoryBlock containerOfZeros (const char* container, const char* formType, bool bigEndian)
{
    juce::MemoryOutputStream out;
    out.write (container, 4);
    const auto size = (juce::uint32) (twoGigabytes - 8);
    bigEndian ? out.writeIntBigEndian ((int)size) : out.writeInt ((int)size);
    out.write (formType, 4);
    out.writeRepeatedByte (0, 64);
    return out.getMemoryBlock();
}

// Named chunks of size 0 one after the other, never a chunk the reader looks for. (Written
// straight: the chunk builder grows its block at each chunk.)
juce::MemoryBlock emptyChunks (bool riff, int count)
{
    juce::MemoryOutputStream out;
    out.preallocate ((size_t)count * 8 + 12);
    out.write (riff ? "RIFF" : "FORM", 4);
    const auto size = (juce::uint32)count * 8 + 4;
    riff ? out.writeInt ((int)size) : out.writeIntBigEndian ((int)size);
    out.write (riff ? "WAVE" : "AIFF", 4);

    for (int i = 0; i < count; ++i)
    {
        out.write ("JUNK", 4);
        out.writeInt (0);
    }

    return out.getMemoryBlock();
}

using Opener = std::function<bool (std::unique_ptr<CountingInputStream>)>;

// Each opener takes the stream over and tells whether a reader came out of it.
bool openWithOwnWavReader (std::unique_ptr<CountingInputStream> stream)
{
    quelbix::FileReadWav reader;
    return reader.openStream (stream.release(), "walk.wav", true);
}

bool openWithOwnAiffReader (std::unique_ptr<CountingInputStream> stream)
{
    quelbix::FileReadAiff reader;
    return reader.openStream (stream.release(), "walk.aif", true);
}

// As the program hands a file to JUCE's readers: cut where its chunks end.
template <typename Format>
bool openWithJucesReader (std::unique_ptr<CountingInputStream> stream)
{
    Format format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (quelbix::ChunkWalker::limitToChunks (std::move (stream)).release(), true));
    return reader != nullptr;
}

struct WalkCase
{
    const char* name;
    std::function<juce::File (const FixtureFolder&)> makeFile;
    Opener open;
};

juce::File riffOfZeros (const FixtureFolder& folder)
{
    return makeSparseFile (folder, "zeros.wav", containerOfZeros ("RIFF", "WAVE", false), twoGigabytes);
}

juce::File aiffOfZeros (const FixtureFolder& folder)
{
    return makeSparseFile (folder, "zeros.aif", containerOfZeros ("FORM", "AIFF", true), twoGigabytes);
}

juce::File aifcOfZeros (const FixtureFolder& folder)
{
    return makeSparseFile (folder, "zeros.aifc", containerOfZeros ("FORM", "AIFC", true), twoGigabytes);
}

// 200000 chunks: 1.6 MB, far more than the budget, walked 8 bytes at a time.
juce::File riffOfEmptyChunks (const FixtureFolder& folder)
{
    return folder.write ("empty-chunks.wav", emptyChunks (true, 200000));
}

juce::File formOfEmptyChunks (const FixtureFolder& folder)
{
    return folder.write ("empty-chunks.aif", emptyChunks (false, 200000));
}

const WalkCase walkCases[] = {
    {"2 GB RIFF of zeros, own WAV reader", riffOfZeros, openWithOwnWavReader},
    {"2 GB RIFF of zeros, JUCE's WAV reader", riffOfZeros, openWithJucesReader<juce::WavAudioFormat>},
    {"2 GB FORM AIFF of zeros, own AIFF reader", aiffOfZeros, openWithOwnAiffReader},
    {"2 GB FORM AIFF of zeros, JUCE's AIFF reader", aiffOfZeros, openWithJucesReader<juce::AiffAudioFormat>},
    {"2 GB FORM AIFC of zeros, own AIFF reader", aifcOfZeros, openWithOwnAiffReader},
    {"2 GB FORM AIFC of zeros, JUCE's AIFF reader", aifcOfZeros, openWithJucesReader<juce::AiffAudioFormat>},
    {"RIFF of empty chunks, own WAV reader", riffOfEmptyChunks, openWithOwnWavReader},
    {"RIFF of empty chunks, JUCE's WAV reader", riffOfEmptyChunks, openWithJucesReader<juce::WavAudioFormat>},
    {"FORM of empty chunks, own AIFF reader", formOfEmptyChunks, openWithOwnAiffReader},
    {"FORM of empty chunks, JUCE's AIFF reader", formOfEmptyChunks,
     openWithJucesReader<juce::AiffAudioFormat>},
};

TEST (HeaderWalk, ReadsAFewBlocksWhateverTheFilesSize)
{
    for (const auto& c : walkCases)
    {
        SCOPED_TRACE (c.name);
        FixtureFolder folder;
        const auto file = c.makeFile (folder);
        juce::int64 bytesRead = 0;
        auto stream =
            std::make_unique<CountingInputStream> (std::make_unique<juce::FileInputStream> (file), bytesRead);

        // The program's readers say on standard output why they refused.
        testing::internal::CaptureStdout();
        const bool opened = c.open (std::move (stream));
        testing::internal::GetCapturedStdout();

        EXPECT_FALSE (opened);
        EXPECT_LE (bytesRead, readBudget) << "of " << file.getSize() << " bytes";
    }
}

// The cut leaves JUCE's readers everything they read from real files: chunks after the audio, odd
// chunks with their pad byte, and a rate the program's own readers leave to JUCE.
TEST (HeaderWalk, CutsNothingThatJucesReadersReadFromARealFile)
{
    const auto samples = makeTestPattern (300, 2, 16);
    const juce::MemoryBlock oddBody ("INFOodd", 7);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        std::function<juce::AudioFormatReader*(juce::InputStream*)> open;
    };

    const Case cases[] = {
        {"WAV",
         ChunkFileBuilder::riff()
             .chunk ("LIST", oddBody)
             .chunk ("fmt ", wavFmtBody (1, 2, 96000, 16))
             .chunk ("data", packSamples (samples, 16, false))
             .chunk ("LIST", oddBody)
             .build(),
         [] (juce::InputStream* in) { return juce::WavAudioFormat().createReaderFor (in, true); }},
        {"AIFF",
         ChunkFileBuilder::form()
             .chunk ("NAME", oddBody)
             .chunk ("COMM", aiffCommBody (2, 300, 16, 96000))
             .chunk ("SSND", aiffSsndBody (packSamples (samples, 16, true)))
             .chunk ("ANNO", oddBody)
             .build(),
         [] (juce::InputStream* in) { return juce::AiffAudioFormat().createReaderFor (in, true); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::AudioFormatReader> plain (c.open (new juce::MemoryInputStream (c.bytes, true)));
        std::unique_ptr<juce::AudioFormatReader> cut (c.open (
            quelbix::ChunkWalker::limitToChunks (std::make_unique<juce::MemoryInputStream> (c.bytes, true))
                .release()));
        ASSERT_NE (plain, nullptr);
        ASSERT_NE (cut, nullptr);
        ASSERT_EQ (cut->lengthInSamples, 300);

        juce::AudioBuffer<float> expected (2, 300), got (2, 300);
        ASSERT_TRUE (plain->read (&expected, 0, 300, 0, true, true));
        ASSERT_TRUE (cut->read (&got, 0, 300, 0, true, true));

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ (got.getSample (channel, i), expected.getSample (channel, i))
                    << channel << " " << i;
    }
}

// The reader factory, as a preview or a drop on a pad uses it: the program's reader first, then
// JUCE's behind the wrapper. Counted from the process's own read calls (the page buffer of the
// program's readers reads ahead well under a megabyte); no stream is handed in.
juce::int64 bytesReadByThisProcess()
{
    std::ifstream io ("/proc/self/io");
    std::string key;
    juce::int64 value = 0;

    while (io >> key >> value)
        if (key == "rchar:")
            return value;

    return -1;
}

TEST (HeaderWalk, TheReaderFactoryReadsAFewBlocksOfAFileOfZeros)
{
    // Smaller than 2 GB: a walk over the whole file has no cut-off here. The budget holds the page
    // buffer's read-ahead and is still a sixteenth of the file.
    constexpr juce::int64 fileSize = 64 * 1024 * 1024;
    constexpr juce::int64 factoryBudget = fileSize / 16;

    const std::pair<const char*, juce::MemoryBlock> files[] = {
        {"zeros.wav", containerOfZeros ("RIFF", "WAVE", false)},
        {"zeros.aif", containerOfZeros ("FORM", "AIFF", true)},
    };

    quelbix::AudioReaderFactory factory;
    factory.addDefaultFactories();
    ASSERT_GE (bytesReadByThisProcess(), 0) << "no read count in /proc/self/io";

    for (const auto& [name, header] : files)
    {
        SCOPED_TRACE (name);
        FixtureFolder folder;
        const auto file = makeSparseFile (folder, name, header, fileSize);

        const auto before = bytesReadByThisProcess();
        testing::internal::CaptureStdout();
        const auto reader = factory.createReader (file.getFullPathName());
        testing::internal::GetCapturedStdout();
        const auto read = bytesReadByThisProcess() - before;

        EXPECT_EQ (reader, nullptr);
        EXPECT_LE (read, factoryBudget);
    }
}
} // namespace
