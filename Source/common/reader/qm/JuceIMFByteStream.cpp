/*
 * Forwards length queries, reads and seeks to a juce::InputStream it does not own, holding one
 * lock for each call and turning the input's results into a Status or a reached position.
 */
#include "common/reader/qm/JuceIMFByteStream.h"

namespace qm::WindowsMediaCodec
{
JuceIMFByteStream::JuceIMFByteStream (juce::InputStream& inputToUse)
    : input (&inputToUse)
{
}

juce::int64 JuceIMFByteStream::getLength()
{
    const juce::ScopedLock sl (streamLock);
    return input->getTotalLength();
}

JuceIMFByteStream::Status JuceIMFByteStream::read (void* buffer, int count, int& bytesRead)
{
    const juce::ScopedLock sl (streamLock);
    // Zeroed before the argument check, so a rejected call still reports no bytes read.
    bytesRead = 0;

    if (buffer == nullptr || count < 0)
        return Status::failed;

    // A negative return from the input counts as zero bytes. A request for zero bytes is always ok
    // and never end of stream.
    bytesRead = juce::jmax (0, input->read (buffer, count));
    return count > 0 && bytesRead == 0 ? Status::endOfStream : Status::ok;
}

bool JuceIMFByteStream::seek (Origin origin, juce::int64 offset, juce::int64& positionReached)
{
    const juce::ScopedLock sl (streamLock);
    const auto target = origin == Origin::begin ? offset : input->getPosition() + offset;

    if (target < 0)
        return false;

    input->setPosition (target);
    // Read back from the input, so this is wherever the input actually stopped, which may differ
    // from the target it was asked for.
    positionReached = input->getPosition();
    return true;
}
} // namespace qm::WindowsMediaCodec
