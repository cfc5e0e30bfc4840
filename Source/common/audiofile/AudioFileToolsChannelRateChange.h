#pragma once

#include "common/audiofile/AudioFileToolsSoxrResampler.h"

#include <vector>

namespace common::AudioFileToolsImpl
{
// One channel of a conversion's rate change: takes that channel out of decoded stereo blocks and
// gives exactly outputFrames frames at the new rate in all, cut at that count, and padded with
// silence where the filter ends a frame or two early. The threaded pipeline runs one per channel
// on a thread each, the serial conversion both on the caller's thread: the same steps make the
// same frames either way.
//
// One thread at a time.
class ChannelRateChange
{
public:
    // channel: 0 = left, 1 = right of the interleaved stereo blocks.
    ChannelRateChange (double inputRate, double outputRate, size_t channel, juce::int64 outputFrames);

    // False when libsoxr refused the rates; nothing is produced then.
    bool isValid() const noexcept { return soxr.isValid(); }

    // True while the output still lacks frames.
    bool wantsInput() const noexcept { return delivered < total; }

    // Replaces out with the frames made from one decoded block, cut to what the output still
    // lacks (often none at first, while the filter fills).
    void process (const std::vector<float>& stereo, std::vector<float>& out);

    // After the last block, call after call: what the filter held back, then silence up to the
    // length, at most maxFrames a call; false (out empty) once the output is complete.
    bool finish (std::vector<float>& out, size_t maxFrames);

private:
    void cutAndCount (std::vector<float>& out);

    SoxrResampler soxr;
    const size_t channel;
    const juce::int64 total;
    juce::int64 delivered = 0;
    bool flushed = false;
    std::vector<float> mono;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelRateChange)
};
} // namespace common::AudioFileToolsImpl
