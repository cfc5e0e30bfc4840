/*
 * Opens the platform decoder on the file at path and forwards positioned stereo reads to it. Every
 * use of the decoder (creating, deleting, rescaling and reading) takes decoderLock first.
 * adoptDecoderRate must run after the analysis has filled lengthInSamples, samplesPerFrame and
 * frameIndex, because it rescales them in place.
 */
#include "common/reader/FileReader/AbstractFileReadPlatform.h"

#include "common/RegularFileInputStream.h"
#include "common/reader/JuceAudioReaderWrapper.h"
#include "common/reader/qm/WindowsMediaAudioFormat.h"

namespace quelbix
{
namespace
{
// Never read: kept because the framework's decoding readers all own an input buffer.
constexpr size_t unusedInputBufferSize = 2048;
} // namespace

AbstractFileReadPlatform::AbstractFileReadPlatform()
{
    inputBuffer.calloc (unusedInputBufferSize);
}

AbstractFileReadPlatform::~AbstractFileReadPlatform()
{
    // Taking the lock here makes a read running on another thread finish before the decoder is
    // destroyed.
    const juce::SpinLock::ScopedLockType sl (decoderLock);
    decoder.reset();
}

void AbstractFileReadPlatform::setDecodedSampleFormat()
{
    bitsPerSample = 16;
    bytesPerSample = 2;
    gainLeft = gainRight = 1.0f / 32768.0f;
}

bool AbstractFileReadPlatform::createDecoder (bool)
{
    const juce::SpinLock::ScopedLockType sl (decoderLock);
    const juce::File file (path);
    qm::WindowsMediaAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> created;

    if (format.canHandleFile (file))
        if (auto in = common::RegularFileInputStream::open (file))
            created.reset (format.createReaderFor (in.release(), true, getAudioTrackId()));

    // The old decoder is replaced even when opening fails, so a failed call leaves no decoder and
    // read does nothing.
    decoder = std::move (created);
    return decoder != nullptr;
}

void AbstractFileReadPlatform::deleteDecoder()
{
    const juce::SpinLock::ScopedLockType sl (decoderLock);
    decoder.reset();
}

void AbstractFileReadPlatform::adoptDecoderRate()
{
    const juce::SpinLock::ScopedLockType sl (decoderLock);

    // A zero or negative analysis rate would divide by zero in scale below.
    if (decoder == nullptr || sampleRate <= 0)
        return;

    const auto decodedRate = (juce::int64)decoder->sampleRate;

    if (decodedRate <= 0 || decodedRate == sampleRate)
        return;

    const auto scale = [&] (juce::int32 samples)
    {
        // The product is taken in 64 bits because decodedRate is int64, then clamped to the int32
        // range. For example, 1024 samples at an analysis rate of 22050 and a decoded rate of
        // 44100 give 1024 * 44100 / 22050 = 2048.
        return (juce::int32)juce::jmin ((juce::int64)std::numeric_limits<juce::int32>::max(),
                                        samples * decodedRate / sampleRate);
    };

    lengthInSamples = scale (lengthInSamples);
    samplesPerFrame = scale (samplesPerFrame);

    for (auto& entry : frameIndex)
    {
        entry.firstSample = scale (entry.firstSample);
        entry.sampleCount = scale (entry.sampleCount);
    }

    // The rate is set last because scale divides by the old sampleRate.
    sampleRate = (juce::int32)decodedRate;
}

void AbstractFileReadPlatform::read (int startSample, StereoSample* dest, int numFrames)
{
    if (dest == nullptr || numFrames <= 0)
        return;

    const juce::SpinLock::ScopedLockType sl (decoderLock);

    // Without a decoder (not opened, or deleted) the destination is left as it is.
    if (decoder == nullptr)
        return;

    JuceAudioReaderWrapper::readStereo (*decoder, startSample, dest, numFrames);
}
} // namespace quelbix
