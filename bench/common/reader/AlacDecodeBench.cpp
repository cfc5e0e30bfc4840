// How fast Apple Lossless decodes: a minute of 44100 Hz stereo made by the ffmpeg program's "alac"
// encoder at 16 and 24 bits (as the mixed-set conversion benchmark makes its ALAC file), and a
// mono one at 16 bits.
//   packets/…  AlacDecoder alone over the packets held in memory: the decoder's own cost.
//   reader/…   the file read through FileReadAlac in the conversion's 8192-frame blocks, straight
//              through without the player's page buffer, as one conversion thread reads it.
// Counters: audio_s_per_s (seconds of audio per second of wall time) and ms_per_minute (CPU ms
// per minute of audio, on the one thread that decodes).
//
// ffmpeg comes with scripts/setup; without it the benchmarks are skipped with a message.

#include "../MinuteOfAudio.h"

#include "common/audiofile/AudioFileTools.h"
#include "common/reader/AlacDecoder.h"
#include "common/reader/FileReader/FileReadAlac.h"
#include "common/reader/Mp4AtomParser.h"

namespace
{
using namespace minuteofaudio;

constexpr int blockFrames = 8192;

struct AlacSource
{
    const char* name;
    int channels;
    int bits;
};

constexpr AlacSource sources[] = {
    {"alac16-stereo.m4a", 2, 16}, {"alac24-stereo.m4a", 2, 24}, {"alac16-mono.m4a", 1, 16}};

juce::File makeWav (const AlacSource& source)
{
    const auto pcm = testfixtures::makeTestPcm (source.channels, sourceRate * sourceSeconds, source.bits);
    juce::AudioBuffer<float> buffer (source.channels, (int)pcm[0].size());
    const float scale = 1.0f / (float)(1 << (source.bits - 1));

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, (float)pcm[(size_t)c][(size_t)i] * scale);

    const auto file = folder().getChildFile (juce::String (source.name) + ".wav");
    folder().createDirectory();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), sourceRate, (unsigned int)source.channels, source.bits, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// The ALAC file of the source, made by the ffmpeg program once per run; empty when it failed.
juce::File alacFile (const AlacSource& source)
{
    const auto file = folder().getChildFile (source.name);

    if (file.existsAsFile())
        return file;

    const auto wav = makeWav (source);
    juce::StringArray command ("ffmpeg");
    command.addArray ({"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", wav.getFullPathName(),
                       "-c:a", "alac"});

    if (source.bits > 16)
        command.addArray ({"-sample_fmt", "s32p"});

    command.add (file.getFullPathName());
    juce::ChildProcess process;

    if (!process.start (command, 0) || !process.waitForProcessToFinish (-1) || process.getExitCode() != 0)
        return {};

    return file;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

void reportCpu (benchmark::State& state, double cpuSeconds, double audioSeconds)
{
    reportRate (state, audioSeconds);
    state.counters["ms_per_minute"] =
        cpuSeconds * 1000.0 * 60.0 / (audioSeconds * (double)state.iterations());
}

void packets (benchmark::State& state, const AlacSource source)
{
    const auto file = alacFile (source);
    juce::MemoryBlock data;

    if (file == juce::File() || !file.loadFileAsData (data))
    {
        state.SkipWithError ("ffmpeg made no ALAC file (scripts/setup installs it)");
        return;
    }

    quelbix::Mp4AtomParser parser;
    juce::MemoryInputStream input (data, false);

    if (!parser.parse (input) || parser.frames.empty())
    {
        state.SkipWithError ("the ALAC file did not parse");
        return;
    }

    quelbix::AlacDecoder decoder;

    if (decoder.init (parser.config.get(), parser.configSize) != quelbix::AlacDecoder::noError)
    {
        state.SkipWithError ("the decoder refused the cookie");
        return;
    }

    const auto frameLength = decoder.getConfig().frameLength;
    std::vector<juce::uint8> pcm ((size_t)frameLength * (size_t)source.channels * (size_t)(source.bits / 8));
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    double cpu = 0.0;

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();

        for (const auto& entry : parser.frames)
        {
            quelbix::AlacDecoder::BitBuffer bits;
            bits.init (bytes + entry.byteOffset, (juce::uint32)entry.getByteSize());
            juce::uint32 decoded = 0;

            if (decoder.decode (bits, pcm.data(), frameLength, (juce::uint32)source.channels, &decoded) !=
                quelbix::AlacDecoder::noError)
            {
                state.SkipWithError ("a packet did not decode");
                return;
            }
        }

        benchmark::DoNotOptimize (pcm.data());
        cpu += threadCpuSeconds() - start;
    }

    reportCpu (state, cpu, (double)parser.lengthInSamples / parser.sampleRate);
}

void reader (benchmark::State& state, const AlacSource source)
{
    const auto file = alacFile (source);

    if (file == juce::File())
    {
        state.SkipWithError ("ffmpeg made no ALAC file (scripts/setup installs it)");
        return;
    }

    std::vector<quelbix::StereoSample> block (blockFrames);
    double seconds = 0.0, cpu = 0.0;

    for (auto _ : state)
    {
        quelbix::FileReadAlac alac;

        if (!alac.open (file.getFullPathName()))
        {
            state.SkipWithError ("the file did not open");
            return;
        }

        const auto start = threadCpuSeconds();
        alac.prepareToReadThrough();
        const int length = alac.getLengthInSamples();

        for (int frame = 0; frame < length; frame += blockFrames)
            alac.read (frame, block.data(), juce::jmin (blockFrames, length - frame));

        benchmark::DoNotOptimize (block.data());
        cpu += threadCpuSeconds() - start;
        seconds = (double)length / alac.getSampleRate();
    }

    reportCpu (state, cpu, seconds);
}

BENCHMARK_CAPTURE (packets, stereo16, sources[0])->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (packets, stereo24, sources[1])->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (packets, mono16, sources[2])->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (reader, stereo16, sources[0])->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (reader, stereo24, sources[1])->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (reader, mono16, sources[2])->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    return minuteofaudio::runBenchmarks (argc, argv);
}
