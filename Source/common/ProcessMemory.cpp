#include "common/ProcessMemory.h"

#if defined(__linux__)
#include <malloc.h>
#endif

namespace common
{
void ProcessMemory::keepFreedBuffersForReuse()
{
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    // Setting either fixes both: the library's own rule of raising the mapping threshold to the
    // largest freed block stops, so the values hold whatever the program frees.
    ::mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt (M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}
} // namespace common
