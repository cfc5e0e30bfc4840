#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quelbix
{
// Decoder of Apple Lossless packets: set up once from the 24-byte ALAC specific config (the
// "magic cookie"), then fed one packet at a time. Packets are independent of each other, so any
// packet decodes on its own and the order of calls does not matter.
//
// Channel elements (single, pair, low frequency) fill the output channels in the order the packet
// gives them; data-stream and fill elements are skipped. Where streams are odd, it does what
// libavcodec's ALAC decoder does, so that files play as they did: a zero run longer than the
// packet is cut short, an unknown prediction type decodes as type 0, sums wrap in 32 bits.
//
// Every read stays inside the packet (a copy padded with zeros) and every write inside the
// caller's buffer, whatever the bytes say. One object is used by one thread at a time.
class AlacDecoder
{
public:
    // Status values of init and decode.
    enum Status : juce::int32
    {
        noError = 0,
        paramError = -50,   // the cookie or the arguments are not acceptable
        decodeError = -1000 // the packet does not decode
    };

    // The bytes of one packet, as handed to decode.
    struct BitBuffer
    {
        void init (const juce::uint8* bytes, juce::uint32 byteCount) noexcept
        {
            data = bytes;
            size = byteCount;
        }

        const juce::uint8* data = nullptr;
        juce::uint32 size = 0;
    };

    // The fields of the ALAC specific config, big-endian in the cookie.
    struct SpecificConfig
    {
        static constexpr int size = 24;

        juce::uint32 frameLength = 0;
        juce::uint8 compatibleVersion = 0;
        juce::uint8 bitDepth = 0;
        juce::uint8 pb = 0, mb = 0, kb = 0; // Rice history multiplier, initial history, limit
        juce::uint8 numChannels = 0;
        juce::uint16 maxRun = 0;
        juce::uint32 maxFrameBytes = 0;
        juce::uint32 avgBitRate = 0;
        juce::uint32 sampleRate = 0;

        // False when fewer than 24 bytes are given.
        bool parse (const juce::uint8* bytes, size_t numBytes) noexcept;
    };

    AlacDecoder();
    ~AlacDecoder();

    // Reads the cookie (optionally led by a "frma" and an "alac" atom header) and sets the
    // decoder up for it: 16 or 24 bits, 1 to 8 channels. noError on success.
    juce::int32 init (const void* magicCookie, juce::uint32 magicCookieSize);

    // Decodes one packet into sampleBuffer, which holds numSamples frames of numChannels samples:
    // interleaved little-endian PCM, 2 bytes per sample at 16 bits and packed 3 bytes at 24 bits.
    // A packet that states more samples is cut to numSamples, so the buffer is never written
    // past. outNumSamples receives the frames written (0 on failure).
    juce::int32 decode (const BitBuffer& bits, juce::uint8* sampleBuffer, juce::uint32 numSamples,
                        juce::uint32 numChannels, juce::uint32* outNumSamples);

    // The same, into interleaved 32-bit integers with the sample in the top bits (full scale is
    // 2^31 at either depth), which is what a reader turns into floats.
    juce::int32 decodeToInt32 (const BitBuffer& bits, juce::int32* sampleBuffer, juce::uint32 numSamples,
                               juce::uint32 numChannels, juce::uint32* outNumSamples);

    const SpecificConfig& getConfig() const noexcept { return config; }

private:
    // Checks the arguments and decodes the packet into the planar buffer: the number of frames
    // to hand out (at most numSamples), or a negative status.
    juce::int64 decodeChecked (const BitBuffer& bits, const void* sampleBuffer, juce::uint32 numSamples,
                               juce::uint32 numChannels, juce::uint32* outNumSamples);
    // Decodes the packet into the planar buffer; the number of frames, or 0 when it fails.
    juce::uint32 decodePacket (const BitBuffer& bits);
    juce::int32* channel (juce::uint32 index) noexcept { return planar.data() + (size_t)index * capacity; }
    // Makes room for this many frames per channel.
    void reserveFrames (juce::uint32 frames);

    SpecificConfig config;
    bool ready = false;
    std::vector<juce::uint8> packet;   // the packet's bytes and zeros behind them
    std::vector<juce::int32> planar;   // decoded samples, one run of `capacity` per channel
    std::vector<juce::uint32> lowBits; // bits shifted out of an element's samples, per channel
    juce::uint32 capacity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlacDecoder)
};
} // namespace quelbix
