/*
 * Writes a test data folder in the layout the program reads: a model of 15 banks and a collection
 * of storedBanks banks, each bank holding four SLOTs. Each bank's WAVs go into its folder's
 * samples folder, and a JSON file describes the banks. write clears both folders, then makeBanks
 * writes each bank's WAVs through one shared ToneWriter while building the JSON objects, and
 * writeJson stores the root. A failure does not stop the run; it folds into the one bool that
 * write returns.
 */
#include "support/FullDataFolder.h"

#include "vantor/dataset/BankCollectionJsonKeys.h"
#include "vantor/dataset/BankJsonKeys.h"
#include "vantor/dataset/ModelJsonKeys.h"
#include "vantor/dataset/SampleFiles.h"
#include "vantor/dataset/SlotJsonKeys.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>

namespace glorvak::test
{
namespace
{
// The rate of every WAV; frames per SLOT are secondsPerSlot times this, so 0.5 s gives 48000.
constexpr double sampleRate = 96000.0;

// Tones are keyed by seed % 24, so seeds 5 and 29 share a tone and identical file contents.
constexpr int distinctTones = 24;

/** Writes the WAVs of a folder. A WAV is one of a few tones, each written once and copied for the
    SLOTs that share it: a full folder holds hundreds of WAVs, and computing each sample of each
    took a test in the sanitizer build most of a minute. */
class ToneWriter
{
public:
    // A tone whose pitch depends on the seed, with a little decay, so that waveforms differ.
    bool write (const juce::File& file, int frames, int seed)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        // The first lookup of a tone creates an entry with an empty File, which doesn't exist as a
        // file, so that tone is computed and written.
        auto& written = firstWritten[seed % distinctTones];

        if (written.existsAsFile())
            return written.copyFileTo (file);

        if (!writeWav (file, frames, seed))
            return false;

        // Only a successful write is recorded, so a tone that failed is attempted again next time.
        written = file;
        return true;
    }

private:
    static bool writeWav (const juce::File& file, int frames, int seed);

    std::map<int, juce::File> firstWritten; // by tone
};

bool ToneWriter::writeWav (const juce::File& file, int frames, int seed)
{
    juce::AudioBuffer<float> buffer (2, frames);
    // Tone index 0 gives 55 Hz and 23 gives 1320 Hz; step is the phase advance per sample at 96
    // kHz. The right channel runs 1% higher.
    const auto step = juce::MathConstants<double>::twoPi * (55.0 * (1 + seed % distinctTones)) / sampleRate;

    for (int i = 0; i < frames; ++i)
    {
        // Decays from 0.8 at the start to 0.8·e^-3, about 0.04, at the last frame.
        const auto level = 0.8 * std::exp (-3.0 * i / frames);
        buffer.setSample (0, i, (float)(level * std::sin (step * i)));
        buffer.setSample (1, i, (float)(level * std::sin (step * i * 1.01)));
    }

    juce::WavAudioFormat format;
    // The writer takes ownership of the stream: stereo, 24-bit.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

juce::var makeBanks (const juce::File& folder, int bankCount, const juce::String& prefix, int frames,
                     int trimmedFrames, int seed, ToneWriter& tones, bool& written)
{
    using namespace vantor::dataset;
    juce::Array<juce::var> banks;

    for (int b = 0; b < bankCount; ++b)
    {
        juce::Array<juce::var> slots;

        for (int s = 0; s < 4; ++s)
        {
            // Numbers run on across banks: bank 2, slot 1 is 9, so its file is "Pad009.wav" and
            // its slotName "Pad 10".
            const auto number = b * 4 + s;
            const auto name = prefix + juce::String (number).paddedLeft ('0', 3) + ".wav";
            // The && puts written last, so each WAV is still attempted after a failure.
            written =
                tones.write (getBareChildFile (getSamplesFolder (folder), name), frames, number + seed) &&
                written;

            auto* slot = new juce::DynamicObject();
            slot->setProperty (slotkeys::fileName, name);
            slot->setProperty (slotkeys::displayFileName, name);
            slot->setProperty (slotkeys::originalFileName, name);
            slot->setProperty (slotkeys::sampleNum, frames);
            slot->setProperty (slotkeys::startSample, 0);
            // The last trimmedFrames of each WAV lie outside the SLOT's range.
            slot->setProperty (slotkeys::endSample, frames - trimmedFrames);
            slot->setProperty (slotkeys::bpm, 12000); // 120.00 BPM, stored in hundredths
            slot->setProperty (slotkeys::gain, 0.0);
            // Only the fourth SLOT of each bank is a loop.
            slot->setProperty (slotkeys::isLoop, s == 3 ? 1 : 0);
            slot->setProperty (slotkeys::isDubkickMode, 0);
            slot->setProperty (slotkeys::slotName, prefix + " " + juce::String (number + 1));
            slots.add (juce::var (slot));
        }

        auto* bank = new juce::DynamicObject();
        bank->setProperty (bankkeys::bankNumber, b);
        bank->setProperty (bankkeys::bankName, prefix + " BANK " + juce::String (b + 1));
        bank->setProperty (bankkeys::slot, slots);
        banks.add (juce::var (bank));
    }

    return banks;
}

bool writeJson (const juce::File& file, juce::DynamicObject* root)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithText (juce::JSON::toString (juce::var (root)));
}
} // namespace

bool FullDataFolder::write (const juce::File& dataFolder) const
{
    if (!isValid())
        return false;

    using namespace vantor::dataset;
    const auto frames = (int)(secondsPerSlot * sampleRate);
    bool written = true;
    ToneWriter tones;
    // Clears files from an earlier write. The ToneWriter is new for each call, so it never copies
    // from a deleted file.
    dataFolder.getChildFile (modelkeys::folderName).deleteRecursively();
    dataFolder.getChildFile (collectionkeys::folderName).deleteRecursively();

    const auto model = dataFolder.getChildFile (modelkeys::folderName);
    auto* modelRoot = new juce::DynamicObject();
    modelRoot->setProperty (modelkeys::favorite, 0);
    modelRoot->setProperty (modelkeys::bank,
                            makeBanks (model, 15, "Pad", frames, trimmedFrames, seed, tones, written));
    written = writeJson (model.getChildFile (modelkeys::fileName), modelRoot) && written;

    const auto collection = dataFolder.getChildFile (collectionkeys::folderName);
    auto* collectionRoot = new juce::DynamicObject();
    collectionRoot->setProperty (
        collectionkeys::bankCollection,
        makeBanks (collection, storedBanks, "Stored", frames, trimmedFrames, seed, tones, written));
    // Returns false if any WAV or either JSON file failed.
    return writeJson (collection.getChildFile (collectionkeys::fileName), collectionRoot) && written;
}
} // namespace glorvak::test
