#include "common/reader/AlacDecoder.h"

#include "common/reader/Mp4AtomParser.h"

#include <iterator>

namespace quelbix
{
namespace
{
// A cookie may promise packets this long and no longer; real ones say 4096.
constexpr juce::uint32 largestFrameLength = 4096 * 4096;
// Zeros behind the copy of a packet, so that a 64-bit load at its last byte stays inside.
constexpr size_t packetPadding = 8;

enum ElementType : juce::uint32
{
    singleChannel = 0,
    channelPair = 1,
    lowFrequency = 3,
    dataStream = 4,
    fill = 6,
    endOfPacket = 7
};

// A Rice prefix of this many ones is followed by the value as plain bits.
constexpr int prefixLimit = 9;
// Width of a zero run's length written as plain bits.
constexpr int runEscapeBits = 16;
// Prediction type whose residuals first go through a running sum.
constexpr juce::uint32 predictTwice = 15;
constexpr int runningSumOrder = 31;

inline int log2Floor (juce::uint32 v) noexcept
{
    return v == 0 ? 0 : 31 - __builtin_clz (v); // 0 for 0, as the run coder counts it
}

inline juce::int32 signExtend (juce::uint32 v, int bits) noexcept
{
    const int shift = 32 - bits;
    return (juce::int32) (v << shift) >> shift;
}

inline int signOf (juce::int32 v) noexcept
{
    return (v > 0) - (v < 0);
}

// Reads a packet's bits from a copy with zeros behind it: each read loads one 64-bit word, and a
// position past the packet reads zeros, so no read ever leaves the copy; exhausted() tells the
// decoder that the packet has run out.
class BitReader
{
public:
    BitReader (const juce::uint8* bytes, juce::uint32 byteCount) noexcept
        : data (bytes)
        , size (byteCount)
        , end ((juce::uint64)byteCount * 8)
    {
    }

    // The 64 bits from the position on; the low (position & 7) of them are zeros.
    juce::uint64 peek() const noexcept
    {
        juce::uint64 word;
        std::memcpy (&word, data + juce::jmin ((size_t)(position >> 3), size), sizeof (word));
        return __builtin_bswap64 (word) << (position & 7);
    }

    // 0 to 32 bits.
    juce::uint32 read (int bits) noexcept
    {
        if (bits == 0)
            return 0;

        const auto value = (juce::uint32) (peek() >> (64 - bits));
        position += (juce::uint64)bits;
        return value;
    }

    void skip (juce::uint64 bits) noexcept { position += bits; }
    void alignToByte() noexcept { position = (position + 7) & ~(juce::uint64)7; }
    bool exhausted() const noexcept { return position >= end; }
    bool overran() const noexcept { return position > end; }
    juce::uint64 bitsLeft() const noexcept { return exhausted() ? 0 : end - position; }

    // A reader of many codes in a row, which keeps the bits ahead in a register: each refill
    // loads a word at the next whole byte, whose address is known before the code in hand is
    // decoded, so the load does not wait for it. Hands the position back when it goes.
    class Stream
    {
    public:
        explicit Stream (BitReader& r) noexcept
            : reader (r)
            , next ((size_t)(r.position >> 3))
        {
            refill();
            consume ((int)(r.position & 7));
        }

        ~Stream() { reader.position = (juce::uint64)next * 8 - (juce::uint64)available; }

        bool exhausted() const noexcept
        {
            return (juce::uint64)next * 8 - (juce::uint64)available >= reader.end;
        }

        // Afterwards at least 56 bits are ahead.
        void refill() noexcept
        {
            juce::uint64 word;
            std::memcpy (&word, reader.data + juce::jmin (next, reader.size), sizeof (word));
            bits |= __builtin_bswap64 (word) >> available;
            next += (63 - available) >> 3;
            available |= 56;
        }

        // One value of the adaptive Golomb code: a unary prefix of up to 9 ones ended by a zero,
        // then k bits holding the remainder plus one (0 and 1 both mean remainder 0, in k - 1
        // bits); nine ones are followed by the value itself in escapeBits bits. k is 1 to 23 and
        // escapeBits 1 to 32, so the 56 bits after a refill hold the whole code.
        juce::uint32 readScalar (int k, int escapeBits) noexcept
        {
            const int ones = __builtin_clzll (~bits | 1);

            if (ones >= prefixLimit)
            {
                const auto value = (juce::uint32) ((bits << prefixLimit) >> (64 - escapeBits));
                consume (prefixLimit + escapeBits);
                return value;
            }

            const auto suffix = (juce::uint32) ((bits << (ones + 1)) >> (64 - k));
            auto value = ((juce::uint32)ones << k) - (juce::uint32)ones; // ones * (2^k - 1)

            if (suffix > 1)
            {
                value += suffix - 1;
                consume (ones + 1 + k);
            }
            else
            {
                consume (ones + k);
            }

            return value;
        }

    private:
        void consume (int count) noexcept
        {
            bits <<= count;
            available -= count;
        }

        BitReader& reader;
        size_t next;           // the first byte not yet loaded into bits
        juce::uint64 bits = 0; // the bits ahead, from the top; zeros below the available ones
        int available = 0;
    };

private:
    const juce::uint8* data;
    size_t size;
    juce::uint64 end;

public:
    juce::uint64 position = 0;
};

struct RiceSetup
{
    juce::uint32 historyMultiplier;
    juce::uint32 initialHistory;
    int limit; // largest k, at least 1
    int escapeBits;
};

// The residuals of one channel: values of the adaptive code, whose parameter follows a running
// history of their sizes, with runs of zeros coded by their length while the history is low.
// All arithmetic on the history wraps in 32 bits. False when the packet runs out first.
bool decodeResiduals (BitReader& reader, juce::int32* out, juce::uint32 count, const RiceSetup& rice) noexcept
{
    BitReader::Stream stream (reader);

    juce::uint32 history = rice.initialHistory;
    juce::uint32 signModifier = 0;

    for (juce::uint32 i = 0; i < count; ++i)
    {
        if (stream.exhausted())
            return false;

        stream.refill();
        const int k = juce::jmin (log2Floor ((history >> 9) + 3), rice.limit);
        const auto x = stream.readScalar (k, rice.escapeBits) + signModifier;
        signModifier = 0;
        out[i] = (juce::int32) ((x >> 1) ^ (0u - (x & 1u)));

        if (x > 0xffff)
            history = 0xffff;
        else
            history += x * rice.historyMultiplier - ((history * rice.historyMultiplier) >> 9);

        if (history < 128 && i + 1 < count)
        {
            const int runK = juce::jmin (7 - log2Floor (history) + (int)((history + 16) >> 6), rice.limit);
            stream.refill();
            auto run = stream.readScalar (runK, runEscapeBits);

            if (run > 0)
            {
                // A run past the packet's end is cut to it.
                run = juce::jmin (run, count - i - 1);
                std::fill (out + i + 1, out + i + 1 + run, 0);
                i += run;
            }

            if (run <= 0xffff)
                signModifier = 1;

            history = 0;
        }
    }

    return true;
}

// The adaptive predictor, in place: each residual becomes a sample predicted from the `order`
// samples before it, relative to the one before those, and the coefficients move towards what
// would have predicted better: from the oldest sample on, each moves by one, until the part of
// the error those moves account for has used it up. Sums wrap in 32 bits; samples keep `bits`
// bits.
//
// A fixed order (1 to 8, the orders encoders choose) lets the compiler unroll the loops over the
// coefficients; 0 takes the order at run time. The adaptation mostly runs through every
// coefficient (93% of the samples of a music-like file), so its early end is a branch the
// processor guesses right.
template <int fixedOrder>
void predict (juce::int32* samples, juce::uint32 count, const juce::int16* coefs, int runtimeOrder, int quant,
              int bits) noexcept
{
    const int order = fixedOrder > 0 ? fixedOrder : runtimeOrder;
    auto* out = reinterpret_cast<juce::uint32*> (samples);
    juce::uint32 i = 1;

    for (; i <= (juce::uint32)order && i < count; ++i)
        out[i] = (juce::uint32)signExtend (out[i - 1] + out[i], bits);

    const auto half = (juce::int64)1 << (quant - 1);
    juce::int32 weights[32]; // the coefficients, adapted as the packet goes on

    for (int j = 0; j < order; ++j)
        weights[j] = coefs[j];

    for (; i < count; ++i)
    {
        const juce::uint32* history = out + i - order;
        const auto base = history[-1];
        juce::uint32 sum = 0;

#pragma GCC unroll 8
        for (int j = 0; j < order; ++j)
            sum += (history[j] - base) * (juce::uint32)weights[j];

        const auto error = out[i];
        const auto predicted = (juce::int32) (((juce::int64) (juce::int32)sum + half) >> quant);
        out[i] = (juce::uint32)signExtend ((juce::uint32)predicted + base + error, bits);

        const int errorSign = signOf ((juce::int32)error);

        if constexpr (fixedOrder > 0)
        {
            if (errorSign == 0)
                continue;

            auto remaining = error;

#pragma GCC unroll 8
            for (int j = 0; j < fixedOrder; ++j)
            {
                if ((juce::int32) (remaining * (juce::uint32)errorSign) <= 0)
                    break;

                const auto difference = (juce::int32) (base - history[j]);
                const int sign = signOf (difference) * errorSign;
                weights[j] = (juce::int16) (weights[j] - sign);
                const auto scaled = (juce::int32) ((juce::uint32)difference * (juce::uint32)sign);
                remaining -= (juce::uint32) (scaled >> quant) * (juce::uint32) (j + 1);
            }
        }
        else
        {
            if (errorSign == 0)
                continue;

            auto remaining = error;

            for (int j = 0; j < order && (juce::int32) (remaining * (juce::uint32)errorSign) > 0; ++j)
            {
                const auto difference = (juce::int32) (base - history[j]);
                const int sign = signOf (difference) * errorSign;
                weights[j] = (juce::int16) (weights[j] - sign);
                const auto scaled = (juce::int32) ((juce::uint32)difference * (juce::uint32)sign);
                remaining -= (juce::uint32) (scaled >> quant) * (juce::uint32) (j + 1);
            }
        }
    }
}

void predictChannel (juce::int32* samples, juce::uint32 count, const juce::int16* coefs, int order, int quant,
                     int bits) noexcept
{
    if (count <= 1 || order == 0)
        return;

    if (order == runningSumOrder)
    {
        for (juce::uint32 i = 1; i < count; ++i)
            samples[i] = signExtend ((juce::uint32)samples[i - 1] + (juce::uint32)samples[i], bits);

        return;
    }

    using Predictor = void (*) (juce::int32*, juce::uint32, const juce::int16*, int, int, int) noexcept;
    static constexpr Predictor unrolled[] = {predict<0>, predict<1>, predict<2>, predict<3>, predict<4>,
                                             predict<5>, predict<6>, predict<7>, predict<8>};
    (order < (int)std::size (unrolled) ? unrolled[order] : predict<0>)(samples, count, coefs, order, quant,
                                                                       bits);
}

struct ElementHeader
{
    int shiftedBits = 0; // low bits of each sample stored apart, uncompressed
    bool verbatim = false;
    juce::uint32 frames = 0;
};

ElementHeader readElementHeader (BitReader& reader, juce::uint32 frameLength) noexcept
{
    reader.skip (4 + 12); // element instance tag, unused
    const bool hasSize = reader.read (1) != 0;
    ElementHeader header;
    header.shiftedBits = (int)reader.read (2) * 8;
    header.verbatim = reader.read (1) != 0;
    header.frames = hasSize ? reader.read (32) : frameLength;
    return header;
}

// Decodes one element's channels (one or two) into out, leaving full-width samples there.
bool decodeElement (BitReader& reader, const AlacDecoder::SpecificConfig& config, const ElementHeader& header,
                    int channels, juce::int32* const out[2], juce::uint32* const lowBits[2]) noexcept
{
    // A pair's side channel carries one more bit.
    const int bits = config.bitDepth - header.shiftedBits + channels - 1;

    if (bits < 1 || bits > 32)
        return false;

    const auto frames = header.frames;

    if (header.verbatim)
    {
        for (juce::uint32 i = 0; i < frames; ++i)
        {
            if (reader.exhausted())
                return false;

            for (int c = 0; c < channels; ++c)
                out[c][i] = signExtend (reader.read (config.bitDepth), config.bitDepth);
        }

        return true;
    }

    // Real streams limit k to 14; a limit of 0 would leave no room for the remainder's bits.
    if (config.kb == 0)
        return false;

    const int mixShift = (int)reader.read (8);
    const auto mixWeight = reader.read (8);

    if (channels == 2 && mixWeight != 0 && mixShift > 31)
        return false;

    struct Predictor
    {
        juce::uint32 type;
        int quant;
        juce::uint32 multiplier;
        int order;
        juce::int16 coefs[32];
    } predictors[2];

    for (int c = 0; c < channels; ++c)
    {
        auto& p = predictors[c];
        p.type = reader.read (4);
        p.quant = (int)reader.read (4);
        p.multiplier = reader.read (3);
        p.order = (int)reader.read (5);

        if ((juce::uint32)p.order >= config.frameLength || p.quant == 0)
            return false;

        // The first coefficient written weighs the newest sample.
        for (int j = p.order - 1; j >= 0; --j)
            p.coefs[j] = (juce::int16)reader.read (16);
    }

    if (header.shiftedBits != 0)
        for (juce::uint32 i = 0; i < frames; ++i)
        {
            if (reader.exhausted())
                return false;

            for (int c = 0; c < channels; ++c)
                lowBits[c][i] = reader.read (header.shiftedBits);
        }

    for (int c = 0; c < channels; ++c)
    {
        auto& p = predictors[c];
        const RiceSetup rice{p.multiplier * config.pb / 4, config.mb, juce::jmin ((int)config.kb, 23), bits};

        if (!decodeResiduals (reader, out[c], frames, rice))
            return false;

        if (p.type == predictTwice)
            predictChannel (out[c], frames, nullptr, runningSumOrder, 0, bits);

        predictChannel (out[c], frames, p.coefs, p.order, p.quant, bits);
    }

    if (channels == 2 && mixWeight != 0)
        for (juce::uint32 i = 0; i < frames; ++i)
        {
            const auto mid = out[0][i];
            const auto side = out[1][i];
            const auto right = (juce::uint32)mid -
                               (juce::uint32) ((juce::int32) ((juce::uint32)side * mixWeight) >> mixShift);
            out[0][i] = (juce::int32) (right + (juce::uint32)side);
            out[1][i] = (juce::int32)right;
        }

    if (header.shiftedBits != 0)
        for (int c = 0; c < channels; ++c)
            for (juce::uint32 i = 0; i < frames; ++i)
                out[c][i] = (juce::int32) (((juce::uint32)out[c][i] << header.shiftedBits) | lowBits[c][i]);

    return true;
}

// Skips a data-stream element: its bytes are no audio.
void skipDataStream (BitReader& reader) noexcept
{
    reader.skip (4);
    const bool aligned = reader.read (1) != 0;
    auto count = reader.read (8);

    if (count == 255)
        count += reader.read (8);

    if (aligned)
        reader.alignToByte();

    reader.skip ((juce::uint64)count * 8);
}

void skipFill (BitReader& reader) noexcept
{
    auto count = reader.read (4);

    if (count == 15)
        count += reader.read (8) - 1;

    reader.skip ((juce::uint64)count * 8);
}
} // namespace

bool AlacDecoder::SpecificConfig::parse (const juce::uint8* bytes, size_t numBytes) noexcept
{
    if (bytes == nullptr || numBytes < (size_t)size)
        return false;

    frameLength = juce::ByteOrder::bigEndianInt (bytes);
    compatibleVersion = bytes[4];
    bitDepth = bytes[5];
    pb = bytes[6];
    mb = bytes[7];
    kb = bytes[8];
    numChannels = bytes[9];
    maxRun = juce::ByteOrder::bigEndianShort (bytes + 10);
    maxFrameBytes = juce::ByteOrder::bigEndianInt (bytes + 12);
    avgBitRate = juce::ByteOrder::bigEndianInt (bytes + 16);
    sampleRate = juce::ByteOrder::bigEndianInt (bytes + 20);
    return true;
}

AlacDecoder::AlacDecoder() = default;
AlacDecoder::~AlacDecoder() = default;

juce::int32 AlacDecoder::init (const void* magicCookie, juce::uint32 magicCookieSize)
{
    ready = false;
    config = {};

    auto* bytes = static_cast<const juce::uint8*> (magicCookie);
    size_t remaining = bytes != nullptr ? magicCookieSize : 0;

    // A cookie taken whole from a QuickTime sound description may still carry the headers of its
    // "frma" atom and of the "alac" atom around the config.
    for (auto leading : {Mp4AtomParser::fourCC ("frma"), Mp4AtomParser::fourCC ("alac")})
        if (remaining >= 12 && juce::ByteOrder::bigEndianInt (bytes + 4) == leading)
        {
            bytes += 12;
            remaining -= 12;
        }

    SpecificConfig parsed;

    if (!parsed.parse (bytes, remaining) || parsed.compatibleVersion != 0 ||
        (parsed.bitDepth != 16 && parsed.bitDepth != 24) || parsed.numChannels == 0 ||
        parsed.numChannels > 8 || parsed.frameLength == 0 || parsed.frameLength > largestFrameLength)
        return paramError;

    config = parsed;
    ready = true;
    return noError;
}

void AlacDecoder::reserveFrames (juce::uint32 frames)
{
    if (frames <= capacity)
        return;

    capacity = frames;
    planar.assign ((size_t)config.numChannels * capacity, 0);
    lowBits.assign ((size_t)2 * capacity, 0);
}

juce::uint32 AlacDecoder::decodePacket (const BitBuffer& bits)
{
    packet.resize ((size_t)bits.size + packetPadding);
    std::memcpy (packet.data(), bits.data, bits.size);
    std::fill (packet.begin() + (long)bits.size, packet.end(), 0);

    BitReader reader (packet.data(), bits.size);
    juce::uint32 frames = 0, filled = 0;

    while (reader.bitsLeft() >= 3)
    {
        const auto type = reader.read (3);

        if (type == endOfPacket)
            return filled == config.numChannels ? frames : 0;

        if (type == dataStream || type == fill)
        {
            if (type == dataStream)
                skipDataStream (reader);
            else
                skipFill (reader);

            if (reader.overran())
                return 0;

            continue;
        }

        if (type != singleChannel && type != channelPair && type != lowFrequency)
            return 0;

        const juce::uint32 channels = type == channelPair ? 2 : 1;

        if (filled + channels > config.numChannels)
            return 0;

        const auto header = readElementHeader (reader, config.frameLength);

        // Every element of a packet holds the same number of frames.
        if (header.frames == 0 || header.frames > config.frameLength ||
            (frames != 0 && header.frames != frames))
            return 0;

        if (frames == 0)
        {
            reserveFrames (header.frames);
            frames = header.frames;
        }

        juce::int32* const out[2] = {channel (filled), channels == 2 ? channel (filled + 1) : nullptr};
        juce::uint32* const low[2] = {lowBits.data(), lowBits.data() + capacity};

        if (!decodeElement (reader, config, header, (int)channels, out, low))
            return 0;

        filled += channels;
    }

    return 0; // no end
}

juce::int64 AlacDecoder::decodeChecked (const BitBuffer& bits, const void* sampleBuffer,
                                        juce::uint32 numSamples, juce::uint32 numChannels,
                                        juce::uint32* outNumSamples)
{
    if (outNumSamples != nullptr)
        *outNumSamples = 0;

    if (!ready || sampleBuffer == nullptr || numChannels != config.numChannels)
        return paramError;

    if (bits.data == nullptr || bits.size == 0)
        return decodeError;

    const auto frames = decodePacket (bits);

    if (frames == 0)
        return decodeError;

    const auto written = juce::jmin (frames, numSamples);

    if (outNumSamples != nullptr)
        *outNumSamples = written;

    return written;
}

juce::int32 AlacDecoder::decode (const BitBuffer& bits, juce::uint8* sampleBuffer, juce::uint32 numSamples,
                                 juce::uint32 numChannels, juce::uint32* outNumSamples)
{
    const auto written = decodeChecked (bits, sampleBuffer, numSamples, numChannels, outNumSamples);

    if (written < 0)
        return (juce::int32)written;

    // The low bitDepth bits of each sample, little-endian.
    const auto width = (size_t)(config.bitDepth / 8);
    const auto step = width * numChannels;

    for (juce::uint32 c = 0; c < numChannels; ++c)
    {
        const auto* in = channel (c);
        auto* out = sampleBuffer + c * width;

        if (width == 2)
            for (juce::int64 i = 0; i < written; ++i, out += step)
            {
                out[0] = (juce::uint8)in[i];
                out[1] = (juce::uint8) (in[i] >> 8);
            }
        else
            for (juce::int64 i = 0; i < written; ++i, out += step)
            {
                out[0] = (juce::uint8)in[i];
                out[1] = (juce::uint8) (in[i] >> 8);
                out[2] = (juce::uint8) (in[i] >> 16);
            }
    }

    return noError;
}

juce::int32 AlacDecoder::decodeToInt32 (const BitBuffer& bits, juce::int32* sampleBuffer,
                                        juce::uint32 numSamples, juce::uint32 numChannels,
                                        juce::uint32* outNumSamples)
{
    const auto written = decodeChecked (bits, sampleBuffer, numSamples, numChannels, outNumSamples);

    if (written < 0)
        return (juce::int32)written;

    const int toTop = 32 - config.bitDepth;

    if (numChannels == 2)
    {
        const auto* left = channel (0);
        const auto* right = channel (1);

        for (juce::int64 i = 0; i < written; ++i)
        {
            sampleBuffer[2 * i] = (juce::int32) ((juce::uint32)left[i] << toTop);
            sampleBuffer[2 * i + 1] = (juce::int32) ((juce::uint32)right[i] << toTop);
        }

        return noError;
    }

    for (juce::uint32 c = 0; c < numChannels; ++c)
    {
        const auto* in = channel (c);

        for (juce::int64 i = 0; i < written; ++i)
            sampleBuffer[(size_t)i * numChannels + c] = (juce::int32) ((juce::uint32)in[i] << toTop);
    }

    return noError;
}
} // namespace quelbix
