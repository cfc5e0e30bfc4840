#pragma once

#include "common/audiofile/PositionableAudioSource.h"
#include "common/player/LoopingSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

namespace common::player
{
// The process-wide preview player: one sample or audio file at a time on the default output
// device, looping a range of it without a gap. Listeners get a change message after every
// successful load and whenever the transport starts or stops (also when a one-shot ends).
//
// The transport plays only while an output device pulls its blocks: without one a start is
// refused, and when the device in use goes away the transport stops. Either way isPlaying() says
// what is heard (a start that no block reaches is undone within a fraction of a second), so that
// no view shows a preview that never ends. A device that works stays open from one press to the
// next, however long the quiet between them: only a device that has gone is opened anew.
//
// Threads: every operation runs on the message thread; change messages arrive there too. The
// audio device thread pulls blocks from the looping source and counts and times them in atomics
// (the transport and the source player guard what else they share with their own locks), and the
// thread "AudioPreview" reads ahead from the loaded source (and with it the program's
// readers for the user's files). The message thread opens and closes the device, but never asks
// a running device for its state, nor waits for its blocks: a stop, a load and an unload return
// at once whatever the device does (LoopingSource), and it learns that the device has gone from
// the time of its last block. An open device asks for blocks all the time, playing or not: a press after a
// quiet spell reads at once whether the device went during it, and the first block after a start that it
// still runs.
class AudioPlayer : public juce::ChangeBroadcaster,
                    private juce::ChangeListener,
                    private juce::Timer,
                    private juce::AsyncUpdater,
                    private juce::DeletedAtShutdown
{
public:
    // getInstance creates the player on first use under a lock (null when called from inside
    // its own construction); getInstanceWithoutCreating only looks; deleteInstance stops
    // playback, closes the device and deletes the player.
    JUCE_DECLARE_SINGLETON (AudioPlayer, false)

    // What the failure callback is told.
    enum class Failure
    {
        // A non-empty URL that names no file (nothing there, or a folder).
        fileMissing,
        // A non-empty URL that names a file no reader reads: a format the program does not know,
        // a damaged file, a FIFO or device, or a decoder library that could not be loaded.
        fileUnreadable,
        // A start found no output device that could be opened, or the device in use had gone
        // before the start or went away while playing. Told once until an output plays again.
        noOutput
    };

    // Stops and unloads first. useSampleReaders opens the user's files with the program's
    // readers; otherwise JUCE's basic formats read the program's own WAV files. On failure with a
    // non-empty URL the failure callback is called; an empty URL only unloads.
    void load (const juce::URL& url, bool useSampleReaders);

    // Playing and restart false: stops. Otherwise plays from the loop start on the device in use;
    // with no device open it first tries to open the default one (another may have been plugged
    // in or freed since). Without an output nothing starts and the failure callback hears of it
    // at once. A device in use that went during the quiet before the press is told so before any
    // device is closed or opened: the default one is opened anew only after this call has
    // returned, so that the next press can play. A device that goes just before or as the
    // transport starts pulls no block of it: the transport stops within a fraction of a second,
    // and the failure is told the same way.
    void startOrStop (bool restart);

    // Seconds of the loaded file; kept and applied again when the output device changes.
    void setLoopRange (juce::Range<double> seconds);
    // Applies to the program's own WAV files; a preview of a user's file never loops.
    void setLooping (bool shouldLoop);
    void setGain (float linearGain);

    bool isPlaying() const;
    juce::URL getCurrentUrl() const;
    std::shared_ptr<LoopingSource> getTransportSource() const;
    // Called on the message thread; the composition root turns each failure into a message.
    void setFailureCallback (std::function<void (Failure)> callback);
    // The millisecond counter that times the device's blocks. The audio device thread calls it
    // too, so it must be safe to call from any thread.
    using Clock = juce::uint32 (*)();
    // Replaces juce::Time::getMillisecondCounter as that counter: a test lets a quiet spell pass,
    // or a device stay silent, without waiting it out.
    void setClock (Clock millisecondCounter);

    // The output device in use, for diagnostics and settings.
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }

private:
    // The device's callback, counting and timing the blocks it is asked for: an ALSA device whose
    // card has gone ends its thread and simply stops asking, with no error and no change message.
    // Written on the audio device thread, read on the message thread.
    struct CountingSourcePlayer : juce::AudioSourcePlayer
    {
        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels,
                                               int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override;

        std::atomic<Clock> clock{&juce::Time::getMillisecondCounter};
        std::atomic<juce::uint32> blocks{0};
        // On the clock above; set on the message thread too when a device opens.
        std::atomic<juce::uint32> lastBlockAt{0};
    };

    AudioPlayer();
    ~AudioPlayer() override;

    /** Ends the device's thread, waiting for it without a deadline, before the device manager
        loses the callback or closes the device: both take locks that the thread holds while it
        renders a block (endAlsaPlaybackThread). Message thread. */
    void endDeviceThread();

    bool loadSource (const juce::URL& url, bool useSampleReaders);
    void unload();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    // Whether the device has pulled a block since the transport last started: from then on an
    // output plays again.
    bool noteStartHeard();
    // Opens the default device anew after a loss told at a press, unless a device that works has
    // taken the place of the one that went.
    void handleAsyncUpdate() override;
    juce::uint32 now() const;
    // A device is open and has asked for a block within the given time.
    bool pullsBlocks (juce::uint32 limitMs) const;
    // How long the device may ask for no block before a start not yet heard takes it for gone.
    juce::uint32 answerLimitMs() const;
    // Whether the device in use has taken more blocks than fill its buffer since it opened or last
    // ran dry: only then does a start not yet heard take it for gone within the answer limit.
    bool deviceHasPlayed();
    juce::String describeDevices() const;
    void openDefaultDevice();
    // Closes the device in use, if any, and opens the default one: a device merely kept open may
    // be one whose thread has ended.
    void reopenDefaultDevice();
    void followDefaultDevice();
    // Stops the transport of a device that has gone. While a press still waits for its answer
    // (nothing heard yet) the failure is told at once and the default device opened anew
    // afterwards; later in the playback the default device is opened anew at once, and the
    // failure told only if none opens.
    void loseOutput (bool pressAwaitsAnswer);
    void reportNoOutput();

    juce::AudioDeviceManager deviceManager;
    CountingSourcePlayer sourcePlayer;
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread previewThread{"AudioPreview"}; // at most 15 characters, or Linux keeps none
    juce::URL currentUrl;
    std::shared_ptr<LoopingSource> loopingSource;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<common::PositionableAudioSource> positionableSource;
    bool looping = false;
    juce::Range<double> loopRangeSeconds;
    std::function<void (Failure)> failureCallback;
    // The devices and default seen when opening the default device last failed: the device
    // manager reports every attempt as a change, so without this a busy or missing device would
    // be retried for ever.
    juce::String failedDeviceSnapshot;
    // Set once the missing output has been told, cleared when an output plays again.
    bool noOutputReported = false;
    // The device's block count and xrun count when it opened, or when it last ran dry.
    juce::uint32 blocksAtOpen = 0;
    int xrunsAtOpen = 0;
    // The device's block count when the transport last started, and whether a block has been
    // pulled since: until then the press that started it waits for its answer. And when the
    // message thread last looked for that block (the start is the first look).
    juce::uint32 blocksAtStart = 0;
    bool startHeard = false;
    juce::uint32 startWatchedAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPlayer)
};
} // namespace common::player
