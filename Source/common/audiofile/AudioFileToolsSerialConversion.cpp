/*
 * Makes a short file's output frames on the caller's thread, block by block. Each interleaved
 * block is either handed out as it is or fed to a left and a right ChannelRateChange, and their
 * matching pieces are returned. next is called until it returns false.
 */
#include "common/audiofile/AudioFileToolsSerialConversion.h"

namespace common::AudioFileToolsImpl
{
namespace
{
// Up to this length a file converts faster here than over the pipeline's threads.
constexpr juce::int64 longestSerialFrames = 3 * 48000;
} // namespace

bool SerialConversion::suits (juce::int64 inputFrames)
{
    return inputFrames <= longestSerialFrames;
}

SerialConversion::SerialConversion (quelbix::AbstractReader& readerToUse, juce::int64 inputFrames,
                                    double inputRate, double outputRate, bool resample,
                                    juce::int64 outputFrames)
    : reader (readerToUse)
    , framesToRead (resample ? inputFrames : juce::jmax ((juce::int64)0, outputFrames))
{
    reader.prepareToReadThrough();

    if (resample)
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c] = std::make_unique<ChannelRateChange> (inputRate, outputRate, c, outputFrames);
}

bool SerialConversion::readBlock()
{
    if (position >= framesToRead)
        return false;

    const auto n = (int)juce::jmin (framesToRead - position, (juce::int64)ConversionPipeline::framesPerBlock);
    // Zero-filled first, since readFrames leaves frames beyond the reader's reach untouched; they
    // stay silence.
    decoded.assign ((size_t)n * 2, 0.0f);
    ConversionPipeline::readFrames (reader, position, n, decoded.data());
    position += n;
    return true;
}

bool SerialConversion::next (ConversionPipeline::Frames& frames)
{
    // The channels exist only when resampling, so a null left channel means the rates agree.
    if (channels[0] != nullptr)
        return nextResampled (frames);

    if (!readBlock())
        return false;

    frames = {decoded.data(), decoded.data() + 1, 2, decoded.size() / 2};
    return true;
}

bool SerialConversion::nextResampled (ConversionPipeline::Frames& frames)
{
    auto& left = *channels[0];
    auto& right = *channels[1];

    // If libsoxr refused the rates, nothing is produced and the output ends short.
    if (!left.isValid() || !right.isValid())
        return false;

    for (;;)
    {
        // Both channels share one total and get the same pieces, so the left's count stands for
        // the right's.
        if (left.wantsInput() && readBlock())
        {
            left.process (decoded, produced[0]);
            right.process (decoded, produced[1]);
        }
        else
        {
            // Both, whatever the first says: each keeps its own count.
            const bool leftMore = left.finish (produced[0], ConversionPipeline::framesPerBlock);
            const bool rightMore = right.finish (produced[1], ConversionPipeline::framesPerBlock);

            if (!leftMore && !rightMore)
                return false;
        }

        // The channels see the same input in the same pieces, so their pieces match.
        jassert (produced[0].size() == produced[1].size());
        const auto count = juce::jmin (produced[0].size(), produced[1].size());

        // A piece may be empty while the filter fills, so the loop reads on rather than handing
        // out zero frames.
        if (count > 0)
        {
            frames = {produced[0].data(), produced[1].data(), 1, count};
            return true;
        }
    }
}
} // namespace common::AudioFileToolsImpl
