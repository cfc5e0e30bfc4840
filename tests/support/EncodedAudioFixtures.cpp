/*
 * Builds audio fixtures that tests compare readers against: a deterministic PCM signal, a FLAC
 * file encoded into memory by libFLAC, raw MPEG audio frames or complete container files made with
 * libavcodec and libavformat, and a reference decode made with libav alone. encodePcm drives
 * libavcodec for both the MPEG and container paths, and each caller passes a sink that decides
 * where the packets go: appended to a block, or muxed into a file. A container needs its header
 * written before any packet, so encodeInContainer first opens a probe encoder to learn the stream
 * parameters, then encodes. writeTempFile puts any block on disk under the test's home folder.
 */
#include "support/EncodedAudioFixtures.h"

#include <FLAC/stream_encoder.h>

#include <functional>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace testfixtures
{
// Each channel gets two sines and uniform noise from a Random seeded with seed, so equal arguments
// always give equal PCM. The slow sine's frequency scales with the channel number, and the faster
// sine's phase shifts with it.
PlanarPcm makeTestPcm (int numChannels, int numFrames, int bitsPerSample, juce::uint32 seed)
{
    juce::Random random ((juce::int64)seed);
    // Full scale of a signed sample of that width: 16 bits gives 32767. The mix stays within 0.85
    // of it (0.5 + 0.25 from the tones, 0.1 from the noise), so no value clips; at 16 bits the
    // largest is about 27852.
    const double peak = (double)((1LL << (bitsPerSample - 1)) - 1);
    PlanarPcm pcm ((size_t)numChannels, std::vector<juce::int32> ((size_t)numFrames));

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
        {
            const double tone = 0.5 * std::sin (i * 0.013 * (c + 1)) + 0.25 * std::sin (i * 0.171 + c);
            const double noise = 0.1 * (random.nextDouble() * 2.0 - 1.0);
            pcm[(size_t)c][(size_t)i] = (juce::int32)std::lround ((tone + noise) * peak);
        }

    return pcm;
}

namespace
{
// libFLAC's write callback. clientData is the MemoryOutputStream handed to init_stream, and each
// byte goes to the stream's current position, which seekInBlock may have moved back.
FLAC__StreamEncoderWriteStatus writeToBlock (const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                             size_t bytes, uint32_t, uint32_t, void* clientData)
{
    static_cast<juce::MemoryOutputStream*> (clientData)->write (buffer, bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Lets the encoder return to bytes it has already written, which it does at finish to rewrite the
// stream header with the final counts.
FLAC__StreamEncoderSeekStatus seekInBlock (const FLAC__StreamEncoder*, FLAC__uint64 offset, void* clientData)
{
    return static_cast<juce::MemoryOutputStream*> (clientData)->setPosition ((juce::int64)offset)
               ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
               : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus tellInBlock (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* clientData)
{
    *offset = (FLAC__uint64) static_cast<juce::MemoryOutputStream*> (clientData)->getPosition();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}
} // namespace

juce::MemoryBlock encodeFlac (const PlanarPcm& pcm, const FlacOptions& options)
{
    juce::MemoryBlock result;
    // false: the block is written from its start, not appended to.
    juce::MemoryOutputStream out (result, false);
    auto* encoder = FLAC__stream_encoder_new();
    const auto channels = (unsigned)pcm.size();
    const auto frames = pcm.empty() ? 0u : (unsigned)pcm[0].size();

    FLAC__stream_encoder_set_channels (encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, (unsigned)options.bitsPerSample);
    FLAC__stream_encoder_set_sample_rate (encoder, (unsigned)options.sampleRate);
    FLAC__stream_encoder_set_blocksize (encoder, (unsigned)options.blockSize);
    FLAC__stream_encoder_set_compression_level (encoder, 5);

    // Without a seek callback the encoder cannot go back to write the final count.
    if (options.declareLength)
        FLAC__stream_encoder_set_total_samples_estimate (encoder, frames);

    // No read or metadata callback is given. Seek and tell are passed only with declareLength, so
    // without it the header is never revisited.
    const auto status = FLAC__stream_encoder_init_stream (
        encoder, writeToBlock, options.declareLength ? seekInBlock : nullptr,
        options.declareLength ? tellInBlock : nullptr, nullptr, &out);

    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    {
        // libFLAC takes interleaved samples: frame i, channel c sits at i × channels + c, so with
        // 2 channels the second sample of frame 3 is index 7.
        std::vector<FLAC__int32> interleaved ((size_t)frames * channels);

        for (unsigned i = 0; i < frames; ++i)
            for (unsigned c = 0; c < channels; ++c)
                interleaved[(size_t)i * channels + c] = pcm[c][i];

        FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), frames);
        // finish encodes the last partial block and, with a seek callback, goes back to the
        // header.
        FLAC__stream_encoder_finish (encoder);
    }

    FLAC__stream_encoder_delete (encoder);
    out.flush();
    // The stream grows the block ahead of what it writes, so the block is cut to the bytes
    // actually written. A failed init writes nothing and leaves it empty.
    result.setSize (out.getDataSize());
    return result;
}

namespace
{
// Feeds the PCM to the encoder in whole frames (the last one padded with silence, since not every
// encoder takes a short one) and hands every packet to the sink. False when the encoder is missing
// or refuses the settings.
template <typename Sink>
bool encodePcm (const char* encoderName, const PlanarPcm& pcm, int sampleRate, int bitRate,
                const std::function<void (AVCodecContext&)>& prepare, Sink&& sink)
{
    const auto* codec = avcodec_find_encoder_by_name (encoderName);

    if (codec == nullptr || pcm.empty())
        return false;

    auto* context = avcodec_alloc_context3 (codec);
    const int channels = (int)pcm.size();
    const int total = (int)pcm[0].size();
    context->sample_rate = sampleRate;
    context->bit_rate = bitRate;
    context->time_base = AVRational{1, sampleRate};
    av_channel_layout_default (&context->ch_layout, channels);
    // Takes the encoder's first listed sample format; the switch below fills only S16, S16P, S32P
    // and FLTP.
    context->sample_fmt = codec->sample_fmts[0];

    // prepare runs before avcodec_open2, so the flags and quality it sets take effect when the
    // encoder opens.
    if (prepare)
        prepare (*context);

    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();

    // Takes every packet the encoder has ready and stops when avcodec_receive_packet reports none,
    // either because it needs more input or because the flush is done.
    auto drain = [&]
    {
        while (avcodec_receive_packet (context, packet) == 0)
        {
            sink (*context, *packet);
            av_packet_unref (packet);
        }
    };

    const bool opened = avcodec_open2 (context, codec, nullptr) == 0;

    if (opened)
    {
        // Encoders of plain PCM take frames of any size.
        const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;

        // With a frame size of 1152 and 3000 frames of PCM, the loop sends frames at 0, 1152 and
        // 2304; the last one holds 696 real samples and 456 zeros.
        for (int position = 0; position < total; position += frameSize)
        {
            frame->nb_samples = frameSize;
            frame->format = context->sample_fmt;
            frame->sample_rate = sampleRate;
            av_channel_layout_copy (&frame->ch_layout, &context->ch_layout);
            // A fresh buffer for each frame, since av_frame_unref at the end of the loop has
            // released the previous one.
            av_frame_get_buffer (frame, 0);

            for (int i = 0; i < frame->nb_samples; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const auto value = position + i < total ? pcm[(size_t)c][(size_t)(position + i)] : 0;

                    switch (context->sample_fmt)
                    {
                        case AV_SAMPLE_FMT_S16:
                            // Packed: all channels of one sample lie side by side in data[0].
                            reinterpret_cast<int16_t*> (frame->data[0])[i * channels + c] = (int16_t)value;
                            break;
                        case AV_SAMPLE_FMT_S16P:
                            reinterpret_cast<int16_t*> (frame->data[c])[i] = (int16_t)value;
                            break;
                        case AV_SAMPLE_FMT_S32P:
                            // Moves a 16-bit value to the top of 32 bits: 16384 becomes
                            // 1073741824.
                            reinterpret_cast<int32_t*> (frame->data[c])[i] = value * 65536;
                            break;
                        case AV_SAMPLE_FMT_FLTP:
                            // Maps the 16-bit range to ±1: 16384 becomes 0.5f.
                            reinterpret_cast<float*> (frame->data[c])[i] = (float)value / 32768.0f;
                            break;
                        default:
                            break;
                    }
                }

            // pts counts samples, which matches the time base of 1/sampleRate.
            frame->pts = position;
            avcodec_send_frame (context, frame);
            drain();
            av_frame_unref (frame);
        }

        // A null frame starts the flush; drain then collects the packets the encoder held back.
        avcodec_send_frame (context, nullptr);
        drain();
    }

    av_packet_free (&packet);
    av_frame_free (&frame);
    avcodec_free_context (&context);
    // True when the encoder opened, whatever the individual sends returned.
    return opened;
}
} // namespace

namespace
{
// An encoder told to keep a quality rather than a bit rate: libmp3lame maps the quality scale to
// its -V setting.
void setVariableRate (AVCodecContext& context, int vbrQuality)
{
    // A negative quality leaves the constant bitRate in force.
    if (vbrQuality < 0)
        return;

    context.flags |= AV_CODEC_FLAG_QSCALE;
    context.global_quality = FF_QP2LAMBDA * vbrQuality;
}
} // namespace

juce::MemoryBlock encodeMpegAudio (const char* encoderName, const PlanarPcm& pcm, int sampleRate, int bitRate,
                                   int vbrQuality)
{
    juce::MemoryBlock result;
    // The sink appends each packet's bytes in order, so the block is the bare frame stream. When
    // encodePcm fails, nothing is appended and the block stays empty.
    encodePcm (
        encoderName, pcm, sampleRate, bitRate,
        [vbrQuality] (AVCodecContext& context) { setVariableRate (context, vbrQuality); },
        [&] (AVCodecContext&, const AVPacket& packet) { result.append (packet.data, (size_t)packet.size); });
    return result;
}

juce::MemoryBlock encodeInContainer (const char* encoderName, const char* muxerName, const PlanarPcm& pcm,
                                     int sampleRate, int bitRate, int vbrQuality)
{
    juce::MemoryBlock result;
    // The muxer writes to a real file whose suffix is the muxer's name (".asf" for "asf"). The
    // TemporaryFile deletes it when this function returns.
    const juce::TemporaryFile temporary ("." + juce::String (muxerName));
    const auto path = temporary.getFile().getFullPathName();
    AVFormatContext* muxer = nullptr;

    // A failed allocation leaves muxer null, and the function returns before anything needs
    // freeing.
    if (avformat_alloc_output_context2 (&muxer, nullptr, muxerName, path.toRawUTF8()) < 0)
        return result;

    AVStream* stream = nullptr;
    bool ok = true;

    const auto prepare = [&] (AVCodecContext& context)
    {
        // Containers that keep codec setup in their header need it as extradata rather than in
        // each packet.
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
            context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        setVariableRate (context, vbrQuality);
    };

    // The stream and the header wait for the opened encoder: its parameters go into the header.
    const auto sink = [&] (AVCodecContext& context, AVPacket& packet)
    {
        // Packets arrive in the encoder's 1/sampleRate base, and the muxer may have picked another
        // base at avformat_write_header. For example, 44100 at 1/44100 becomes 1000 in a 1/1000
        // base.
        av_packet_rescale_ts (&packet, context.time_base, stream->time_base);
        packet.stream_index = stream->index;
        // The write runs before the &&, so later packets still go out after a failure, but a
        // single failure keeps ok false.
        ok = av_interleaved_write_frame (muxer, &packet) >= 0 && ok;
    };

    const auto* codec = avcodec_find_encoder_by_name (encoderName);
    ok = codec != nullptr && (stream = avformat_new_stream (muxer, nullptr)) != nullptr;

    if (ok)
    {
        // The parameters the encoder will have, known before it runs: rate, layout, and the
        // extradata that Windows Media Audio keeps in the stream header.
        auto* probe = avcodec_alloc_context3 (codec);
        probe->sample_rate = sampleRate;
        probe->bit_rate = bitRate;
        probe->time_base = AVRational{1, sampleRate};
        av_channel_layout_default (&probe->ch_layout, (int)pcm.size());
        probe->sample_fmt = codec->sample_fmts[0];
        prepare (*probe);
        // The probe is opened only to copy its parameters into the stream, then freed. encodePcm
        // opens its own context with the same settings and the same prepare, so the packets match
        // the header.
        ok = avcodec_open2 (probe, codec, nullptr) == 0 &&
             avcodec_parameters_from_context (stream->codecpar, probe) >= 0;
        // Only a request: avformat_write_header may change it, which is why sink rescales.
        stream->time_base = AVRational{1, sampleRate};
        avcodec_free_context (&probe);
    }

    // Each step runs only if every step before it succeeded.
    ok = ok && avio_open (&muxer->pb, path.toRawUTF8(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header (muxer, nullptr) >= 0;

    if (ok)
        ok = encodePcm (encoderName, pcm, sampleRate, bitRate, prepare, sink) && ok;

    if (ok)
        ok = av_write_trailer (muxer) >= 0;

    // pb is set only once avio_open has succeeded.
    if (muxer->pb != nullptr)
        avio_closep (&muxer->pb);

    avformat_free_context (muxer);

    if (ok)
        temporary.getFile().loadFileAsData (result);

    return result;
}

DecodedAudio decodeWithLibav (const juce::File& file)
{
    DecodedAudio result;
    AVFormatContext* demuxer = nullptr;

    // The container is detected from the file itself; no input format is forced.
    if (avformat_open_input (&demuxer, file.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0)
        return result;

    const AVCodec* codec = nullptr;
    // av_find_best_stream also sets codec to a decoder for the stream it picks, and returns a
    // negative value when there is none.
    const int streamIndex = avformat_find_stream_info (demuxer, nullptr) >= 0
                                ? av_find_best_stream (demuxer, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                                : -1;
    AVCodecContext* decoder = streamIndex >= 0 && codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr;

    if (decoder != nullptr &&
        avcodec_parameters_to_context (decoder, demuxer->streams[streamIndex]->codecpar) >= 0 &&
        (decoder->pkt_timebase = demuxer->streams[streamIndex]->time_base, true) &&
        avcodec_open2 (decoder, codec, nullptr) == 0)
    {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();

        const auto take = [&]
        {
            while (avcodec_receive_frame (decoder, frame) == 0)
            {
                const int channels = frame->ch_layout.nb_channels;
                result.sampleRate = frame->sample_rate;
                // The channel count only grows: if a later frame has fewer channels, the extra
                // ones get nothing from that frame.
                result.channels.resize ((size_t)juce::jmax ((int)result.channels.size(), channels));
                const auto format = (AVSampleFormat)frame->format;
                const bool planar = av_sample_fmt_is_planar (format) != 0;

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < frame->nb_samples; ++i)
                    {
                        // Planar frames keep channel c in plane c, indexed by sample. Packed
                        // frames keep everything in plane 0 at i × channels + c, so in stereo,
                        // sample 5 of channel 1 is index 11.
                        const auto* base = frame->extended_data[planar ? c : 0];
                        const int index = planar ? i : i * channels + c;
                        float value = 0.0f;

                        // av_get_packed_sample_fmt folds each planar format into its packed twin,
                        // so S16P is read as S16. Formats not listed are stored as 0.
                        switch (av_get_packed_sample_fmt (format))
                        {
                            case AV_SAMPLE_FMT_S16:
                                // Full scale 2^15 (or 2^31 below) maps to -1 up to just under +1:
                                // -32768 becomes -1.0.
                                value = reinterpret_cast<const int16_t*> (base)[index] / 32768.0f;
                                break;
                            case AV_SAMPLE_FMT_S32:
                                value =
                                    (float)(reinterpret_cast<const int32_t*> (base)[index] / 2147483648.0);
                                break;
                            case AV_SAMPLE_FMT_FLT:
                                value = reinterpret_cast<const float*> (base)[index];
                                break;
                            default:
                                break;
                        }

                        result.channels[(size_t)c].push_back (value);
                    }

                av_frame_unref (frame);
            }
        };

        while (av_read_frame (demuxer, packet) >= 0)
        {
            // Packets of other streams are dropped without decoding.
            if (packet->stream_index == streamIndex)
                avcodec_send_packet (decoder, packet);

            av_packet_unref (packet);
            take();
        }

        // A null packet flushes the frames the decoder still holds.
        avcodec_send_packet (decoder, nullptr);
        take();
        av_frame_free (&frame);
        av_packet_free (&packet);
    }

    avcodec_free_context (&decoder);
    avformat_close_input (&demuxer);
    return result;
}

juce::File writeTempFile (const juce::String& name, const juce::MemoryBlock& data)
{
    // HOME is the test's private folder (see TestEnvironment).
    const auto folder =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fixtures");
    folder.createDirectory();
    // The stem comes from the name made legal, the suffix from the name as given: "clip.mp3" gives
    // stem "clip" and suffix ".mp3". If that file exists, getNonexistentChildFile picks a numbered
    // variant.
    auto file = folder.getNonexistentChildFile (
        juce::File::createLegalFileName (name).upToLastOccurrenceOf (".", false, false),
        "." + name.fromLastOccurrenceOf (".", false, false), false);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}
} // namespace testfixtures
