#include "common/audiofile/AudioFileToolsConversionPipeline.h"
#include "common/audiofile/AudioFileToolsBoundedQueue.h"
#include "support/SyntheticAudioReader.h"

#include <gtest/gtest.h>

#include <future>
#include <sched.h>

using common::AudioFileToolsImpl::BoundedQueue;
using common::AudioFileToolsImpl::ConversionPipeline;
using glorvak::test::SyntheticAudioReader;

namespace
{
TEST (BoundedQueue, DeliversInOrderAndHoldsNoMoreThanItsCapacity)
{
    // The producer of a full queue waits until half of it is taken: every size, odd and even.
    for (size_t capacity : {(size_t)1, (size_t)2, (size_t)3, (size_t)6, (size_t)32})
    {
        SCOPED_TRACE ((int)capacity);
        BoundedQueue<int> queue (capacity);
        std::atomic<int> pushed{0};

        auto producer = std::async (std::launch::async,
                                    [&]
                                    {
                                        for (int i = 0; i < 1000; ++i)
                                        {
                                            int item = i;
                                            if (!queue.push (std::move (item)))
                                                return false;
                                            ++pushed;
                                        }

                                        queue.finish();
                                        return true;
                                    });

        int expected = 0, item = -1;

        while (queue.pop (item))
        {
            EXPECT_EQ (item, expected++);
            // The producer can be at most the capacity ahead of what was taken (plus the one taken).
            EXPECT_LE (pushed.load(), expected + (int)capacity);
        }

        EXPECT_EQ (expected, 1000);
        EXPECT_TRUE (producer.get());
    }
}

TEST (BoundedQueue, CancelWakesAWaitingProducerAndAWaitingConsumer)
{
    BoundedQueue<int> full (1);
    int one = 1;
    ASSERT_TRUE (full.push (std::move (one)));
    auto producer = std::async (std::launch::async,
                                [&]
                                {
                                    int two = 2;
                                    return full.push (std::move (two));
                                });

    BoundedQueue<int> empty (1);
    auto consumer = std::async (std::launch::async,
                                [&]
                                {
                                    int item = 0;
                                    return empty.pop (item);
                                });

    full.cancel();
    empty.cancel();
    EXPECT_FALSE (producer.get());
    EXPECT_FALSE (consumer.get());

    int item = 0;
    EXPECT_FALSE (full.pop (item)) << "a cancelled queue drops what it held";
}

TEST (BoundedQueue, FinishLetsTheConsumerTakeWhatIsLeft)
{
    BoundedQueue<int> queue (4);

    for (int i = 0; i < 3; ++i)
    {
        int item = i;
        ASSERT_TRUE (queue.push (std::move (item)));
    }

    queue.finish();
    int late = 9;
    EXPECT_FALSE (queue.push (std::move (late)));

    int item = -1, count = 0;
    while (queue.pop (item))
        EXPECT_EQ (item, count++);

    EXPECT_EQ (count, 3);
}

juce::int64 roundedFrames (juce::int64 length, double from, double to)
{
    return (juce::int64) ((double)length / (from / to) + 0.5);
}

TEST (ConversionPipeline, DeliversExactlyTheFramesAskedFor)
{
    struct Case
    {
        int rate, length;
        bool resample;
    };

    for (auto c : {Case{44100, 44100, true}, Case{8000, 12345, true}, Case{192000, 1001, true},
                   Case{96000, 70000, false}, Case{96000, 1, false}})
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.length) + " frames");
        SyntheticAudioReader reader (c.rate, c.length, SyntheticAudioReader::sine (440.0, c.rate, 0.5f));
        const auto total = c.resample ? roundedFrames (c.length, c.rate, 96000.0) : (juce::int64)c.length;
        juce::int64 received = 0;
        {
            ConversionPipeline pipeline (reader, c.length, c.rate, 96000.0, c.resample, total);
            ConversionPipeline::Frames frames;

            while (pipeline.next (frames))
            {
                ASSERT_GT (frames.count, 0u);
                received += (juce::int64)frames.count;
            }
        }
        EXPECT_EQ (received, total);
    }
}

TEST (ConversionPipeline, WithEqualRatesTheFramesPassUntouched)
{
    SyntheticAudioReader reader (96000, 30000, SyntheticAudioReader::ramp());
    ConversionPipeline pipeline (reader, 30000, 96000.0, 96000.0, false, 30000);
    ConversionPipeline::Frames frames;
    const auto ramp = SyntheticAudioReader::ramp();
    int frame = 0;

    while (pipeline.next (frames))
        for (size_t i = 0; i < frames.count; ++i, ++frame)
        {
            ASSERT_EQ (frames.left[i * frames.stride], ramp (frame).left) << frame;
            ASSERT_EQ (frames.right[i * frames.stride], ramp (frame).right) << frame;
        }

    EXPECT_EQ (frame, 30000);
}

// A reader that counts its reads from any thread.
class CountingReader : public SyntheticAudioReader
{
public:
    using SyntheticAudioReader::SyntheticAudioReader;

    void read (int startSample, quelbix::StereoSample* dest, int numFrames) override
    {
        ++reads;
        SyntheticAudioReader::read (startSample, dest, numFrames);
    }

    std::atomic<int> reads{0};
};

// How far the stages may have read when the caller has taken two pieces of frames: a few blocks
// per queue, and with pieces also those two pieces and the window of the pieces in work (4
// workers: 6 pieces; a piece is about 15 blocks at 44100 Hz).
struct ReadAhead
{
    const char* what;
    bool resample;
    int workers;
    int blocksAtMost;
};

const ReadAhead readAheads[]{
    {"same rate", false, 0, 2 * (int)ConversionPipeline::blocksInFlight + 8},
    {"one stream per channel", true, 0, 2 * (int)ConversionPipeline::blocksInFlight + 8},
    {"pieces", true, 4, (int)ConversionPipeline::blocksInFlight + (2 + 6) * 16 + 8},
};

TEST (ConversionPipeline, DestroyingItMidwayStopsBothStagesAndLeavesTheReaderAlone)
{
    for (const auto& c : readAheads)
    {
        SCOPED_TRACE (c.what);
        // An hour at 44100 Hz: far more than the queues hold.
        const int length = 44100 * 3600;
        CountingReader reader (44100, length, SyntheticAudioReader::sine (440.0, 44100, 0.5f));
        {
            ConversionPipeline pipeline (reader, length, 44100.0, c.resample ? 96000.0 : 44100.0, c.resample,
                                         c.resample ? roundedFrames (length, 44100.0, 96000.0) : length, 1,
                                         ConversionPipeline::Resampling (c.workers));
            EXPECT_EQ (pipeline.isPieced(), c.workers > 0);
            ConversionPipeline::Frames frames;
            ASSERT_TRUE (pipeline.next (frames));
            ASSERT_TRUE (pipeline.next (frames));
        }

        // Joined: nothing reads any more, and only a few blocks were read ahead.
        const auto readsAtEnd = reader.reads.load();
        EXPECT_LT (readsAtEnd, c.blocksAtMost);
        EXPECT_EQ (reader.reads.load(), readsAtEnd);
    }
}
} // namespace

namespace
{
// A reader that gives other readers of the same audio, as the compressed formats' readers do,
// each counting its reads into the shared counters; after `othersToGive` it gives no more, like a
// file that cannot be opened again.
class ReaderWithOthers : public SyntheticAudioReader
{
public:
    struct Shared
    {
        std::atomic<int> reads{0};
        std::atomic<int> othersGiven{0};
        int othersToGive = 0;
    };

    ReaderWithOthers (int rate, int length, std::shared_ptr<Shared> sharedToUse)
        : SyntheticAudioReader (rate, length, numbered())
        , rateUsed (rate)
        , lengthUsed (length)
        , shared (std::move (sharedToUse))
    {
    }

    // Every frame its own value (exact in a float up to 2^24 frames), so that a chunk in the wrong
    // place shows.
    static Generator numbered()
    {
        return [] (int frame) {
            return quelbix::StereoSample{(float)frame / 16777216.0f, -(float)frame / 16777216.0f};
        };
    }

    void read (int startSample, quelbix::StereoSample* dest, int numFrames) override
    {
        ++shared->reads;
        SyntheticAudioReader::read (startSample, dest, numFrames);
    }

    std::unique_ptr<quelbix::AbstractReader> openAnother() const override
    {
        if (shared->othersGiven.load() >= shared->othersToGive)
            return nullptr;

        ++shared->othersGiven;
        return std::make_unique<ReaderWithOthers> (rateUsed, lengthUsed, shared);
    }

private:
    const int rateUsed, lengthUsed;
    std::shared_ptr<Shared> shared;
};

TEST (ConversionPipeline, SeveralDecodingThreadsDeliverEveryFrameInItsPlace)
{
    // Chunks dealt out to up to four threads; an odd length ends inside a chunk and a block.
    constexpr int length = ConversionPipeline::chunkBlocks * ConversionPipeline::framesPerBlock * 9 + 12345;

    for (int others : {3, 1, 0})
    {
        SCOPED_TRACE (juce::String (others) + " other readers");
        auto shared = std::make_shared<ReaderWithOthers::Shared>();
        shared->othersToGive = others;
        ReaderWithOthers reader (96000, length, shared);
        const auto expected = ReaderWithOthers::numbered();
        int frame = 0;
        {
            ConversionPipeline pipeline (reader, length, 96000.0, 96000.0, false, length, 4);
            ConversionPipeline::Frames frames;

            while (pipeline.next (frames))
                for (size_t i = 0; i < frames.count; ++i, ++frame)
                {
                    ASSERT_EQ (frames.left[i * frames.stride], expected (frame).left) << frame;
                    ASSERT_EQ (frames.right[i * frames.stride], expected (frame).right) << frame;
                }
        }

        EXPECT_EQ (frame, length);
        EXPECT_EQ (shared->othersGiven.load(), others);
    }
}

TEST (ConversionPipeline, SeveralDecodingThreadsKeepTheRateChangeWhole)
{
    // The same source through one decoding thread and through four: the same output.
    constexpr int length = ConversionPipeline::chunkBlocks * ConversionPipeline::framesPerBlock * 5 + 999;
    const auto total = roundedFrames (length, 44100.0, 96000.0);

    auto convert = [&] (int threads)
    {
        auto shared = std::make_shared<ReaderWithOthers::Shared>();
        shared->othersToGive = threads - 1;
        ReaderWithOthers reader (44100, length, shared);
        std::vector<float> out;
        ConversionPipeline pipeline (reader, length, 44100.0, 96000.0, true, total, threads);
        ConversionPipeline::Frames frames;

        while (pipeline.next (frames))
            for (size_t i = 0; i < frames.count; ++i)
            {
                out.push_back (frames.left[i * frames.stride]);
                out.push_back (frames.right[i * frames.stride]);
            }

        return out;
    };

    const auto one = convert (1);
    ASSERT_EQ ((juce::int64)one.size(), total * 2);
    EXPECT_TRUE (convert (4) == one);
}

// Half the cores decode, two at least where there are two: a process held to a few cores
// (taskset, a container) plans for those, whatever the machine has.
TEST (ConversionPipeline, DecodesOnAsManyThreadsAsTheCoresItMayUseAllow)
{
    using Pipeline = common::AudioFileToolsImpl::ConversionPipeline;
    const juce::int64 longFile = (juce::int64)Pipeline::framesPerBlock * Pipeline::chunkBlocks * 20;
    EXPECT_EQ (Pipeline::decodersFor (Pipeline::framesPerBlock), 1) << "a short file";

    cpu_set_t all;
    ASSERT_EQ (sched_getaffinity (0, sizeof (all), &all), 0);

    auto confinedTo = [&all, longFile] (int count)
    {
        cpu_set_t some;
        CPU_ZERO (&some);

        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET (cpu, &all))
            {
                CPU_SET (cpu, &some);
                ++taken;
            }

        EXPECT_EQ (sched_setaffinity (0, sizeof (some), &some), 0);
        const auto decoders = Pipeline::decodersFor (longFile);
        EXPECT_EQ (sched_setaffinity (0, sizeof (all), &all), 0);
        return decoders;
    };

    EXPECT_EQ (confinedTo (1), 1);

    if (CPU_COUNT (&all) < 4)
        GTEST_SKIP() << "needs at least four cores to compare with two";

    EXPECT_EQ (confinedTo (2), 2);
    EXPECT_EQ (Pipeline::decodersFor (longFile),
               juce::jmin (Pipeline::maxDecoders, juce::jmax (2, CPU_COUNT (&all) / 2)));
}

TEST (ConversionPipeline, DestroyingItMidwayStopsEveryDecodingThread)
{
    for (const auto& c : readAheads)
    {
        SCOPED_TRACE (c.what);
        const int length = 44100 * 3600;
        auto shared = std::make_shared<ReaderWithOthers::Shared>();
        shared->othersToGive = 3;
        ReaderWithOthers reader (44100, length, shared);
        {
            ConversionPipeline pipeline (reader, length, 44100.0, c.resample ? 96000.0 : 44100.0, c.resample,
                                         c.resample ? roundedFrames (length, 44100.0, 96000.0) : length, 4,
                                         ConversionPipeline::Resampling (c.workers));
            ConversionPipeline::Frames frames;
            ASSERT_TRUE (pipeline.next (frames));
            ASSERT_TRUE (pipeline.next (frames));
        }

        // Joined: nothing reads any more, and each thread read at most about a chunk ahead (beside
        // what the pieces' window holds).
        const auto readsAtEnd = shared->reads.load();
        EXPECT_LT (readsAtEnd, 4 * (ConversionPipeline::chunkBlocks + 2) + c.blocksAtMost);
        EXPECT_EQ (shared->reads.load(), readsAtEnd);
    }
}
} // namespace

#include "common/audiofile/AudioFileToolsSoxrResampler.h"
#include "common/audiofile/AudioFileToolsStereoWav24Writer.h"

namespace
{
using common::AudioFileToolsImpl::SoxrResampler;
using common::AudioFileToolsImpl::StereoWav24Writer;

// Test signals at full or near full scale, left and right unlike each other so that a channel
// mix-up shows.
struct Signal
{
    const char* name;
    std::function<std::vector<float> (int length)> make;
};

// White noise through a low-pass at 0.45 of the rate (a windowed sinc), to about 0.9 at its peaks:
// it fills the band up to where the resampler's filter turns.
std::vector<float> bandLimitedNoise (int length)
{
    constexpr int taps = 63;
    std::array<float, taps> kernel{};

    for (int i = 0; i < taps; ++i)
    {
        const auto x = (double)(i - taps / 2);
        const auto sinc = x == 0.0 ? 0.9
                                   : std::sin (0.9 * juce::MathConstants<double>::pi * x) /
                                         (juce::MathConstants<double>::pi * x);
        kernel[(size_t)i] =
            (float)(sinc * (0.54 - 0.46 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (taps - 1))));
    }

    juce::Random random (1234);
    std::vector<float> white ((size_t)length + taps);

    for (auto& sample : white)
        sample = random.nextFloat() * 2.0f - 1.0f;

    std::vector<float> noise ((size_t)length);

    for (size_t i = 0; i < noise.size(); ++i)
        for (size_t k = 0; k < (size_t)taps; ++k)
            noise[i] += 1.2f * kernel[k] * white[i + k];

    return noise;
}

template <typename Function>
std::vector<float> computed (int length, Function f)
{
    std::vector<float> samples ((size_t)length);

    for (int i = 0; i < length; ++i)
        samples[(size_t)i] = f (i);

    return samples;
}

const std::vector<Signal>& signals()
{
    static const std::vector<Signal> all{
        {"band-limited noise", bandLimitedNoise},
        {"sine", [] (int length)
         { return computed (length, [] (int i) { return 0.9f * (float)std::sin (0.142 * i); }); }},
        {"impulse train",
         [] (int length) { return computed (length, [] (int i) { return i % 997 == 0 ? 1.0f : 0.0f; }); }},
        // Its overshoot passes full scale, where the 24-bit output clips.
        {"full-scale square", [] (int length)
         { return computed (length, [] (int i) { return (i / 50) % 2 == 0 ? 1.0f : -1.0f; }); }},
        // A source whose reading fails part-way reads as silence from there on.
        {"source failing part-way",
         [] (int length)
         {
             return computed (length, [length] (int i)
                              { return i < length / 2 ? 0.7f * (float)std::sin (0.05 * i) : 0.0f; });
         }},
    };

    return all;
}

std::vector<quelbix::StereoSample> framesOf (const Signal& signal, int length)
{
    const auto left = signal.make (length + 31);
    std::vector<quelbix::StereoSample> frames ((size_t)length);

    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = {left[i], -0.5f * left[i + 31]};

    return frames;
}

struct Converted
{
    std::vector<juce::int32> left, right; // as the WAV holds them
    bool pieced = false;
};

Converted convert (const std::vector<quelbix::StereoSample>& frames, int inputRate, double outputRate,
                   ConversionPipeline::Resampling resampling)
{
    const auto length = (int)frames.size();
    SyntheticAudioReader reader (inputRate, length, [&frames] (int frame) { return frames[(size_t)frame]; });
    const bool resample = inputRate != (int)outputRate;
    const auto total = resample ? roundedFrames (length, inputRate, outputRate) : (juce::int64)length;
    Converted converted;
    ConversionPipeline pipeline (reader, length, inputRate, outputRate, resample, total, 1, resampling);
    converted.pieced = pipeline.isPieced();
    ConversionPipeline::Frames out;

    while (pipeline.next (out))
        for (size_t i = 0; i < out.count; ++i)
        {
            converted.left.push_back (StereoWav24Writer::toInt24 (out.left[i * out.stride]));
            converted.right.push_back (StereoWav24Writer::toInt24 (out.right[i * out.stride]));
        }

    return converted;
}

// The largest difference between two channels, in steps of 24 bits; -1 when their lengths differ.
int largestDifference (const std::vector<juce::int32>& a, const std::vector<juce::int32>& b)
{
    if (a.size() != b.size())
        return -1;

    int largest = 0;

    for (size_t i = 0; i < a.size(); ++i)
        largest = juce::jmax (largest, std::abs (a[i] - b[i]));

    return largest;
}

void expectLikeOneStream (const Converted& pieces, const Converted& stream)
{
    ASSERT_EQ (pieces.left.size(), stream.left.size()) << "frame count";
    ASSERT_EQ (pieces.right.size(), stream.right.size()) << "frame count";
    EXPECT_LE (largestDifference (pieces.left, stream.left), 1);
    EXPECT_LE (largestDifference (pieces.right, stream.right), 1);

    // The file's start and end exactly as the single stream gives them.
    const auto ends = juce::jmin ((size_t)4096, stream.left.size());

    for (size_t i = 0; i < ends; ++i)
    {
        const auto end = stream.left.size() - 1 - i;
        ASSERT_EQ (pieces.left[i], stream.left[i]) << "frame " << i;
        ASSERT_EQ (pieces.right[i], stream.right[i]) << "frame " << i;
        ASSERT_EQ (pieces.left[end], stream.left[end]) << "frame " << end;
        ASSERT_EQ (pieces.right[end], stream.right[end]) << "frame " << end;
    }
}

// Each pair of rates, each signal, pieces of the usual length and pieces so short that a pre-roll
// reaches back over several of them: the same output as one stream per channel.
TEST (ConversionPipeline, ResamplingInPiecesGivesTheSingleStreamsOutput)
{
    struct Rates
    {
        int input;
        double output;
        bool pieced;            // at the usual piece length: these rates allow pieces
        juce::int64 shortPiece; // input frames
    };

    const Rates table[]{
        {44100, 96000.0, true, 147 * 50}, {48000, 96000.0, true, 300}, {22050, 96000.0, false, 147 * 20},
        {96000, 96000.0, false, 1000},    {96000, 48000.0, true, 500}, {96000, 44100.0, true, 320 * 40},
    };

    for (const auto& rates : table)
        for (const auto& signal : signals())
        {
            SCOPED_TRACE (juce::String (rates.input) + " -> " + juce::String (rates.output) + " Hz, " +
                          signal.name);
            // Three usual pieces and a part of one, whatever the rates.
            const auto length = 3 * (int)ConversionPipeline::targetPieceFrames + 54321;
            const auto frames = framesOf (signal, length);
            const auto stream =
                convert (frames, rates.input, rates.output, ConversionPipeline::Resampling (0));

            const auto usual =
                convert (frames, rates.input, rates.output, ConversionPipeline::Resampling (4));
            EXPECT_EQ (usual.pieced, rates.pieced);
            expectLikeOneStream (usual, stream);

            const auto shortPieces = convert (frames, rates.input, rates.output,
                                              ConversionPipeline::Resampling (3, rates.shortPiece));
            expectLikeOneStream (shortPieces, stream);
        }
}

// Rates whose cuts would not keep the output, or that have none worth making, and files too short
// for two pieces, stay on one stream per channel; they still give every frame.
TEST (ConversionPipeline, StaysOnOneStreamWhereThePiecesCouldNotMatchIt)
{
    struct Case
    {
        const char* what;
        double input, output;
        int length, workers;
    };

    const Case table[]{
        {"rates that are not whole numbers", 44100.5, 96000.0, 44100 * 10, 4},
        {"a ratio of 44101 input frames to 96000 output frames", 44101.0, 96000.0, 44101 * 10, 4},
        {"a file shorter than two pieces", 44100.0, 96000.0, 44100, 4},
        {"a single worker", 44100.0, 96000.0, 44100 * 10, 1},
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.what);
        SyntheticAudioReader reader ((int)c.input, c.length,
                                     SyntheticAudioReader::sine (440.0, c.input, 0.5f));
        const auto total = roundedFrames (c.length, c.input, c.output);
        ConversionPipeline pipeline (reader, c.length, c.input, c.output, true, total, 1,
                                     ConversionPipeline::Resampling (c.workers));
        EXPECT_FALSE (pipeline.isPieced());
        ConversionPipeline::Frames frames;
        juce::int64 received = 0;

        while (pipeline.next (frames))
            received += (juce::int64)frames.count;

        EXPECT_EQ (received, total);
    }

    EXPECT_EQ (SoxrResampler::pieceTiming (44100.5, 96000.0).period, 0);
    EXPECT_EQ (SoxrResampler::pieceTiming (44101.0, 96000.0).period, 0);
}
} // namespace
