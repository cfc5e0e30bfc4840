#include "common/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace common
{
namespace
{
// What copy_file_range reports when this pair of files cannot take it, as opposed to a real
// failure of reading or writing (EIO, ENOSPC) that a second way would only meet again.
bool kernelCopyRefused (int error)
{
    return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == EBADF ||
           error == EPERM || error == ETXTBSY;
}

enum class KernelCopy
{
    done,
    refused, // nothing is lost: the loop goes on from where the kernel stopped
    failed
};

KernelCopy copyInKernel (int in, int out, juce::int64& copied)
{
    for (;;)
    {
        const auto count = ::copy_file_range (in, nullptr, out, nullptr, 1 << 30, 0);

        if (count > 0)
        {
            copied += count;
            continue;
        }

        if (count == 0)
            return KernelCopy::done;

        if (errno == EINTR)
            continue;

        return kernelCopyRefused (errno) ? KernelCopy::refused : KernelCopy::failed;
    }
}

bool writeAll (int out, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto count = ::write (out, data, size);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return false;

        data += count;
        size -= (size_t)count;
    }

    return true;
}

bool copyInLoop (int in, int out, juce::int64& copied)
{
    juce::HeapBlock<char> buffer (FileCopy::fallbackBufferBytes);

    for (;;)
    {
        const auto count = ::read (in, buffer.get(), FileCopy::fallbackBufferBytes);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return count == 0;

        if (!writeAll (out, buffer.get(), (size_t)count))
            return false;

        copied += count;
    }
}
} // namespace

bool FileCopy::copyWholeFile (const juce::File& source, const juce::File& target, Links links)
{
    const auto opened = RegularFile::open (source, links);
    return opened.isOpen() && copyFromDescriptor (opened.getDescriptor(), opened.getSize(), target);
}

bool FileCopy::copyFromDescriptor (int in, juce::int64 expectedBytes, const juce::File& target)
{
    const auto targetPath = target.getFullPathName();
    const int out =
        ::open (targetPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);

    if (out < 0)
        return false;

    juce::int64 copied = 0;
    auto kernel = copyInKernel (in, out, copied);
    bool ok = kernel == KernelCopy::done || (kernel == KernelCopy::refused && copyInLoop (in, out, copied));

    // A file system reports some write errors only when the file is closed.
    ok = ::close (out) == 0 && ok && copied == expectedBytes;

    if (!ok)
        ::unlink (targetPath.toRawUTF8());

    return ok;
}
} // namespace common
