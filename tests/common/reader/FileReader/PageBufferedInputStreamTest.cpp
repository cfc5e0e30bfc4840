/*
 * Checks that a page-buffered stream wrapped around a local file returns exactly the file's bytes
 * for random, sequential, far-jumping and out-of-range reads, for file sizes on both sides of the
 * ring's capacity. It also checks that bytes a failing source does not give read as zeros. Each
 * test builds a TempFile of seeded random bytes, opens it through openPaged, and uses
 * expectSameBytes to compare reads with the TempFile's in-memory copy. The last tests check how
 * the local stream handles symbolic links and missing files, and how the remote stream clamps its
 * position.
 */
#include "common/reader/FileReader/PageBufferedInputStream.h"
#include "common/reader/FileReader/LocalInputStream.h"
#include "common/reader/FileReader/RemoteInputStream.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
constexpr int pageSize = quelbix::PageBufferedInputStream::defaultPageSize;
// Files shorter than this are expected to fit whole and to report a buffered percentage; a file of
// exactly this size reports -1 instead.
constexpr juce::int64 threshold = (juce::int64)100 * pageSize; // the ring's capacity

// Owns a fresh temp folder holding one file of random bytes, keeps those bytes in memory for
// comparison, and deletes the folder when destroyed.
class TempFile
{
public:
    explicit TempFile (juce::int64 size, const juce::String& name = "stream.bin")
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("pagestream", "", false))
    {
        folder.createDirectory();
        file = folder.getChildFile (name);
        bytes.setSize ((size_t)size);
        // Seeding with the size gives each size the same bytes on every run, so a failure at a
        // given position repeats.
        juce::Random random (size);
        auto* data = static_cast<juce::uint8*> (bytes.getData());

        for (juce::int64 i = 0; i < size; ++i)
            data[i] = (juce::uint8)random.nextInt (256);

        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    ~TempFile() { folder.deleteRecursively(); }

    // The local stream is opened before it is handed over, and the paged stream takes ownership of
    // it.
    std::unique_ptr<quelbix::PageBufferedInputStream> openPaged() const
    {
        auto local = std::make_unique<quelbix::LocalInputStream> (file.getFullPathName());
        EXPECT_TRUE (local->open());
        return std::make_unique<quelbix::PageBufferedInputStream> (std::move (local));
    }

    const juce::uint8* data() const { return static_cast<const juce::uint8*> (bytes.getData()); }

    juce::File folder;
    juce::File file;
    juce::MemoryBlock bytes;
};

// Reads count bytes at position through the stream and compares them with the file's bytes.
void expectSameBytes (quelbix::PageBufferedInputStream& stream, const TempFile& source, juce::int64 position,
                      int count)
{
    std::vector<juce::uint8> buffer ((size_t)count + 1, 0xee);
    ASSERT_TRUE (stream.setPosition (position));
    // Bytes left after position, clamped to 0..count: for a 1000-byte file, position 990 and count
    // 16 expect 10, and a position past the end expects 0, so the loop is skipped.
    const auto expected = (int)juce::jlimit ((juce::int64)0, (juce::int64)count,
                                             (juce::int64)source.bytes.getSize() - position);
    int got = 0;

    // Requests beyond the read-ahead come back in parts, as from any stream.
    while (got < expected)
    {
        // A zero return before all expected bytes have arrived fails the test, so the loop cannot
        // spin forever.
        const int n = stream.read (buffer.data() + got, count - got);
        ASSERT_GT (n, 0) << "at " << position + got;
        got += n;
    }

    ASSERT_EQ (got, expected);
    // The position must advance by exactly the number of bytes delivered.
    ASSERT_EQ (stream.getPosition(), position + got);
    ASSERT_EQ (memcmp (buffer.data(), source.data() + position, (size_t)got), 0)
        << "position " << position << " count " << count;
}

class PageStreamRandomReads : public testing::TestWithParam<juce::int64>
{
};

TEST_P (PageStreamRandomReads, AreByteIdenticalToTheFile)
{
    const TempFile source (GetParam());
    auto stream = source.openPaged();
    ASSERT_EQ (stream->getTotalLength(), GetParam());
    // Only files shorter than the ring's capacity fit whole: threshold - 1 does, while threshold
    // and threshold + 1 do not.
    EXPECT_EQ (stream->doesWholeFileFit(), GetParam() < threshold);

    juce::Random random (42);
    const auto size = GetParam();

    for (int i = 0; i < 400; ++i)
    {
        // Mostly small reads near the last one, sometimes far jumps, sometimes long reads.
        const auto position = (i % 7 == 0)
                                  ? random.nextInt64() % size
                                  : juce::jlimit ((juce::int64)0, size - 1,
                                                  stream->getPosition() + random.nextInt (80000) - 40000);
        // Every eleventh read asks for 200000 to 599999 bytes and the others for 1 to 9000; i = 0
        // is both a far jump and a long read.
        const int count = (i % 11 == 0) ? 200000 + random.nextInt (400000) : 1 + random.nextInt (9000);
        // nextInt64 can be negative and % keeps that sign, so abs brings a far-jump position back
        // into 0..size-1; near positions are already clamped.
        expectSameBytes (*stream, source, std::abs (position), count);
    }

    // The very end and sequential reading through a long stretch.
    expectSameBytes (*stream, source, size - 1, 10);
    // Reads from position 0 to the first 3 MiB, or to the end of the file when it is smaller.
    expectSameBytes (*stream, source, 0, (int)juce::jmin (size, (juce::int64)3 * 1024 * 1024));
}

// Sizes cover a single byte, two whole pages, one byte below, at and one byte above the ring's
// capacity, and a large size 77 bytes past 5 MiB.
INSTANTIATE_TEST_SUITE_P (Sizes, PageStreamRandomReads,
                          testing::Values ((juce::int64)1, (juce::int64)pageSize * 2, threshold - 1,
                                           threshold, threshold + 1, (juce::int64)5 * 1024 * 1024 + 77));

TEST (PageBufferedInputStream, LastByteOfTwoPageFileWaitsOnlyForPageOne)
{
    const TempFile source ((juce::int64)pageSize * 2);
    auto stream = source.openPaged();
    // Byte pageSize * 2 - 1 lies in page index 1; the read that follows at the end must return 0
    // and leave the position at the length.
    expectSameBytes (*stream, source, pageSize * 2 - 1, 1);
    juce::uint8 byte = 0;
    EXPECT_EQ (stream->read (&byte, 1), 0);
    EXPECT_EQ (stream->getPosition(), pageSize * 2);
}

TEST (PageBufferedInputStream, PositionsOutsideTheFile)
{
    const TempFile source (1000);
    auto stream = source.openPaged();

    // A negative position clamps to 0 and still counts as success.
    EXPECT_TRUE (stream->setPosition (-5));
    EXPECT_EQ (stream->getPosition(), 0);
    EXPECT_FALSE (stream->isExhausted());

    // Past the end, the position is kept as asked and the stream reports exhaustion; a read there
    // returns nothing and pulls the position back to the length.
    EXPECT_TRUE (stream->setPosition (5000));
    EXPECT_EQ (stream->getPosition(), 5000);
    EXPECT_TRUE (stream->isExhausted());
    char buffer[16];
    EXPECT_EQ (stream->read (buffer, sizeof (buffer)), 0);
    EXPECT_EQ (stream->getPosition(), 1000);

    // Exhausted exactly at the end, whatever the stream below says.
    stream->setPosition (990);
    EXPECT_EQ (stream->read (buffer, sizeof (buffer)), 10);
    EXPECT_TRUE (stream->isExhausted());
}

TEST (PageBufferedInputStream, SmallFileBuffersCompletelyLargeFileReportsMinusOne)
{
    const TempFile small (threshold - 1);
    auto stream = small.openPaged();
    // Nothing is buffered before the first read; that read starts the filling, and the loop polls
    // until 100 percent or the shared timeout, checking that the percentage never falls.
    EXPECT_EQ (stream->getBufferedPercent(), 0);

    char byte = 0;
    ASSERT_EQ (stream->read (&byte, 1), 1);

    const auto deadline =
        juce::Time::getMillisecondCounter() + (juce::uint32)glorvak::test::generousTimeoutMs;
    int last = 0;

    while (stream->getBufferedPercent() < 100 && juce::Time::getMillisecondCounter() < deadline)
    {
        const int percent = stream->getBufferedPercent();
        EXPECT_GE (percent, last);
        last = percent;
        juce::Thread::yield();
    }

    EXPECT_EQ (stream->getBufferedPercent(), 100);
    expectSameBytes (*stream, small, 0, (int)small.bytes.getSize());

    const TempFile large (threshold);
    // A file of exactly the ring's capacity does not fit whole, so it reports -1 instead of a
    // percentage.
    EXPECT_EQ (large.openPaged()->getBufferedPercent(), -1);
}

TEST (PageBufferedInputStream, FarJumpsBackAndForthInLargeFile)
{
    // Three capacities plus 123 bytes, so the positions below jump forward and back by more than
    // the ring holds; the read at 3 * threshold gets only the last 123 bytes.
    const TempFile source ((juce::int64)3 * threshold + 123);
    auto stream = source.openPaged();
    const juce::int64 positions[] = {0,
                                     2 * threshold,
                                     10,
                                     3 * threshold,
                                     threshold + 5,
                                     threshold - 5,
                                     (juce::int64)60 * pageSize,
                                     (juce::int64)10 * pageSize};

    // Each read of 3 * pageSize + 7 bytes spans at least four pages.
    for (auto position : positions)
        expectSameBytes (*stream, source, position, 3 * pageSize + 7);
}

// A source that keeps its length but gives nothing from some byte on, as a file on a failing disk
// or a share that went away does.
class FailingFromStream : public juce::MemoryInputStream
{
public:
    // The base stream is given false, so it reads the caller's block without copying it; the
    // block, here the TempFile's bytes, must outlive this stream.
    FailingFromStream (const juce::MemoryBlock& data, juce::int64 failFrom)
        : juce::MemoryInputStream (data, false)
        , failsFrom (failFrom)
    {
    }

    // Gives bytes only up to failsFrom and returns 0 from there on, while the total length still
    // reports the whole block.
    int read (void* dest, int maxBytes) override
    {
        const auto left = failsFrom - getPosition();
        return left <= 0
                   ? 0
                   : juce::MemoryInputStream::read (dest, (int)juce::jmin ((juce::int64)maxBytes, left));
    }

private:
    const juce::int64 failsFrom;
};

// The ring's slots are used again and again in a large file: the part of a page that the source
// did not give must read as zeros, not as the bytes of the page that held the slot before.
TEST (PageBufferedInputStream, BytesTheSourceFailsToGiveReadAsZerosEvenInAReusedSlot)
{
    const TempFile source ((juce::int64)3 * threshold);
    // Half a page into page index 200, which is the page right after the 2 * threshold bytes read
    // first.
    const auto failsFrom = 2 * threshold + pageSize / 2;
    quelbix::PageBufferedInputStream stream (std::make_unique<FailingFromStream> (source.bytes, failsFrom));

    // Every slot is filled with good bytes first, more than once.
    expectSameBytes (stream, source, 0, (int)(2 * threshold));

    std::vector<juce::uint8> buffer (200, 0xee);
    ASSERT_TRUE (stream.setPosition (failsFrom - 10));
    // The full 200 bytes come back because the length is still known; the first 10 are real and
    // the remaining 190 must be zeros.
    ASSERT_EQ (stream.read (buffer.data(), (int)buffer.size()), (int)buffer.size());
    EXPECT_EQ (memcmp (buffer.data(), source.data() + failsFrom - 10, 10), 0);

    for (size_t i = 10; i < buffer.size(); ++i)
        ASSERT_EQ (buffer[i], 0) << "byte " << failsFrom - 10 + (juce::int64)i;
}

TEST (LocalInputStream, SymbolicLinkOpensItsTarget)
{
    // A non-ASCII name checks that the path survives link resolution as UTF-8.
    const TempFile source (5000, juce::CharPointer_UTF8 ("zi\xc3\xbal.bin"));
    const auto link = source.folder.getChildFile ("link.bin");
    ASSERT_EQ (::symlink (source.file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    // The link resolves to its target's path, and a plain file resolves to itself.
    EXPECT_EQ (quelbix::resolveReparsePoint (link.getFullPathName()), source.file.getFullPathName());
    EXPECT_EQ (quelbix::resolveReparsePoint (source.file.getFullPathName()), source.file.getFullPathName());

    quelbix::LocalInputStream stream (link.getFullPathName());
    // Before open, the stream already reports the link's target and its length.
    EXPECT_EQ (stream.getFile(), source.file);
    EXPECT_EQ (stream.getTotalLength(), 5000);
    ASSERT_TRUE (stream.open());
    std::vector<juce::uint8> bytes (5000);
    EXPECT_EQ (stream.read (bytes.data(), 5000), 5000);
    EXPECT_EQ (memcmp (bytes.data(), source.data(), 5000), 0);
}

TEST (LocalInputStream, MissingFileReadsNothing)
{
    // A file that cannot be opened reports length 0, reads nothing, refuses every position and is
    // not exhausted.
    quelbix::LocalInputStream stream ("/nonexistent/folder/file.wav");
    EXPECT_FALSE (stream.open());
    EXPECT_EQ (stream.getTotalLength(), 0);
    char byte = 0;
    EXPECT_EQ (stream.read (&byte, 1), 0);
    EXPECT_FALSE (stream.setPosition (0));
    EXPECT_FALSE (stream.isExhausted());
}

TEST (RemoteInputStream, HoldsAPositionButNoData)
{
    // Given only a URL and a length of 100, the stream clamps positions into 0..100 and counts 100
    // as exhausted.
    quelbix::RemoteInputStream stream ("https://example.invalid/a.wav", 100);
    EXPECT_TRUE (stream.setPosition (-3));
    EXPECT_EQ (stream.getPosition(), 0);
    EXPECT_TRUE (stream.setPosition (500));
    EXPECT_EQ (stream.getPosition(), 100);
    EXPECT_TRUE (stream.isExhausted());
    char byte = 0;
    EXPECT_EQ (stream.read (&byte, 1), 0);
}
} // namespace
