#pragma once

#include "common/RegularFile.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace common::AudioFileToolsImpl
{
// Takes a file to the disk while it is still being written, so that the sync of the finished
// file has little left to wait for. Two things cost that sync its time: the writes of the pages
// still in the system's cache, and the disk's own cache, which a sync empties and which holds
// everything written since the last one (measured on a virtual disk: 18 ms for 34 MB written
// and already handed over, 1 ms for the last 4 MB). So the writes of each mebibyte start as soon
// as it is written, and a thread of its own syncs what is there every few mebibytes while the
// rest is still being made.
//
// It changes nothing about durability: the finished file is still synced as a whole, by its
// writer or by whoever names it in a saved file later, which also sees any error of the disk (the system
// reports a failed write to every descriptor open on the file). Where the system or the file system refuses
// (another platform, a pipe, a file system without the calls), it stops trying and the final sync does all
// the work.
//
// written() and finish() from one thread at a time: the one writing the file.
class WriteBack
{
public:
    static constexpr juce::int64 stepBytes = 1 << 20;
    static constexpr juce::int64 syncStepBytes = 4 * stepBytes;

    // Opens a descriptor of its own on the file (read-only; the file must exist and be a regular file).
    explicit WriteBack (const juce::File& file);
    ~WriteBack();

    // The file now holds its bytes up to end: starts the writes of the whole steps not yet
    // started, and a sync once enough has gathered since the last one.
    void written (juce::int64 end);

    // The file is complete at end: starts the writes of whatever is not yet started, the last
    // part step included, and returns without waiting for them.
    void startRest (juce::int64 end);

    // Waits for a sync under way and lets go of the file: call it before the final sync, which
    // then need not queue behind this one.
    void finish();

    // False once the system refused, or when the file could not be opened.
    bool isActive() const noexcept { return opened.isOpen(); }

private:
    // Starts the writes of the bytes from started up to upTo; false when the system refused.
    bool startWrites (juce::int64 upTo);
    void requestSync (juce::int64 end);
    void syncWhileWritten();
    void stop();

    RegularFile opened;
    juce::int64 started = 0; // the bytes below this have been handed to the disk

    // Shared with the syncing thread, which starts with the first sync.
    std::thread syncer;
    std::mutex lock;
    std::condition_variable wake;
    juce::int64 syncWanted = 0;    // the syncing thread syncs while it lags behind this
    juce::int64 syncRequested = 0; // writer's side: the end the last request asked for
    bool finishing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WriteBack)
};
} // namespace common::AudioFileToolsImpl
