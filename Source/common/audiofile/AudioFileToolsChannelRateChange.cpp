/*
 * Takes one channel out of interleaved stereo blocks and runs it through a one-channel
 * SoxrResampler. Each result is trimmed so the running count never passes the requested total.
 * After the input ends, finish flushes the resampler once and then pads with zeros.
 */
#include "common/audiofile/AudioFileToolsChannelRateChange.h"

namespace common::AudioFileToolsImpl
{
ChannelRateChange::ChannelRateChange (double inputRate, double outputRate, size_t channelToTake,
                                      juce::int64 outputFrames)
    : soxr (inputRate, outputRate, 1)
    , channel (channelToTake)
    , total (juce::jmax ((juce::int64)0, outputFrames))
{
}

void ChannelRateChange::process (const std::vector<float>& stereo, std::vector<float>& out)
{
    const auto frames = stereo.size() / 2;
    mono.resize (frames);

    for (size_t i = 0; i < frames; ++i)
        mono[i] = stereo[i * 2 + channel];

    out.clear();
    soxr.process (mono.data(), frames, out);
    cutAndCount (out);
}

bool ChannelRateChange::finish (std::vector<float>& out, size_t maxFrames)
{
    out.clear();

    if (!wantsInput())
        return false;

    if (!flushed)
    {
        flushed = true;
        soxr.flush (out);
        cutAndCount (out);

        // An empty flush falls through to padding in this same call.
        if (!out.empty())
            return true;
    }

    // The filter's output may end a frame or two early: the length is the rate change's.
    out.assign ((size_t)juce::jmin (total - delivered, (juce::int64)maxFrames), 0.0f);
    delivered += (juce::int64)out.size();
    return true;
}

void ChannelRateChange::cutAndCount (std::vector<float>& out)
{
    // With total 1000 and delivered 990, a 32-frame result keeps 10; once the total is reached,
    // every result becomes empty.
    const auto n = juce::jmax ((juce::int64)0, juce::jmin ((juce::int64)out.size(), total - delivered));
    out.resize ((size_t)n);
    delivered += n;
}
} // namespace common::AudioFileToolsImpl
