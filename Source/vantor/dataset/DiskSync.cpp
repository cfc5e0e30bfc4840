/*
 * Syncs files and folders to disk through descriptors opened read-only, without following a link
 * or blocking on a FIFO. item fsyncs one path, volumeOf runs syncfs on the file system holding the
 * path, tree syncs every non-link entry below a folder and then the folder, and together starts
 * the writes of all paths before fsyncing them on up to eight threads. A path that fails makes the
 * result false, but tree and together still sync the others.
 */
#include "vantor/dataset/DiskSync.h"

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantor::dataset
{
namespace
{
int openForSync (const juce::File& fileOrFolder)
{
    // An empty File has no path; -1 lets the caller treat it like a failed open.
    if (fileOrFolder == juce::File())
        return -1;

    return ::open (fileOrFolder.getFullPathName().toRawUTF8(),
                   O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

template <typename SyncCall>
bool syncThrough (const juce::File& fileOrFolder, SyncCall sync)
{
    const int descriptor = openForSync (fileOrFolder);

    if (descriptor < 0)
        return false;

    // The descriptor is closed whether or not the sync succeeded.
    const bool synced = sync (descriptor) == 0;
    ::close (descriptor);
    return synced;
}

// Each sync on a thread of its own, beyond this many one thread takes several in turn.
constexpr size_t maxSyncThreads = 8;
} // namespace

bool DiskSync::item (const juce::File& fileOrFolder)
{
    return syncThrough (fileOrFolder, ::fsync);
}

bool DiskSync::together (const juce::Array<juce::File>& filesOrFolders)
{
    // No items count as synced, and a single item needs no extra thread.
    if (filesOrFolders.size() <= 1)
        return filesOrFolders.isEmpty() || item (filesOrFolders.getFirst());

    std::vector<int> descriptors;
    bool opened = true;

    for (const auto& file : filesOrFolders)
    {
        const int descriptor = openForSync (file);
        // A path that cannot be opened makes the result false but does not stop the others from
        // being synced.
        opened = opened && descriptor >= 0;

        if (descriptor >= 0)
        {
            // Only starts the writes; a folder or a file system without it is left to fsync.
            ::sync_file_range (descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
            descriptors.push_back (descriptor);
        }
    }

    std::atomic<bool> synced{true};
    // Example: 20 descriptors give 8 threads; thread 0 syncs indexes 0, 8 and 16, and thread 3
    // syncs 3, 11 and 19.
    const auto threads = std::min (descriptors.size(), maxSyncThreads);
    std::vector<std::thread> syncers;

    for (size_t t = 0; t < threads; ++t)
        syncers.emplace_back (
            [&, t]
            {
                for (auto i = t; i < descriptors.size(); i += threads)
                    if (::fsync (descriptors[i]) != 0)
                        synced = false;
            });

    // Every thread reads the shared descriptors, so all must finish before any descriptor is
    // closed.
    for (auto& syncer : syncers)
        syncer.join();

    for (const int descriptor : descriptors)
        ::close (descriptor);

    return opened && synced;
}

bool DiskSync::tree (const juce::File& fileOrFolder)
{
    bool synced = true;

    // A link is neither followed nor synced, so only what lies below the folder itself is touched.
    if (fileOrFolder.isDirectory() && !fileOrFolder.isSymbolicLink())
        for (const auto& child : fileOrFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                              juce::File::FollowSymlinks::no))
            if (!child.isSymbolicLink())
                synced = item (child) && synced;

    return item (fileOrFolder) && synced;
}

bool DiskSync::parentOf (const juce::File& child)
{
    return item (child.getParentDirectory());
}

bool DiskSync::volumeOf (const juce::File& item)
{
    return syncThrough (item, ::syncfs);
}
} // namespace vantor::dataset
