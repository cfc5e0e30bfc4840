#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <sys/eventfd.h>
#include <vector>

// A PCM that plays at a test's command: ALSA's external plug-in "glorvak_test_pcm"
// (AlsaTestPcm.cpp, built as a module of its own, which ALSA loads when a test's private
// configuration names it), for tests of the real write path of an ALSA device without a sound card:
//
//   pcm_type.glorvak_test_pcm { lib "<the module>" }
//   pcm.!default { type glorvak_test_pcm period_frames 128 most_periods 4 }
//
// period_frames fixes its period, most_periods caps its periods (up to 1024 otherwise): a buffer
// asked for beyond that is given back no bigger, as a sound card's that has no more room.
//
// It takes 2 channels of 16-bit samples at 44100 Hz, non-interleaved only (so that the device
// packs each channel in place), keeps what is written, and moves its play position only when the
// test plays some frames: so a device's buffer fills, and the device then waits for room, for as
// long as the test wants. The test can also make the next wait end in an underrun, or suspend the
// card. Its state is this process's: one PCM open at a time.
//
// Threads: the device's thread calls the plug-in; the test reads and commands through the atomics
// and the locked members below, from its own thread.
struct AlsaTestPcm
{
    static constexpr int rate = 44100;
    static constexpr int channels = 2;

    // Frames written since the last prepare, and frames played since then: the buffer is full
    // when written - played equals its size.
    std::atomic<long> written{0}, played{0};
    std::atomic<long> bufferFrames{0};
    // The device waits in ALSA for room (or a command): it writes nothing, and sets nothing anew,
    // until the test plays or commands and wakes it.
    std::atomic<bool> waitingForRoom{false};

    // Commands, seen at the device's next wait for room.
    std::atomic<bool> underrunAtNextWait{false};
    std::atomic<bool> suspended{false};

    std::mutex lock;
    // What was written, each channel's samples in order (across prepares).
    std::vector<std::int16_t> samples[channels];
    // Each configuration the device set, in order: its buffer size, and the frames of `samples`
    // that the PCM held unplayed when it came (which the device dropped for it).
    struct Configuration
    {
        long bufferFrames;
        std::size_t unplayedFrom, unplayedTo;
    };
    std::vector<Configuration> configurations;

    /** The buffer size of each configuration, in frames, in order. Under the lock. */
    std::vector<long> bufferSizes() const
    {
        std::vector<long> sizes;

        for (const auto& configuration : configurations)
            sizes.push_back (configuration.bufferFrames);

        return sizes;
    }

    /** Wakes the device's wait, to see a command or the room that frames played made. */
    void wake()
    {
        if (const auto fd = wakeFd.load(); fd >= 0)
            eventfd_write (fd, 1);
    }

    std::atomic<int> wakeFd{-1};
};

// The module's one instance (the module's exported function glorvakAlsaTestPcm).
using GetAlsaTestPcm = AlsaTestPcm* (*)();
