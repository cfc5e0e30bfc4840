#pragma once

namespace qm::WindowsMediaCodec
{
/** The start and the end of FFmpeg's load (FFmpegLibrary.h), for the program's own life: its
    libraries are loaded on a thread of their own before a file needs them, so that neither a
    start nor the first compressed file waits for them. Free of FFmpeg's headers. */
struct FFmpegLoad
{
    /** Starts the load on its own thread unless it has started already, and returns at once.
        The program calls it once its window shows. Threads: any. */
    static void startInBackground();

    /** Waits for a load that has started to end; returns at once when none has. The program calls
        it as it ends, so that it never exits with a library half loaded. Threads: any. */
    static void waitForEnd();
};
} // namespace qm::WindowsMediaCodec
