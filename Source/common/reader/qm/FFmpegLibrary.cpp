#include "common/reader/qm/FFmpegLibrary.h"

#include <dlfcn.h>

#include <memory>

#define GLORVAK_FFMPEG_STRINGIFY_INNER(x) #x
#define GLORVAK_FFMPEG_STRINGIFY(x) GLORVAK_FFMPEG_STRINGIFY_INNER (x)

namespace qm::WindowsMediaCodec
{
namespace
{
/** The three libraries by their names with the major version of the headers. Each is loaded
    once and kept until the program ends: the decoders' code must stay while any reader lives,
    and unloading it at exit gains nothing. libavformat needs the other two, so they are loaded
    first, and each lookup asks the library that defines the function. */
struct Libraries
{
    void* avutil =
        dlopen ("libavutil.so." GLORVAK_FFMPEG_STRINGIFY (LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* avcodec =
        dlopen ("libavcodec.so." GLORVAK_FFMPEG_STRINGIFY (LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* avformat = dlopen ("libavformat.so." GLORVAK_FFMPEG_STRINGIFY (LIBAVFORMAT_VERSION_MAJOR),
                             RTLD_NOW | RTLD_LOCAL);

    bool loaded() const { return avutil != nullptr && avcodec != nullptr && avformat != nullptr; }
};

template <typename Function>
bool lookUp (void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (library, name));
    return function != nullptr;
}

/** Every function looked up; nothing when a library or a function is missing. */
std::unique_ptr<FFmpegLibrary> load()
{
    const Libraries libraries;

    if (!libraries.loaded())
        return nullptr;

    auto functions = std::make_unique<FFmpegLibrary>();
    bool found = true;
#define GLORVAK_FFMPEG_LOOK_UP(library, name)                                                                \
    found = lookUp (libraries.library, #name, functions->name) && found;
    GLORVAK_FFMPEG_FUNCTIONS (GLORVAK_FFMPEG_LOOK_UP)
#undef GLORVAK_FFMPEG_LOOK_UP

    if (!found)
        return nullptr;

    // Quiet: libavformat and libavcodec would otherwise print about every odd file.
    functions->av_log_set_level (AV_LOG_QUIET);
    // A few KB of hostile MP4 can declare sample tables that make the demuxer ask for hundreds of
    // MB at once. No audio file the program reads needs a single block anywhere near this (the
    // index of a 4 GB file is tens of MB), so such a file fails to open instead.
    constexpr size_t maxSingleAllocation = 256 * 1024 * 1024;
    functions->av_max_alloc (maxSingleAllocation);
    return functions;
}
} // namespace

const FFmpegLibrary* FFmpegLibrary::get()
{
    // Loaded on first use, once, whichever thread asks first; kept for the program's life, as a
    // reader's thread can still call through it while the program ends.
    static const FFmpegLibrary* const library = load().release();
    return library;
}
} // namespace qm::WindowsMediaCodec
