/*
 * Starts the disk writes of each whole mebibyte as the file grows and, each time four more have
 * been started, asks a thread of its own to fdatasync the file while the writer goes on. finish
 * stops that thread and drops the descriptor; a refused call does the same, leaving all the work
 * to the final sync.
 */
#include "common/audiofile/AudioFileToolsWriteBack.h"

#if JUCE_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace common::AudioFileToolsImpl
{
WriteBack::WriteBack (const juce::File& file)
    : opened (RegularFile::open (file)) // a pipe or device written to has no pages to take
{
}

WriteBack::~WriteBack()
{
    finish();
}

void WriteBack::finish()
{
    if (syncer.joinable())
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            finishing = true;
        }

        wake.notify_one();
        syncer.join();
    }

    stop();
}

void WriteBack::stop()
{
    opened = RegularFile();
}

void WriteBack::written (juce::int64 end)
{
    if (!opened.isOpen() || end - started < stepBytes)
        return;

    // For example, with end 5.5 MiB and started 0, writes start up to 5 MiB; that is 4 MiB past
    // syncRequested 0, so a sync up to 5 MiB is requested.
    if (!startWrites (end - end % stepBytes))
        return;

    if (started - syncRequested >= syncStepBytes)
        requestSync (started);
}

void WriteBack::startRest (juce::int64 end)
{
    if (opened.isOpen() && end > started)
        startWrites (end);
}

bool WriteBack::startWrites (juce::int64 upTo)
{
#if JUCE_LINUX
    if (::sync_file_range (opened.getDescriptor(), (off64_t)started, (off64_t)(upTo - started),
                           SYNC_FILE_RANGE_WRITE) != 0)
    {
        finish();
        return false;
    }
#endif

    started = upTo;
    return true;
}

void WriteBack::requestSync (juce::int64 end)
{
    syncRequested = end;

    {
        const std::lock_guard<std::mutex> guard (lock);
        syncWanted = end;
    }

    if (syncer.joinable())
        wake.notify_one();
    else
        syncer = std::thread ([this] { syncWhileWritten(); });
}

void WriteBack::syncWhileWritten()
{
    juce::Thread::setCurrentThreadName ("Write-back sync");
    juce::int64 synced = 0;
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        wake.wait (guard, [&] { return finishing || syncWanted > synced; });

        if (finishing)
            return;

        const auto target = syncWanted;
        // Unlocked while the sync runs, so that requestSync never waits on it.
        guard.unlock();

#if JUCE_LINUX
        // A failure is the final sync's to report (it sees the same error); this one only stops.
        const bool ok = ::fdatasync (opened.getDescriptor()) == 0;
#else
        const bool ok = false;
#endif

        guard.lock();

        if (!ok)
            return;

        // A request that came in during the sync raises syncWanted above target, so the loop syncs
        // again.
        synced = target;
    }
}
} // namespace common::AudioFileToolsImpl
