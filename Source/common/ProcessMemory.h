#pragma once

namespace common
{
/** How the process's allocator hands memory back to the system.

    A conversion allocates a few mebibytes of buffers (the WAV writer's block, the resampler's
    filters and output, a decoder's frames) and frees them when it ends. By default the C library
    maps such large blocks afresh for each conversion and returns them to the system afterwards,
    so every conversion touches its buffers page by page again; on a virtual machine each of those
    page faults is dear, and for a sample of a second or two they cost more than the conversion
    itself. Kept for reuse, the same buffers cost nothing the second time.

    Threads: call once, at start, from the main thread. */
struct ProcessMemory
{
    /** Serves blocks of up to 32 MiB from the heap and keeps up to 64 MiB of freed heap for the
        next conversion rather than returning it to the system at once. Larger blocks (the buffers
        of a long file) still come and go as their own mappings. A no-op where the C library has no
        such settings. */
    static void keepFreedBuffersForReuse();
};
} // namespace common
