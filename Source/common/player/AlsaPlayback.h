#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace common::player
{
/** The preview player's ALSA output: the device type "ALSA" that lists ALSA's PCM devices and
    plays through them, made by the player instead of JUCE's own.

    JUCE's ALSA device writes in blocking mode: behind a sound server whose sink is suspended (the
    ALSA pulse plug-in) a write never returns, and its close then gives the thread 400 ms, closes
    the PCM under the writer and kills a thread that is still there 6 s later (which aborts the
    program). This one never blocks without bound: its thread, "JUCE ALSA" as JUCE names it,
    waits for room in the PCM in short slices between looks at whether it should end, so that its
    close ends it within one slice and one block and then waits for it without a deadline. It is
    never killed, and never has its PCM closed under it. A device that cannot be written (a card
    gone) ends its thread, as JUCE's does, with no error and no change message.

    Its buffer is JUCE's, 4 periods of a block, so that a press, a stop or a switch waits behind
    as little queued sound as with JUCE's device. Where the thread cannot keep that filled (a busy
    machine) the buffer runs dry, and through a sound server each such underrun costs a new stream
    that plays nothing for a while: so each underrun grows the buffer by half, up to 200 ms (a size
    the PCM does not give is not asked for again). Once it has played 20 s without an underrun, the
    busy spell is over and it comes back to 4 periods, at a moment when it plays silence and has
    nothing but silence queued, so that neither what it drops nor the new stream's start is heard:
    while a sound plays it stays as it is. getOutputLatencyInSamples() and getXRunCount() follow it
    (the latency changes before the count, both safe to read on the message thread).

    Playback only: the player opens no input. Threads: the type and the devices on the message
    thread; each open device has its own thread, which calls the device's callback.

    Most of AlsaPlayback.cpp is JUCE's code: it says where from and what differs. */
std::unique_ptr<juce::AudioIODeviceType> createAlsaPlaybackType();

/** Ends the thread of a device of that type, waiting for it without a deadline; the device stays
    open until it is closed. Call it before the device manager stops or closes the device or loses
    a callback: each of those takes a lock that the thread holds while it renders a block, and
    would wait on that lock, out of sight of a thread-aware wait, for a thread held off the CPU.
    Nothing for a device of another type. Message thread. */
void endAlsaPlaybackThread (juce::AudioIODevice& device);
} // namespace common::player
