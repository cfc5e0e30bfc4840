// A folder, FIFO or device where a SLOT's WAV should be reads as a missing WAV on every road that
// opens it: the SLOT's read of its header, a copy of the SLOT, and an import of such a path. None
// of them waits: a FIFO without a writer held whoever opened it for reading.

#include "vantor/dataset/SlotJsonKeys.h"
#include "vantor/dataset/WyxSlotImpl.h"

#include "support/NonRegularPaths.h"
#include "vantor/dataset/DataSetTestHelpers.h"

namespace
{
using namespace vantor::dataset;
using glorvak::test::NonRegularPath;
using glorvak::test::NonRegularPathCase;
using glorvak::test::ScratchFolder;

// Each case pairs a kind of non-regular path with the name it gets; the link to /dev/zero reaches
// a device, where a read would never end on its own.
const NonRegularPathCase nonRegularWavCases[] = {
    {"a folder named as a WAV", NonRegularPath::folder, "Kick.wav"},
    {"a folder named as a FLAC", NonRegularPath::folder, "Kick.flac"},
    {"a FIFO named as a WAV", NonRegularPath::fifo, "Kick.wav"},
    {"a FIFO named as a FLAC", NonRegularPath::fifo, "Kick.flac"},
    {"a link to /dev/zero named as a WAV", NonRegularPath::linkToDevZero, "Kick.wav"},
};

// A range that the JSON stores for the SLOT, kept even though no WAV header can be read to check
// it against.
constexpr juce::int64 storedWithoutWavStart = 100, storedWithoutWavEnd = 2000;

TEST (SlotWithNonRegularWav, ReadsAsAMissingWavKeepsWhatWasStoredAndIsNotCopied)
{
    for (const auto& c : nonRegularWavCases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder folder, otherFolder;
        const auto samples = getSamplesFolder (folder.get());
        ASSERT_TRUE (samples.createDirectory().wasOk());
        const auto place = samples.getChildFile (c.name);
        ASSERT_TRUE (makeNonRegularPath (c.kind, place));

        WyxSlotFileInfo info;
        // A value set beforehand, so the check below shows that the failed read leaves the info
        // untouched.
        info.sampleCount = 7;
        EXPECT_FALSE (readWavFileInfo (place, info));
        EXPECT_EQ (info.sampleCount, 7);

        // The JSON names the WAV by file name only, and fromVar looks for it in the samples folder
        // of the given folder.
        auto stored = std::make_unique<juce::DynamicObject>();
        stored->setProperty (slotkeys::fileName, c.name);
        stored->setProperty (slotkeys::startSample, storedWithoutWavStart);
        stored->setProperty (slotkeys::endSample, storedWithoutWavEnd);
        auto slot = createSlot();
        slot->fromVar (juce::var (stored.release()), folder.get());

        EXPECT_EQ (slot->getFile(), place);
        EXPECT_EQ (slot->getRange(), juce::Range<juce::int64> (storedWithoutWavStart, storedWithoutWavEnd));
        // No header was read, so the SLOT reports zero samples but keeps the stored range.
        EXPECT_EQ (slot->getFileInfo().sampleCount, 0);
        // Saving still writes the name, so the reference is not lost from the JSON.
        EXPECT_EQ (slot->toVar (0)[slotkeys::fileName].toString(), c.name);

        // A copy into another folder is refused and leaves the copy with no file at all.
        auto copy = createSlot();
        copy->setFolder (otherFolder.get());
        EXPECT_FALSE (copy->copyFrom (slot.get()));
        EXPECT_EQ (copy->getFile(), juce::File());
    }
}

TEST (SlotWithNonRegularWav, AnImportOfOneIsRefusedAndTheSlotKeepsItsSample)
{
    for (const auto& c : nonRegularWavCases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder folder, sources;
        auto slot = createSlot();
        slot->setFolder (folder.get());
        // A real 4800-frame WAV imported first gives the SLOT a sample that the refused import
        // must not replace.
        ASSERT_TRUE (slot->importAudioFile (glorvak::test::writeWav (sources.child ("Snare.wav"), 4800),
                                            nullptr, false));
        const auto sample = slot->getFile();

        const auto source = sources.child (c.name);
        ASSERT_TRUE (makeNonRegularPath (c.kind, source));
        // The output of the refused import is captured and discarded.
        testing::internal::CaptureStdout();
        EXPECT_FALSE (slot->importAudioFile (source, nullptr, false));
        testing::internal::GetCapturedStdout();
        // The SLOT still points at the earlier sample, and that file was not removed.
        EXPECT_EQ (slot->getFile(), sample);
        EXPECT_TRUE (sample.existsAsFile());
    }
}
} // namespace
