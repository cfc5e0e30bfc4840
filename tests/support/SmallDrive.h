#pragma once

#include <juce_core/juce_core.h>

#include <sys/mount.h>

namespace glorvak::test
{
// A file system of its own (tmpfs) of a chosen size, mounted at a fresh folder: a drive that
// fills up, or one mounted read-only, with the system's own answers. Mounting needs the right to
// mount; where that is missing, isMounted() is false and the test skips.
class SmallDrive
{
public:
    SmallDrive (const juce::File& mountPoint, juce::int64 bytes)
        : folder (mountPoint)
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String (bytes);
        mounted =
            ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
    }

    ~SmallDrive()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const noexcept { return mounted; }
    const juce::File& get() const noexcept { return folder; }

    // What a drive with a write-protect switch does: the same files, no more writes.
    bool makeReadOnly()
    {
        return ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                        nullptr) == 0;
    }

private:
    juce::File folder;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (SmallDrive)
};
} // namespace glorvak::test
