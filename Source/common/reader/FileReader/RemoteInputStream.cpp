/*
 * Builds the URL-only stream with a non-negative length and clamps each seek into 0..length, so
 * every seek reports success.
 */
#include "common/reader/FileReader/RemoteInputStream.h"

namespace quelbix
{
RemoteInputStream::RemoteInputStream (const juce::String& urlText, juce::int64 totalLength)
    : url (urlText)
    , length (juce::jmax ((juce::int64)0, totalLength))
{
}

bool RemoteInputStream::setPosition (juce::int64 newPosition)
{
    position = newPosition < 0 ? 0 : juce::jmin (newPosition, length);
    return true;
}
} // namespace quelbix
