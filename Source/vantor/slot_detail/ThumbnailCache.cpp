/*
 * Keeps the saved waveform levels of a bounded number of files in memory, keyed by hash, and runs
 * the low-priority time-slice thread that the thumbnails read on. loadThumb restores a thumbnail
 * from its stored bytes and marks the entry as just used; storeThumb overwrites an entry or adds
 * one, first evicting the least recently used entry if the cache is full. Every access to the
 * entries holds lock, since storeThumb runs on the reading thread.
 */
#include "vantor/slot_detail/ThumbnailCache.h"

#include <algorithm>

namespace vantor::slot_detail
{
ThumbnailCache::ThumbnailCache (int maxThumbsToKeep)
    : maxThumbs (juce::jmax (1, maxThumbsToKeep))
{
    thread.startThread (juce::Thread::Priority::low);
}

ThumbnailCache::~ThumbnailCache()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Every client has left by now, so the thread finishes at most the slice under way.
    jassert (thread.getNumClients() == 0);
    // A timeout of -1 waits for the thread however long the current slice takes, instead of
    // killing it.
    thread.stopThread (-1);
}

ThumbnailCache::Entry* ThumbnailCache::find (juce::int64 hashCode)
{
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [hashCode] (const Entry& e) { return e.hash == hashCode; });
    // The pointer goes into the vector, so it is only used while lock is held and before the
    // vector changes.
    return found != entries.end() ? &*found : nullptr;
}

bool ThumbnailCache::loadThumb (juce::AudioThumbnailBase& thumb, juce::int64 hashCode)
{
    const juce::ScopedLock sl (lock);
    auto* entry = find (hashCode);

    if (entry == nullptr)
        return false;

    // Refreshing the use time puts this entry last in line for eviction.
    entry->lastUsed = juce::Time::getMillisecondCounter();
    // Reads straight from the stored block without copying, which is why loadFrom must run under
    // the lock.
    juce::MemoryInputStream in (entry->data, false);
    thumb.loadFrom (in);
    return true;
}

void ThumbnailCache::storeThumb (const juce::AudioThumbnailBase& thumb, juce::int64 hashCode)
{
    const juce::ScopedLock sl (lock);
    auto* entry = find (hashCode);

    if (entry == nullptr)
    {
        // The least recently used file makes way once the cache is full.
        if ((int)entries.size() >= maxThumbs)
            entries.erase (std::min_element (entries.begin(), entries.end(),
                                             [] (const Entry& a, const Entry& b)
                                             { return a.lastUsed < b.lastUsed; }));

        entries.push_back ({hashCode, juce::Time::getMillisecondCounter(), {}});
        entry = &entries.back();
    }

    // Emptied so that the stream writes the new levels from the start of the block.
    entry->data.reset();
    juce::MemoryOutputStream out (entry->data, false);
    thumb.saveTo (out);
}

void ThumbnailCache::removeThumb (juce::int64 hashCode)
{
    const juce::ScopedLock sl (lock);
    // Does nothing if no entry has this hash.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [hashCode] (const Entry& e) { return e.hash == hashCode; }),
                   entries.end());
}

void ThumbnailCache::clear()
{
    const juce::ScopedLock sl (lock);
    entries.clear();
}
} // namespace vantor::slot_detail
