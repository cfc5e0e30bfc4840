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
    null
};

inline void
useAlsaOutput (AlsaOutput output,
               const juce::File& home = juce::File::getSpecialLocation (juce::File::userHomeDirectory))
{
    home.getChildFile (".asoundrc")
        .replaceWithText (output == AlsaOutput::none
                              ? "pcm.!default { type hw card 97 }\nctl.!default { type hw card 97 }\n"
                              : "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");

    // ALSA keeps what it has read until it is told to let go; an open device keeps what it took.
    snd_config_update_free_global();
}

// Joins a device manager's callbacks and makes every block take as long as it plays, so that ALSA's
// null device pulls audio at the pace of a sound card: a preview then plays for its length, as a
// user hears it. Runs on the audio device thread; joins in the constructor and leaves in the
// destructor (on the message thread), so the manager must outlive it.
class RealTimePacer : public juce::AudioIODeviceCallback
{
public:
    explicit RealTimePacer (juce::AudioDeviceManager& managerToPace)
        : manager (managerToPace)
    {
        manager.addAudioCallback (this);
    }

    ~RealTimePacer() override { manager.removeAudioCallback (this); }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        sampleRate = device->getCurrentSampleRate();
        samplesSinceStart = 0;
        ++starts;
    }

    /** How often a device has started since the pacer joined: a sound card opened anew counts
        once more (its address may be the freed one's, so the device pointer cannot tell). */
    int deviceStarts() const { return starts.load(); }

    void audioDeviceStopped() override {}

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            if (outputs[i] != nullptr)
                juce::FloatVectorOperations::clear (outputs[i], numSamples);

        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (samplesSinceStart == 0)
            startMs = now;

        samplesSinceStart += numSamples;
        const auto dueMs = startMs + 1000.0 * (double)samplesSinceStart / juce::jmax (1.0, sampleRate.load());

        if (dueMs > now)
            juce::Thread::sleep ((int)(dueMs - now));
    }

private:
    juce::AudioDeviceManager& manager;
    std::atomic<double> sampleRate{44100.0};
    std::atomic<int> starts{0};
    juce::int64 samplesSinceStart = 0; // audio thread only, once started
    double startMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (RealTimePacer)
};
} // namespace glorvak::test
