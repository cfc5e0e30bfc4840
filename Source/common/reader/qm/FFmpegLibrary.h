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

/** FFmpeg's libraries, loaded at run time rather than linked in. Linked in, they brought some 130
    shared libraries of their own (every codec, muxer and protocol of the distribution's build) into
    every start of the program and of each test program, for a decoder that only a compressed
    sample ever uses. Loading them takes a quarter of a second, so they are never loaded on the
    thread that asks: a thread of their own ("FFmpegLoad") loads them, started by the program once
    its window shows (FFmpegLoad.h) or by the first file that needs them, and whoever needs them
    meanwhile waits for it. The libraries are the ones of the headers compiled against (their
    major version), so the calls and the structures agree. */
struct FFmpegLibrary
{
    /** The loaded library, set up for the program (quiet, each allocation bounded), or nullptr
        when it could not be loaded or lacks a function (why goes to the log once). Starts the load
        if nobody has, and waits for it to end; after that it only reads a pointer.
        Threads: any; on the message thread it waits only for the rest of a load under way. */
    static const FFmpegLibrary* get();

    /** For tests: the three libraries are looked for under these names (a path or a bare name) by a
        load of their own, started as any other, while this object lives; the program's load,
        done or not, is set aside meanwhile and comes back afterwards. No reader may be open
        across either change, and the load it starts must have ended when it goes. */
    class ScopedLibraryNamesForTest
    {
    public:
        ScopedLibraryNamesForTest (const char* avutil, const char* avcodec, const char* avformat);
        ~ScopedLibraryNamesForTest();

        ScopedLibraryNamesForTest (const ScopedLibraryNamesForTest&) = delete;
        ScopedLibraryNamesForTest& operator= (const ScopedLibraryNamesForTest&) = delete;
    };

#define GLORVAK_FFMPEG_DECLARE(library, name) decltype (&::name) name = nullptr;
    GLORVAK_FFMPEG_FUNCTIONS (GLORVAK_FFMPEG_DECLARE)
#undef GLORVAK_FFMPEG_DECLARE
};
} // namespace qm::WindowsMediaCodec
