/*
 * Helpers for a samples folder: finding and naming sample files, reading a WAV's header, making
 * and recognising staged WAVs, and deleting the files no SLOT names. The functions keep no state
 * except splitFileName's regex, which is built once. makeStagedWavFile and isStagedWavName take
 * their prefixes from stagedWavPrefix, so every staged name made is one the check knows.
 */
#include "vantor/dataset/SampleFiles.h"

#include "common/RegularFileInputStream.h"
#include "common/reader/FileReader/ChunkWalker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <exception>
#include <regex>
#include <set>

namespace vantor::dataset
{
juce::File getSamplesFolder (const juce::File& folder)
{
    return folder.getChildFile ("samples");
}

// info is filled only when a reader opens; on false it is left as it was.
bool readWavFileInfo (const juce::File& wavFile, WyxSlotFileInfo& info)
{
    auto stream = common::RegularFileInputStream::open (wavFile);

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // JUCE's reader walks the chunks to the end of the RIFF container, however small they are.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (quelbix::ChunkWalker::limitToChunks (std::move (stream)).release(), true));

    // createReaderFor already refuses headers without rate, channels or frame size, or with more
    // than 32 bits.
    if (reader == nullptr)
        return false;

    info.fileSize = wavFile.getSize();
    info.sampleCount = reader->lengthInSamples;
    info.sampleRate = reader->sampleRate;
    info.channelCount = (int)reader->numChannels;
    return true;
}

// For "kick (3).wav" the base is first "kick (3)" and the extension ".wav"; the regex then takes
// "kick " and the trimmed base becomes "kick". A name ending in a dot gets no extension, and "(2)"
// alone stays as it is because the group before the brackets needs a character.
SplitFileName splitFileName (const juce::String& fileName)
{
    SplitFileName result;
    const auto dot = fileName.lastIndexOfChar ('.');

    if (dot < 0)
    {
        result.base = fileName;
    }
    else
    {
        result.base = fileName.substring (0, dot);
        result.extension = fileName.substring (dot);

        if (result.extension == ".")
            result.extension = {};
    }

    // Built once; only read afterwards, so every thread may use it.
    static const std::wregex numbered (L"^(.+)\\((\\d+)\\)$");

    const auto wide = result.base.toWideCharPointer();
    std::wcmatch match;

    if (std::regex_match (wide, match, numbered))
        result.base = juce::String (match[1].str().c_str()).trim();

    return result;
}

bool isBareFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf ("/\\");
}

juce::File getBareChildFile (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || !isBareFileName (name))
        return {};

    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

// The exact path is returned when it exists, when the name is not bare, or when there is no
// folder. Otherwise the first child, in sorted order, whose name matches without regard to case is
// returned. With no match the exact, missing path comes back.
juce::File findSampleFile (const juce::File& folder, const juce::String& name)
{
    const auto exact = getBareChildFile (folder, name);

    if (exact == juce::File() || exact.existsAsFile() || !folder.isDirectory())
        return exact;

    auto candidates = folder.findChildFiles (juce::File::findFiles, false, "*");
    candidates.sort();

    for (const auto& candidate : candidates)
        if (candidate.getFileName().equalsIgnoreCase (name))
            return candidate;

    return exact;
}

// Separators become underscores, and a leading dot or tilde gets an underscore in front, so
// ".hidden" becomes "_.hidden".
juce::String makeSafeFileStem (const juce::String& base)
{
    auto stem = base.replaceCharacters ("/\\", "__");

    if (stem.isEmpty() || stem.startsWithChar ('.') || stem.startsWithChar ('~'))
        stem = "_" + stem;

    return stem;
}

namespace
{
const char* stagedWavPrefix (StagedWav kind)
{
    return kind == StagedWav::incoming ? ".import" : ".replaced";
}
} // namespace

juce::File makeStagedWavFile (const juce::File& samplesFolder, StagedWav kind)
{
    // Numbered without brackets (".import2.wav"), the form isStagedWavName knows.
    return samplesFolder.getNonexistentChildFile (stagedWavPrefix (kind), ".wav", false);
}

bool isStagedWavName (const juce::String& fileName)
{
    for (const auto kind : {StagedWav::incoming, StagedWav::replaced})
    {
        const juce::String prefix (stagedWavPrefix (kind));

        // The length check keeps the prefix and ".wav" from overlapping. For ".import2.wav" the
        // part between them is "2", all digits, so it matches; ".imports.wav" does not.
        if (fileName.startsWith (prefix) && fileName.endsWith (".wav") &&
            fileName.length() >= prefix.length() + 4 &&
            fileName.substring (prefix.length(), fileName.length() - 4).containsOnly ("0123456789"))
            return true;
    }

    return false;
}

// Nothing is deleted unless the JSON file that names the samples exists. Names are compared in
// lower case, hidden WAVs are kept unless they carry a staged name, and the count returned
// includes only the deletions that succeeded.
int deleteUnusedSamples (const juce::File& jsonFile, const juce::File& samplesFolder,
                         const juce::StringArray& referencedNames)
{
    if (!jsonFile.existsAsFile() || samplesFolder == juce::File())
        return 0;

    int deleted = 0;

    try
    {
        std::set<juce::String> referenced;

        for (const auto& name : referencedNames)
            referenced.insert (name.toLowerCase());

        for (const auto& file : samplesFolder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            const auto name = file.getFileName();
            const bool isSample = !file.isHidden() && file.getFileExtension().equalsIgnoreCase (".wav");

            if (!(isSample || isStagedWavName (name)) || referenced.count (name.toLowerCase()) != 0)
                continue;

            if (file.deleteFile())
                ++deleted;
        }
    }
    catch (const std::exception&)
    {
        // A failed clean-up only leaves unused files behind.
    }

    return deleted;
}
} // namespace vantor::dataset
