/*
 * Tests the ALAC decoder against a fixture encoder and against packets built bit by bit. Most
 * tests encode PCM with `alacfixtures::encodeAlac` and parse the result with `Mp4AtomParser`. The
 * parser yields the configuration cookie (`config`, `configSize`) and a packet table (`frames`,
 * each with `byteOffset`, `sampleCount` and `firstSample`). `AlacDecoder::init` takes the cookie,
 * and each packet goes through a `BitBuffer` into `decode`, whose interleaved little-endian output
 * `valueAt` reads back for comparison with the source PCM. `PacketWriter` and `cookieFor` build
 * streams the encoder never writes, and `decodeAlone` copies each packet into a block of exactly
 * its size. Several tests reuse one decoder across refused input and then check that it still
 * decodes a good packet.
 */
#include "common/reader/AlacDecoder.h"
#include "common/reader/Mp4AtomParser.h"
#include "support/AlacFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using quelbix::AlacDecoder;

namespace
{
// The PCM, the encoded file made from it and the parse of that file, kept together so a test can
// check decoded samples against their source.
struct Stream
{
    testfixtures::PlanarPcm pcm;
    juce::MemoryBlock file;
    quelbix::Mp4AtomParser parser;
};

std::unique_ptr<Stream> makeStream (int channels, int bits)
{
    auto s = std::make_unique<Stream>();
    // 8192 frames give two full packets of 4096, so a test can pick the second packet
    // (`frames[1]`) as well as the first.
    s->pcm = testfixtures::makeTestPcm (channels, 4096 * 2, bits);
    alacfixtures::AlacOptions options;
    options.bitsPerSample = bits;
    s->file = alacfixtures::encodeAlac (s->pcm, options);
    juce::MemoryInputStream input (s->file, false);
    // EXPECT rather than ASSERT, because a gtest ASSERT can only return from a void function; a
    // failed parse is still reported.
    EXPECT_TRUE (s->parser.parse (input));
    return s;
}

// Sample i of channel c as the decoder writes it: 2 or 3 little-endian bytes.
juce::int32 valueAt (const std::vector<juce::uint8>& pcm, int bits, int channels, int i, int c)
{
    const int width = bits / 8;
    const auto* b = pcm.data() + ((size_t)i * (size_t)channels + (size_t)c) * (size_t)width;
    juce::uint32 v = 0;

    // Places byte k so the last (most significant) byte lands in the top byte of v: for 16 bits,
    // bytes {0x00, 0x80} give v = 0x80000000.
    for (int k = 0; k < width; ++k)
        v |= (juce::uint32)b[k] << (32 - 8 * (width - k));

    // The signed right shift by 32 - bits brings the value down and extends its sign: 0x80000000
    // >> 16 gives -32768.
    return (juce::int32)v >> (32 - bits);
}

TEST (AlacDecoder, DecodesPacketsIntoInterleavedLittleEndianPcm)
{
    // Each channel count with each width the decoder writes, 2 or 3 bytes per sample.
    for (auto [channels, bits] : {std::pair{1, 16}, {2, 16}, {1, 24}, {2, 24}})
    {
        SCOPED_TRACE (juce::String (channels) + " channels, " + juce::String (bits) + " bits");
        const auto s = makeStream (channels, bits);
        AlacDecoder decoder;
        // The cookie the parser extracted is the only setup `decode` needs; the getConfig checks
        // confirm that frame length, depth, channels and rate were read from it.
        ASSERT_EQ (decoder.init (s->parser.config.get(), s->parser.configSize), AlacDecoder::noError);
        EXPECT_EQ (decoder.getConfig().frameLength, 4096u);
        EXPECT_EQ (decoder.getConfig().bitDepth, bits);
        EXPECT_EQ (decoder.getConfig().numChannels, channels);
        EXPECT_EQ (decoder.getConfig().sampleRate, 44100u);

        // The second packet, so a decoder that ignored the packet's start would give frames
        // 0..4095 and fail the comparison against 4096 + i.
        const auto& packet = s->parser.frames[1];
        const auto* bytes = static_cast<const juce::uint8*> (s->file.getData()) + packet.byteOffset;
        AlacDecoder::BitBuffer bitBuffer;
        bitBuffer.init (bytes, (juce::uint32)packet.getByteSize());
        // Room for exactly one packet of 4096 frames in every channel at bits / 8 bytes per
        // sample.
        std::vector<juce::uint8> out ((size_t)(4096 * channels * bits / 8));
        juce::uint32 decoded = 0;
        ASSERT_EQ (decoder.decode (bitBuffer, out.data(), 4096, (juce::uint32)channels, &decoded),
                   AlacDecoder::noError);
        ASSERT_EQ (decoded, 4096u);

        for (int i = 0; i < 4096; ++i)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (valueAt (out, bits, channels, i, c), s->pcm[(size_t)c][(size_t)(4096 + i)])
                    << i << "/" << c;
    }
}

// A signal that walks the coder through all its paths, segment by segment: tones with noise,
// digital silence (runs of zeros, short and longer than a packet), a near-silent hiss of
// +-1 (the run coder switching on and off), impulses of full scale on silence (residuals too
// large for the Rice code's prefix), full-scale white noise (packets written verbatim) and the
// extreme values of the width, with the channels correlated in one part and not in another.
testfixtures::PlanarPcm makeDemandingPcm (int channels, int frames, int bits, juce::uint32 seed)
{
    // The test PCM is the base. Segments 0 and 7 keep it unchanged, and segment 5 keeps it on
    // channel 0.
    auto pcm = testfixtures::makeTestPcm (channels, frames, bits, seed);
    juce::Random random ((juce::int64)seed);
    // The largest positive sample of the width: 32767 for 16 bits, 8388607 for 24. The most
    // negative is -peak - 1.
    const auto peak = (juce::int32) ((1u << (bits - 1)) - 1);

    for (int i = 0; i < frames; ++i)
    {
        // Segments are 3000 frames long and cycle every 8, so frame 7500 is in segment 2 and frame
        // 25000 in segment 0 again.
        const int segment = (i / 3000) % 8;

        for (int c = 0; c < channels; ++c)
        {
            auto& v = pcm[(size_t)c][(size_t)i];

            switch (segment)
            {
                case 1:
                    v = 0;
                    break;
                case 2:
                    v = random.nextInt (3) - 1;
                    break;
                case 3:
                    // An impulse every 777 frames, positive on channel 0 and most negative on the
                    // others, with silence between.
                    v = i % 777 == 0 ? (c == 0 ? peak : -peak - 1) : 0;
                    break;
                case 4:
                    // nextInt64 is signed, so the remainder falls anywhere from -peak to peak.
                    v = (juce::int32) (random.nextInt64() % ((juce::int64)peak + 1));
                    break;
                case 5:
                    // Channels past the first become half of channel 0 plus 3, so in this segment
                    // the channels are correlated.
                    v = c == 0 ? v : pcm[0][(size_t)i] / 2 + 3;
                    break;
                case 6:
                    // A square wave between the two extremes, switching every 5 frames.
                    v = (i / 5) % 2 == 0 ? peak : -peak - 1;
                    break;
                default:
                    break;
            }
        }
    }

    // Longer than any packet: a whole packet of silence.
    for (auto& channel : pcm)
        std::fill (channel.begin() + juce::jmin (frames, 30000),
                   channel.begin() + juce::jmin (frames, 30000 + 9000), 0);

    return pcm;
}

// The encoder writes packets of 4096 frames and a shorter last one (which states its length);
// how many bytes a packet takes follows from the signal: a few for silence, more than the raw
// PCM for noise written verbatim.
struct EncodedCase
{
    const char* name;
    int channels;
    int bits;
    int frames;
    // Passed straight to the encoder options. The cases named Verbatim use level 0, and the others
    // use 1 or 2.
    int compressionLevel;
    // Bounds on the prediction order the encoder may choose, from a fixed 1 up to 30.
    int minOrder, maxOrder;
};

class AlacDecoderExactness : public ::testing::TestWithParam<EncodedCase>
{
};

// Every packet of the file, decoded on its own, gives back exactly the PCM it was made from.
TEST_P (AlacDecoderExactness, EveryPacketDecodesToTheEncodedPcm)
{
    const auto& c = GetParam();
    // The seed follows from the frame count and width, so each case gets its own signal but the
    // same one on every run.
    const auto pcm = makeDemandingPcm (c.channels, c.frames, c.bits, (juce::uint32) (c.frames + c.bits));
    alacfixtures::AlacOptions options;
    options.bitsPerSample = c.bits;
    options.compressionLevel = c.compressionLevel;
    options.minPredictionOrder = c.minOrder;
    options.maxPredictionOrder = c.maxOrder;
    const auto file = alacfixtures::encodeAlac (pcm, options);
    ASSERT_GT (file.getSize(), 0u) << "encoder refused";

    quelbix::Mp4AtomParser parser;
    juce::MemoryInputStream input (file, false);
    ASSERT_TRUE (parser.parse (input));
    // The parser's total length has to equal the frames encoded, or the packet table could not
    // cover the signal.
    ASSERT_EQ (parser.lengthInSamples, c.frames);

    AlacDecoder decoder;
    ASSERT_EQ (decoder.init (parser.config.get(), parser.configSize), AlacDecoder::noError);
    const int width = c.bits / 8;
    std::vector<juce::uint8> out;

    for (size_t p = 0; p < parser.frames.size(); ++p)
    {
        const auto& entry = parser.frames[p];
        // The packet in a block of its own size, so that the sanitizer sees any byte read past it.
        const auto* start = static_cast<const juce::uint8*> (file.getData()) + entry.byteOffset;
        const std::vector<juce::uint8> packet (start, start + entry.getByteSize());
        AlacDecoder::BitBuffer bits;
        bits.init (packet.data(), (juce::uint32)packet.size());
        // Sized to this packet's own frame count, which is shorter for the last packet.
        out.assign ((size_t)entry.sampleCount * (size_t)c.channels * (size_t)width, 0);
        juce::uint32 decoded = 0;
        ASSERT_EQ (decoder.decode (bits, out.data(), (juce::uint32)entry.sampleCount,
                                   (juce::uint32)c.channels, &decoded),
                   AlacDecoder::noError)
            << "packet " << p;
        ASSERT_EQ (decoded, (juce::uint32)entry.sampleCount) << "packet " << p;

        // Packet p's frame i is frame firstSample + i of the whole signal.
        for (int i = 0; i < entry.sampleCount; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ (valueAt (out, c.bits, c.channels, i, ch),
                           pcm[(size_t)ch][(size_t)(entry.firstSample + i)])
                    << "packet " << p << ", frame " << i << ", channel " << ch;
    }
}

// Two full cycles of the eight segments (48000 frames) plus 1234, so the last packet is a short
// one: 49234 = 12 × 4096 + 82.
constexpr int longFile = 8 * 3000 * 2 + 1234;

INSTANTIATE_TEST_SUITE_P (Alac, AlacDecoderExactness,
                          ::testing::Values (EncodedCase{"mono16", 1, 16, longFile, 2, 4, 6},
                                             EncodedCase{"stereo16", 2, 16, longFile, 2, 4, 6},
                                             EncodedCase{"mono24", 1, 24, longFile, 2, 4, 6},
                                             EncodedCase{"stereo24", 2, 24, longFile, 2, 4, 6},
                                             EncodedCase{"stereo16OnePacket", 2, 16, 4096, 2, 4, 6},
                                             EncodedCase{"stereo16OneShortPacket", 2, 16, 100, 2, 4, 6},
                                             EncodedCase{"mono24OneFrame", 1, 24, 1, 2, 4, 6},
                                             EncodedCase{"stereo24TwoFrames", 2, 24, 2, 2, 4, 6},
                                             EncodedCase{"stereo16Verbatim", 2, 16, longFile, 0, 4, 6},
                                             EncodedCase{"stereo24Verbatim", 2, 24, longFile, 0, 4, 6},
                                             EncodedCase{"stereo16FastestPrediction", 2, 16, longFile, 1, 4,
                                                         6},
                                             EncodedCase{"stereo16Order1", 2, 16, longFile, 2, 1, 1},
                                             EncodedCase{"mono16Order8", 1, 16, longFile, 2, 8, 8},
                                             EncodedCase{"stereo24Orders1To30", 2, 24, longFile, 2, 1, 30},
                                             EncodedCase{"stereo16Order30", 2, 16, longFile, 2, 30, 30}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (AlacDecoder, APacketLongerThanTheBufferIsCutNotWrittenPast)
{
    const auto s = makeStream (2, 24);
    AlacDecoder decoder;
    ASSERT_EQ (decoder.init (s->parser.config.get(), s->parser.configSize), AlacDecoder::noError);
    // The first packet holds 4096 frames, far more than the 1000-frame buffer below.
    const auto& packet = s->parser.frames[0];
    AlacDecoder::BitBuffer bitBuffer;
    bitBuffer.init (static_cast<const juce::uint8*> (s->file.getData()) + packet.byteOffset,
                    (juce::uint32)packet.getByteSize());

    // Exactly 1000 frames of room: the sanitizer sees any byte written beyond.
    std::vector<juce::uint8> out (1000 * 2 * 3);
    juce::uint32 decoded = 0;
    // The call still succeeds, but it reports only the frames that fit.
    ASSERT_EQ (decoder.decode (bitBuffer, out.data(), 1000, 2, &decoded), AlacDecoder::noError);
    EXPECT_EQ (decoded, 1000u);
    // The last frame that fits, on its second channel, has to match the source, so the frames
    // before the cut are complete.
    EXPECT_EQ (valueAt (out, 24, 2, 999, 1), s->pcm[1][999]);
}

TEST (AlacDecoder, RefusesBadCookiesAndPackets)
{
    const auto s = makeStream (2, 16);
    const auto* cookie = s->parser.config.get();

    // A copy of the good 24-byte cookie with a single byte replaced.
    auto withByte = [cookie] (int index, juce::uint8 value)
    {
        std::vector<juce::uint8> bytes (cookie, cookie + 24);
        bytes[(size_t)index] = value;
        return bytes;
    };

    struct Case
    {
        const char* name;
        std::vector<juce::uint8> bytes;
    };

    // Each of these cookies has to be refused with paramError: one byte too short, a byte 4
    // changed to 1, a depth of 20 in byte 5, zero channels in byte 9, or a frame length of zero in
    // bytes 0 to 3.
    const Case refused[] = {
        {"short", std::vector<juce::uint8> (cookie, cookie + 23)},
        {"newer version", withByte (4, 1)},
        {"20 bits", withByte (5, 20)},
        {"no channels", withByte (9, 0)},
        {"frame length 0",
         [&]
         {
             auto b = withByte (0, 0);
             b[1] = b[2] = b[3] = 0;
             return b;
         }()},
    };

    for (auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        AlacDecoder decoder;
        EXPECT_EQ (decoder.init (c.bytes.data(), (juce::uint32)c.bytes.size()), AlacDecoder::paramError);
    }

    {
        SCOPED_TRACE ("led by frma and alac atom headers");
        juce::MemoryBlock wrapped;
        // A 12-byte frma atom and then an alac atom header whose size of 36 covers its own 12
        // bytes plus the 24-byte cookie. init has to skip both and find the cookie behind them.
        const juce::uint8 frma[] = {0, 0, 0, 12, 'f', 'r', 'm', 'a', 'a', 'l', 'a', 'c'};
        const juce::uint8 alac[] = {0, 0, 0, 36, 'a', 'l', 'a', 'c', 0, 0, 0, 0};
        wrapped.append (frma, sizeof (frma));
        wrapped.append (alac, sizeof (alac));
        wrapped.append (cookie, 24);
        AlacDecoder decoder;
        EXPECT_EQ (decoder.init (wrapped.getData(), (juce::uint32)wrapped.getSize()), AlacDecoder::noError);
        EXPECT_EQ (decoder.getConfig().frameLength, 4096u);
    }

    AlacDecoder decoder;
    ASSERT_EQ (decoder.init (cookie, 24), AlacDecoder::noError);
    std::vector<juce::uint8> out (4096 * 2 * 2);
    // Preset to 99 so the check below shows that a failed decode sets the reported count to 0.
    juce::uint32 decoded = 99;
    // Four bytes that `decode` has to refuse with decodeError.
    const juce::uint8 unknownElement[] = {0x40, 0x40, 0x40, 0x40};
    AlacDecoder::BitBuffer bits;
    bits.init (unknownElement, sizeof (unknownElement));
    EXPECT_EQ (decoder.decode (bits, out.data(), 4096, 2, &decoded), AlacDecoder::decodeError);
    EXPECT_EQ (decoded, 0u);
    // A buffer of zero bytes over the same memory is refused too.
    bits.init (unknownElement, 0);
    EXPECT_EQ (decoder.decode (bits, out.data(), 4096, 2, &decoded), AlacDecoder::decodeError);
    EXPECT_EQ (decoder.decode (bits, out.data(), 4096, 1, &decoded),
               AlacDecoder::paramError); // wrong channel count

    // The decoder still decodes a good packet after the bad ones.
    const auto& packet = s->parser.frames[0];
    bits.init (static_cast<const juce::uint8*> (s->file.getData()) + packet.byteOffset,
               (juce::uint32)packet.getByteSize());
    // A good packet after the three refused calls decodes in full, so refused input does not leave
    // the decoder unusable.
    EXPECT_EQ (decoder.decode (bits, out.data(), 4096, 2, &decoded), AlacDecoder::noError);
    EXPECT_EQ (decoded, 4096u);
}

//==============================================================================
// Packets written bit by bit, for cases no encoder writes.
class PacketWriter
{
public:
    // Appends value's low `bits` bits, most significant first. A new zero byte starts whenever the
    // bit count is a multiple of 8. For example, put (5, 3) on an empty writer gives bytes {0xA0}
    // with used = 3.
    PacketWriter& put (juce::uint32 value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b)
        {
            if (used % 8 == 0)
                bytes.push_back (0);

            // Bit number `used` goes into its byte from the top down: position 7 - used % 8.
            bytes.back() |= (juce::uint8) (((value >> b) & 1u) << (7 - used % 8));
            ++used;
        }

        return *this;
    }

    // The header of a channel element (0 = one channel, 1 = a pair, 3 = low frequency).
    PacketWriter& element (int type, bool hasSize, int bytesShifted, bool verbatim, juce::uint32 count = 0)
    {
        // The 3-bit type, 4 and 12 zero bits, and the flag saying a 32-bit frame count follows.
        put ((juce::uint32)type, 3).put (0, 4).put (0, 12).put (hasSize ? 1u : 0u, 1);
        // How many bytes are shifted out, and whether the samples follow verbatim.
        put ((juce::uint32)bytesShifted, 2).put (verbatim ? 1u : 0u, 1);
        return hasSize ? put (count, 32) : *this;
    }

    // The compressed part of a one-channel element up to its coefficients: no mixing, then the
    // prediction type, rounding shift, Rice multiplier and order.
    PacketWriter& prediction (int type, int quant, int multiplier, int order)
    {
        // Two zero bytes, then the 4-bit prediction type and the 4-bit rounding shift.
        put (0, 8).put (0, 8).put ((juce::uint32)type, 4).put ((juce::uint32)quant, 4);
        // The 3-bit Rice multiplier and the 5-bit order. With order 0, no coefficients follow.
        return put ((juce::uint32)multiplier, 3).put ((juce::uint32)order, 5);
    }

    // The 3-bit value 7 closes the packet. The "no end" case below, which leaves it out, has to be
    // refused.
    PacketWriter& end() { return put (7, 3); }

    std::vector<juce::uint8> bytes;
    int used = 0;
};

// A 24-byte cookie with the frame length as big-endian bytes 0 to 3, the depth in byte 5, the
// three Rice parameters pb, mb and kb in bytes 6 to 8, and the channels in byte 9. The remaining
// bytes are fixed.
std::vector<juce::uint8> cookieFor (int channels, int bits, juce::uint32 frameLength = 4096, int pb = 40,
                                    int mb = 10, int kb = 14)
{
    std::vector<juce::uint8> cookie (24, 0);
    cookie[0] = (juce::uint8) (frameLength >> 24);
    cookie[1] = (juce::uint8) (frameLength >> 16);
    cookie[2] = (juce::uint8) (frameLength >> 8);
    cookie[3] = (juce::uint8)frameLength;
    cookie[5] = (juce::uint8)bits;
    cookie[6] = (juce::uint8)pb;
    cookie[7] = (juce::uint8)mb;
    cookie[8] = (juce::uint8)kb;
    cookie[9] = (juce::uint8)channels;
    cookie[11] = 255;
    cookie[22] = 0xac;
    cookie[23] = 0x44;
    return cookie;
}

// The status, the frame count that decode reported and the output bytes of one call.
struct Decoded
{
    juce::int32 status = 0;
    juce::uint32 frames = 0;
    std::vector<juce::uint8> pcm;
};

// Decodes a packet held in a block of exactly its size into a buffer of exactly numSamples frames.
Decoded decodeAlone (AlacDecoder& decoder, const std::vector<juce::uint8>& packet, juce::uint32 numSamples)
{
    const auto& config = decoder.getConfig();
    Decoded d;
    // Exactly numSamples frames, so any write past the buffer is a write outside its allocation.
    d.pcm.assign ((size_t)numSamples * config.numChannels * (size_t)(config.bitDepth / 8) + 0, 0xee);
    // A fresh allocation of exactly the packet's size, so reading one byte past the packet leaves
    // the block. At least one byte is allocated, so an empty packet still has a valid pointer
    // while its stated size stays 0.
    const std::unique_ptr<juce::uint8[]> exact (new juce::uint8[juce::jmax ((size_t)1, packet.size())]);
    std::copy (packet.begin(), packet.end(), exact.get());
    AlacDecoder::BitBuffer bits;
    bits.init (exact.get(), (juce::uint32)packet.size());
    d.status = decoder.decode (bits, d.pcm.data(), numSamples, config.numChannels, &d.frames);
    // Checked on every call, including refused and garbled ones: no call may report more frames
    // than the buffer holds.
    EXPECT_LE (d.frames, numSamples);
    return d;
}

TEST (AlacDecoder, HandWrittenPacketsDecodeAsTheFormatSays)
{
    {
        SCOPED_TRACE ("verbatim mono, three frames stated");
        AlacDecoder decoder;
        const auto cookie = cookieFor (1, 16);
        ASSERT_EQ (decoder.init (cookie.data(), 24), AlacDecoder::noError);
        PacketWriter w;
        // Three verbatim 16-bit samples. The stated count of 3 overrides the 4096 room of the
        // buffer, and 0x8000 reads back as -32768.
        w.element (0, true, 0, true, 3).put (0x8000, 16).put (0x7fff, 16).put (0x0102, 16).end();
        const auto d = decodeAlone (decoder, w.bytes, 4096);
        ASSERT_EQ (d.status, AlacDecoder::noError);
        ASSERT_EQ (d.frames, 3u);
        EXPECT_EQ (valueAt (d.pcm, 16, 1, 0, 0), -32768);
        EXPECT_EQ (valueAt (d.pcm, 16, 1, 1, 0), 32767);
        EXPECT_EQ (valueAt (d.pcm, 16, 1, 2, 0), 0x0102);
    }

    {
        SCOPED_TRACE ("verbatim 24-bit pair");
        AlacDecoder decoder;
        const auto cookie = cookieFor (2, 24);
        ASSERT_EQ (decoder.init (cookie.data(), 24), AlacDecoder::noError);
        PacketWriter w;
        // Verbatim pair samples come frame by frame, left then right. 0x800000 is the 24-bit
        // minimum, and 0xfffffe is -2.
        w.element (1, true, 0, true, 2)
            .put (0x800000, 24)
            .put (0x123456, 24)
            .put (0x7fffff, 24)
            .put (0xfffffe, 24);
        w.end();
        const auto d = decodeAlone (decoder, w.bytes, 2);
        ASSERT_EQ (d.status, AlacDecoder::noError);
        ASSERT_EQ (d.frames, 2u);
        EXPECT_EQ (valueAt (d.pcm, 24, 2, 0, 0), -8388608);
        EXPECT_EQ (valueAt (d.pcm, 24, 2, 0, 1), 0x123456);
        EXPECT_EQ (valueAt (d.pcm, 24, 2, 1, 0), 8388607);
        EXPECT_EQ (valueAt (d.pcm, 24, 2, 1, 1), -2);
    }
    {
        SCOPED_TRACE ("fill and data-stream elements around the audio are skipped");
        AlacDecoder decoder;
        const auto cookie = cookieFor (1, 16);
        ASSERT_EQ (decoder.init (cookie.data(), 24), AlacDecoder::noError);
        PacketWriter w;
        w.put (6, 3).put (2, 4).put (0xabcd, 16);      // fill: 2 bytes
        w.put (4, 3).put (0, 4).put (1, 1).put (3, 8); // data stream, byte-aligned, 3 bytes
        // Pads to a byte boundary for the aligned data stream. At this point 39 bits have been
        // written, so (8 - 7) % 8 = 1 bit of padding.
        w.put (0, (8 - w.used % 8) % 8).put (0xffffff, 24);
        // A fill count of 15 is followed by an 8-bit extension. The 16 bytes written by the loop
        // below are the fill's payload.
        w.put (6, 3).put (15, 4).put (2, 8); // fill: 15 + 2 - 1 bytes
        for (int i = 0; i < 16; ++i)
            w.put (0xff, 8);
        w.element (0, true, 0, true, 2).put (0x1234, 16).put (0xfedc, 16).end();
        const auto d = decodeAlone (decoder, w.bytes, 4096);
        ASSERT_EQ (d.status, AlacDecoder::noError);
        ASSERT_EQ (d.frames, 2u);
        EXPECT_EQ (valueAt (d.pcm, 16, 1, 0, 0), 0x1234);
        EXPECT_EQ (valueAt (d.pcm, 16, 1, 1, 0), (juce::int32) (juce::int16)0xfedc);
    }
}

// Packets that are cut, garbled or lie about their sizes are refused or decode to something, but
// never make the decoder read outside the packet or write outside the buffer (the sanitizer build
// sees both) nor report more frames than the buffer holds.
TEST (AlacDecoder, HostileBytesNeverReachOutsideThePacketOrTheBuffer)
{
    // Two widths, mono and stereo, and level 0 as well as level 2.
    for (auto [channels, bits, level] : {std::tuple{2, 16, 2}, {1, 24, 2}, {2, 24, 0}})
    {
        SCOPED_TRACE (juce::String (channels) + " channels, " + juce::String (bits) + " bits, level " +
                      juce::String (level));
        const int frames = 4096 * 6;
        const auto pcm = makeDemandingPcm (channels, frames, bits, 7);
        alacfixtures::AlacOptions options;
        options.bitsPerSample = bits;
        options.compressionLevel = level;
        const auto file = alacfixtures::encodeAlac (pcm, options);
        quelbix::Mp4AtomParser parser;
        juce::MemoryInputStream input (file, false);
        ASSERT_TRUE (parser.parse (input));
        AlacDecoder decoder;
        ASSERT_EQ (decoder.init (parser.config.get(), parser.configSize), AlacDecoder::noError);

        std::vector<std::vector<juce::uint8>> packets;

        for (const auto& entry : parser.frames)
        {
            const auto* start = static_cast<const juce::uint8*> (file.getData()) + entry.byteOffset;
            packets.emplace_back (start, start + entry.getByteSize());
        }

        // Every cut of a few packets: the tones, the silence, the noise.
        for (size_t p : {(size_t)0, (size_t)1, (size_t)2, (size_t)4})
            for (size_t cut = 0; cut < packets[p].size(); cut += 1 + cut / 64)
            {
                // The cut advances by 1 + cut / 64 bytes, so every short prefix is tried, and
                // longer ones are sampled: from a cut of 640, the step is 11.
                const std::vector<juce::uint8> prefix (packets[p].begin(), packets[p].begin() + (long)cut);
                const auto d = decodeAlone (decoder, prefix, 4096);

                // Only prefixes shorter than three quarters of the packet have to be refused. A
                // longer one may still decode to something, and then only the bounds checked in
                // decodeAlone apply.
                if (cut < packets[p].size() * 3 / 4)
                {
                    EXPECT_EQ (d.status, AlacDecoder::decodeError) << "packet " << p << " cut at " << cut;
                }
            }

        // Garbled bytes, into a buffer of fewer frames than the packets hold.
        juce::Random random (42);

        for (int trial = 0; trial < 400; ++trial)
        {
            // A copy, so the garbling never touches the packets used afterwards.
            auto packet = packets[(size_t)random.nextInt ((int)packets.size())];

            // Between one and four bytes get random values, and the same index may be hit twice.
            for (int n = random.nextInt (4); n >= 0; --n)
                packet[(size_t)random.nextInt ((int)packet.size())] = (juce::uint8)random.nextInt (256);

            // The buffer holds 1 to 4096 frames, often fewer than the packet states, so the write
            // limit is tested as well.
            decodeAlone (decoder, packet, (juce::uint32) (1 + random.nextInt (4096)));
        }

        // The decoder is still sound afterwards.
        const auto d = decodeAlone (decoder, packets[1], 4096);
        ASSERT_EQ (d.status, AlacDecoder::noError);
        // The last frame of the second packet, on the last channel, after all the cut and garbled
        // input has gone through the same decoder.
        EXPECT_EQ (valueAt (d.pcm, bits, channels, 4095, channels - 1),
                   pcm[(size_t)channels - 1][4096 + 4095]);

        // Absurd Rice parameters in the cookie: whatever comes out, nothing outside is touched.
        for (auto [pb, mb, kb] : {std::tuple{40, 10, 0},
                                  {40, 10, 1},
                                  {40, 10, 31},
                                  {40, 10, 255},
                                  {255, 255, 255},
                                  {0, 0, 14},
                                  {255, 0, 14}})
        {
            SCOPED_TRACE (juce::String (pb) + "/" + juce::String (mb) + "/" + juce::String (kb));
            // The real cookie with only pb, mb and kb (bytes 6 to 8) replaced, from zero up to
            // 255.
            auto cookie = std::vector<juce::uint8> (parser.config.get(), parser.config.get() + 24);
            cookie[6] = (juce::uint8)pb;
            cookie[7] = (juce::uint8)mb;
            cookie[8] = (juce::uint8)kb;
            AlacDecoder odd;
            // init accepts every one of these values, so the decode calls below run with them.
            ASSERT_EQ (odd.init (cookie.data(), 24), AlacDecoder::noError);

            for (size_t p = 0; p < packets.size(); ++p)
                decodeAlone (odd, packets[p], 4096);
        }
    }
}

TEST (AlacDecoder, PacketsThatLieAreRefused)
{
    struct Case
    {
        const char* name;
        int channels;
        int bits;
        std::function<void (PacketWriter&)> write;
    };

    // Each case has to be refused with decodeError and report zero frames. Every packet is decoded
    // against a cookie from cookieFor, so the frame length is 4096.
    const Case cases[] = {
        {"states more frames than a packet holds", 1, 16,
         [] (PacketWriter& w) { w.element (0, true, 0, true, 4097).put (1, 16).end(); }},
        {"states 2^32 - 1 frames", 2, 16,
         [] (PacketWriter& w) { w.element (1, true, 0, true, 0xffffffffu).put (1, 16).end(); }},
        {"states no frames", 1, 16, [] (PacketWriter& w) { w.element (0, true, 0, true, 0).end(); }},
        {"verbatim frames past the end", 2, 24,
         [] (PacketWriter& w) { w.element (1, true, 0, true, 1000).put (0x123456, 24).end(); }},
        {"a pair in a mono stream", 1, 16,
         [] (PacketWriter& w) { w.element (1, true, 0, true, 1).put (1, 16).put (2, 16).end(); }},
        {"one channel of a pair missing", 2, 16,
         [] (PacketWriter& w) { w.element (0, true, 0, true, 1).put (1, 16).end(); }},
        {"no end", 1, 16, [] (PacketWriter& w) { w.element (0, true, 0, true, 1).put (1, 16); }},
        {"an element that is not audio", 1, 16, [] (PacketWriter& w) { w.put (2, 3).put (0, 32).end(); }},
        {"a data stream longer than the packet", 1, 16,
         [] (PacketWriter& w) { w.put (4, 3).put (0, 4).put (0, 1).put (255, 8).put (255, 8).end(); }},
        {"three bytes shifted out of sixteen bits", 1, 16,
         [] (PacketWriter& w)
         {
             // With 16 bits, at most 1 byte may be shifted out; 3 is more than the samples hold.
             w.element (0, true, 3, false, 4).prediction (0, 1, 4, 0);
             w.put (0, 32).put (0, 32).end();
         }},
        {"no rounding shift in the predictor", 1, 16,
         [] (PacketWriter& w)
         {
             // A predictor of order 1 whose rounding shift is 0.
             w.element (0, true, 0, false, 4).prediction (0, 0, 4, 1);
             w.put (1, 16).put (0, 32).end();
         }},
        {"Rice prefixes of ones to the end", 1, 16,
         [] (PacketWriter& w)
         {
             // Claims a full 4096-frame packet, then gives 2048 one bits and no end, so every Rice
             // prefix runs on to the end of the packet.
             w.element (0, true, 0, false, 4096).prediction (0, 9, 4, 0);

             for (int i = 0; i < 64; ++i)
                 w.put (0xffffffffu, 32);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AlacDecoder decoder;
        const auto cookie = cookieFor (c.channels, c.bits);
        ASSERT_EQ (decoder.init (cookie.data(), 24), AlacDecoder::noError);
        PacketWriter w;
        c.write (w);
        const auto d = decodeAlone (decoder, w.bytes, 4096);
        EXPECT_EQ (d.status, AlacDecoder::decodeError);
        EXPECT_EQ (d.frames, 0u);
    }
}
} // namespace
