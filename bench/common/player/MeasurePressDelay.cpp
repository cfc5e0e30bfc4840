// How soon a press, a switch and a stop are heard through the preview player's ALSA device, beside
// JUCE's own ALSA device, on the sink's clock of a PulseAudio server of its own (a null sink, its
// monitor recorded), as on a desktop: the ALSA default goes to the server through ALSA's pulse
// plug-in. Both devices stay open side by side, each on its own stream, and take turns: a round
// presses (silence to a loud tone), switches (to a quiet tone) and stops (to silence) on one
// device, then on the other. Each device is opened once and is warm before the first round, as
// the player keeps a device that works.
//
// Then a busy spell and a quiet stretch: the player's device is kept from running for 150 ms six
// times, a second apart, as a busy machine keeps its thread from the CPU (each an underrun that
// grows its buffer), and plays silence for 25 s, after which its buffer should be JUCE's again
// (one press as soon as it is, to show what the stream made anew for it costs then); then `rounds`
// presses on each device, taking turns.
//
//   build/app/bench/glorvak_measure_press_delay [rounds]      (20 by default)
//
// Prints each device's median and range of: the press (from the press to the first loud frame),
// the switch (from the switch to the end of the loud tone) and the stop (from the stop to the end
// of the quiet tone); its underruns and its latency at the end; and whether the player's device
// is within 20 ms of JUCE's median press, in the rounds and after the quiet stretch. Exit code 1
// when a press went unheard or either is not.

#include "common/player/AlsaPlayback.h"
#include "support/PulseAudioServer.h"
#include "support/TestEnvironment.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

namespace
{
using glorvak::test::PulseAudioServer;
using Recording = PulseAudioServer::Recording;

// Square waves, so that every frame of a tone has its level: the loud one is told from the quiet
// one frame by frame.
constexpr float loudLevel = 0.5f, quietLevel = 0.1f;
constexpr int loudThreshold = 10000, quietThreshold = Recording::loudLevel;
constexpr double allowedAboveJuceMs = 20.0;

// The busy spell and the quiet stretch after it.
constexpr int busyHolds = 6, busyHoldMs = 150, msBetweenHolds = 1000;
constexpr int quietStretchMs = 25000;

const char* const pressAfterQuiet = "press after a busy spell";
const char* const pressAtShrink = "press as the buffer came back";

enum class Sound
{
    silence,
    loud,
    quiet
};

// Plays what it is told, from the next block on; counts its blocks. Told to hold the device's
// thread, it sleeps that long in its next block: the device writes nothing meanwhile, as when a
// busy machine keeps its thread from the CPU. Audio device thread.
struct SwitchedTone : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        if (const auto ms = holdMs.exchange (0); ms > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));

        const auto now = sound.load();
        const auto level = now == Sound::loud ? loudLevel : now == Sound::quiet ? quietLevel : 0.0f;

        for (int i = 0; i < numSamples; ++i, ++phase)
        {
            const auto value = (phase / 50) % 2 == 0 ? level : -level;

            for (int c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr)
                    outputs[c][i] = value;
        }

        ++blocks;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<Sound> sound{Sound::silence};
    std::atomic<int> blocks{0}, holdMs{0};
    juce::int64 phase = 0;
};

struct Device
{
    juce::String name;
    juce::AudioDeviceManager manager;
    SwitchedTone tone;
    std::map<juce::String, std::vector<double>> delaysMs;
    int unheard = 0;
};

bool openDevice (Device& device, std::unique_ptr<juce::AudioIODeviceType> type)
{
    device.manager.addAudioDeviceType (std::move (type));
    const auto error = device.manager.initialise (0, 2, nullptr, true);

    if (device.manager.getCurrentAudioDevice() == nullptr)
    {
        std::cerr << device.name << ": no device opened: " << error << std::endl;
        return false;
    }

    device.manager.addAudioCallback (&device.tone);
    return true;
}

void closeDevice (Device& device)
{
    if (auto* open = device.manager.getCurrentAudioDevice())
        common::player::endAlsaPlaybackThread (*open);

    device.manager.removeAudioCallback (&device.tone);
    device.manager.closeAudioDevice();
}

juce::int64 framesOf (double seconds)
{
    return (juce::int64) (seconds * Recording::rate);
}

double msOf (juce::int64 frames)
{
    return 1000.0 * (double)frames / Recording::rate;
}

// Sleeps until the condition holds; false after the time-out.
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 10000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

bool waitUntilSilent (Recording& recording)
{
    return waitFor (
        [&]
        {
            // Each look at the recorder's position on the sink's clock refines it.
            recording.positionNow();
            const auto end = recording.framesSoFar();
            return end > framesOf (0.3) && recording.peakLevel (end - framesOf (0.3), end) < quietThreshold;
        });
}

bool waitUntilRecorded (Recording& recording, juce::int64 frame)
{
    return waitFor ([&] { return recording.framesSoFar() >= frame; });
}

// Once the sink is silent, a press (silence to the loud tone), timed on the sink's clock as `what`;
// the loud tone then plays for 0.3 s. The frame where it was heard, or -1 when it was not.
juce::int64 press (Device& device, Recording& recording, const char* what)
{
    if (!waitUntilSilent (recording))
        std::cerr << device.name << ": the sink never went silent" << std::endl;

    device.tone.sound = Sound::loud;
    const auto pressedAt = recording.positionNow();
    juce::int64 onset = -1;

    if (!waitFor ([&] { return (onset = recording.firstLoudFrame (pressedAt, loudThreshold)) >= 0; }))
    {
        ++device.unheard;
        device.tone.sound = Sound::silence;
        return -1;
    }

    device.delaysMs[what].push_back (msOf (onset - pressedAt));
    waitUntilRecorded (recording, onset + framesOf (0.3));
    return onset;
}

// One round on a device: a press, a switch and a stop, each timed on the sink's clock.
void playRound (Device& device, Recording& recording)
{
    if (press (device, recording, "press") < 0)
        return;

    // The switch: the loud tone ends, the quiet one goes on.
    device.tone.sound = Sound::quiet;
    const auto switchedAt = recording.positionNow();
    waitUntilRecorded (recording, switchedAt + framesOf (1.0));
    device.delaysMs["switch"].push_back (msOf (
        recording.endOfLoudFrames (switchedAt, switchedAt + framesOf (1.0), loudThreshold) - switchedAt));

    // The stop.
    device.tone.sound = Sound::silence;
    const auto stoppedAt = recording.positionNow();
    waitUntilRecorded (recording, stoppedAt + framesOf (1.0));
    device.delaysMs["stop"].push_back (
        msOf (recording.endOfLoudFrames (stoppedAt, stoppedAt + framesOf (1.0), quietThreshold) - stoppedAt));
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// "press 40.1 ms [38.0–45.2]": the median and range of a device's delays of one kind; empty
// when there are none.
juce::String describeDelays (const Device& device, const char* what)
{
    const auto found = device.delaysMs.find (what);

    if (found == device.delaysMs.end() || found->second.empty())
        return {};

    const auto& values = found->second;
    return juce::String (what) + " " + juce::String (median (values), 1) + " ms [" +
           juce::String (*std::min_element (values.begin(), values.end()), 1) + "–" +
           juce::String (*std::max_element (values.begin(), values.end()), 1) + "]";
}

// "2 underrun(s), latency 34.8 ms": the device's buffer as it is now.
juce::String describeBuffer (const Device& device)
{
    auto* open = const_cast<juce::AudioDeviceManager&> (device.manager).getCurrentAudioDevice();

    if (open == nullptr)
        return "no device";

    return juce::String (open->getXRunCount()) + " underrun(s), latency " +
           juce::String (1000.0 * open->getOutputLatencyInSamples() / open->getCurrentSampleRate(), 1) +
           " ms";
}

void print (const Device& device)
{
    std::cout << device.name << ":";

    for (const auto* what : {"press", "switch", "stop"})
        if (const auto delays = describeDelays (device, what); delays.isNotEmpty())
            std::cout << "  " << delays;

    const auto presses = device.delaysMs.find ("press");
    std::cout << "  (" << (presses != device.delaysMs.end() ? presses->second.size() : 0) << " heard, "
              << device.unheard << " unheard; " << describeBuffer (device);

    if (auto* open = const_cast<juce::AudioDeviceManager&> (device.manager).getCurrentAudioDevice())
        std::cout << ", block " << open->getCurrentBufferSizeSamples();

    std::cout << ")" << std::endl;
}

// The busy spell on a device: its thread held busyHolds times, each an underrun, then
// quietStretchMs of silence. Where the buffer comes back within it, one press at once after, as
// `pressAtShrink`: the stream the device made anew for it has only just started.
void busySpellThenQuiet (Device& device, Recording& recording)
{
    device.tone.sound = Sound::silence;

    for (int hold = 0; hold < busyHolds; ++hold)
    {
        device.tone.holdMs = busyHoldMs;

        if (!waitFor ([&] { return device.tone.holdMs.load() == 0; }, 60000))
            std::cerr << device.name << ": the device's thread never came to the hold" << std::endl;

        std::this_thread::sleep_for (std::chrono::milliseconds (msBetweenHolds));
    }

    std::cout << device.name << ": after the busy spell " << describeBuffer (device) << std::endl;
    const auto quietUntil = juce::Time::getMillisecondCounter() + (juce::uint32)quietStretchMs;
    auto* open = device.manager.getCurrentAudioDevice();
    const auto grownLatency = open != nullptr ? open->getOutputLatencyInSamples() : 0;

    if (open != nullptr &&
        waitFor ([&] { return open->getOutputLatencyInSamples() < grownLatency; }, quietStretchMs) &&
        press (device, recording, pressAtShrink) >= 0)
        device.tone.sound = Sound::silence;

    if (const auto now = juce::Time::getMillisecondCounter(); now < quietUntil)
        std::this_thread::sleep_for (std::chrono::milliseconds (quietUntil - now));
    std::cout << device.name << ": after " << quietStretchMs / 1000 << " s of quiet "
              << describeBuffer (device) << std::endl;
}

// The player's median `what` less JUCE's, printed; whether it is within allowedAboveJuceMs.
bool withinLimit (const Device& juceDevice, const Device& ourDevice, const char* what)
{
    const auto medianOf = [what] (const Device& device)
    {
        const auto found = device.delaysMs.find (what);
        return found != device.delaysMs.end() ? median (found->second) : 0.0;
    };

    const auto aboveMs = medianOf (ourDevice) - medianOf (juceDevice);
    const auto within = aboveMs <= allowedAboveJuceMs;
    std::cout << "the player's median " << what << " minus JUCE's: " << juce::String (aboveMs, 1)
              << " ms (at most " << allowedAboveJuceMs << " ms: " << (within ? "yes" : "NO") << ")"
              << std::endl;
    return within;
}
} // namespace

int main (int argc, char** argv)
{
    const auto rounds = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 20;
    glorvak::test::PrivateUserFolders userFolders;
    juce::ScopedJuceInitialiser_GUI juce;

    if (const auto why = PulseAudioServer::whyCannotRun(); why.isNotEmpty())
    {
        std::cerr << "cannot measure: " << why << std::endl;
        return 2;
    }

    PulseAudioServer server (PulseAudioServer::Account::ofThisProcess());

    if (!server.started())
    {
        std::cerr << server.started().message() << std::endl;
        return 2;
    }

    Recording recording (server);

    if (!recording.waitUntilRecording (60000))
        return 2;

    // Each stream the pulse plug-in makes anew (after an underrun, of either device) is a new
    // sink-input: JUCE's device counts only the underruns its write meets, not those its look at
    // the room before the write meets, so this tells what its count leaves out.
    PulseAudioServer::StreamEvents events (server);

    if (!events.waitUntilListening (60000))
        return 2;

    Device juceDevice, ourDevice;
    juceDevice.name = "JUCE's ALSA device   ";
    ourDevice.name = "the player's device  ";

    if (!openDevice (juceDevice, std::unique_ptr<juce::AudioIODeviceType> (
                                     juce::AudioIODeviceType::createAudioIODeviceType_ALSA())) ||
        !openDevice (ourDevice, common::player::createAlsaPlaybackType()))
        return 2;

    // Warm: a new stream's first blocks wait until the server starts it (about 1.8 s).
    for (auto* device : {&juceDevice, &ourDevice})
        if (!waitFor ([&] { return device->tone.blocks.load() >= 200; }, 60000))
            std::cerr << device->name << ": the server played nothing" << std::endl;

    for (auto* device : {&juceDevice, &ourDevice})
        if (auto* open = device->manager.getCurrentAudioDevice())
            std::cout << device->name << ": " << open->getXRunCount() << " underrun(s) before the first press"
                      << std::endl;

    const auto streamsBefore = events.newSinkInputs().size();

    for (int round = 0; round < rounds; ++round)
    {
        playRound (juceDevice, recording);
        playRound (ourDevice, recording);
    }

    std::cout << "streams made anew during the rounds, both devices: "
              << events.newSinkInputs().size() - streamsBefore << std::endl;

    print (juceDevice);
    print (ourDevice);
    const auto roundsWithin = withinLimit (juceDevice, ourDevice, "press");

    busySpellThenQuiet (ourDevice, recording);
    const auto streamsBeforePresses = events.newSinkInputs().size();

    for (int round = 0; round < rounds; ++round)
    {
        for (auto* device : {&juceDevice, &ourDevice})
            if (press (*device, recording, pressAfterQuiet) >= 0)
                device->tone.sound = Sound::silence;
    }

    std::cout << "streams made anew during the presses after the busy spell, both devices: "
              << events.newSinkInputs().size() - streamsBeforePresses << std::endl;

    for (auto* device : {&juceDevice, &ourDevice})
        std::cout << device->name << ": " << describeDelays (*device, pressAfterQuiet) << "  ("
                  << device->delaysMs[pressAfterQuiet].size() << " heard; " << describeBuffer (*device) << ")"
                  << std::endl;

    if (const auto atShrink = describeDelays (ourDevice, pressAtShrink); atShrink.isNotEmpty())
        std::cout << ourDevice.name << ": " << atShrink << std::endl;

    const auto afterQuietWithin = withinLimit (juceDevice, ourDevice, pressAfterQuiet);

    closeDevice (ourDevice);
    closeDevice (juceDevice);
    return roundsWithin && afterQuietWithin && juceDevice.unheard == 0 && ourDevice.unheard == 0 ? 0 : 1;
}
