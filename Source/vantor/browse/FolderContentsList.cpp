/*
 * Keeps a sorted, filtered list of one folder's entries, filled by a Reading that a
 * TimeSliceThread advances in batches. Each slice sorts its batch and merges it into the reading's
 * collected entries. The shared entries are replaced under the lock either after every slice (a
 * first reading) or only at the end (a refresh of a non-empty list). setDirectory and refresh stop
 * any running reading before starting another.
 */
#include "vantor/browse/FolderContentsList.h"

#include <algorithm>
#include <iterator>

namespace vantor::browse
{
struct FolderContentsList::Reading
{
    // Not recursive, every name matched, hidden entries skipped; the filter is applied later, per
    // entry.
    explicit Reading (const juce::File& folderToRead, bool publishBatches)
        : iterator (folderToRead, false, "*",
                    juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles)
        , publish (publishBatches)
    {
    }

    juce::RangedDirectoryIterator iterator;
    std::vector<Entry> collected; // everything read so far, in display order
    const bool publish;           // true: each batch is shown at once (first reading of a folder)
};

FolderContentsList::FolderContentsList (const juce::FileFilter* filterToUse,
                                        juce::TimeSliceThread& threadToUse)
    : filter (filterToUse)
    , thread (threadToUse)
{
}

FolderContentsList::~FolderContentsList()
{
    stopReading();
}

void FolderContentsList::setDirectory (const juce::File& newFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (newFolder == folder && (read || isStillLoading()))
        return;

    stopReading();
    folder = newFolder;
    {
        const juce::ScopedLock sl (lock);
        // Cleared so the new reading counts as a first one and publishes each batch.
        entries.clear();
        read = false;
    }
    startReading();
}

void FolderContentsList::refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopReading();
    startReading();
}

void FolderContentsList::startReading()
{
    // No folder: the list is marked read at once, with no reading and no change message.
    if (folder == juce::File())
    {
        const juce::ScopedLock sl (lock);
        read = true;
        return;
    }

    bool firstReading;
    {
        const juce::ScopedLock sl (lock);
        // A refresh of a non-empty list keeps showing the old entries until its reading ends.
        firstReading = entries.empty();
        loading = true;
    }
    reading = std::make_unique<Reading> (folder, firstReading);
    thread.addTimeSliceClient (this);
}

void FolderContentsList::stopReading()
{
    // Waits for a slice that is running, so the reading can go afterwards.
    thread.removeTimeSliceClient (this);
    reading.reset();
    const juce::ScopedLock sl (lock);
    loading = false;
}

bool FolderContentsList::isStillLoading() const
{
    const juce::ScopedLock sl (lock);
    return loading;
}

bool FolderContentsList::hasBeenRead() const
{
    const juce::ScopedLock sl (lock);
    return read;
}

int FolderContentsList::getNumFiles() const
{
    const juce::ScopedLock sl (lock);
    return (int)entries.size();
}

std::vector<FolderContentsList::Entry> FolderContentsList::getEntries() const
{
    const juce::ScopedLock sl (lock);
    return entries;
}

bool FolderContentsList::comesBefore (const Entry& a, const Entry& b)
{
    if (a.isDirectory != b.isDirectory)
        return a.isDirectory;

    // Example: "Kick2" comes before "kick10", since natural order compares the numbers as numbers
    // and case is ignored.
    if (const auto order = a.name.compareNatural (b.name, false); order != 0)
        return order < 0;

    // Names that differ only in letter case still need one fixed order, or a tree following the
    // list could not tell where an item belongs.
    return a.file.getFullPathName() < b.file.getFullPathName();
}

int FolderContentsList::useTimeSlice()
{
    // Runs on the thread; reading is only replaced while this client is off the thread.
    auto& r = *reading;
    std::vector<Entry> batch;
    batch.reserve ((size_t)batchSize);

    auto& it = r.iterator;
    const juce::RangedDirectoryIterator end;

    // Only accepted entries count toward batchSize, so a slice over a folder of rejected files may
    // scan far more than 512.
    while (it != end && (int)batch.size() < batchSize)
    {
        const auto& found = *it;
        Entry entry;
        entry.file = found.getFile();
        entry.isDirectory = found.isDirectory();

        if (entry.isDirectory ? (filter == nullptr || filter->isDirectorySuitable (entry.file))
                              : (filter == nullptr || filter->isFileSuitable (entry.file)))
        {
            entry.name = entry.file.getFileName();
            entry.size = found.getFileSize();
            entry.modified = found.getModificationTime();
            batch.push_back (std::move (entry));
        }

        ++it;
    }

    const bool finished = (it == end);
    std::sort (batch.begin(), batch.end(), comesBefore);

    // Both sides are sorted, so merging keeps collected in order: 1024 collected entries and a
    // 512-entry batch give 1536 sorted entries.
    std::vector<Entry> merged;
    merged.reserve (r.collected.size() + batch.size());
    std::merge (std::make_move_iterator (r.collected.begin()), std::make_move_iterator (r.collected.end()),
                std::make_move_iterator (batch.begin()), std::make_move_iterator (batch.end()),
                std::back_inserter (merged), comesBefore);
    r.collected = std::move (merged);

    bool changed = false;
    {
        const juce::ScopedLock sl (lock);

        // A refresh copies nothing until the end, so the old entries stay whole in the meantime.
        if (finished || r.publish)
        {
            entries = r.collected;
            changed = true;
        }

        if (finished)
        {
            loading = false;
            read = true;
        }
    }

    if (changed || finished)
        sendChangeMessage();

    // A negative value takes this client off the thread; zero asks for the next slice at once.
    return finished ? -1 : 0;
}
} // namespace vantor::browse
