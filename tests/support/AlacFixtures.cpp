/*
 * Encodes planar PCM as ALAC inside an MP4-family file, builds atom trees by hand, and finds atoms
 * by a byte search. encodeAlac writes through libavformat into a temporary file, then loads that
 * file into memory. Each sample block passes from a frame, through the encoder and the drain
 * lambda, to the muxer, and a single ok flag stops the work at the first failure. AtomBuilder
 * appends big-endian fields to one growing block and keeps a stack of open atoms. Each begin must
 * be matched by an end before the size fields it writes hold their real values.
 */
#include "support/AlacFixtures.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace alacfixtures
{

juce::MemoryBlock encodeAlac (const testfixtures::PlanarPcm& pcm, const AlacOptions& options)
{
    const auto* codec = avcodec_find_encoder (AV_CODEC_ID_ALAC);
    const int channels = (int)pcm.size();
    // The length of channel 0 is used for every channel, so all channels must hold at least that
    // many samples.
    const int total = pcm.empty() ? 0 : (int)pcm[0].size();
    AVFormatContext* muxer = nullptr;

    // A real file: moving the movie atom to the front or adding a segment index reads it back.
    const juce::TemporaryFile temporary (".m4a");
    const auto path = temporary.getFile().getFullPathName();

    // Returns an empty block when there is no ALAC encoder, no channel, or when libavformat has no
    // muxer of the name in options.muxer.
    if (codec == nullptr || channels == 0 ||
        avformat_alloc_output_context2 (&muxer, nullptr, options.muxer, path.toRawUTF8()) < 0)
        return {};

    // Only the format context exists so far, so it is the only thing freed here.
    if (avio_open (&muxer->pb, path.toRawUTF8(), AVIO_FLAG_WRITE) < 0)
    {
        avformat_free_context (muxer);
        return {};
    }

    auto* context = avcodec_alloc_context3 (codec);
    context->sample_rate = options.sampleRate;
    // One tick per sample, so a frame's pts is just its sample position.
    context->time_base = AVRational{1, options.sampleRate};
    context->frame_size = options.frameSize;
    av_channel_layout_default (&context->ch_layout, channels);
    const bool wide = options.bitsPerSample > 16;
    // Samples over 16 bits go into 32-bit planes, shifted to the top of the word further down.
    context->sample_fmt = wide ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
    context->bits_per_raw_sample = options.bitsPerSample;
    context->compression_level = options.compressionLevel;
    av_opt_set_int (context->priv_data, "min_prediction_order", options.minPredictionOrder, 0);
    av_opt_set_int (context->priv_data, "max_prediction_order", options.maxPredictionOrder, 0);

    // Makes the encoder put its configuration in extradata, which the muxer then writes into the
    // sample description.
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    bool ok = avcodec_open2 (context, codec, nullptr) == 0;
    auto* stream = ok ? avformat_new_stream (muxer, nullptr) : nullptr;
    ok = stream != nullptr && avcodec_parameters_from_context (stream->codecpar, context) >= 0;

    if (ok)
    {
        stream->time_base = context->time_base;
        AVDictionary* muxerOptions = nullptr;

        // An empty string means the option is left unset, so only its first character is tested.
        if (*options.movflags != 0)
            av_dict_set (&muxerOptions, "movflags", options.movflags, 0);

        if (*options.fragmentDuration != 0)
            av_dict_set (&muxerOptions, "frag_duration", options.fragmentDuration, 0);

        // avformat_write_header takes out the options it uses, and av_dict_free releases whatever
        // is left.
        ok = avformat_write_header (muxer, &muxerOptions) >= 0;
        av_dict_free (&muxerOptions);
    }

    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();

    // Moves every packet the encoder has ready into the muxer. It rescales timestamps because the
    // muxer may change the stream's time base in write_header. Once a write fails, ok stays false.
    auto drain = [&]
    {
        while (avcodec_receive_packet (context, packet) == 0)
        {
            av_packet_rescale_ts (packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = av_interleaved_write_frame (muxer, packet) >= 0 && ok;
        }
    };

    // frame_size is read after avcodec_open2, so the step is the encoder's own size. For example,
    // 10000 samples at 4096 give frames of 4096, 4096 and 1808.
    for (int position = 0; ok && position < total; position += context->frame_size)
    {
        frame->nb_samples = juce::jmin (context->frame_size, total - position);
        frame->format = context->sample_fmt;
        frame->sample_rate = options.sampleRate;
        av_channel_layout_copy (&frame->ch_layout, &context->ch_layout);
        av_frame_get_buffer (frame, 0);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frame->nb_samples; ++i)
            {
                const auto value = pcm[(size_t)c][(size_t)(position + i)];

                // 24-bit 0x123456 becomes 0x12345600. The value is cast to uint32 first so that
                // negative samples shift without undefined behaviour.
                if (wide)
                    reinterpret_cast<int32_t*> (frame->data[c])[i] =
                        (int32_t)((uint32_t)value << (32 - options.bitsPerSample));
                else
                    reinterpret_cast<int16_t*> (frame->data[c])[i] = (int16_t)value;
            }

        frame->pts = position;
        ok = avcodec_send_frame (context, frame) >= 0;
        drain();
        av_frame_unref (frame);
    }

    if (ok)
    {
        // A null frame flushes the encoder, and drain then collects its last packets before the
        // trailer is written.
        avcodec_send_frame (context, nullptr);
        drain();
        ok = av_write_trailer (muxer) >= 0 && ok;
    }

    av_packet_free (&packet);
    av_frame_free (&frame);
    avcodec_free_context (&context);
    // The file is closed before it is read back. The temporary file is deleted when temporary goes
    // out of scope.
    avio_closep (&muxer->pb);
    avformat_free_context (muxer);
    juce::MemoryBlock data;

    if (ok)
        temporary.getFile().loadFileAsData (data);

    return data;
}

// Records where the atom starts. A large atom's 32-bit size is 1, which marks a 64-bit size after
// the type. Otherwise the 0 written here is a placeholder that end replaces.
AtomBuilder& AtomBuilder::begin (const char* type, bool largeSize)
{
    open.push_back ({data.getSize(), largeSize});
    u32 (largeSize ? 1u : 0u);
    bytes (type, 4);

    if (largeSize)
        u64 (0);

    return *this;
}

// The size counts the atom's header too, so an 8-byte header with a 4-byte payload gives 12.
AtomBuilder& AtomBuilder::end()
{
    const auto top = open.back();
    open.pop_back();
    const auto size = data.getSize() - top.start;

    if (top.large)
    {
        // Writes the 64-bit size big-endian into the eight bytes after the type.
        for (int i = 0; i < 8; ++i)
            static_cast<juce::uint8*> (data.getData())[top.start + 8 + (size_t)i] =
                (juce::uint8) ((juce::uint64)size >> (56 - 8 * i));
    }
    else
    {
        patchU32 (top.start, (juce::uint32)size);
    }

    return *this;
}

AtomBuilder& AtomBuilder::atom (const char* type, const juce::MemoryBlock& payload)
{
    begin (type);
    bytes (payload.getData(), payload.getSize());
    return end();
}

AtomBuilder& AtomBuilder::u8 (juce::uint8 value)
{
    return bytes (&value, 1);
}

AtomBuilder& AtomBuilder::u16 (juce::uint16 value)
{
    const juce::uint8 b[] = {(juce::uint8) (value >> 8), (juce::uint8)value};
    return bytes (b, 2);
}

AtomBuilder& AtomBuilder::u32 (juce::uint32 value)
{
    // Big-endian: 0x01020304 becomes the bytes 01 02 03 04.
    return u16 ((juce::uint16) (value >> 16)).u16 ((juce::uint16)value);
}

AtomBuilder& AtomBuilder::u64 (juce::uint64 value)
{
    return u32 ((juce::uint32) (value >> 32)).u32 ((juce::uint32)value);
}

AtomBuilder& AtomBuilder::bytes (const void* source, size_t size)
{
    data.append (source, size);
    return *this;
}

AtomBuilder& AtomBuilder::zeros (size_t count)
{
    const std::vector<char> nothing (count, 0);
    return bytes (nothing.data(), count);
}

// position must leave four bytes inside data.
void AtomBuilder::patchU32 (size_t position, juce::uint32 value)
{
    auto* b = static_cast<juce::uint8*> (data.getData()) + position;

    for (int i = 0; i < 4; ++i)
        b[i] = (juce::uint8) (value >> (24 - 8 * i));
}

// Matches the type anywhere, payload bytes included. The search starts 4 bytes in because the type
// follows the size field, and it returns the offset of that size field: with from 0, a type at
// offset 4 gives 0.
juce::int64 findAtom (const juce::MemoryBlock& file, const char* type, size_t from)
{
    const auto* bytes = static_cast<const char*> (file.getData());

    for (size_t i = from + 4; i + 4 <= file.getSize(); ++i)
        if (std::memcmp (bytes + i, type, 4) == 0)
            return (juce::int64)i - 4;

    return -1;
}
} // namespace alacfixtures
