#include "common/reader/FileReader/FileReadMp3.h"
#include "common/audiofile/AudioFileToolsConversionPipeline.h"
#include "support/EncodedAudioFixtures.h"

#include <gtest/gtest.h>

#include <random>

using quelbix::FileReadMp3;
using quelbix::Mpg123DynamicLibraryHandle;
using quelbix::StereoSample;

namespace
{
//==============================================================================
// Independent frame walk: where each frame begins and how long it is, by the MPEG tables.
struct ExpectedFrame
{
    int offset;
    int firstSample;
    int bytes;
};

std::vector<ExpectedFrame> walkFrames (const juce::MemoryBlock& data, int offset, int endOffset)
{
    static const int rates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int kbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 Layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 Layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 Layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 Layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 Layer II, III
    };

    std::vector<ExpectedFrame> frames;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    int samples = 0;

    while (offset + 4 <= endOffset && bytes[offset] == 0xff)
    {
        const bool mpeg1 = (bytes[offset + 1] & 0x08) != 0;
        const int layerNumber = 4 - ((bytes[offset + 1] >> 1) & 3); // 1, 2 or 3
        const int row = mpeg1 ? layerNumber - 1 : (layerNumber == 1 ? 3 : 4);
        const int bitRate = kbps[row][bytes[offset + 2] >> 4] * 1000;
        const int rate = rates[mpeg1 ? 1 : 0][(bytes[offset + 2] >> 2) & 3];
        const int padding = (bytes[offset + 2] >> 1) & 1;
        const int spf = layerNumber == 1 ? 384 : (layerNumber == 3 && !mpeg1 ? 576 : 1152);
        const int size =
            layerNumber == 1 ? (12 * bitRate / rate + padding) * 4 : spf / 8 * bitRate / rate + padding;
        frames.push_back ({offset, samples, size});
        offset += size;
        samples += spf;
    }

    return frames;
}

//==============================================================================
// MPEG files assembled from encoder output, with optional tags around the frames.
struct MpegFile
{
    juce::MemoryBlock data;
    int framesStart = 0;
    int framesEnd = 0;
};

MpegFile withTags (const juce::MemoryBlock& frames, bool id3v2, bool id3v1,
                   const juce::MemoryBlock& firstFrame = {})
{
    MpegFile file;

    if (id3v2)
    {
        // ID3v2.3 with a 300-byte body whose text holds header-like bytes.
        const juce::uint8 header[] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x02, 0x2c};
        file.data.append (header, sizeof (header));
        juce::MemoryBlock body (300, true);
        static_cast<juce::uint8*> (body.getData())[40] = 0xff;
        static_cast<juce::uint8*> (body.getData())[41] = 0xfb;
        file.data.append (body.getData(), body.getSize());
    }

    file.framesStart = (int)file.data.getSize();
    file.data.append (firstFrame.getData(), firstFrame.getSize());
    file.data.append (frames.getData(), frames.getSize());
    file.framesEnd = (int)file.data.getSize();

    if (id3v1)
    {
        juce::MemoryBlock tag (128, true);
        std::memcpy (tag.getData(), "TAGtitle", 8);
        file.data.append (tag.getData(), tag.getSize());
    }

    return file;
}

// A Layer III frame that carries only a "Xing" (with a frame count) or "Info" tag, shaped after
// the stream's first header.
juce::MemoryBlock makeTagFrame (const juce::MemoryBlock& frames, const char* tag)
{
    const auto* first = static_cast<const juce::uint8*> (frames.getData());
    const juce::uint8 header[4] = {first[0], first[1], (juce::uint8) (first[2] & ~0x02), first[3]};
    FileReadMp3::FrameHeader parsed;
    FileReadMp3::FrameHeader::parse (header, parsed);

    juce::MemoryBlock frame ((size_t)parsed.frameBytes, true);
    auto* bytes = static_cast<juce::uint8*> (frame.getData());
    std::memcpy (bytes, header, 4);
    std::memcpy (bytes + 4 + parsed.getSideInfoSize(), tag, 4);
    bytes[4 + parsed.getSideInfoSize() + 7] = 1; // flags: frame count present
    return frame;
}

// Silent Layer I frames (no bit allocation) at 44100 Hz, 128 kbit/s; every third one padded.
juce::MemoryBlock makeLayerOneFrames (int count)
{
    juce::MemoryBlock frames;

    for (int i = 0; i < count; ++i)
    {
        const int padding = i % 3 == 2 ? 1 : 0;
        juce::MemoryBlock frame ((size_t)((12 * 128000 / 44100 + padding) * 4), true);
        const juce::uint8 header[] = {0xff, 0xff, (juce::uint8) (0x40 | (padding << 1)), 0x00};
        std::memcpy (frame.getData(), header, 4);
        frames.append (frame.getData(), frame.getSize());
    }

    return frames;
}

//==============================================================================
// The whole file decoded by libmpg123 in its own file mode, as interleaved 16-bit values.
struct Decoded
{
    std::vector<juce::int16> values;
    int channels = 0;
    int frames = 0;
};

Decoded decodeWholeFile (const juce::File& file, int rate, int channels)
{
    auto& library = Mpg123DynamicLibraryHandle::getInstance();
    Decoded decoded;

    if (!library.loadLibrary())
        return decoded;

    const auto& f = library.getFunctions();
    auto* openFile = reinterpret_cast<int (*) (Mpg123DynamicLibraryHandle::Decoder*, const char*)> (
        library.getFunction ("mpg123_open"));
    auto* closeFile = reinterpret_cast<int (*) (Mpg123DynamicLibraryHandle::Decoder*)> (
        library.getFunction ("mpg123_close"));

    f.init();
    int error = 0;
    auto* handle = f.newDecoder (nullptr, &error);
    f.param (handle, Mpg123DynamicLibraryHandle::paramVerbose, 0, 0.0);
    f.param (handle, Mpg123DynamicLibraryHandle::paramFlags, 0x300, 0.0); // no gapless trimming
    f.formatNone (handle);
    f.format (handle, rate, channels, Mpg123DynamicLibraryHandle::encodingSigned16);

    if (openFile (handle, file.getFullPathName().toRawUTF8()) == 0)
    {
        for (;;)
        {
            off_t number = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int result = f.decodeFrame (handle, &number, &audio, &bytes);

            if (result == Mpg123DynamicLibraryHandle::newFormat)
                continue;

            if (result != 0)
                break;

            const auto* values = reinterpret_cast<const juce::int16*> (audio);
            decoded.values.insert (decoded.values.end(), values, values + bytes / 2);
            ++decoded.frames;
        }

        closeFile (handle);
    }

    f.deleteDecoder (handle);
    library.release();
    decoded.channels = channels;
    return decoded;
}

std::vector<StereoSample> readAll (FileReadMp3& reader, int blockSize)
{
    std::vector<StereoSample> frames ((size_t)reader.getLengthInSamples());

    for (int start = 0; start < reader.getLengthInSamples(); start += blockSize)
        reader.read (start, frames.data() + start,
                     juce::jmin (blockSize, reader.getLengthInSamples() - start));

    return frames;
}

//==============================================================================
struct Mp3Case
{
    const char* name;
    const char* encoder; // null: silent Layer I frames made by hand
    int sampleRate;
    int channels;
    int bitRate;
    int layer; // header code: 1 = III, 2 = II, 3 = I
    bool mpeg1;
    int samplesPerFrame;
    const char* tagFrame; // "Xing", "Info" or null
};

class Mp3Streams : public ::testing::TestWithParam<Mp3Case>
{
};

TEST_P (Mp3Streams, IndexMatchesTheHeadersAndOutputEqualsAWholeFileDecode)
{
    const auto& c = GetParam();
    juce::MemoryBlock frames;

    if (c.encoder != nullptr)
    {
        frames = testfixtures::encodeMpegAudio (
            c.encoder, testfixtures::makeTestPcm (c.channels, 3 * c.sampleRate / 2, 16), c.sampleRate,
            c.bitRate);
        ASSERT_GT (frames.getSize(), 0u) << "encoder " << c.encoder << " is not available";
    }
    else
    {
        frames = makeLayerOneFrames (150);
    }

    const auto tagFrame = c.tagFrame != nullptr ? makeTagFrame (frames, c.tagFrame) : juce::MemoryBlock();
    const auto mpeg = withTags (frames, true, true, tagFrame);
    const auto file = testfixtures::writeTempFile (juce::String (c.name) + ".mp3", mpeg.data);

    FileReadMp3 reader;
    ASSERT_TRUE (reader.open (file.getFullPathName()));

    // The frame index against an independent walk over the frames.
    const auto expected = walkFrames (mpeg.data, mpeg.framesStart, mpeg.framesEnd);
    const auto& index = reader.getFrameIndex();
    ASSERT_EQ (index.size(), expected.size());
    ASSERT_EQ (expected.back().offset + expected.back().bytes, mpeg.framesEnd);

    for (size_t i = 0; i < index.size(); ++i)
    {
        SCOPED_TRACE ("frame " + juce::String ((int)i));
        EXPECT_EQ (index[i].byteOffset, expected[i].offset);
        EXPECT_EQ (index[i].firstSample, expected[i].firstSample);
        EXPECT_EQ (index[i].getByteSize(), expected[i].bytes);
    }

    EXPECT_EQ (reader.getLengthInSamples(), (int)index.size() * c.samplesPerFrame);
    EXPECT_EQ (reader.getSampleRate(), c.sampleRate);
    EXPECT_EQ (reader.getNumChannels(), c.channels);
    EXPECT_EQ (reader.getLayer(), c.layer);
    EXPECT_EQ (reader.isMpeg1(), c.mpeg1);
    EXPECT_EQ (reader.getBitRate(),
               c.tagFrame != nullptr && std::strcmp (c.tagFrame, "Xing") == 0 ? 0 : c.bitRate);

    // libmpg123 drops the tag frame itself; the reader delivers it as silence.
    const int skip = reader.getSkipSamples();
    EXPECT_EQ (skip, c.tagFrame != nullptr ? c.samplesPerFrame : 0);
    const auto reference = decodeWholeFile (file, c.sampleRate, c.channels);
    ASSERT_EQ (reference.frames, (int)index.size() - (skip > 0 ? 1 : 0));
    ASSERT_EQ ((int)reference.values.size(), (reader.getLengthInSamples() - skip) * c.channels);

    const auto sequential = readAll (reader, 1000);
    int audible = 0;

    for (int i = 0; i < reader.getLengthInSamples(); ++i)
    {
        const auto& got = sequential[(size_t)i];

        if (i < skip)
        {
            ASSERT_TRUE (got.left == 0.0f && got.right == 0.0f) << "tag frame sample " << i;
            continue;
        }

        const auto* values = reference.values.data() + (size_t)(i - skip) * (size_t)c.channels;
        ASSERT_EQ (got.left, values[0] / 32768.0f) << "sample " << i;
        ASSERT_EQ (got.right, values[c.channels - 1] / 32768.0f) << "sample " << i;
        audible += values[0] != 0 ? 1 : 0;
    }

    if (c.encoder != nullptr)
    {
        // The last frame carries audio, so equality above shows it was decoded.
        const auto lastFrame = reference.values.end() - c.samplesPerFrame * c.channels;
        EXPECT_TRUE (std::any_of (lastFrame, reference.values.end(), [] (auto v) { return v != 0; }));
        EXPECT_GT (audible, reader.getLengthInSamples() / 2);
    }

    // Jumps anywhere give exactly what sequential reading gave.
    juce::Random random (5);

    for (int jump = 0; jump < 30; ++jump)
    {
        const int start = random.nextInt (reader.getLengthInSamples() + 200);
        const int count = 1 + random.nextInt (5000);
        std::vector<StereoSample> jumped ((size_t)count, StereoSample{9.0f, 9.0f});
        reader.read (start, jumped.data(), count);

        for (int k = 0; k < count; ++k)
        {
            const int i = start + k;
            const auto want = i < reader.getLengthInSamples() ? sequential[(size_t)i] : StereoSample{};
            ASSERT_EQ (jumped[(size_t)k].left, want.left) << "jump to " << start << ": sample " << i;
            ASSERT_EQ (jumped[(size_t)k].right, want.right) << "jump to " << start << ": sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Layers, Mp3Streams,
    ::testing::Values (
        Mp3Case{"mpeg1LayerIIIStereo", "libmp3lame", 44100, 2, 128000, 1, true, 1152, nullptr},
        Mp3Case{"mpeg1LayerIIIInfoFrame", "libmp3lame", 48000, 2, 160000, 1, true, 1152, "Info"},
        Mp3Case{"mpeg1LayerIIIXingFrame", "libmp3lame", 32000, 1, 64000, 1, true, 1152, "Xing"},
        Mp3Case{"mpeg2LayerIIIMono", "libmp3lame", 22050, 1, 48000, 1, false, 576, nullptr},
        Mp3Case{"mpeg1LayerII", "mp2", 48000, 2, 192000, 2, true, 1152, nullptr},
        Mp3Case{"mpeg2LayerII", "mp2", 22050, 2, 64000, 2, false, 1152, nullptr},
        Mp3Case{"mpeg1LayerI", nullptr, 44100, 2, 128000, 3, true, 384, nullptr}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FileReadMp3, TooFewFramesOrMpeg25AreNotOpened)
{
    const auto frames =
        testfixtures::encodeMpegAudio ("libmp3lame", testfixtures::makeTestPcm (2, 44100, 16), 44100, 128000);
    ASSERT_GT (frames.getSize(), 0u);
    const auto index = walkFrames (frames, 0, (int)frames.getSize());
    ASSERT_GT (index.size(), 10u);

    auto twoFrames = juce::MemoryBlock (frames.getData(), (size_t)(index[2].offset));
    auto mpeg25 = frames;
    for (const auto& frame : index) // clear the version bit that separates MPEG-2.5 from MPEG-2
        static_cast<juce::uint8*> (mpeg25.getData())[frame.offset + 1] &= 0xe7;

    for (const auto& [name, data] :
         {std::pair<const char*, juce::MemoryBlock> ("twoFrames.mp3", twoFrames),
          std::pair<const char*, juce::MemoryBlock> ("mpeg25.mp3", mpeg25),
          std::pair<const char*, juce::MemoryBlock> ("empty.mp3", juce::MemoryBlock (1, true))})
    {
        SCOPED_TRACE (name);
        testing::internal::CaptureStdout();
        FileReadMp3 reader;
        EXPECT_FALSE (reader.open (testfixtures::writeTempFile (name, data).getFullPathName()));
        testing::internal::GetCapturedStdout();
    }
}

TEST (FileReadMp3, WithoutTheLibraryOpeningFailsWithOneAnalyzeLine)
{
    const auto frames =
        testfixtures::encodeMpegAudio ("libmp3lame", testfixtures::makeTestPcm (2, 20000, 16), 44100, 128000);
    const auto file = testfixtures::writeTempFile ("nolibrary.mp3", frames);

    const auto savedName = Mpg123DynamicLibraryHandle::getLibraryName();
    Mpg123DynamicLibraryHandle::setLibraryName ("libmpg123-not-installed.so.0");

    testing::internal::CaptureStdout();
    {
        FileReadMp3 reader;
        EXPECT_FALSE (reader.open (file.getFullPathName()));
        std::vector<StereoSample> frames2 (100, StereoSample{1.0f, 1.0f});
        reader.read (0, frames2.data(), 100);
        EXPECT_TRUE (std::all_of (frames2.begin(), frames2.end(),
                                  [] (auto s) { return s.left == 0.0f && s.right == 0.0f; }));
    }
    const auto output = juce::String (testing::internal::GetCapturedStdout());
    Mpg123DynamicLibraryHandle::setLibraryName (savedName);

    juce::StringArray lines;
    lines.addLines (output.trim());
    ASSERT_EQ (lines.size(), 1) << output;
    EXPECT_TRUE (lines[0].startsWith ("ERROR : file analyze ")) << output;
    EXPECT_TRUE (lines[0].endsWith (file.getFullPathName())) << output;

    FileReadMp3 reader;
    EXPECT_TRUE (reader.open (file.getFullPathName())) << "the library loads again under its real name";
}
} // namespace

namespace
{
TEST (FileReadMp3, DamagedFilesNeitherCrashNorHang)
{
    const auto frames =
        testfixtures::encodeMpegAudio ("libmp3lame", testfixtures::makeTestPcm (2, 44100, 16), 44100, 128000);
    const auto whole = withTags (frames, true, true).data;
    const auto size = (int)whole.getSize();
    juce::Random random (11);
    std::vector<juce::MemoryBlock> damaged;

    for (int cut = 0; cut < size; cut += size / 23)
        damaged.emplace_back (whole.getData(), (size_t)cut);

    for (int i = 0; i < 20; ++i)
    {
        auto copy = whole;

        for (int hits = 0; hits < 1 + i * 5; ++hits)
            static_cast<juce::uint8*> (copy.getData())[random.nextInt (size)] =
                (juce::uint8)random.nextInt (256);

        damaged.push_back (copy);
    }

    testing::internal::CaptureStdout();

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE ("damaged file " + juce::String ((int)i));
        FileReadMp3 reader;

        if (!reader.open (testfixtures::writeTempFile ("damaged.mp3", damaged[i]).getFullPathName()))
            continue;

        const auto frames2 = readAll (reader, 4096);
        EXPECT_TRUE (std::all_of (frames2.begin(), frames2.end(),
                                  [] (auto s)
                                  { return std::abs (s.left) <= 1.0f && std::abs (s.right) <= 1.0f; }));

        std::vector<StereoSample> jumped (3000);
        reader.read (reader.getLengthInSamples() / 2, jumped.data(), 3000);
    }

    testing::internal::GetCapturedStdout();
}
} // namespace

namespace
{
//==============================================================================
// Other readers of the same file decode its parts on other threads: whatever part they are asked
// for, after whatever they read before, their frames must be the very frames of one reader going
// straight through, to the bit, or a conversion would depend on the number of cores.
struct PartsCase
{
    const char* name;
    const char* encoder;
    int sampleRate;
    int channels;
    int bitRate;
    int vbrQuality; // -1: constant bit rate
    // An ID3v2 tag and a Xing/Info frame with LAME's delay and padding before the audio, as
    // FFmpeg's muxer writes them.
    bool lameHeader;
    // Whether the reader takes that frame for the stream's first: FFmpeg marks it stereo where the
    // frames are joint stereo, so in stereo files it reads as a stray header and is passed over.
    bool tagFrameIndexed;
};

class Mp3Parts : public ::testing::TestWithParam<PartsCase>
{
};

TEST_P (Mp3Parts, EveryPartReadsAsDecodingStraightThroughGivesIt)
{
    const auto& c = GetParam();
    const auto pcm = testfixtures::makeTestPcm (c.channels, 3 * c.sampleRate, 16, 7);
    const auto data =
        c.lameHeader
            ? testfixtures::encodeInContainer (c.encoder, "mp3", pcm, c.sampleRate, c.bitRate, c.vbrQuality)
            : testfixtures::encodeMpegAudio (c.encoder, pcm, c.sampleRate, c.bitRate, c.vbrQuality);
    ASSERT_GT (data.getSize(), 0u) << "encoder " << c.encoder << " is not available";
    const auto file = testfixtures::writeTempFile (juce::String (c.name) + ".mp3", data);

    FileReadMp3 first;
    ASSERT_TRUE (first.open (file.getFullPathName()));
    EXPECT_EQ (first.getSkipSamples() > 0, c.tagFrameIndexed);

    std::vector<std::unique_ptr<quelbix::AbstractReader>> others;

    for (int i = 0; i < 3; ++i)
    {
        others.push_back (first.openAnother());
        ASSERT_NE (others.back(), nullptr);
        ASSERT_EQ (others.back()->getLengthInSamples(), first.getLengthInSamples());
        ASSERT_EQ (others.back()->getSampleRate(), first.getSampleRate());
        ASSERT_EQ (others.back()->getNumChannels(), first.getNumChannels());
        ASSERT_EQ (others.back()->getBitRate(), first.getBitRate());
    }

    // As a conversion reads: the caller's reader straight through, in blocks of 8192 frames.
    first.prepareToReadThrough();
    const auto expected = readAll (first, 8192);
    const int length = first.getLengthInSamples();
    ASSERT_GT (length, 2 * c.sampleRate);

    // Parts starting at every frame's first sample and somewhere inside every frame, at the first
    // and last samples and past the end; from one sample to three frames long. Dealt out in a
    // shuffled order to the three other readers and to the first one, which then jumps too.
    std::vector<std::pair<int, int>> parts;
    juce::Random random (17);
    const int frameLength = first.getSamplesPerFrame();

    for (const auto& entry : first.getFrameIndex())
    {
        parts.emplace_back (entry.firstSample, 1 + random.nextInt (3 * frameLength));
        parts.emplace_back (entry.firstSample + 1 + random.nextInt (frameLength - 1),
                            1 + random.nextInt (3 * frameLength));
    }

    for (const int start : {0, 1, length - frameLength, length - 1, length, length + 100})
        parts.emplace_back (start, 2 * frameLength);

    std::shuffle (parts.begin(), parts.end(), std::mt19937 (3));
    others.push_back (nullptr); // stands for the first reader

    for (size_t p = 0; p < parts.size(); ++p)
    {
        const auto [start, count] = parts[p];
        auto& reader = others[p % others.size()];
        std::vector<StereoSample> got ((size_t)count, StereoSample{9.0f, 9.0f});
        (reader != nullptr ? *reader : first).read (start, got.data(), count);

        for (int i = 0; i < count; ++i)
        {
            const auto at = (size_t)(start + i);
            const auto want = at < expected.size() ? expected[at] : StereoSample{};
            ASSERT_EQ (got[(size_t)i].left, want.left) << "part at " << start << ": frame " << at;
            ASSERT_EQ (got[(size_t)i].right, want.right) << "part at " << start << ": frame " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Streams, Mp3Parts,
    ::testing::Values (PartsCase{"cbr44100Stereo", "libmp3lame", 44100, 2, 128000, -1, false, false},
                       PartsCase{"cbr44100StereoLameHeader", "libmp3lame", 44100, 2, 192000, -1, true, false},
                       PartsCase{"vbr44100StereoLameHeader", "libmp3lame", 44100, 2, 0, 2, true, false},
                       PartsCase{"vbr48000Stereo", "libmp3lame", 48000, 2, 0, 5, false, false},
                       PartsCase{"cbr48000MonoLameHeader", "libmp3lame", 48000, 1, 64000, -1, true, true},
                       PartsCase{"cbr44100StereoLowRate", "libmp3lame", 44100, 2, 32000, -1, false, false},
                       PartsCase{"mpeg2Cbr22050Stereo", "libmp3lame", 22050, 2, 64000, -1, false, false},
                       PartsCase{"mpeg2Vbr22050MonoLameHeader", "libmp3lame", 22050, 1, 0, 6, true, true},
                       PartsCase{"mpeg2Cbr22050MonoLowest", "libmp3lame", 22050, 1, 8000, -1, false, false},
                       PartsCase{"layerII48000Stereo", "mp2", 48000, 2, 192000, -1, false, false},
                       PartsCase{"layerIIMpeg2At22050", "mp2", 22050, 2, 64000, -1, false, false}),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace

namespace
{
// A Layer III stream cut out of a longer one starts with a frame whose main data lies in frames
// the file no longer has; what the decoder makes of it depends on what it happens to hold, so
// a part decoded after a restart could not match. Such a file stays with one reader; a cut
// Layer II stream (no reservoir) and an uncut one do not.
TEST (FileReadMp3, AStreamCutAfterItsStartHasNoOtherReader)
{
    const auto pcm = testfixtures::makeTestPcm (2, 2 * 44100, 16, 3);
    const auto layerThree = testfixtures::encodeMpegAudio ("libmp3lame", pcm, 44100, 128000);
    const auto layerTwo = testfixtures::encodeMpegAudio ("mp2", pcm, 44100, 192000);
    ASSERT_GT (layerThree.getSize(), 0u);
    ASSERT_GT (layerTwo.getSize(), 0u);

    // The first frame past the fifth whose main data begins in an earlier frame (main_data_begin,
    // the 9 bits after a header without checksum, not 0).
    const auto frames = walkFrames (layerThree, 0, (int)layerThree.getSize());
    const auto* bytes = static_cast<const juce::uint8*> (layerThree.getData());
    const auto cut =
        std::find_if (frames.begin() + 5, frames.end(),
                      [bytes] (const ExpectedFrame& frame)
                      { return (bytes[frame.offset + 4] << 1 | bytes[frame.offset + 5] >> 7) != 0; });
    ASSERT_NE (cut, frames.end());

    const auto cutFrom = [] (const juce::MemoryBlock& data, int offset)
    {
        return juce::MemoryBlock (static_cast<const char*> (data.getData()) + offset,
                                  data.getSize() - (size_t)offset);
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        bool offersAnother;
    };

    const Case cases[] = {
        {"layerThreeWhole.mp3", layerThree, true},
        {"layerThreeCut.mp3", cutFrom (layerThree, cut->offset), false},
        {"layerTwoCut.mp3", cutFrom (layerTwo, walkFrames (layerTwo, 0, 4096)[5].offset), true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FileReadMp3 reader;
        ASSERT_TRUE (reader.open (testfixtures::writeTempFile (c.name, c.data).getFullPathName()));
        EXPECT_EQ (reader.openAnother() != nullptr, c.offersAnother);

        std::vector<StereoSample> frames2 (4000);
        reader.read (reader.getLengthInSamples() / 2, frames2.data(), 4000);
        EXPECT_TRUE (std::any_of (frames2.begin(), frames2.end(), [] (auto s) { return s.left != 0.0f; }));
    }
}

// Another reader takes over the first one's frame index instead of walking the file again, but
// only while the file has the size it had: one that grew since is walked anew.
TEST (FileReadMp3, AnotherReaderOfAFileThatChangedSizeAnalysesItAnew)
{
    const auto frames =
        testfixtures::encodeMpegAudio ("libmp3lame", testfixtures::makeTestPcm (2, 44100, 16), 44100, 128000);
    const auto file = testfixtures::writeTempFile ("growing.mp3", frames);

    FileReadMp3 reader;
    ASSERT_TRUE (reader.open (file.getFullPathName()));
    const int length = reader.getLengthInSamples();

    auto same = reader.openAnother();
    ASSERT_NE (same, nullptr);
    EXPECT_EQ (same->getLengthInSamples(), length);

    ASSERT_TRUE (file.appendData (frames.getData(), frames.getSize()));
    auto grown = reader.openAnother();
    ASSERT_NE (grown, nullptr);
    EXPECT_EQ (grown->getLengthInSamples(), 2 * length);
    EXPECT_EQ (static_cast<FileReadMp3&> (*grown).getFrameIndex().size(), 2 * reader.getFrameIndex().size());
}
} // namespace

namespace
{
// A conversion deals a long file out to several decoding threads in chunks: it gets the frames
// that one reader going straight through gives, whatever the number of threads.
TEST (FileReadMp3, AConversionOnFourDecodingThreadsGetsTheFramesOfOne)
{
    using Pipeline = common::AudioFileToolsImpl::ConversionPipeline;
    // MPEG-2 at a low variable rate: the reservoir spans several frames, and the synthesis ring
    // turns by less than a whole turn per frame, so a restart that gets either wrong shows.
    constexpr int rate = 22050;
    // Three chunks and a bit, so that every thread but one starts in the middle of the file.
    constexpr int length = 3 * Pipeline::chunkBlocks * Pipeline::framesPerBlock + 5000;
    const auto data = testfixtures::encodeInContainer (
        "libmp3lame", "mp3", testfixtures::makeTestPcm (1, length, 16, 9), rate, 0, 6);
    ASSERT_GT (data.getSize(), 0u);
    const auto file = testfixtures::writeTempFile ("fourThreads.mp3", data);

    FileReadMp3 straight;
    ASSERT_TRUE (straight.open (file.getFullPathName()));
    const auto expected = readAll (straight, Pipeline::framesPerBlock);

    FileReadMp3 reader;
    ASSERT_TRUE (reader.open (file.getFullPathName()));
    const auto frames = (juce::int64)reader.getLengthInSamples();
    Pipeline pipeline (reader, frames, rate, rate, false, frames, 4);
    Pipeline::Frames got;
    size_t at = 0;

    while (pipeline.next (got))
        for (size_t i = 0; i < got.count; ++i, ++at)
        {
            ASSERT_LT (at, expected.size());
            ASSERT_EQ (got.left[i * got.stride], expected[at].left) << "frame " << at;
            ASSERT_EQ (got.right[i * got.stride], expected[at].right) << "frame " << at;
        }

    EXPECT_EQ (at, expected.size());
}
} // namespace
