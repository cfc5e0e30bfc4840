#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct soxr;

namespace common::AudioFileToolsImpl
{
// Changes the rate of interleaved float frames with libsoxr at its high quality: flat to
// 20 kHz at 44100 -> 96000 Hz, images far below the signal, and no delay (the output starts with
// the input's first frame). Replaces JUCE's linear interpolation, which cut the treble of every
// imported sample (about -4 dB at 15 kHz) and lagged by most of a sample.
//
// One thread at a time; the conversion's resampling stage owns it.
class SoxrResampler
{
public:
    // channels: 1 or 2, interleaved. libsoxr runs on the caller's thread alone (its own threads
    // gain nothing in Debian's build): the conversion runs one resampler per channel instead.
    SoxrResampler (double inputRate, double outputRate, int channels);
    ~SoxrResampler();

    // Where a stream of these rates may be cut, so that pieces resampled apart, each in a stream
    // of its own, give together the single stream's output bit for bit. A piece's stream starts
    // at a multiple of `period` input frames and at least `preRoll` frames before the first frame
    // it keeps, and is fed until it has made the frames it keeps (only at the true end of the
    // input is it flushed); input frame k*inputStep is output frame k*outputStep.
    //
    // Why a period and not any frame: the rate's phase repeats every inputStep frames (the ratio
    // inputStep/outputStep in lowest terms), and libsoxr's frequency-domain stages work in blocks
    // counted from a stream's start, whose rounding differs by a few steps of 24 bits when the
    // blocks fall elsewhere. The period is measured (the input frames between libsoxr's bursts of
    // output) and then proven on noise once per process and pair of rates; period 0 means no such
    // cut: rates that are not whole numbers, a period too long for pieces of a sensible size, or
    // stages whose blocks do not line up with one another (22050 -> 96000 Hz, for one).
    struct PieceTiming
    {
        juce::int64 period = 0, preRoll = 0;
        juce::int64 inputStep = 0, outputStep = 0;
    };

    static PieceTiming pieceTiming (double inputRate, double outputRate);

    // False when libsoxr refused the rates; nothing is produced then.
    bool isValid() const noexcept { return resampler != nullptr; }

    // Takes all the frames and appends what comes out to output (interleaved, one float a channel).
    void process (const float* interleaved, size_t numFrames, std::vector<float>& output);
    // After the last input: appends the frames still held back by the filter.
    void flush (std::vector<float>& output);
    // Ready for a new stream at the same rates, as if just made, without designing the filters
    // again (which costs about a millisecond at 44100 -> 96000 Hz, a stream's first input).
    void restart();

private:
    void run (const float* interleaved, size_t numFrames, std::vector<float>& output);

    soxr* resampler = nullptr;
    const double ratio; // output frames per input frame
    const size_t numChannels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoxrResampler)
};
} // namespace common::AudioFileToolsImpl
