/*
 * Decides by file name alone which files count as audio samples; the pattern list is split once in
 * the constructor.
 */
#include "vantor/ui/AudioFileFilter.h"

namespace vantor::ui
{
AudioFileFilter::AudioFileFilter()
    : juce::FileFilter ({})
    , patterns (juce::StringArray::fromTokens (audioWildcard, ";", {}))
{
}

bool AudioFileFilter::isFileSuitable (const juce::File& file) const
{
    const auto name = file.getFileName();

    // The first match wins: "Take.FLAC" matches "*.flac".
    for (const auto& pattern : patterns)
        if (name.matchesWildcard (pattern, true))
            return true;

    return false;
}

bool AudioFileFilter::isDirectorySuitable (const juce::File&) const
{
    return true;
}
} // namespace vantor::ui
