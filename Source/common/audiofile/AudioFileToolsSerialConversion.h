#pragma once

#include "common/audiofile/AudioFileToolsChannelRateChange.h"
#include "common/audiofile/AudioFileToolsConversionPipeline.h"

#include <array>
#include <memory>

namespace common::AudioFileToolsImpl
{
// The audio of a short conversion, made on the caller's thread, block by block as it is taken:
// the same frames as the ConversionPipeline gives, without its threads. For a sample of a few
// seconds the threads cost more than they save: starting them, and the hand-overs between them,
// which on a busy machine wait for a core each.
//
// Threads: the caller's only; it must not touch the reader meanwhile.
class SerialConversion
{
public:
    // As ConversionPipeline's: exactly outputFrames frames of the source's inputFrames at the new
    // rate (with equal rates, the source's frames, silence past its end).
    SerialConversion (quelbix::AbstractReader& reader, juce::int64 inputFrames, double inputRate,
                      double outputRate, bool resample, juce::int64 outputFrames);

    // The next frames, valid until the next call; false after the last ones (or when the
    // resampler could not be set up, which leaves the output short).
    bool next (ConversionPipeline::Frames& frames);

    // Whether a file of this many frames is converted faster this way than by the pipeline.
    static bool suits (juce::int64 inputFrames);

private:
    bool readBlock();
    bool nextResampled (ConversionPipeline::Frames& frames);

    quelbix::AbstractReader& reader;
    const juce::int64 framesToRead;
    juce::int64 position = 0;
    std::vector<float> decoded; // interleaved stereo

    // Both or none: only when the rates differ.
    std::array<std::unique_ptr<ChannelRateChange>, 2> channels;
    std::array<std::vector<float>, 2> produced;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialConversion)
};
} // namespace common::AudioFileToolsImpl
