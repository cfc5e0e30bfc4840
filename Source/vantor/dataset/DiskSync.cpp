#include "vantor/dataset/DiskSync.h"

#include <fcntl.h>
#include <unistd.h>

namespace vantor::dataset
{
namespace
{
// Opens the item as the syncs need it: without following a link and without blocking on a FIFO.
template <typename SyncCall>
bool syncThrough (const juce::File& item, SyncCall sync)
{
    if (item == juce::File())
        return false;

    const int descriptor =
        ::open (item.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

    if (descriptor < 0)
        return false;

    const bool synced = sync (descriptor) == 0;
    ::close (descriptor);
    return synced;
}
} // namespace

bool DiskSync::item (const juce::File& fileOrFolder)
{
    return syncThrough (fileOrFolder, ::fsync);
}

bool DiskSync::tree (const juce::File& fileOrFolder)
{
    bool synced = true;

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
