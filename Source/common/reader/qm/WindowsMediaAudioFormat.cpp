/*
 * Provides a JUCE audio format for the listed extensions whose readers decode through a
 * source-reader factory, which is FFmpeg-based unless one is passed in. Both shorter constructors
 * delegate to the three-argument one, so the name, extensions and factory are always set together.
 * Every reader is a WMAudioReader built from the stream, the shared factory, the format name and a
 * track number.
 */
#include "common/reader/qm/WindowsMediaAudioFormat.h"

#include "common/reader/qm/FFmpegSourceReader.h"
#include "common/reader/qm/WMAudioReader.h"

namespace qm
{
namespace
{
juce::StringArray formatExtensions()
{
    return {".mp2", ".mp3", ".wmv", ".asf", ".wm", ".wma", ".mp4", ".m4a", ".aac"};
}
} // namespace

WindowsMediaAudioFormat::WindowsMediaAudioFormat()
    : WindowsMediaAudioFormat (std::make_shared<WindowsMediaCodec::FFmpegSourceReader::Factory>())
{
}

WindowsMediaAudioFormat::WindowsMediaAudioFormat (std::shared_ptr<WindowsMediaCodec::ISourceReaderFactory> f)
    : WindowsMediaAudioFormat (formatName, formatExtensions(), std::move (f))
{
}

WindowsMediaAudioFormat::WindowsMediaAudioFormat (const juce::String& name,
                                                  const juce::StringArray& extensions,
                                                  std::shared_ptr<WindowsMediaCodec::ISourceReaderFactory> f)
    : juce::AudioFormat (name, extensions)
    , factory (std::move (f))
{
}

WindowsMediaAudioFormat::~WindowsMediaAudioFormat() = default;

juce::AudioFormatReader* WindowsMediaAudioFormat::createReaderFor (juce::InputStream* stream,
                                                                   bool deleteStreamIfOpeningFails)
{
    // The two-argument overload opens track 0.
    return createReaderFor (stream, deleteStreamIfOpeningFails, 0);
}

juce::AudioFormatReader* WindowsMediaAudioFormat::createReaderFor (juce::InputStream* stream,
                                                                   bool deleteStreamIfOpeningFails,
                                                                   int audioTrackId)
{
    // A null stream yields null whatever the flag says, since there is nothing to delete.
    if (stream == nullptr)
        return nullptr;

    auto reader =
        std::make_unique<WindowsMediaCodec::WMAudioReader> (stream, factory, getFormatName(), audioTrackId);

    // A reader that could not open leaves sampleRate at zero or below, and that is the only test
    // of success here.
    if (reader->sampleRate > 0)
        return reader.release();

    // When the caller keeps the stream, it is detached before the failed reader is destroyed on
    // return, so only the caller goes on owning it.
    if (!deleteStreamIfOpeningFails)
        reader->detachInput();

    return nullptr;
}
} // namespace qm
