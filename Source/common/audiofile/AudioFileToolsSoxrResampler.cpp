#include "common/audiofile/AudioFileToolsSoxrResampler.h"

#include <soxr.h>

#include <cstring>
#include <map>
#include <mutex>
#include <numeric>

namespace common::AudioFileToolsImpl
{
namespace
{
// High quality on the caller's thread alone; null when libsoxr refuses the rates.
soxr* createSoxr (double inputRate, double outputRate, unsigned channels)
{
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;

    if (!(inputRate > 0.0 && outputRate > 0.0))
        return nullptr;

    auto* created = soxr_create (inputRate, outputRate, channels, &error, &io, &quality, &runtime);

    if (error != nullptr && created != nullptr)
    {
        soxr_delete (created);
        return nullptr;
    }

    return created;
}

// Longer periods would leave a minute of audio in too few pieces to share out.
constexpr juce::int64 longestPeriod = 1 << 20;

// The input frames after which the stream gives out its first bursts of output, fed silence a
// frame at a time: its blocks' length is the distance between two bursts.
std::vector<juce::int64> burstsOfOutput (double inputRate, double outputRate)
{
    std::vector<juce::int64> bursts;
    auto* probe = createSoxr (inputRate, outputRate, 1);

    if (probe == nullptr)
        return bursts;

    std::vector<float> output (1 << 17);
    const float silence = 0.0f;

    for (juce::int64 frame = 1; frame <= 65536 && bursts.size() < 6; ++frame)
    {
        size_t used = 0, made = 0;

        if (soxr_process (probe, &silence, 1, &used, output.data(), output.size(), &made) != nullptr)
            break;

        if (made > 0)
            bursts.push_back (frame);
    }

    soxr_delete (probe);
    return bursts;
}

// The output of one stream over input[first .. end) of the noise, unflushed.
std::vector<float> streamOver (SoxrResampler& soxr, const std::vector<float>& input, juce::int64 first)
{
    std::vector<float> output;

    for (auto frame = (size_t)first; frame < input.size(); frame += 8192)
        soxr.process (input.data() + frame, juce::jmin ((size_t)8192, input.size() - frame), output);

    return output;
}

SoxrResampler::PieceTiming measurePieceTiming (juce::int64 inputRate, juce::int64 outputRate)
{
    const auto divisor = std::gcd (inputRate, outputRate);
    SoxrResampler::PieceTiming timing;
    timing.inputStep = inputRate / divisor;
    timing.outputStep = outputRate / divisor;

    if (timing.inputStep > longestPeriod)
        return {};

    const auto bursts = burstsOfOutput ((double)inputRate, (double)outputRate);

    if (bursts.size() < 6)
        return {};

    // Blocks of one length from the second burst on; else stages of several block lengths.
    const auto block = bursts[2] - bursts[1];

    for (size_t i = 2; i + 1 < bursts.size(); ++i)
        if (bursts[i + 1] - bursts[i] != block)
            return {};

    timing.period = std::lcm (block, timing.inputStep);
    // Measured, the pieces match from about one block (or the first burst) of pre-roll on; twice
    // the first burst leaves a margin.
    timing.preRoll = (2 * bursts[0] + timing.inputStep - 1) / timing.inputStep * timing.inputStep;

    if (timing.period > longestPeriod)
        return {};

    // Proof on noise: a stream started one period in matches the stream from the start, bit for
    // bit, over several blocks after its pre-roll.
    std::vector<float> noise ((size_t)(timing.period + timing.preRoll + 8 * block + 2 * bursts[0]));
    juce::Random random (0x5eed);

    for (auto& sample : noise)
        sample = random.nextFloat() * 1.8f - 0.9f;

    // The piece on a restarted resampler, as the pieces run.
    SoxrResampler soxr ((double)inputRate, (double)outputRate, 1);
    const auto whole = streamOver (soxr, noise, 0);
    soxr.restart();
    const auto piece = streamOver (soxr, noise, timing.period);
    const auto skipped = (size_t)(timing.preRoll / timing.inputStep * timing.outputStep);
    const auto offset = (size_t)(timing.period / timing.inputStep * timing.outputStep);
    const auto wanted = (size_t)(4 * block * timing.outputStep / timing.inputStep);

    if (piece.size() < skipped + wanted || whole.size() < offset + skipped + wanted)
        return {};

    const auto compared = juce::jmin (piece.size() - skipped, whole.size() - offset - skipped);

    if (std::memcmp (piece.data() + skipped, whole.data() + offset + skipped, compared * sizeof (float)) != 0)
        return {};

    return timing;
}
} // namespace

SoxrResampler::PieceTiming SoxrResampler::pieceTiming (double inputRate, double outputRate)
{
    if (!(inputRate >= 1.0 && outputRate >= 1.0 && inputRate <= 1.0e7 && outputRate <= 1.0e7) ||
        inputRate != std::floor (inputRate) || outputRate != std::floor (outputRate) ||
        inputRate == outputRate)
        return {};

    // Measured once per pair of rates: a few milliseconds.
    static std::mutex lock;
    static std::map<std::pair<juce::int64, juce::int64>, PieceTiming> measured;
    const std::pair<juce::int64, juce::int64> rates{(juce::int64)inputRate, (juce::int64)outputRate};
    const std::lock_guard<std::mutex> guard (lock);
    const auto known = measured.find (rates);

    if (known != measured.end())
        return known->second;

    return measured[rates] = measurePieceTiming (rates.first, rates.second);
}

SoxrResampler::SoxrResampler (double inputRate, double outputRate, int channels)
    : ratio (inputRate > 0.0 ? outputRate / inputRate : 0.0)
    , numChannels ((size_t)juce::jlimit (1, 2, channels))
{
    resampler = createSoxr (inputRate, outputRate, (unsigned)numChannels);
}

SoxrResampler::~SoxrResampler()
{
    if (resampler != nullptr)
        soxr_delete (resampler);
}

void SoxrResampler::process (const float* interleaved, size_t numFrames, std::vector<float>& output)
{
    if (numFrames > 0)
        run (interleaved, numFrames, output);
}

void SoxrResampler::flush (std::vector<float>& output)
{
    run (nullptr, 0, output);
}

void SoxrResampler::restart()
{
    if (resampler != nullptr && soxr_clear (resampler) != nullptr)
    {
        soxr_delete (resampler);
        resampler = nullptr;
    }
}

void SoxrResampler::run (const float* interleaved, size_t numFrames, std::vector<float>& output)
{
    if (resampler == nullptr)
        return;

    // Room for what this input gives, plus some of what the filter held back; a null input asks
    // for the rest, which takes as many rounds as it needs.
    const auto room = (size_t)((double)numFrames * ratio) + 4096;
    size_t consumed = 0;

    for (;;)
    {
        const auto start = output.size();
        output.resize (start + room * numChannels);
        size_t used = 0, made = 0;
        const auto* in = interleaved != nullptr ? interleaved + consumed * numChannels : nullptr;
        const auto error =
            soxr_process (resampler, in, numFrames - consumed, &used, output.data() + start, room, &made);
        output.resize (start + made * numChannels);
        consumed += used;

        if (error != nullptr || (used == 0 && made == 0 && interleaved != nullptr))
            return;

        if (interleaved != nullptr ? consumed >= numFrames : made == 0)
            return;
    }
}
} // namespace common::AudioFileToolsImpl
