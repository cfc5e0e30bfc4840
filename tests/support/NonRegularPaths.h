#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace glorvak::test
{
/** What can stand where a file should be and still be no regular file. */
enum class NonRegularPath
{
    folder,
    fifo,
    linkToDevZero
};

/** A table's case: what stands where a file named so should be. */
struct NonRegularPathCase
{
    const char* what;
    NonRegularPath kind;
    const char* name;
};

/** Puts the kind of path at the place (which must not exist yet); false when the system refused.
    A FIFO gets no writer: whoever opens it for reading and waits waits for ever. */
inline bool makeNonRegularPath (NonRegularPath kind, const juce::File& place)
{
    switch (kind)
    {
        case NonRegularPath::folder:
            return place.createDirectory().wasOk();
        case NonRegularPath::fifo:
            return ::mkfifo (place.getFullPathName().toRawUTF8(), 0600) == 0;
        case NonRegularPath::linkToDevZero:
            return juce::File ("/dev/zero").createSymbolicLink (place, true);
    }

    return false;
}
} // namespace glorvak::test
