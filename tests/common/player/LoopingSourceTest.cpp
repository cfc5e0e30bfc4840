#include "common/player/LoopingSource.h"
#include "support/MessagePump.h"
#include "support/ThreadSleeps.h"

#include <gtest/gtest.h>

using common::player::LoopingSource;

namespace
{
constexpr int rampLength = 10000;

// A ramp that is never zero, so any gap of silence shows.
juce::AudioBuffer<float> makeRamp()
{
    juce::AudioBuffer<float> ramp (2, rampLength);

    for (int i = 0; i < rampLength; ++i)
        for (int c = 0; c < 2; ++c)
            ramp.setSample (c, i, (float)(i + 1) / (float)(rampLength + 1));

    return ramp;
}

float rampValue (juce::int64 i)
{
    return (float)(i + 1) / (float)(rampLength + 1);
}

// The transport over a ramp source, prepared as the audio device would prepare it.
struct RampTransport
{
    RampTransport (double sourceRate, double deviceRate, int blockSize)
    {
        looping.setSource (&ramp, 0, nullptr, sourceRate);
        looping.prepareToPlay (blockSize, deviceRate);
    }

    ~RampTransport() { looping.setSource (nullptr); }

    juce::AudioBuffer<float> rampBuffer = makeRamp();
    juce::MemoryAudioSource ramp{rampBuffer, false};
    LoopingSource looping;
};

// Pulls blocks from the transport as the audio device would, without a device.
std::vector<float> render (juce::AudioSource& source, int blockSize, int numBlocks)
{
    std::vector<float> out;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    return out;
}

struct Rates
{
    double source;
    double device;
    int blockSize;
};

class LoopCrossings : public ::testing::TestWithParam<Rates>
{
};

TEST_P (LoopCrossings, LoopPlaysWithoutSilenceAtEveryCrossing)
{
    const auto& r = GetParam();
    RampTransport transport (r.source, r.device, r.blockSize);
    auto& looping = transport.looping;

    const double ratio = r.device / r.source;
    const juce::Range<juce::int64> range{(juce::int64) (2000 * ratio), (juce::int64) (5000 * ratio)};
    looping.setLooping (true);
    looping.setLoopRange (range);
    looping.setNextReadPosition (range.getStart());
    looping.start();

    const int loops = 6;
    const auto out = render (looping, r.blockSize, (int)(range.getLength() * loops / r.blockSize) + 2);

    int crossings = 0;
    // The resampler starts from an empty history, so its first outputs fade in.
    const size_t resamplerWarmUp = 16;

    for (size_t k = 0; k < out.size(); ++k)
    {
        ASSERT_NE (out[k], 0.0f) << "silence at output sample " << k;

        // The jump back from the end falls through the middle of the range; playing forward never does.
        const float middle = 0.5f * (rampValue (5000) + rampValue (2000));

        if (k > 0 && out[k] < middle && out[k - 1] >= middle)
            ++crossings;

        if (r.source == r.device)
        {
            ASSERT_EQ (out[k], rampValue (2000 + (juce::int64)k % 3000)) << "output sample " << k;
        }
        else if (k >= resamplerWarmUp)
        {
            // The interpolator swings a little past the jump from end to start; a gap would
            // drop towards zero.
            ASSERT_TRUE (out[k] > 0.75f * rampValue (2000) && out[k] < rampValue (5050))
                << "output sample " << k << ": " << out[k];
        }
    }

    EXPECT_GE (crossings, loops - 1);
    EXPECT_LE (crossings, loops + 1);

    // The position the waveform shows stays inside the range however far the reading ran on.
    const auto position = looping.getNextReadPosition();
    EXPECT_GE (position, range.getStart() - 1);
    EXPECT_LT (position, range.getEnd() + 1);
}

INSTANTIATE_TEST_SUITE_P (Rates, LoopCrossings,
                          ::testing::Values (Rates{44100.0, 44100.0, 512}, Rates{48000.0, 48000.0, 333},
                                             Rates{44100.0, 48000.0, 512}, Rates{48000.0, 44100.0, 480},
                                             Rates{22050.0, 96000.0, 256}));

TEST (LoopingSource, ReadAheadRunsAcrossTheLoopWithoutGaps)
{
    // What the player builds: the transport's read-ahead buffer reading from the looper.
    auto rampBuffer = makeRamp();
    juce::MemoryAudioSource ramp (rampBuffer, false);
    LoopingSource::RangeLooper looper (ramp);
    looper.setLoop ({7000, 9000}, true);

    juce::TimeSliceThread thread ("read-ahead");
    thread.startThread();
    juce::BufferingAudioSource buffering (&looper, thread, false, 0x8000, 2);
    buffering.prepareToPlay (512, 44100.0);
    buffering.setNextReadPosition (7000);

    juce::AudioBuffer<float> block (2, 512);

    for (int b = 0; b < 40; ++b)
    {
        const juce::AudioSourceChannelInfo info (block);
        ASSERT_TRUE (
            buffering.waitForNextAudioBlockReady (info, (juce::uint32)glorvak::test::generousTimeoutMs));
        buffering.getNextAudioBlock (info);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (0, i), rampValue (7000 + (b * 512 + i) % 2000))
                << "block " << b << " sample " << i;
    }

    buffering.releaseResources();
    thread.stopThread (2000);
}

TEST (LoopingSource, OneShotStopsWithinOneBlockAfterTheRangeEnd)
{
    RampTransport transport (44100.0, 44100.0, 256);
    auto& looping = transport.looping;
    looping.setLooping (false);
    looping.setLoopRange ({1000, 3000});
    looping.setNextReadPosition (1000);

    bool stopMessage = false;
    struct Listener : juce::ChangeListener
    {
        std::function<void()> onChange;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { onChange(); }
    } listener;
    listener.onChange = [&] { stopMessage = stopMessage || !looping.isPlaying(); };
    looping.addChangeListener (&listener);

    looping.start();
    std::vector<float> out;
    int blocks = 0;

    while (looping.isPlaying() && blocks < 100)
    {
        const auto block = render (looping, 256, 1);
        out.insert (out.end(), block.begin(), block.end());
        ++blocks;
    }

    // 2000 samples are 7.8 blocks: the eighth block holds the end, and playback stops with it.
    EXPECT_EQ (blocks, 8);

    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_EQ (out[k], k < 2000 ? rampValue (1000 + (juce::int64)k) : 0.0f) << "sample " << k;

    EXPECT_TRUE (glorvak::test::pumpMessagesUntil ([&] { return stopMessage; }));
    looping.removeChangeListener (&listener);
}

TEST (LoopingSource, WholeSourcePlaysToItsEndWhenTheDeviceRateDiffers)
{
    for (const double deviceRate : {48000.0, 32000.0})
    {
        SCOPED_TRACE (deviceRate);
        RampTransport transport (44100.0, deviceRate, 512);
        auto& looping = transport.looping;
        looping.setLoopRangeToWholeSource();
        looping.setNextReadPosition (0);
        looping.start();

        std::vector<float> out;

        for (int blocks = 0; looping.isPlaying() && blocks < 200; ++blocks)
        {
            const auto block = render (looping, 512, 1);
            out.insert (out.end(), block.begin(), block.end());
        }

        const auto audible = std::count_if (out.begin(), out.end(), [] (float v) { return v != 0.0f; });
        const auto expected = (long)(rampLength * deviceRate / 44100.0);
        // The resampler's filter smears a little around the end; stopping at the file's length in
        // its own samples instead would lose 8 % at 48000 Hz.
        EXPECT_NEAR ((double)audible, (double)expected, expected * 0.01);
        EXPECT_GT (*std::max_element (out.begin(), out.end()), rampValue (rampLength - 3));
        EXPECT_EQ (looping.getLoopRange().getEnd(), looping.getTotalLength());
    }
}

TEST (LoopingSource, RangeEndBeforeStartIsRaisedToTheStartAndStoppedSourceMovesThere)
{
    RampTransport transport (44100.0, 44100.0, 512);
    auto& looping = transport.looping;

    looping.setLoopRange ({4000, 2000});
    EXPECT_EQ (looping.getLoopRange(), juce::Range<juce::int64> (4000, 4000));

    looping.setLoopRange ({3000, 6000});
    EXPECT_EQ (looping.getNextReadPosition(), 3000);
}

// How a transport with the player's read-ahead is readied before a start: what it plays then.
struct ReadAheadCase
{
    const char* what;
    // Attaches the ramp (a second ramp source may be attached first) and sets range and looping.
    std::function<void (LoopingSource&, juce::PositionableAudioSource& ramp,
                        juce::PositionableAudioSource& before, juce::TimeSliceThread&)>
        ready;
    juce::int64 startAt;
    // The output sample k after the start.
    std::function<float (juce::int64 k)> expected;
};

void attachWithReadAhead (LoopingSource& looping, juce::PositionableAudioSource& source,
                          juce::TimeSliceThread& thread)
{
    looping.setSource (&source, 0x8000, &thread, 44100.0);
}

const ReadAheadCase readAheadCases[] = {
    {"a source attached after one that played a 3000-sample one-shot, then set to play whole",
     [] (LoopingSource& looping, auto& ramp, auto& before, auto& thread)
     {
         attachWithReadAhead (looping, before, thread);
         looping.setLooping (false);
         looping.setLoopRange ({0, 3000});
         attachWithReadAhead (looping, ramp, thread);
         looping.setLoopRangeToWholeSource();
     },
     0, [] (juce::int64 k) { return k < rampLength ? rampValue (k) : 0.0f; }},
    {"a one-shot range set after the attach",
     [] (LoopingSource& looping, auto& ramp, auto&, auto& thread)
     {
         attachWithReadAhead (looping, ramp, thread);
         looping.setLooping (false);
         looping.setLoopRange ({1000, 3000});
     },
     1000, [] (juce::int64 k) { return k < 2000 ? rampValue (1000 + k) : 0.0f; }},
    {"a loop set after the attach",
     [] (LoopingSource& looping, auto& ramp, auto&, auto& thread)
     {
         attachWithReadAhead (looping, ramp, thread);
         looping.setLooping (true);
         looping.setLoopRange ({2000, 5000});
     },
     2000, [] (juce::int64 k) { return rampValue (2000 + k % 3000); }},
    {"a one-shot started and stopped at once, then widened while stopped",
     [] (LoopingSource& looping, auto& ramp, auto&, auto& thread)
     {
         attachWithReadAhead (looping, ramp, thread);
         looping.setLooping (false);
         looping.setLoopRange ({0, 3000});
         looping.start();
         looping.stop();
         // The stop's fade plays in the next block.
         render (looping, 512, 1);
         looping.setLoopRange ({0, 8000});
     },
     0, [] (juce::int64 k) { return k < 8000 ? rampValue (k) : 0.0f; }},
};

// The read-ahead holds what was read under the range and looping flag of its time. A start plays
// under those set last, from its first block: never a silence read past the end of an earlier,
// shorter range (a hole in the sound), nor the source read on past a loop's end.
TEST (LoopingSource, AStartPlaysUnderTheRangeSetLastThoughTheReadAheadReadUnderAnother)
{
    constexpr int blockSize = 512;
    // What a start may render at once: the read-ahead holds a quarter of a second when a start or
    // an attach returns, and reads on behind.
    constexpr int blocks = 19;

    juce::TimeSliceThread thread ("read-ahead");
    thread.startThread();

    for (const auto& c : readAheadCases)
    {
        SCOPED_TRACE (c.what);
        auto rampBuffer = makeRamp();
        juce::MemoryAudioSource ramp (rampBuffer, false), before (rampBuffer, false);
        LoopingSource looping;
        looping.prepareToPlay (blockSize, 44100.0);

        c.ready (looping, ramp, before, thread);
        looping.setNextReadPosition (c.startAt);
        looping.start();
        ASSERT_TRUE (looping.isPlaying());
        const auto out = render (looping, blockSize, blocks);
        looping.setSource (nullptr);

        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_EQ (out[k], c.expected ((juce::int64)k)) << "output sample " << k;
    }

    thread.stopThread (2000);
}
} // namespace

namespace
{
TEST (LoopingSource, WhileLoopingTheLengthIsTheSourcesAtTheDeviceRate)
{
    // At 8000 Hz played at 48000 Hz an endless length overflowed the transport's conversion.
    for (const auto& rates : {Rates{44100.0, 44100.0, 512}, Rates{8000.0, 48000.0, 512},
                              Rates{11025.0, 96000.0, 512}, Rates{96000.0, 48000.0, 512}})
    {
        SCOPED_TRACE (rates.device / rates.source);
        RampTransport transport (rates.source, rates.device, rates.blockSize);
        auto& looping = transport.looping;
        looping.setLooping (true);
        looping.setLoopRange ({100, 900});

        const auto expected = (juce::int64) (rampLength * rates.device / rates.source);
        EXPECT_NEAR ((double)looping.getTotalLength(), (double)expected, 1.0);
        EXPECT_NEAR (looping.getLengthInSeconds(), rampLength / rates.source, 1.0e-3);
    }
}
} // namespace

namespace
{
// A stop waits for no block of the device, and the source may go at once: the device's next block
// still takes the sound down to silence from where it was, over 256 samples, as a stop that waited
// for that block did; no cut, which clicks.
TEST (LoopingSource, AStopWaitsForNoBlockAndTheNextBlockFadesOutThoughTheSourceHasGone)
{
    constexpr int blockSize = 512;
    constexpr int fadeSamples = 256;
    RampTransport transport (44100.0, 44100.0, blockSize);
    auto& looping = transport.looping;
    looping.setLooping (true);
    looping.setLoopRange ({2000, 5000});
    looping.start();
    render (looping, blockSize, 3);
    const juce::int64 next = 2000 + 3 * blockSize;

    int sleeps = 0;

    {
        const glorvak::test::ThreadSleeps sleepsOfTheStop;
        looping.stop();
        looping.setSource (nullptr);
        sleeps = sleepsOfTheStop.count();
    }

    EXPECT_EQ (sleeps, 0) << "the stop slept, waiting for a block";
    EXPECT_FALSE (looping.isPlaying());

    const auto out = render (looping, blockSize, 2);

    for (size_t k = 0; k < out.size(); ++k)
    {
        const auto expected = k < fadeSamples
                                  ? rampValue (next + (juce::int64)k) * (1.0f - (float)k / (float)fadeSamples)
                                  : 0.0f;
        ASSERT_NEAR (out[k], expected, 1.0e-5f) << "sample " << k << " after the stop";
    }
}
} // namespace
