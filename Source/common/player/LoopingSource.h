#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace common::player
{
// The preview player's transport: plays its source at the device's rate and loops a range of it
// without a gap. It does what JUCE's AudioTransportSource does, but for its stop, which never
// waits: JUCE's waits up to a second on the caller's thread for the device's next block, to fade
// the sound out in it, and a device that has stopped asking for blocks (a suspended sink, a card
// gone) gives none.
//
// The loop happens below the read-ahead buffer: the attached source is wrapped in a RangeLooper
// that the buffering source reads from, so the read-ahead runs straight across every loop
// crossing and the audio thread never waits for a refill. Without looping, playback ends at the
// range's end (or the source's, with an empty range) and the transport stops by itself.
//
// What the read-ahead holds was read under the range and looping flag of its time: past a
// one-shot's end it holds silence, past a loop's end the loop's start. A start after either has
// changed (a range set after the attach, or moved while stopped) refills it under the new ones
// first: otherwise the buffered silence of an earlier, shorter range would play as a hole in the
// sound, until the read-ahead reached what it had not yet read.
//
// A stop renders the fade itself, from what the device would have played next, and the device
// adds it to its next block, whatever plays by then: the sound ends without a click as soon as
// the device's buffer lets it, and the source may be detached or replaced at once.
//
// Threads: the message thread attaches sources, starts and stops, sets the range, the looping flag
// and the position, and reads positions; the audio thread pulls blocks, and stops a one-shot at its
// end; the read-ahead thread ("AudioPreview") reads the RangeLooper. The range and flag reach the
// RangeLooper through atomics; the play state and the gain are atomics; the sources, the fade and
// the gain ramp are guarded by callbackLock, which neither thread holds for longer than one block.
class LoopingSource : public juce::PositionableAudioSource, public juce::ChangeBroadcaster
{
public:
    // Loops [start, end) of its source in the source's own samples. Its positions run on past the
    // loop end, as the read-ahead buffer needs them to; mapPosition folds them back into range.
    class RangeLooper : public juce::PositionableAudioSource
    {
    public:
        explicit RangeLooper (juce::PositionableAudioSource& sourceToLoop);

        // An empty range stands for the whole source. True when that changes what it plays: what
        // was read under the old loop no longer holds.
        bool setLoop (juce::Range<juce::int64> range, bool shouldLoop);
        // The source position that a running position stands for.
        juce::int64 mapPosition (juce::int64 position) const;

        void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
        void releaseResources() override;
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
        void setNextReadPosition (juce::int64 newPosition) override { position = newPosition; }
        juce::int64 getNextReadPosition() const override { return position; }
        // Endless while looping; otherwise where playback ends.
        juce::int64 getTotalLength() const override;
        juce::int64 getSourceLength() const { return source.getTotalLength(); }
        // The read-ahead must not fold positions itself.
        bool isLooping() const override { return false; }

    private:
        struct Span
        {
            juce::int64 start, end;
            bool loops;
        };

        Span getSpan() const;
        void readSource (const juce::AudioSourceChannelInfo& info, juce::int64 from, int offset, int count);

        juce::PositionableAudioSource& source; // the player's loaded source, outlives this
        std::atomic<juce::int64> loopStart{0}, loopEnd{0}, position{0};
        std::atomic<bool> looping{false};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeLooper)
    };

    LoopingSource();
    ~LoopingSource() override;

    // Attaches a source (null detaches), read ahead on the thread given by readAheadSize samples
    // and resampled from the rate given, as JUCE's transport does, wrapped for looping. Stops
    // playback without a fade: stop first for one. The source plays whole and once (an empty loop
    // range) until a range is set: never under the range of the source before it.
    void setSource (juce::PositionableAudioSource* newSource, int readAheadSize = 0,
                    juce::TimeSliceThread* readAheadThread = nullptr,
                    double sourceSampleRateToCorrectFor = 0.0, int maxNumChannels = 2);

    // Each sends a change message when it changes the play state, as the end of a one-shot does.
    // A start refills the read-ahead first where the range or the looping flag has changed since it
    // was filled (see the top): it then waits, as an attach does, until a quarter of a second of
    // the sound is read.
    void start();
    // Returns at once, whatever the device does (see the top).
    void stop();
    bool isPlaying() const noexcept { return playing.load(); }

    // Linear; the device's blocks ramp to it.
    void setGain (float newGain) noexcept { gain = newGain; }

    // The range in samples at the device's rate, as the transport reports positions. An end
    // before the start is raised to it. While stopped, the position moves to the range start.
    void setLoopRange (juce::Range<juce::int64> range);
    juce::Range<juce::int64> getLoopRange() const;
    // The range that plays the whole source, whatever the device's rate.
    void setLoopRangeToWholeSource();

    void setLooping (bool shouldLoop) override;
    bool isLooping() const override { return loopingWanted; }

    // The rate given to prepareToPlay; 44100 until the device has prepared the source.
    double getSampleRate() const noexcept { return preparedRate > 0.0 ? preparedRate.load() : 44100.0; }
    bool isPrepared() const noexcept { return preparedRate > 0.0; }
    double getLengthInSeconds() const;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    // At the device's rate.
    void setNextReadPosition (juce::int64 newPosition) override;
    // Within the loop range while looping, though the read-ahead has moved on.
    juce::int64 getNextReadPosition() const override;
    // While looping, the source's length at the device's rate, not the read-ahead's endless one.
    juce::int64 getTotalLength() const override;

private:
    // Device samples per source sample, as positions are converted.
    double getRatio() const noexcept;
    // Hands the range and the looping flag to the looper. Message thread.
    void updateLooper();
    // The read-ahead's position at the device's rate: past the loop end while looping.
    juce::int64 getRunningPosition() const;
    juce::int64 getRunningLength() const;
    // Renders the next block of what plays into info, at the gain, ramped from the last block's.
    // Audio thread, or the message thread for a stop's fade; callbackLock held.
    void render (const juce::AudioSourceChannelInfo& info);
    // Adds what is left of a stop's fade to the block. callbackLock held.
    void addFade (const juce::AudioSourceChannelInfo& info);

    juce::CriticalSection callbackLock;
    std::unique_ptr<RangeLooper> looper;
    std::unique_ptr<juce::BufferingAudioSource> readAheadSource;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    // Where positions are read and set (the read-ahead, else the looper), and what renders (the
    // resampler, else that one); null while nothing is attached.
    juce::PositionableAudioSource* positionable = nullptr;
    juce::AudioSource* master = nullptr;
    double sourceRate = 0.0;
    int blockSize = 0;
    bool sourcesPrepared = false;
    std::atomic<double> preparedRate{0.0};
    std::atomic<bool> playing{false};
    std::atomic<float> gain{1.0f};
    float lastGain = 1.0f;
    // The stop's fade: the next samples the device would have played, ramped down to silence,
    // and how many of them it has played so far.
    juce::AudioBuffer<float> fade;
    int fadeLength = 0;
    int fadePlayed = 0;
    juce::Range<juce::int64> sourceRange; // in the source's samples: survives device rate changes
    bool loopingWanted = false;
    // Whether the looper plays otherwise than when the read-ahead was last filled. Message thread.
    bool readAheadStale = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopingSource)
};
} // namespace common::player
