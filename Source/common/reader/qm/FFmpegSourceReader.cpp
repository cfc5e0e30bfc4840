/*
 * Decodes one audio stream of an MP4, ADTS, MPEG audio or ASF file through FFmpeg's functions,
 * reading its bytes from a JuceIMFByteStream through custom I/O callbacks. The factory opens the
 * container. selectAudioStream then picks and opens the stream, and decodes a first chunk to learn
 * the output format, which it keeps. Each requestChunk decodes one chunk into the ready member and
 * waitForChunk hands it over, so the two calls must alternate. Every chunk is interleaved 16-bit
 * PCM stamped in 100 ns units; packets that fail to decode become silence of a matching length,
 * and a seek reopens the decoder.
 */
#include "common/reader/qm/FFmpegSourceReader.h"

#include "common/reader/qm/FFmpegLibrary.h"
#include "common/reader/qm/JuceIMFByteStream.h"

#include <cmath>

namespace qm::WindowsMediaCodec
{
namespace
{
// Size of the buffer that openInput hands to FFmpeg's I/O context; the AVIOContext deleter frees
// it with the context.
constexpr int ioBufferSize = 32768;

// Only the containers and codecs this decoder stands in for are ever opened: MP4/M4A, ADTS, MPEG
// audio and ASF; AAC, ALAC, MPEG audio Layers I to III and Windows Media Audio (v1, v2, Pro,
// Lossless). Every other demuxer and decoder of the library stays out of reach of a hostile file.
constexpr const char* formatWhitelist = "mov,mp4,m4a,aac,mp3,asf";
// Checked in openDecoder before any decoder is looked up, so a stream of another codec fails even
// inside a whitelisted container.
const AVCodecID allowedCodecs[] = {AV_CODEC_ID_AAC,   AV_CODEC_ID_ALAC,   AV_CODEC_ID_MP1,
                                   AV_CODEC_ID_MP2,   AV_CODEC_ID_MP3,    AV_CODEC_ID_WMAV1,
                                   AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO, AV_CODEC_ID_WMALOSSLESS};

// A stream that keeps failing to decode is garbage, not a damaged spot: let the reader decide.
constexpr int maxCorruptPacketsInRow = 16;
// Bounds the packets read for one chunk (packets of other streams, empty frames).
constexpr int maxPacketsPerChunk = 4096;
// The longest silence that stands in for one packet that failed to decode.
constexpr int maxConcealedFrames = 16384;

// One unit of 100 ns, or 10,000,000 per second: the time unit of every duration, position and
// chunk timestamp this reader reports.
constexpr AVRational hundredNs{1, 10000000};

/** FFmpeg's functions: a reader exists only once they are loaded (Factory::create). */
const FFmpegLibrary& ffmpeg()
{
    return *FFmpegLibrary::get();
}

// Scales a float sample in [-1, 1] to 16 bits with rounding and clamping: 0.5 gives 16384, while
// 1.0 gives 32768 and is clamped to 32767.
juce::int16 floatToInt16 (double value) noexcept
{
    return (juce::int16)juce::jlimit (-32768L, 32767L, std::lrint (value * 32768.0));
}

// Writes nb_samples frames of outChannels interleaved int16 values. Planar data keeps each channel
// in its own extended_data plane (stride 1); packed data has one plane with the channels side by
// side (stride frameChannels, offset the channel). For a mono frame in a stereo output, c = 1
// reads source 0, so both outputs carry the one channel.
template <typename Sample, typename Convert>
void interleave (const AVFrame& decoded, bool planar, int outChannels, juce::int16* out, Convert convert)
{
    const int frameChannels = decoded.ch_layout.nb_channels;

    for (int c = 0; c < outChannels; ++c)
    {
        // A frame with fewer channels than the stream started with repeats its last one.
        const int source = juce::jmin (c, frameChannels - 1);
        const auto* base = reinterpret_cast<const Sample*> (decoded.extended_data[planar ? source : 0]);
        const int stride = planar ? 1 : frameChannels;
        const int offset = planar ? 0 : source;

        for (int i = 0; i < decoded.nb_samples; ++i)
            out[i * outChannels + c] = convert (base[i * stride + offset]);
    }
}
} // namespace

// Frees the buffer the context points to at the end, which may no longer be the one passed in at
// open, and then the context itself.
void FFmpegSourceReader::Deleters::operator() (AVIOContext* context) const
{
    ffmpeg().av_freep (&context->buffer);
    ffmpeg().avio_context_free (&context);
}

// Also frees the streams and the demuxer's state; because AVFMT_FLAG_CUSTOM_IO is set, the I/O
// context is left for its own deleter.
void FFmpegSourceReader::Deleters::operator() (AVFormatContext* context) const
{
    ffmpeg().avformat_close_input (&context);
}

void FFmpegSourceReader::Deleters::operator() (AVCodecContext* context) const
{
    ffmpeg().avcodec_free_context (&context);
}

void FFmpegSourceReader::Deleters::operator() (AVPacket* p) const
{
    ffmpeg().av_packet_free (&p);
}

void FFmpegSourceReader::Deleters::operator() (AVFrame* f) const
{
    ffmpeg().av_frame_free (&f);
}

// FFmpegLibrary::get waits for a load still under way, so the first file of these formats may
// block here until the libraries are in.
std::unique_ptr<ISourceReader> FFmpegSourceReader::Factory::create (JuceIMFByteStream& stream,
                                                                    int audioTrackId)
{
    // Without FFmpeg's libraries no file of these formats can be read, as with one it cannot open.
    if (FFmpegLibrary::get() == nullptr)
        return nullptr;

    std::unique_ptr<FFmpegSourceReader> reader (new FFmpegSourceReader (stream, audioTrackId));

    // A container outside the whitelist, or an allocation that fails, drops the half-built reader
    // and yields nullptr.
    if (!reader->openInput())
        return nullptr;

    return reader;
}

FFmpegSourceReader::FFmpegSourceReader (JuceIMFByteStream& stream, int audioTrackId)
    : byteStream (stream)
    , wantedTrackId (audioTrackId)
{
}

FFmpegSourceReader::~FFmpegSourceReader() = default;

// Pulls up to size bytes from the byte stream into FFmpeg's buffer. A failure becomes EIO, and a
// read that yields nothing is reported as AVERROR_EOF, so FFmpeg never sees a return of 0.
int FFmpegSourceReader::readCallback (void* opaque, juce::uint8* buffer, int size)
{
    auto& self = *static_cast<FFmpegSourceReader*> (opaque);
    int bytesRead = 0;
    const auto status = self.byteStream.read (buffer, size, bytesRead);

    if (status == JuceIMFByteStream::Status::failed)
        return AVERROR (EIO);

    return bytesRead > 0 ? bytesRead : AVERROR_EOF;
}

// Maps FFmpeg's seek requests onto the byte stream and returns the position reached. AVSEEK_FORCE
// is masked off because every seek goes to the stream alike. AVSEEK_SIZE asks only for the length,
// and an unknown (negative) length answers ENOSYS.
int64_t FFmpegSourceReader::seekCallback (void* opaque, int64_t offset, int whence)
{
    auto& stream = static_cast<FFmpegSourceReader*> (opaque)->byteStream;
    juce::int64 reached = 0;

    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE:
        {
            const auto length = stream.getLength();
            return length >= 0 ? length : AVERROR (ENOSYS);
        }
        case SEEK_SET:
            return stream.seek (JuceIMFByteStream::Origin::begin, offset, reached) ? reached : AVERROR (EIO);
        case SEEK_CUR:
            return stream.seek (JuceIMFByteStream::Origin::current, offset, reached) ? reached
                                                                                     : AVERROR (EIO);
        // Turned into an absolute seek: with a length of 1000 and an offset of -10, the stream is
        // sent to 990.
        case SEEK_END:
        {
            const auto length = stream.getLength();

            if (length < 0)
                return AVERROR (ENOSYS);

            return stream.seek (JuceIMFByteStream::Origin::begin, length + offset, reached) ? reached
                                                                                            : AVERROR (EIO);
        }
        default:
            return AVERROR (EINVAL);
    }
}

// Sets up custom I/O over this reader's callbacks, with this as the opaque pointer they cast back,
// then opens the container limited to the whitelisted demuxers. Until io exists the buffer must be
// freed by hand; after that it goes with io.
bool FFmpegSourceReader::openInput()
{
    auto* buffer = static_cast<juce::uint8*> (ffmpeg().av_malloc (ioBufferSize));

    if (buffer == nullptr)
        return false;

    io.reset (
        ffmpeg().avio_alloc_context (buffer, ioBufferSize, 0, this, readCallback, nullptr, seekCallback));

    if (io == nullptr)
    {
        ffmpeg().av_free (buffer);
        return false;
    }

    auto* context = ffmpeg().avformat_alloc_context();

    // io already owns the buffer here, so nothing else needs freeing.
    if (context == nullptr)
        return false;

    context->pb = io.get();
    // Keeps avformat_close_input from closing pb, which io owns and frees.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVDictionary* options = nullptr;
    ffmpeg().av_dict_set (&options, "format_whitelist", formatWhitelist, 0);
    const auto result = ffmpeg().avformat_open_input (&context, nullptr, nullptr, &options);
    // Frees the options, including any that avformat_open_input left unconsumed.
    ffmpeg().av_dict_free (&options);

    if (result < 0) // the context is freed then
        return false;

    format.reset (context);
    packet.reset (ffmpeg().av_packet_alloc());
    frame.reset (ffmpeg().av_frame_alloc());
    // The packet and the frame are reused for every read and decode; without them no chunk can be
    // made.
    return packet != nullptr && frame != nullptr;
}

// Chooses the stream, opens its decoder and decodes the first chunk to learn the output type. The
// loop counts down, so with audio at stream indices 1 and 3 and no named track, index 3 wins. A
// named track is matched against the container's stream id, not the index.
ISourceReader::Result FFmpegSourceReader::selectAudioStream (MediaType& type)
{
    // Like the platform reader, prefer the highest-numbered audio stream unless a track is named.
    for (int i = (int)format->nb_streams; --i >= 0;)
    {
        const auto* stream = format->streams[i];

        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            (wantedTrackId <= 0 || stream->id == wantedTrackId))
        {
            streamIndex = i;
            break;
        }
    }

    if (streamIndex < 0)
        return failed;

    // Every other stream is set to AVDISCARD_ALL so the demuxer drops its packets; decodeNextChunk
    // still skips any that arrive.
    for (unsigned int i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = (int)i == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    // Stream info is probed only when the container does not already give the codec, rate,
    // channels and a length.
    if (!containerDescribesStream() && ffmpeg().avformat_find_stream_info (format.get(), nullptr) < 0)
        return failed;

    if (const auto result = openDecoder(); result != ok)
        return result;

    // The output format is the decoder's, known only after its first frame (implicit SBR doubles
    // the rate). That chunk is kept for the first request.
    const auto result = decodeNextChunk (ready);

    if (result != ok)
        return result;

    // A first decode that already reached the end keeps no chunk for the first request.
    chunkReady = !ready.endOfStream;

    if (output.numChannels <= 0) // no frame decoded: the container's word, and no chunk kept
    {
        const auto* parameters = format->streams[streamIndex]->codecpar;
        output.sampleRate = parameters->sample_rate;
        output.numChannels = parameters->ch_layout.nb_channels;
        chunkReady = false;
    }

    // Always 16, because frameToChunk and silenceToChunk write only int16 samples, whatever the
    // decoder's format.
    output.bitsPerSample = 16;

    // Catches a container that gives no rate or channels together with a stream that decoded no
    // frame.
    if (output.numChannels <= 0 || output.sampleRate <= 0)
        return outputTypeNotSet;

    type = output;
    return ok;
}

bool FFmpegSourceReader::containerDescribesStream() const
{
    // An MP4 names its codec, rate, channels and length in its header. Probing the stream as well
    // opens a decoder and decodes a few packets only to learn the same, about half of the time
    // an AAC file takes to open. Other containers (ADTS, MPEG audio, ASF, a fragmented MP4 that
    // names no length) are probed.
    const auto* stream = format->streams[streamIndex];
    const auto* parameters = stream->codecpar;

    // Only a demuxer whose name begins with "mov," skips the probe, and only with a known codec,
    // rate and channel count and a positive duration.
    return juce::String (format->iformat->name).startsWith ("mov,") &&
           parameters->codec_id != AV_CODEC_ID_NONE && parameters->sample_rate > 0 &&
           parameters->ch_layout.nb_channels > 0 && stream->duration != AV_NOPTS_VALUE &&
           stream->duration > 0;
}

// Also called by setCurrentPosition, where resetting decoder frees the previous context before the
// new one is used. A codec outside allowedCodecs, or one without a decoder, fails; a decoder that
// will not open reports outputTypeNotSet.
ISourceReader::Result FFmpegSourceReader::openDecoder()
{
    const auto* stream = format->streams[streamIndex];
    const auto id = stream->codecpar->codec_id;

    if (std::find (std::begin (allowedCodecs), std::end (allowedCodecs), id) == std::end (allowedCodecs))
        return failed;

    const auto* codec = ffmpeg().avcodec_find_decoder (id);

    if (codec == nullptr)
        return failed;

    decoder.reset (ffmpeg().avcodec_alloc_context3 (codec));

    if (decoder == nullptr || ffmpeg().avcodec_parameters_to_context (decoder.get(), stream->codecpar) < 0)
        return failed;

    // Without it the decoder cannot shift timestamps past the priming samples it drops.
    decoder->pkt_timebase = stream->time_base;

    return ffmpeg().avcodec_open2 (decoder.get(), codec, nullptr) < 0 ? outputTypeNotSet : ok;
}

// Prefers the stream's own duration in its time base. Otherwise it uses the container's, which is
// in AV_TIME_BASE units (microseconds): a format duration of 3,000,000 becomes 30,000,000, three
// seconds in 100 ns. When neither is known and positive, the result is failed.
ISourceReader::Result FFmpegSourceReader::getDuration (juce::int64& duration)
{
    if (streamIndex < 0)
        return failed;

    const auto* stream = format->streams[streamIndex];

    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        duration = ffmpeg().av_rescale_q (stream->duration, stream->time_base, hundredNs);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        duration = ffmpeg().av_rescale_q (format->duration, AV_TIME_BASE_Q, hundredNs);
    else
        return failed;

    return ok;
}

// Clears the decoder's buffers and drops a kept chunk, but leaves inputEnded, decoderEnded and
// nextTimestamp as they are; only setCurrentPosition resets those.
ISourceReader::Result FFmpegSourceReader::flush()
{
    if (decoder != nullptr)
        ffmpeg().avcodec_flush_buffers (decoder.get());

    chunkReady = false;
    corruptPacketsInRow = 0;
    return ok;
}

// time is in 100 ns and is rescaled to the stream's time base. AVSEEK_FLAG_BACKWARD asks for the
// key frame at or before the target; if that fails, avformat_seek_file accepts any timestamp.
ISourceReader::Result FFmpegSourceReader::setCurrentPosition (juce::int64 time)
{
    if (decoder == nullptr)
        return failed;

    const auto* stream = format->streams[streamIndex];
    const auto target = ffmpeg().av_rescale_q (time, hundredNs, stream->time_base);

    if (ffmpeg().av_seek_frame (format.get(), streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        ffmpeg().avformat_seek_file (format.get(), streamIndex, INT64_MIN, target, INT64_MAX, 0) < 0)
        return invalidPosition;

    // A fresh decoder rather than a flushed one: flushing keeps some state (the last window
    // shape), so the first frames after a jump to the start would differ from the first decode.
    if (const auto reopened = openDecoder(); reopened != ok)
        return reopened;

    chunkReady = false;
    inputEnded = false;
    decoderEnded = false;
    // Frames that carry no timestamp are stamped from here on.
    nextTimestamp = time;
    corruptPacketsInRow = 0;
    return ok;
}

// Decodes on the caller's thread. A chunk kept by selectAudioStream is served first, and only
// once.
ISourceReader::Result FFmpegSourceReader::requestChunk()
{
    if (decoder == nullptr)
        return failed;

    if (chunkReady) // the chunk decoded while the stream was chosen
        return ok;

    const auto result = decodeNextChunk (ready);
    chunkReady = result == ok;
    return result;
}

// The chunk was decoded in requestChunk, so there is nothing to wait for and the time-out is
// ignored. Swapping hands the bytes over without a copy and gives ready the caller's old buffer to
// reuse.
bool FFmpegSourceReader::waitForChunk (int timeoutMs, Chunk& chunk)
{
    juce::ignoreUnused (timeoutMs);

    if (!chunkReady)
        return false;

    chunk.bytes.swapWith (ready.bytes);
    chunk.timestamp = ready.timestamp;
    chunk.endOfStream = ready.endOfStream;
    chunkReady = false;
    return true;
}

// Runs FFmpeg's receive/send loop: it first asks the decoder for a frame, and reads and sends a
// packet only when the decoder wants input (EAGAIN). Each pass counts against maxPacketsPerChunk,
// so a stream of endless foreign or empty packets ends in failed. Once decoderEnded is set, every
// call yields an empty end-of-stream chunk.
ISourceReader::Result FFmpegSourceReader::decodeNextChunk (Chunk& chunk)
{
    for (int attempt = 0; attempt < maxPacketsPerChunk; ++attempt)
    {
        if (decoderEnded)
        {
            chunk.bytes.setSize (0);
            chunk.timestamp = nextTimestamp;
            chunk.endOfStream = true;
            return ok;
        }

        const auto received = ffmpeg().avcodec_receive_frame (decoder.get(), frame.get());

        if (received == 0)
        {
            // Frames with no samples are dropped and the loop goes on.
            const bool hasAudio = frame->nb_samples > 0;

            if (hasAudio)
                frameToChunk (*frame, chunk);

            ffmpeg().av_frame_unref (frame.get());

            if (hasAudio)
            {
                corruptPacketsInRow = 0;
                return ok;
            }

            continue;
        }

        // Once the input has ended, a decoder that still asks for input has nothing left to give,
        // just as at its own EOF.
        if (received == AVERROR_EOF || (received == AVERROR (EAGAIN) && inputEnded))
        {
            decoderEnded = true;
            continue;
        }

        // Any other error counts as a corrupt packet and is covered by silence as long as the last
        // decoded frame.
        if (received != AVERROR (EAGAIN))
        {
            if (++corruptPacketsInRow > maxCorruptPacketsInRow)
                return corruptData;

            silenceToChunk (lastFrameLength, nextTimestamp, chunk);
            return ok;
        }

        const auto read = ffmpeg().av_read_frame (format.get(), packet.get());

        // A null packet puts the decoder into draining, so the frames it still holds come out on
        // the next passes.
        if (read == AVERROR_EOF)
        {
            inputEnded = true;
            ffmpeg().avcodec_send_packet (decoder.get(), nullptr);
            continue;
        }

        if (read < 0)
            return read == AVERROR_INVALIDDATA ? corruptData : failed;

        // Packets of discarded streams can still arrive; they are freed and skipped.
        if (packet->stream_index != streamIndex)
        {
            ffmpeg().av_packet_unref (packet.get());
            continue;
        }

        // Read before the unref, which resets the packet's fields.
        const auto packetTime = packet->pts;
        const auto packetDuration = packet->duration;
        const auto sent = ffmpeg().avcodec_send_packet (decoder.get(), packet.get());
        ffmpeg().av_packet_unref (packet.get());

        if (sent < 0 && sent != AVERROR (EAGAIN))
        {
            if (++corruptPacketsInRow > maxCorruptPacketsInRow)
                return corruptData;

            // The damaged packet's time is kept as silence, so later chunks stay where they belong.
            const auto* stream = format->streams[streamIndex];
            // For example, a packet lasting 1024 ticks of a 1/44100 time base with 44100 Hz output
            // gives 1024 frames of silence. Without a duration the last frame's length is used,
            // clamped to 1..maxConcealedFrames.
            auto frames = (juce::int64)lastFrameLength;

            if (packetDuration > 0 && output.sampleRate > 0)
                frames = ffmpeg().av_rescale_q (packetDuration, stream->time_base,
                                                AVRational{1, output.sampleRate});

            silenceToChunk ((int)juce::jlimit ((juce::int64)1, (juce::int64)maxConcealedFrames, frames),
                            packetTime != AV_NOPTS_VALUE ? toHundredNs (packetTime) : nextTimestamp, chunk);
            return ok;
        }
    }

    return failed;
}

// With a time base of 1/44100, a timestamp of 44100 becomes 10,000,000, one second.
juce::int64 FFmpegSourceReader::toHundredNs (juce::int64 streamTime) const
{
    return ffmpeg().av_rescale_q (streamTime, format->streams[streamIndex]->time_base, hundredNs);
}

// The first decoded frame fixes the output channel count and rate; interleave fits later frames to
// that count.
void FFmpegSourceReader::frameToChunk (const AVFrame& decoded, Chunk& chunk)
{
    if (output.numChannels <= 0)
    {
        output.numChannels = decoded.ch_layout.nb_channels;
        output.sampleRate = decoded.sample_rate;
    }

    const auto time = decoded.best_effort_timestamp != AV_NOPTS_VALUE
                          ? toHundredNs (decoded.best_effort_timestamp)
                          : nextTimestamp;
    chunk.timestamp = time;
    chunk.endOfStream = false;
    // Sized by the output's channel count, not the frame's, so every chunk has the same frame
    // layout.
    chunk.bytes.setSize ((size_t)decoded.nb_samples * (size_t)output.numChannels * sizeof (juce::int16));

    auto* out = static_cast<juce::int16*> (chunk.bytes.getData());
    const auto sampleFormat = (AVSampleFormat)decoded.format;
    const bool planar = ffmpeg().av_sample_fmt_is_planar (sampleFormat) != 0;

    if (decoded.ch_layout.nb_channels <= 0)
    {
        chunk.bytes.fillWith (0);
    }
    else
    {
        // av_get_packed_sample_fmt folds each planar format into its packed form, so one case
        // serves both layouts and planar selects the stride.
        switch (ffmpeg().av_get_packed_sample_fmt (sampleFormat))
        {
            case AV_SAMPLE_FMT_U8:
                // Unsigned 8-bit is centred on 128: 0 becomes -32768 and 255 becomes 32512.
                interleave<juce::uint8> (decoded, planar, output.numChannels, out,
                                         [] (juce::uint8 v) { return (juce::int16) ((v - 128) * 256); });
                break;
            case AV_SAMPLE_FMT_S16:
                interleave<juce::int16> (decoded, planar, output.numChannels, out,
                                         [] (juce::int16 v) { return v; });
                break;
            // Wider integers keep their top 16 bits.
            case AV_SAMPLE_FMT_S32:
                interleave<juce::int32> (decoded, planar, output.numChannels, out,
                                         [] (juce::int32 v) { return (juce::int16) (v >> 16); });
                break;
            case AV_SAMPLE_FMT_S64:
                interleave<juce::int64> (decoded, planar, output.numChannels, out,
                                         [] (juce::int64 v) { return (juce::int16) (v >> 48); });
                break;
            case AV_SAMPLE_FMT_FLT:
                interleave<float> (decoded, planar, output.numChannels, out,
                                   [] (float v) { return floatToInt16 (v); });
                break;
            case AV_SAMPLE_FMT_DBL:
                interleave<double> (decoded, planar, output.numChannels, out,
                                    [] (double v) { return floatToInt16 (v); });
                break;
            // A sample format not handled here yields silence of the right length.
            default:
                chunk.bytes.fillWith (0);
                break;
        }
    }

    // Kept as the length of silence for a packet that later fails to decode.
    lastFrameLength = decoded.nb_samples;
    const auto rate = decoded.sample_rate > 0 ? decoded.sample_rate : output.sampleRate;
    // For example, 1024 samples at 44100 Hz advance the expected timestamp by 1024 * 10,000,000 /
    // 44100 = 232199 after integer division.
    nextTimestamp = time + (rate > 0 ? (juce::int64)decoded.nb_samples * 10000000 / rate : 0);
}

// Before any format is known the channel count is taken as 1. nextTimestamp moves on only once the
// rate is known, so the next chunk without a timestamp follows this one.
void FFmpegSourceReader::silenceToChunk (int numFrames, juce::int64 timestamp, Chunk& chunk)
{
    chunk.timestamp = timestamp;
    chunk.endOfStream = false;
    chunk.bytes.setSize ((size_t)numFrames * (size_t)juce::jmax (1, output.numChannels) *
                         sizeof (juce::int16));
    chunk.bytes.fillWith (0);

    if (output.sampleRate > 0)
        nextTimestamp = timestamp + (juce::int64)numFrames * 10000000 / output.sampleRate;
}
} // namespace qm::WindowsMediaCodec
