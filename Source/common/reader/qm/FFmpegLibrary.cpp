#include "common/reader/qm/FFmpegLibrary.h"

#include "common/reader/qm/FFmpegLoad.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#define GLORVAK_FFMPEG_STRINGIFY_INNER(x) #x
#define GLORVAK_FFMPEG_STRINGIFY(x) GLORVAK_FFMPEG_STRINGIFY_INNER (x)

namespace qm::WindowsMediaCodec
{
namespace
{
struct LibraryNames
{
    std::string avutil, avcodec, avformat;
};

/** The three libraries by their names with the major version of the headers. */
LibraryNames systemLibraryNames()
{
    return {"libavutil.so." GLORVAK_FFMPEG_STRINGIFY (LIBAVUTIL_VERSION_MAJOR),
            "libavcodec.so." GLORVAK_FFMPEG_STRINGIFY (LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." GLORVAK_FFMPEG_STRINGIFY (LIBAVFORMAT_VERSION_MAJOR)};
}

/** The libraries, opened in the order they need each other (libavformat needs the other two).
    Each is kept until the program ends: the decoders' code must stay while any reader lives, and
    unloading it at exit gains nothing. Each lookup asks the library that defines the function. */
struct Libraries
{
    void* avutil = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
};

/** Every function looked up; nothing when a library or a function is missing, and then why, in
    the system's words (the first library that would not open, or the first function missing). */
std::unique_ptr<FFmpegLibrary> load (const LibraryNames& names, juce::String& whyNot)
{
    Libraries libraries;
    const std::pair<void**, const std::string*> inOrder[] = {{&libraries.avutil, &names.avutil},
                                                             {&libraries.avcodec, &names.avcodec},
                                                             {&libraries.avformat, &names.avformat}};

    for (const auto& [handle, name] : inOrder)
    {
        *handle = dlopen (name->c_str(), RTLD_NOW | RTLD_LOCAL);

        if (*handle == nullptr)
        {
            whyNot = juce::String::fromUTF8 (dlerror());
            return nullptr;
        }
    }

    auto functions = std::make_unique<FFmpegLibrary>();
#define GLORVAK_FFMPEG_LOOK_UP(library, name)                                                                \
    functions->name = reinterpret_cast<decltype (functions->name)> (dlsym (libraries.library, #name));       \
    if (functions->name == nullptr)                                                                          \
    {                                                                                                        \
        whyNot = juce::String::fromUTF8 (dlerror());                                                         \
        return nullptr;                                                                                      \
    }
    GLORVAK_FFMPEG_FUNCTIONS (GLORVAK_FFMPEG_LOOK_UP)
#undef GLORVAK_FFMPEG_LOOK_UP

    // Quiet: libavformat and libavcodec would otherwise print about every odd file.
    functions->av_log_set_level (AV_LOG_QUIET);
    // A few KB of hostile MP4 can declare sample tables that make the demuxer ask for hundreds of
    // MB at once. No audio file the program reads needs a single block anywhere near this (the
    // index of a 4 GB file is tens of MB), so such a file fails to open instead.
    constexpr size_t maxSingleAllocation = 256 * 1024 * 1024;
    functions->av_max_alloc (maxSingleAllocation);
    return functions;
}

/** One load on a thread of its own, started once, and the wait for its end.
    Threads: start and wait from any thread; the result is written once, by the loading thread,
    under the mutex, and read by the others after they have seen `done` (acquire) or under it. */
class Loader
{
public:
    explicit Loader (LibraryNames namesToLoad)
        : names (std::move (namesToLoad))
    {
    }

    // Only a test's loader goes (the program's lives as long as the readers that use it): its
    // load has ended, or ends here.
    ~Loader() { waitIfStarted(); }

    void start()
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (!started)
        {
            started = true;
            thread = std::thread ([this] { run(); });
        }
    }

    const FFmpegLibrary* waitForResult()
    {
        if (!done.load (std::memory_order_acquire))
        {
            start();
            waitIfStarted();
        }

        return library.get();
    }

    void waitIfStarted()
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (!started)
            return;

        ended.wait (lock, [this] { return done.load (std::memory_order_relaxed); });

        // The thread has nothing left to do but return; whoever comes first reaps it.
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        juce::Thread::setCurrentThreadName ("FFmpegLoad");
        juce::String whyNot;
        auto loaded = load (names, whyNot);

        if (loaded == nullptr)
            juce::Logger::writeToLog ("FFmpeg could not be loaded, so no AAC, ALAC, MP2 or WMA file can be "
                                      "read: " +
                                      whyNot);

        const std::lock_guard<std::mutex> lock (mutex);
        library = std::move (loaded);
        done.store (true, std::memory_order_release);
        ended.notify_all();
    }

    const LibraryNames names;
    std::mutex mutex;
    std::condition_variable ended;
    std::thread thread;
    bool started = false;
    std::atomic<bool> done{false};
    std::unique_ptr<FFmpegLibrary> library;
};

/** The program's loader, made on first use and never destroyed: a reader's thread can still call
    through the library while the program ends. */
Loader& programLoader()
{
    static auto* const loader = new Loader (systemLibraryNames());
    return *loader;
}

std::atomic<Loader*> testLoader{nullptr};

Loader& currentLoader()
{
    if (auto* loader = testLoader.load (std::memory_order_acquire))
        return *loader;

    return programLoader();
}
} // namespace

void FFmpegLoad::startInBackground()
{
    currentLoader().start();
}

void FFmpegLoad::waitForEnd()
{
    currentLoader().waitIfStarted();
}

const FFmpegLibrary* FFmpegLibrary::get()
{
    return currentLoader().waitForResult();
}

FFmpegLibrary::ScopedLibraryNamesForTest::ScopedLibraryNamesForTest (const char* avutil, const char* avcodec,
                                                                     const char* avformat)
{
    testLoader.store (new Loader ({avutil, avcodec, avformat}), std::memory_order_release);
}

FFmpegLibrary::ScopedLibraryNamesForTest::~ScopedLibraryNamesForTest()
{
    delete testLoader.exchange (nullptr, std::memory_order_acq_rel);
}
} // namespace qm::WindowsMediaCodec
