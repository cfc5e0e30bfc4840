#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace qm::WindowsMediaCodec
{
// The FFmpeg functions the source reader calls, with the library each lives in.
#define GLORVAK_FFMPEG_FUNCTIONS(X)                                                                          \
    X (avutil, av_dict_free)                                                                                 \
    X (avutil, av_dict_set)                                                                                  \
    X (avutil, av_frame_alloc)                                                                               \
    X (avutil, av_frame_free)                                                                                \
    X (avutil, av_frame_unref)                                                                               \
    X (avutil, av_free)                                                                                      \
    X (avutil, av_freep)                                                                                     \
    X (avutil, av_get_packed_sample_fmt)                                                                     \
    X (avutil, av_log_set_level)                                                                             \
    X (avutil, av_malloc)                                                                                    \
    X (avutil, av_max_alloc)                                                                                 \
    X (avutil, av_rescale_q)                                                                                 \
    X (avutil, av_sample_fmt_is_planar)                                                                      \
    X (avcodec, av_packet_alloc)                                                                             \
    X (avcodec, av_packet_free)                                                                              \
    X (avcodec, av_packet_unref)                                                                             \
    X (avcodec, avcodec_alloc_context3)                                                                      \
    X (avcodec, avcodec_find_decoder)                                                                        \
    X (avcodec, avcodec_flush_buffers)                                                                       \
    X (avcodec, avcodec_free_context)                                                                        \
    X (avcodec, avcodec_open2)                                                                               \
    X (avcodec, avcodec_parameters_to_context)                                                               \
    X (avcodec, avcodec_receive_frame)                                                                       \
    X (avcodec, avcodec_send_packet)                                                                         \
    X (avformat, av_read_frame)                                                                              \
    X (avformat, av_seek_frame)                                                                              \
    X (avformat, avformat_alloc_context)                                                                     \
    X (avformat, avformat_close_input)                                                                       \
    X (avformat, avformat_find_stream_info)                                                                  \
    X (avformat, avformat_open_input)                                                                        \
    X (avformat, avformat_seek_file)                                                                         \
    X (avformat, avio_alloc_context)                                                                         \
    X (avformat, avio_context_free)

/** FFmpeg's libraries, loaded the first time a file needs them rather than with the program.
    Linked in, they brought some 130 shared libraries of their own (every codec, muxer and
    protocol of the distribution's build) into every start of the program and of each test
    program, for a decoder that only a compressed sample ever uses; loading them took a large
    part of a start's time. The libraries are the ones of the headers compiled against (their
    major version), so the calls and the structures agree. */
struct FFmpegLibrary
{
    /** The loaded library, set up for the program (quiet, each allocation bounded), or nullptr
        when it could not be loaded or lacks a function; loaded once, by the first caller.
        Threads: any. */
    static const FFmpegLibrary* get();

#define GLORVAK_FFMPEG_DECLARE(library, name) decltype (&::name) name = nullptr;
    GLORVAK_FFMPEG_FUNCTIONS (GLORVAK_FFMPEG_DECLARE)
#undef GLORVAK_FFMPEG_DECLARE
};
} // namespace qm::WindowsMediaCodec
