#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <alsa/asoundlib.h>

#include <atomic>

namespace glorvak::test
{
// The audio output a test gives the preview player. The machines the tests run on have no sound
// card, and ALSA reads ~/.asoundrc from HOME, which is private to every test program and to every
// run of the real program (ProgramUser::home()). A test may switch outputs while the player
// lives: ALSA then reads the file again at its next open, as if a card had come or gone.
enum class AlsaOutput
{
    // The default device names a sound card that does not exist: as with a card unplugged, or
    // held by another program. Nothing opens.
    none,
    // ALSA's null device: it opens and takes every block at once, as fast as the player renders
    // them (a RealTimePacer makes it take them at the pace of a sound card).
    null,
    // ALSA's pulse plug-in, to the PulseAudio server that the environment names, as on a desktop.
    pulse
};

inline void
useAlsaOutput (AlsaOutput output,
               const juce::File& home = juce::File::getSpecialLocation (juce::File::userHomeDirectory))
{
    home.getChildFile (".asoundrc")
        .replaceWithText (output == AlsaOutput::none
                              ? "pcm.!default { type hw card 97 }\nctl.!default { type hw card 97 }\n"
                          : output == AlsaOutput::null
                              ? "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"
                              : "pcm.!default { type pulse }\nctl.!default { type pulse }\n");

    // ALSA keeps what it has read until it is told to let go; an open device keeps what it took.
    snd_config_update_free_global();
}

// A millisecond counter that moves only when a test moves it, for AudioPlayer::setClock: a quiet
// spell of minutes, or a device silent for longer than the player allows, passes at once and
// never by chance on a slow machine. Read on the audio device thread too, hence atomic.
inline std::atomic<juce::uint32>& manualMilliseconds()
{
    static std::atomic<juce::uint32> milliseconds{juce::Time::getMillisecondCounter()};
    return milliseconds;
}

inline juce::uint32 readManualMilliseconds()
{
    return manualMilliseconds().load();
}

// How fast a watched device pulls its blocks. ALSA's null device takes every block at once, as fast
// as the player renders them; at the pace of a sound card, each block takes as long as it plays, so
// that a preview plays for its length, as a user hears it. A test that closes a device should keep
// the card's pace: the thread of an unpaced null device is writing much of the time, and JUCE's
// close, finding it still writing after 400 ms on a loaded machine, closes the device under it and
// the process aborts in ALSA (snd_pcm_writei: Assertion `pcm' failed).
enum class DevicePace
{
    asFastAsItCan,
    realTime
};

// Joins a device manager's callbacks to watch its devices from within: counts the devices started
// (each one opened, and the one already open as it joins) and the blocks they pull, keeps the pace
// asked for, and ends the thread of the device it runs on once asked. That is what JUCE's ALSA
// device does when its card goes (a failed write ends its thread's loop), with no error and no
// change message. Runs on the audio device thread; joins in the constructor and leaves in the
// destructor (on the message thread), so the manager must outlive it. The manager calls it after
// the callbacks that joined before it, within the same block.
class OutputDeviceWatch : public juce::AudioIODeviceCallback
{
public:
    explicit OutputDeviceWatch (juce::AudioDeviceManager& managerToWatch,
                                DevicePace paceToKeep = DevicePace::asFastAsItCan)
        : manager (managerToWatch)
        , pace (paceToKeep)
    {
        manager.addAudioCallback (this);
    }

    ~OutputDeviceWatch() override { manager.removeAudioCallback (this); }

    // Called on the thread that starts the device: the message thread, within the call that opens
    // it (or that joins this watch).
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        sampleRate = device->getCurrentSampleRate();
        samplesSinceStart = 0;
        ++starts;
    }

    void audioDeviceStopped() override {}

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            if (outputs[i] != nullptr)
                juce::FloatVectorOperations::clear (outputs[i], numSamples);

        ++blocks;

        // Once: a device opened afterwards keeps its thread.
        if (endNow.exchange (false))
            if (auto* thread = juce::Thread::getCurrentThread())
            {
                thread->signalThreadShouldExit();
                ended = true;
            }

        if (pace == DevicePace::realTime)
            keepPace (numSamples);
    }

    /** How often a device has started since the watch joined: a sound card opened anew counts
        once more (its address may be the freed one's, so the device pointer cannot tell). */
    int deviceStarts() const { return starts.load(); }

    std::atomic<bool> endNow{false};
    // Set on the last block the device's thread delivers: no block comes after it.
    std::atomic<bool> ended{false};
    std::atomic<int> starts{0};
    std::atomic<juce::uint32> blocks{0};

private:
    void keepPace (int numSamples)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (samplesSinceStart == 0)
            startMs = now;

        samplesSinceStart += numSamples;
        const auto dueMs = startMs + 1000.0 * (double)samplesSinceStart / juce::jmax (1.0, sampleRate.load());

        if (dueMs > now)
            juce::Thread::sleep ((int)(dueMs - now));
    }

    juce::AudioDeviceManager& manager;
    const DevicePace pace;
    std::atomic<double> sampleRate{44100.0};
    juce::int64 samplesSinceStart = 0; // audio thread only, once started
    double startMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (OutputDeviceWatch)
};

// Makes ALSA's null device pull audio at the pace of a sound card (see DevicePace).
class RealTimePacer : public OutputDeviceWatch
{
public:
    explicit RealTimePacer (juce::AudioDeviceManager& managerToPace)
        : OutputDeviceWatch (managerToPace, DevicePace::realTime)
    {
    }
};
} // namespace glorvak::test
