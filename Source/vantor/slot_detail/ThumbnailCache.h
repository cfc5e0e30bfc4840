#pragma once

#include "third_party/juce_thumbnail/AudioThumbnail.h"

#include <vector>

namespace vantor::slot_detail
{
/** The waveform's levels of the last few files, kept in memory so that going back to a SLOT draws
    at once, and the thread that reads them ("ThumbnailCache").

    JUCE's cache would do the same but stops its thread with a deadline in its destructor and kills
    it once the deadline has passed: a reading thread that gets no CPU for that long (a busy
    machine, at quit) would abort the program. This one waits for the slice under way, however
    long that takes; a slice reads one block of a file.

    Threads: made and destroyed on the message thread, after every thumbnail that uses it is gone
    (their level readers leave the thread in their destructors). loadThumb, removeThumb and clear
    on the message thread, storeThumb on the reading thread; the entries are guarded by lock. */
class ThumbnailCache : public AudioThumbnail::Cache
{
public:
    explicit ThumbnailCache (int maxThumbsToKeep);
    ~ThumbnailCache() override;

    juce::TimeSliceThread& getTimeSliceThread() noexcept override { return thread; }
    bool loadThumb (juce::AudioThumbnailBase& thumb, juce::int64 hashCode) override;
    void storeThumb (const juce::AudioThumbnailBase& thumb, juce::int64 hashCode) override;

    void removeThumb (juce::int64 hashCode);
    void clear();

private:
    struct Entry
    {
        juce::int64 hash = 0;
        juce::uint32 lastUsed = 0;
        juce::MemoryBlock data;
    };

    Entry* find (juce::int64 hashCode);

    const int maxThumbs;
    juce::CriticalSection lock;
    std::vector<Entry> entries;
    juce::TimeSliceThread thread{"ThumbnailCache"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailCache)
};
} // namespace vantor::slot_detail
