#pragma once

#include <juce_core/juce_core.h>

namespace vantor::ui
{
/** The audio files the program converts into a SLOT: what the sample trees show, and what the
    SLOT table and the pads take from a drop. Accepts every folder and the files whose names match
    one of the audio patterns, with letter case ignored: "LOOP.WAV" is as much a sample as
    "loop.wav". Only the name counts: the file is never opened.
    Threads: immutable after construction; read from the scanning threads. */
class AudioFileFilter : public juce::FileFilter
{
public:
    AudioFileFilter();

    bool isFileSuitable (const juce::File& file) const override;
    bool isDirectorySuitable (const juce::File& folder) const override;

private:
    static constexpr const char* audioWildcard = "*.mp3;*.mp4;*.m4a;*.wav;*.aif;*.aiff;*.flac;*.fla";

    const juce::StringArray patterns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFileFilter)
};
} // namespace vantor::ui
