// The preview player's ALSA device on a PCM that plays at the test's command (AlsaTestPcm.h): the
// real write path, from the device's callback to the bytes the PCM takes, without a sound card and
// without a clock. The test fills the device's buffer, plays a part of it, makes an underrun or
// suspends the card, and looks at what the PCM took.

#include "common/player/AlsaPlayback.h"
#include "common/player/AlsaTestPcmModule.h"
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <dlfcn.h>

namespace
{
using common::player::createAlsaPlaybackType;

constexpr int testBlockSize = 512;

// The PCM of the module that ALSA loads for the test's configuration; the test loads it first.
AlsaTestPcm* testPcm = nullptr;

// While the device is being closed with the card suspended: how often it asked the card to resume,
// and whether the card had to be resumed for the close to end.
std::atomic<bool> closingWithSuspendedCard{false};
std::atomic<int> resumeTriesWhileClosing{0};
std::atomic<bool> cardResumedForTheClose{false};
std::atomic<int> resumeTriesWhileSuspended{0};

// A ramp of 16-bit values that no two neighbouring frames share and none is 0, so that every
// frame the PCM took can be checked, and where the device's silence ends shows. It plays silence
// instead while the test says so.
struct RampCallback : juce::AudioIODeviceCallback
{
    static std::int16_t expected (int channel, long frame)
    {
        // k / 256 of full scale converts to exactly k * 128 for k below 128.
        return (std::int16_t) (channel == 0 ? (1 + frame % 127) * 128 : -(1 + frame % 113) * 128);
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        const auto silent = silence.load();

        for (int i = 0; i < numSamples; ++i, ++frame)
            for (int c = 0; c < numOutputs; ++c)
                outputs[c][i] = silent ? 0.0f : (float)expected (c, frame) / 32768.0f;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<bool> silence{false};
    long frame = 0; // the device's thread only
};

// How long a grown buffer plays without an underrun before it comes back to 4 periods.
constexpr long quietFrames = 20L * AlsaTestPcm::rate;

class AlsaPlaybackOnATestPcm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testPcm = module.pcm();
        ASSERT_NE (testPcm, nullptr) << module.error();
    }

    void TearDown() override
    {
        if (device != nullptr)
            device->close();

        device.reset();
        type.reset();
        testPcm = nullptr;
    }

    /** Opens the device on the test PCM (at 44100 Hz, blocks of 512 frames) and starts the ramp.
        A periodFrames other than 0 fixes the PCM's period, which a block then spans; a
        mostPeriods other than 0 caps the PCM's periods. */
    void openDevice (int periodFrames = 0, int mostPeriods = 0)
    {
        glorvak::test::AlsaTestPcmModule::useAsDefault (periodFrames, mostPeriods);

        type = createAlsaPlaybackType();
        type->scanForDevices();
        const auto names = type->getDeviceNames (false);
        device.reset (type->createDevice (names[type->getDefaultDeviceIndex (false)], {}));
        ASSERT_NE (device, nullptr) << names.joinIntoString (", ");

        juce::BigInteger outputs;
        outputs.setRange (0, AlsaTestPcm::channels, true);
        const auto error = device->open ({}, outputs, AlsaTestPcm::rate, testBlockSize);
        ASSERT_TRUE (error.isEmpty()) << error;
        device->start (&ramp);
    }

    /** Waits until the PCM's buffer holds bufferFrames (any size for 0) and the device has filled
        it as far as it can: less than a period is left, and the device waits for room, so that
        it neither writes nor sets its PCM anew until the test plays or commands. */
    bool waitUntilTheDeviceWaits (long bufferFrames, long periodFrames = testBlockSize)
    {
        return glorvak::test::waitForCondition (
            [&]
            {
                return testPcm->waitingForRoom && testPcm->bufferFrames > 0 &&
                       (bufferFrames == 0 || testPcm->bufferFrames == bufferFrames) &&
                       testPcm->bufferFrames - (testPcm->written - testPcm->played) < periodFrames;
            },
            60000);
    }

    /** Plays `frames` of what the device writes, as fast as it writes them: a PCM's clock without
        the wall clock's time. False when the device stopped writing. */
    bool play (long frames)
    {
        while (frames > 0)
        {
            if (!waitUntilTheDeviceWaits (0))
                return false;

            // Less than a whole buffer at a time: the PCM's position is taken modulo its buffer.
            const auto part = std::min (
                {frames, testPcm->written - testPcm->played, testPcm->bufferFrames - testBlockSize});
            testPcm->played += part;
            frames -= part;
            testPcm->wake();
        }

        return true;
    }

    /** Makes the device's next wait for room end in an underrun, and waits until it counted it. */
    bool underrun()
    {
        const auto before = device->getXRunCount();

        if (!waitUntilTheDeviceWaits (0))
            return false;

        testPcm->underrunAtNextWait = true;
        testPcm->wake();
        return glorvak::test::waitForCondition ([&] { return device->getXRunCount() == before + 1; }, 60000);
    }

    /** The buffer size of each configuration the device set, in blocks. */
    std::vector<long> buffersInBlocks() const
    {
        const std::lock_guard<std::mutex> held (testPcm->lock);
        auto sizes = testPcm->bufferSizes();

        for (auto& size : sizes)
            size /= testBlockSize;

        return sizes;
    }

    glorvak::test::AlsaTestPcmModule module;
    std::unique_ptr<juce::AudioIODeviceType> type;
    std::unique_ptr<juce::AudioIODevice> device;
    RampCallback ramp;
};

// A PCM whose periods are shorter than the device's blocks takes a block in parts, as room comes:
// each part goes on from the last frame the PCM took, in the PCM's 16-bit samples, which the
// device packed in place in its float buffer.
TEST_F (AlsaPlaybackOnATestPcm, ABlockWrittenInPartsReachesThePcmWhole)
{
    // Periods of 128 frames, a buffer of 4 of them (one block): each 300 frames played let the
    // device write part of the next block.
    ASSERT_NO_FATAL_FAILURE (openDevice (128));
    constexpr long rampFramesChecked = 8 * testBlockSize;

    while (true)
    {
        ASSERT_TRUE (waitUntilTheDeviceWaits (0, 128));
        const std::lock_guard<std::mutex> held (testPcm->lock);

        const auto& left = testPcm->samples[0];

        if (left.end() - std::find_if (left.begin(), left.end(), [] (auto s) { return s != 0; }) >=
            rampFramesChecked)
            break;

        testPcm->played += 300;
        testPcm->wake();
    }

    device->close();

    const std::lock_guard<std::mutex> held (testPcm->lock);
    const auto& left = testPcm->samples[0];
    const auto& right = testPcm->samples[1];
    ASSERT_EQ (left.size(), right.size());

    // The device played silence until the ramp started, in whole blocks.
    const auto rampStart =
        (size_t)(std::find_if (left.begin(), left.end(), [] (auto s) { return s != 0; }) - left.begin());
    EXPECT_EQ (rampStart % testBlockSize, 0u);
    ASSERT_GE (left.size(), rampStart + rampFramesChecked);

    for (long frame = 0; frame < rampFramesChecked; ++frame)
    {
        SCOPED_TRACE ("frame " + std::to_string (frame) + " of the ramp");
        ASSERT_EQ (left[rampStart + (size_t)frame], RampCallback::expected (0, frame));
        ASSERT_EQ (right[rampStart + (size_t)frame], RampCallback::expected (1, frame));
    }
}

// The buffer is JUCE's 4 periods of a block while the device keeps it filled: what a press puts
// in waits behind as little as with JUCE's own device. Each underrun (the device fell behind, as
// on a busy machine) grows it by half, up to 200 ms, and the latency the device reports follows it.
TEST_F (AlsaPlaybackOnATestPcm, TheBufferStaysSmallUntilAnUnderrunAndGrowsWithEachUpTo200Ms)
{
    ASSERT_NO_FATAL_FAILURE (openDevice());

    // 200 ms at 44100 Hz is 17.2 blocks of 512 frames: the most is 18.
    const int periodsAfterUnderruns[] = {4, 6, 9, 13, 18, 18};

    for (int underruns = 0; underruns < (int)std::size (periodsAfterUnderruns); ++underruns)
    {
        const auto periods = periodsAfterUnderruns[underruns];
        SCOPED_TRACE (std::to_string (underruns) + " underrun(s)");

        ASSERT_TRUE (waitUntilTheDeviceWaits (periods * testBlockSize))
            << "the buffer holds " << testPcm->bufferFrames.load() << " frames, not " << periods << " blocks";
        EXPECT_EQ (device->getXRunCount(), underruns);
        EXPECT_EQ (device->getOutputLatencyInSamples(), (periods - 1) * testBlockSize);

        testPcm->underrunAtNextWait = true;
        testPcm->wake();
        ASSERT_TRUE (
            glorvak::test::waitForCondition ([&] { return device->getXRunCount() == underruns + 1; }, 60000));
    }

    const std::lock_guard<std::mutex> held (testPcm->lock);
    EXPECT_EQ (testPcm->bufferSizes(), (std::vector<long>{4 * 512, 6 * 512, 9 * 512, 13 * 512, 18 * 512}))
        << "a buffer of the most size is set only once";
}

// Once the busy spell is over, a grown buffer comes back to JUCE's 4 periods, so that a press is
// heard as soon as before it: after 20 s of frames played without an underrun, counted on the
// PCM's clock (the test plays them in far less time). It grows again at the next underrun.
TEST_F (AlsaPlaybackOnATestPcm, AGrownBufferComesBackToFourPeriodsAfterAQuietStretch)
{
    ASSERT_NO_FATAL_FAILURE (openDevice());
    ASSERT_TRUE (underrun());
    ASSERT_TRUE (underrun());
    ramp.silence = true;
    ASSERT_TRUE (waitUntilTheDeviceWaits (9 * testBlockSize));

    ASSERT_TRUE (play (quietFrames - AlsaTestPcm::rate));
    ASSERT_TRUE (waitUntilTheDeviceWaits (0));
    EXPECT_EQ (buffersInBlocks(), (std::vector<long>{4, 6, 9})) << "the buffer came back within 19 s";

    ASSERT_TRUE (play (2 * AlsaTestPcm::rate));
    ASSERT_TRUE (waitUntilTheDeviceWaits (4 * testBlockSize))
        << "the buffer holds " << testPcm->bufferFrames.load() << " frames after 21 s without an underrun";
    EXPECT_EQ (buffersInBlocks(), (std::vector<long>{4, 6, 9, 4}));
    EXPECT_EQ (device->getOutputLatencyInSamples(), 3 * testBlockSize);
    EXPECT_EQ (device->getXRunCount(), 2);

    ASSERT_TRUE (underrun());
    ASSERT_TRUE (waitUntilTheDeviceWaits (6 * testBlockSize)) << "the buffer did not grow again";
    EXPECT_EQ (device->getOutputLatencyInSamples(), 5 * testBlockSize);
}

// The buffer is set anew only where nothing can be heard of it: the PCM's stream is not made
// anew while a sound plays, however long it plays after the busy spell, and once it ends, what
// the PCM held when it was set anew, and the first block after, were silence.
TEST_F (AlsaPlaybackOnATestPcm, AGrownBufferIsKeptWhileASoundPlays)
{
    ASSERT_NO_FATAL_FAILURE (openDevice());
    ASSERT_TRUE (underrun());
    ASSERT_TRUE (underrun());

    ASSERT_TRUE (play (quietFrames + 5 * AlsaTestPcm::rate));
    ASSERT_TRUE (waitUntilTheDeviceWaits (0));
    EXPECT_EQ (buffersInBlocks(), (std::vector<long>{4, 6, 9}))
        << "the buffer was set anew while a sound played";

    ramp.silence = true;
    ASSERT_TRUE (play (AlsaTestPcm::rate));
    ASSERT_TRUE (waitUntilTheDeviceWaits (4 * testBlockSize))
        << "the buffer holds " << testPcm->bufferFrames.load() << " frames a second after the sound ended";

    const std::lock_guard<std::mutex> held (testPcm->lock);
    const auto& shrunk = testPcm->configurations.back();
    const auto& left = testPcm->samples[0];
    ASSERT_GE (left.size(), shrunk.unplayedTo + testBlockSize);
    const auto heard = std::find_if (left.begin() + (long)shrunk.unplayedFrom,
                                     left.begin() + (long)(shrunk.unplayedTo + testBlockSize),
                                     [] (auto sample) { return sample != 0; });
    EXPECT_EQ (heard - left.begin(), (long)(shrunk.unplayedTo + testBlockSize))
        << "the buffer was set anew with sound held, or before a block of sound ("
        << shrunk.unplayedTo - shrunk.unplayedFrom << " frames held)";
}

// A PCM that gives back no bigger a buffer than it had (a card without more room) has not grown:
// the device does not take the buffer for grown, so no quiet stretch sets it anew, and it never
// asks for that size again, so later underruns only prepare the PCM. Where the PCM gives some of
// what was asked, the buffer grew, and comes back after a quiet stretch.
TEST_F (AlsaPlaybackOnATestPcm, ABiggerBufferThePcmRefusesIsNotAskedForAgain)
{
    struct Case
    {
        int mostPeriods;
        std::vector<long> buffersAfterUnderruns, buffersAfterQuiet;
    };

    const Case cases[] = {
        // 6 asked, 4 given: one try.
        {4, {4, 4}, {4, 4}},
        // 6 asked, 5 given; then 7 asked, 5 given: one try more; back to 4 after the quiet stretch.
        {5, {4, 5, 5}, {4, 5, 5, 4}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("at most " + std::to_string (c.mostPeriods) + " periods");
        ASSERT_NO_FATAL_FAILURE (openDevice (0, c.mostPeriods));

        for (int underruns = 1; underruns <= 4; ++underruns)
            ASSERT_TRUE (underrun());

        ASSERT_TRUE (waitUntilTheDeviceWaits (0));
        EXPECT_EQ (buffersInBlocks(), c.buffersAfterUnderruns);
        EXPECT_EQ (device->getXRunCount(), 4);
        EXPECT_EQ (device->getOutputLatencyInSamples(), (c.mostPeriods - 1) * testBlockSize);

        ramp.silence = true;
        ASSERT_TRUE (play (quietFrames + AlsaTestPcm::rate));
        ASSERT_TRUE (waitUntilTheDeviceWaits (4 * testBlockSize));
        EXPECT_EQ (buffersInBlocks(), c.buffersAfterQuiet);

        device->close();
        ramp.silence = false;
        const std::lock_guard<std::mutex> held (testPcm->lock);
        testPcm->configurations.clear();
    }
}

// A card suspended (the system went to sleep) answers every try to resume with EAGAIN until it
// wakes. The device asks again and again meanwhile, and its close ends that at once: it does not
// wait until the card wakes.
TEST_F (AlsaPlaybackOnATestPcm, ACloseEndsTheWaitForASuspendedCard)
{
    ASSERT_NO_FATAL_FAILURE (openDevice());
    ASSERT_TRUE (waitUntilTheDeviceWaits (0));

    resumeTriesWhileSuspended = 0;
    testPcm->suspended = true;
    testPcm->wake();
    ASSERT_TRUE (
        glorvak::test::waitForCondition ([] { return resumeTriesWhileSuspended.load() >= 2; }, 60000))
        << "the device never asked the suspended card to resume";

    closingWithSuspendedCard = true;
    device->close();
    closingWithSuspendedCard = false;

    EXPECT_FALSE (cardResumedForTheClose.load()) << "the close waited until the card resumed";
    EXPECT_LE (resumeTriesWhileClosing.load(), 1);
}
} // namespace

// A sound card's resume answers EAGAIN for as long as the card stays suspended, where a plug-in's
// always succeeds (ALSA's external plug-ins cannot answer otherwise): the test PCM's is answered
// here, in front of ALSA's own for every caller (ALSA's snd_pcm_recover too). Once a close has
// met three such answers, the card wakes, so that a close that waits for it ends all the same.
extern "C" int snd_pcm_resume (snd_pcm_t* pcm)
{
    static const auto alsaResume =
        reinterpret_cast<int (*) (snd_pcm_t*)> (dlsym (RTLD_NEXT, "snd_pcm_resume"));

    if (testPcm != nullptr && testPcm->suspended && snd_pcm_type (pcm) == SND_PCM_TYPE_IOPLUG)
    {
        ++resumeTriesWhileSuspended;

        if (!closingWithSuspendedCard || ++resumeTriesWhileClosing < 3)
            return -EAGAIN;

        testPcm->suspended = false;
        cardResumedForTheClose = true;
    }

    return alsaResume (pcm);
}
