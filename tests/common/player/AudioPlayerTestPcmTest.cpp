// The preview player on a PCM that keeps what its device writes (AlsaTestPcm.h), played at a sound
// card's pace: what a user hears of a press is read frame by frame from the device's own output.

#include "common/player/AlsaTestPcmModule.h"
#include "common/player/AudioPlayer.h"
#include "support/MessagePump.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using common::player::AudioPlayer;

namespace
{
// Plays the test PCM as a sound card does: what the device wrote leaves its buffer as fast as it
// would be heard, and never faster than it was written (a device that falls behind makes the card
// wait, where a card would run dry: what is heard is then what was written, in order). Runs from
// its construction to its destruction.
class SoundCardPace : private juce::Thread
{
public:
    explicit SoundCardPace (AlsaTestPcm& pcmToPlay)
        : juce::Thread ("test sound card")
        , pcm (pcmToPlay)
    {
        startThread (Priority::high);
    }

    ~SoundCardPace() override { stopThread (-1); }

private:
    void run() override
    {
        auto last = juce::Time::getMillisecondCounterHiRes();
        double due = 0.0;

        while (!threadShouldExit())
        {
            wait (2);
            const auto now = juce::Time::getMillisecondCounterHiRes();
            due += (now - last) * AlsaTestPcm::rate / 1000.0;
            last = now;

            const auto waiting = pcm.written.load() - pcm.played.load();
            const auto frames = juce::jmin ((long)due, waiting);

            if (frames > 0)
            {
                pcm.played += frames;
                pcm.wake();
            }

            // A card kept waiting does not catch up afterwards in a burst.
            due = frames < (long)due ? 0.0 : due - (double)frames;
        }
    }

    AlsaTestPcm& pcm;
};

// A 16-bit stereo WAV of the program's own, as a SLOT holds, of `seconds` of a signal.
juce::File writePadWav (const juce::File& file, double rate, double seconds,
                        const std::function<float (int frame)>& signal)
{
    const auto frames = (int)std::lround (rate * seconds);
    juce::AudioBuffer<float> audio (2, frames);

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, signal (i));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

// Steady sounds, so that a stretch of silence inside one can only be a hole in its playback.
std::function<float (int)> noiseBurst()
{
    auto random = std::make_shared<juce::Random> (79);
    return [random] (int) { return 0.4f * (random->nextFloat() - 0.5f); };
}

std::function<float (int)> chord (double rate)
{
    return [rate] (int frame)
    {
        const auto t = frame / rate;
        const auto twoPi = juce::MathConstants<double>::twoPi;
        return (float)(0.15 * (std::sin (twoPi * 261.63 * t) + std::sin (twoPi * 329.63 * t) +
                               std::sin (twoPi * 392.00 * t)));
    };
}

// Where a frame of the device's output counts as sound (of 32767: about -40 dBFS), and the
// shortest stretch below it that counts as a hole in a sound.
constexpr int soundLevel = 330;
constexpr int holeFrames = AlsaTestPcm::rate * 30 / 1000;

struct Hole
{
    long startFrame, frames;
};

// The holes in the sound that starts at or after `from`: stretches of at least holeFrames below
// soundLevel between its first and last frame of sound, which also come back.
struct SoundInOutput
{
    long firstFrame = -1, lastFrame = -1;
    std::vector<Hole> holes;
};

SoundInOutput findSound (const std::vector<std::int16_t>& samples, long from)
{
    SoundInOutput sound;
    long quietFrom = -1;

    for (auto i = (size_t)from; i < samples.size(); ++i)
    {
        if (std::abs ((int)samples[i]) < soundLevel)
        {
            if (quietFrom < 0)
                quietFrom = (long)i;

            continue;
        }

        if (sound.firstFrame < 0)
            sound.firstFrame = (long)i;
        else if (quietFrom >= 0 && (long)i - quietFrom >= holeFrames)
            sound.holes.push_back ({quietFrom, (long)i - quietFrom});

        quietFrom = -1;
        sound.lastFrame = (long)i;
    }

    return sound;
}

// How a SLOT's sample or a file in SAMPLE BROWSE is played: each press loads its file and plays it
// once, whole.
struct Switch
{
    const char* name;
    const char* what;
    double shortRate, longRate;
    // Through the sample readers, as SAMPLE BROWSE previews a user's file; otherwise as a SLOT's
    // pad plays the program's own WAV.
    bool userFiles;
};

const Switch switches[] = {
    {"PadAfterPad", "a 0.12 s noise burst on one pad, then a 4 s chord on another", 44100.0, 44100.0, false},
    {"PadAfterPadAtAnotherRate", "a 0.12 s noise burst at 48 kHz on one pad, then a 4 s chord at 44.1 kHz",
     48000.0, 44100.0, false},
    {"PreviewAfterPreview", "a 0.12 s noise burst previewed in SAMPLE BROWSE, then a 4 s chord", 44100.0,
     44100.0, true},
};

void PrintTo (const Switch& s, std::ostream* out)
{
    *out << s.what;
}

class AudioPlayerOnATestPcm : public ::testing::TestWithParam<Switch>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (module.pcm(), nullptr) << module.error();
        glorvak::test::AlsaTestPcmModule::useAsDefault();

        player = AudioPlayer::getInstance();
        ASSERT_NE (player, nullptr);
        ASSERT_NE (player->getDeviceManager().getCurrentAudioDevice(), nullptr)
            << "the test PCM did not open";
        card = std::make_unique<SoundCardPace> (*module.pcm());
    }

    void TearDown() override
    {
        AudioPlayer::deleteInstance();
        card.reset();
    }

    /** As a press does: loads the file and plays it once, whole. The frame of the device's
        output at which the press came. */
    long press (const juce::File& file, double seconds, bool userFile)
    {
        const auto frameAtPress = framesWritten();

        if (userFile)
        {
            player->load (juce::URL (file), true);
        }
        else
        {
            player->load (juce::URL (file), false);
            player->setLooping (false);
            player->setLoopRange ({0.0, seconds});
            player->setGain (1.0f);
        }

        player->startOrStop (true);
        return frameAtPress;
    }

    long framesWritten() const
    {
        const std::lock_guard<std::mutex> held (module.pcm()->lock);
        return (long)module.pcm()->samples[0].size();
    }

    /** Pumps messages until the player has stopped and the device has written a few blocks more:
        the end of what played is in the output. */
    bool waitUntilPlayedOut()
    {
        if (!glorvak::test::pumpMessagesUntil ([&] { return !player->isPlaying(); }))
            return false;

        const auto writtenAtEnd = framesWritten();
        return glorvak::test::pumpMessagesUntil ([&] { return framesWritten() - writtenAtEnd >= 8 * 512; });
    }

    glorvak::test::AlsaTestPcmModule module;
    AudioPlayer* player = nullptr;
    std::unique_ptr<SoundCardPace> card;
};

// A short sample played to its end, then a long one: the long one plays whole, without a hole.
// The transport's read-ahead once started to read the new file under the loop range of the one
// before (its end 0.12 s in) and kept the silence it read past that end: the chord stopped for
// 40 to 130 ms about 0.12 s after it started.
TEST_P (AudioPlayerOnATestPcm, ALongSampleAfterAShortOnePlaysWithoutAHole)
{
    const auto& s = GetParam();
    glorvak::test::ScratchFolder scratch;
    const auto shortFile = writePadWav (scratch.child ("burst.wav"), s.shortRate, 0.12, noiseBurst());
    const auto longFile = writePadWav (scratch.child ("chord.wav"), s.longRate, 4.0, chord (s.longRate));

    const auto firstPressAt = juce::Time::getMillisecondCounter();
    const auto shortFrom = press (shortFile, 0.12, s.userFiles);
    ASSERT_TRUE (player->isPlaying()) << "the first press did not start";
    ASSERT_TRUE (waitUntilPlayedOut());

    // The second key 0.6 s after the first, as a hand presses them.
    glorvak::test::pumpMessagesUntil ([&]
                                      { return juce::Time::getMillisecondCounter() - firstPressAt >= 600; });
    const auto longFrom = press (longFile, 4.0, s.userFiles);
    ASSERT_TRUE (player->isPlaying()) << "the second press did not start";
    ASSERT_TRUE (waitUntilPlayedOut());

    std::vector<std::int16_t> output;

    {
        const std::lock_guard<std::mutex> held (module.pcm()->lock);
        output = module.pcm()->samples[0];
    }

    const auto first = findSound ({output.begin(), output.begin() + longFrom}, shortFrom);
    ASSERT_GE (first.firstFrame, 0) << "the short sample was not heard";

    const auto second = findSound (output, longFrom);
    ASSERT_GE (second.firstFrame, 0) << "the long sample was not heard";

    const auto msOf = [] (long frames) { return juce::String (1000.0 * frames / AlsaTestPcm::rate, 1); };
    std::cout << "[ measured ] " << s.what << ": the second sound lasts "
              << msOf (second.lastFrame - second.firstFrame) << " ms with " << second.holes.size()
              << " hole(s)\n";

    for (const auto& hole : second.holes)
        ADD_FAILURE() << "a hole of " << msOf (hole.frames) << " ms, "
                      << msOf (hole.startFrame - second.firstFrame) << " ms after the long sample started";

    // Played whole: nothing of it was lost either, beyond the few frames of the chord that start
    // and end below the level of sound.
    EXPECT_GE (second.lastFrame - second.firstFrame, (long)(3.99 * AlsaTestPcm::rate));
}

INSTANTIATE_TEST_SUITE_P (Switches, AudioPlayerOnATestPcm, ::testing::ValuesIn (switches),
                          [] (const ::testing::TestParamInfo<Switch>& info) { return info.param.name; });
} // namespace
