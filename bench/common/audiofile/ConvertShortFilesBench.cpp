// The conversion of short files, the samples of a few seconds that users drop on a pad, file by
// file against the ffmpeg program. For such files the fixed cost of one conversion decides, not
// the speed per second of audio.
//
// The set: 1 s and 6 s files of every format the program reads (WAV 8, 16, 24-bit and float, AIFF,
// AIFC, FLAC, MP3, AAC in ADTS and in M4A, ALAC, WMA), mono and stereo, at 44100 and 48000 Hz, and
// 16 and 24-bit WAV and FLAC at 22050 and 96000 Hz too; ffmpeg makes them once per run. Every file
// is converted to 24-bit stereo WAV at 96000 Hz, by the program (open and convert, in the process,
// as the user waits after a drop) and right after it by ffmpeg (its own "-benchmark" rtime, the
// process start left out in its favour), so that both see the same load. A first round, not
// counted, lets each side load what it loads once.
//
// Printed: per file the medians of both times over the rounds and their ratio (program / ffmpeg);
// counters: the median ratio, the worst, and how many files take the program longer than ffmpeg.
// Run it pinned (taskset) and several times on a shared machine.
//
// ffmpeg comes with scripts/setup; without it the benchmark is skipped with a message.

#include "../MinuteOfAudio.h"
#include "FfmpegProgram.h"

#include "common/ProcessMemory.h"
#include "common/audiofile/AudioFileTools.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using namespace common::AudioFileTools;

constexpr double targetRate = 96000.0;

struct Format
{
    const char* name;
    const char* extension;
    juce::StringArray codec; // ffmpeg's output options
    bool allRates;           // also at 22050 and 96000 Hz
    bool upTo48k;            // the codec takes no higher rate
};

const std::vector<Format>& formats()
{
    static const std::vector<Format> all{
        {"wav8", "wav", {"-c:a", "pcm_u8"}, false, false},
        {"wav16", "wav", {"-c:a", "pcm_s16le"}, true, false},
        {"wav24", "wav", {"-c:a", "pcm_s24le"}, true, false},
        {"wavf32", "wav", {"-c:a", "pcm_f32le"}, false, false},
        {"aiff16", "aiff", {"-c:a", "pcm_s16be"}, false, false},
        // ffmpeg writes AIFF-C ("sowt") for little-endian samples, which plain AIFF cannot hold.
        // Named ".aif", as the program opens AIFF-C only by the names of AIFF.
        {"aifc-sowt", "aif", {"-c:a", "pcm_s16le"}, false, false},
        {"flac", "flac", {"-c:a", "flac"}, true, false},
        {"mp3", "mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, false, true},
        {"aac-adts", "aac", {"-c:a", "aac", "-b:a", "192k"}, false, false},
        {"aac-m4a", "m4a", {"-c:a", "aac", "-b:a", "192k"}, false, false},
        {"alac", "m4a", {"-c:a", "alac"}, false, false},
        {"wma", "wma", {"-c:a", "wmav2", "-b:a", "192k"}, false, true},
    };
    return all;
}

// GLORVAK_SHORT_SET names a folder that keeps the set between runs; else it is made afresh.
juce::File shortFolder()
{
    const auto kept = juce::SystemStats::getEnvironmentVariable ("GLORVAK_SHORT_SET", {});
    return kept.isNotEmpty() ? juce::File (kept) : minuteofaudio::folder().getChildFile ("short");
}

// Music-like enough for the encoders: two tones a channel and some noise, the channels
// different; written as a float WAV that ffmpeg then encodes.
juce::File makeSource (int seconds, int channels, int rate)
{
    const auto file =
        shortFolder().getChildFile ("source-" + juce::String (seconds) + "s-" + juce::String (channels) +
                                    "-" + juce::String (rate) + ".wav");

    if (file.existsAsFile())
        return file;

    juce::AudioBuffer<float> buffer (channels, seconds * rate);
    juce::Random random (seconds * 1000 + rate);
    const double tones[2][2] = {{440.0, 3100.0}, {660.0, 5300.0}};

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = i / (double)rate;
            const auto twoPi = juce::MathConstants<double>::twoPi;
            buffer.setSample (c, i,
                              (float)(0.3 * std::sin (twoPi * tones[c][0] * t) +
                                      0.1 * std::sin (twoPi * tones[c][1] * t) +
                                      0.05 * (random.nextDouble() - 0.5)));
        }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned)channels, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

juce::File makeFile (const Format& format, int seconds, int channels, int rate)
{
    const auto name = juce::String (format.name) + "-" + juce::String (seconds) + "s-" +
                      (channels == 1 ? "mono" : "stereo") + "-" + juce::String (rate) + "." +
                      format.extension;
    const auto file = shortFolder().getChildFile (name);

    if (file.existsAsFile())
        return file;

    juce::StringArray arguments{"-i", makeSource (seconds, channels, rate).getFullPathName()};
    arguments.addArray (format.codec);
    arguments.add (file.getFullPathName());
    return ffmpegprogram::run (arguments) ? file : juce::File();
}

const std::vector<juce::File>& shortSet()
{
    static const auto files = []
    {
        std::vector<juce::File> made;
        shortFolder().createDirectory();

        for (const auto& format : formats())
            for (int seconds : {1, 6})
                for (int channels : {1, 2})
                    for (int rate : {22050, 44100, 48000, 96000})
                    {
                        const bool usual = rate == 44100 || rate == 48000;

                        if ((!usual && !format.allRates) || (format.upTo48k && rate > 48000))
                            continue;

                        if (const auto file = makeFile (format, seconds, channels, rate); file.existsAsFile())
                            made.push_back (file);
                    }

        return made;
    }();

    return files;
}

double secondsSince (juce::int64 startTicks)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
}

// What the user waits for after a drop: open and convert. The old output goes before the clock
// starts, as ffmpeg empties its old output before its own clock starts.
bool timeProgram (const juce::File& source, double& seconds)
{
    const auto target = source.withFileExtension ("program.wav");
    target.deleteFile();

    const auto start = juce::Time::getHighResolutionTicks();
    auto opened = openAudioFile (source, nullptr);
    const bool converted =
        opened != nullptr && convertToWav (opened.get(), target, targetRate, nullptr).isEmpty();
    opened.reset();
    seconds = secondsSince (start);
    return converted;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

void shortFilesAgainstFfmpeg (benchmark::State& state)
{
    if (!ffmpegprogram::isThere())
    {
        state.SkipWithError ("the ffmpeg program is missing (scripts/setup installs it)");
        return;
    }

    const auto& files = shortSet();
    std::vector<std::vector<double>> program (files.size()), ffmpeg (files.size());

    auto round = [&] (bool counted)
    {
        for (size_t i = 0; i < files.size(); ++i)
        {
            double p = 0, f = 0;

            if (!timeProgram (files[i], p) || !ffmpegprogram::convert (files[i], f))
            {
                state.SkipWithError (("no conversion of " + files[i].getFileName()).toRawUTF8());
                return false;
            }

            if (counted)
            {
                program[i].push_back (p);
                ffmpeg[i].push_back (f);
            }
        }

        return true;
    };

    if (!round (false))
        return;

    for (auto _ : state)
        if (!round (true))
            return;

    std::vector<double> ratios;
    std::printf ("\n%-36s %10s %10s %7s\n", "file", "program_ms", "ffmpeg_ms", "ratio");

    for (size_t i = 0; i < files.size(); ++i)
    {
        const auto p = median (program[i]), f = median (ffmpeg[i]);
        ratios.push_back (f > 0 ? p / f : 0.0);
        std::printf ("%-36s %10.2f %10.2f %7.2f\n", files[i].getFileName().toRawUTF8(), p * 1000.0,
                     f * 1000.0, ratios.back());
    }

    const auto worst = std::max_element (ratios.begin(), ratios.end());
    std::printf ("median ratio %.2f, worst %.2f (%s), above 1.0: %d of %d\n\n", median (ratios), *worst,
                 files[(size_t)(worst - ratios.begin())].getFileName().toRawUTF8(),
                 (int)std::count_if (ratios.begin(), ratios.end(), [] (double r) { return r > 1.0; }),
                 (int)ratios.size());

    state.counters["files"] = (double)files.size();
    state.counters["median_ratio"] = median (ratios);
    state.counters["worst_ratio"] = *worst;
    state.counters["above_1"] =
        (double)std::count_if (ratios.begin(), ratios.end(), [] (double r) { return r > 1.0; });
}

BENCHMARK (shortFilesAgainstFfmpeg)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

int main (int argc, char** argv)
{
    // As the program does at start: the conversions' buffers are kept for reuse.
    common::ProcessMemory::keepFreedBuffersForReuse();
    return minuteofaudio::runBenchmarks (argc, argv);
}
