#include "common/audiofile/AudioFileToolsSerialConversion.h"
#include "support/SyntheticAudioReader.h"

#include <gtest/gtest.h>

using common::AudioFileToolsImpl::ConversionPipeline;
using common::AudioFileToolsImpl::SerialConversion;
using glorvak::test::SyntheticAudioReader;

namespace
{
// Every frame a conversion gives, interleaved.
template <typename Conversion>
std::vector<float> collect (Conversion& conversion)
{
    std::vector<float> out;
    ConversionPipeline::Frames frames;

    while (conversion.next (frames))
    {
        EXPECT_GT (frames.count, 0u);

        for (size_t i = 0; i < frames.count; ++i)
        {
            out.push_back (frames.left[i * frames.stride]);
            out.push_back (frames.right[i * frames.stride]);
        }
    }

    return out;
}

// Left and right different, so that a swapped or shared channel shows.
SyntheticAudioReader::Generator twoTones (double rate)
{
    return [rate] (int frame)
    {
        const auto t = frame / rate;
        return quelbix::StereoSample{
            (float)(0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)),
            (float)(0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 5300.0 * t))};
    };
}

// A short file converted on the caller's thread is the same, frame for frame, as over the
// pipeline's threads: the length, the silence at the end, every value.
TEST (SerialConversion, GivesExactlyThePipelinesFrames)
{
    struct Case
    {
        int rate, length;
    };

    // One frame, less than a block, a block and a bit, low and high rates, equal rates.
    for (auto c :
         {Case{44100, 1}, Case{44100, 5000}, Case{44100, 8192 + 17}, Case{48000, 48000}, Case{8000, 12345},
          Case{22050, 22050}, Case{192000, 30001}, Case{96000, 20000}, Case{96000, 1}})
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.length) + " frames");
        const bool resample = c.rate != 96000;
        const auto total = (juce::int64) ((double)c.length / (c.rate / 96000.0) + 0.5);

        SyntheticAudioReader threadedReader (c.rate, c.length, twoTones (c.rate));
        std::vector<float> threaded;
        {
            ConversionPipeline pipeline (threadedReader, c.length, c.rate, 96000.0, resample, total);
            threaded = collect (pipeline);
        }

        SyntheticAudioReader serialReader (c.rate, c.length, twoTones (c.rate));
        SerialConversion serial (serialReader, c.length, c.rate, 96000.0, resample, total);
        const auto alone = collect (serial);

        ASSERT_EQ ((juce::int64)threaded.size(), total * 2);
        EXPECT_TRUE (alone == threaded);
    }
}

} // namespace
