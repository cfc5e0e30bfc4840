/*
 * Tests that turn a model folder into a unit folder on a volume and read one back. Export goes
 * through UnitExport::write, which takes the model's JSON, its samples folder and the volume, and
 * returns an error kind that is empty on success. Import goes through UnitImport::read, which
 * rewrites the model folder. Most tests compare snapshots taken before and after to show that a
 * failure changes nothing: a missing or unreadable sample, a cancel at any progress poll, a
 * refused move, a full or read-only drive, or a hostile unit folder. The optional mover argument
 * lets a test refuse one chosen move of the final swap.
 */
#include "vantor/dataset/UnitExport.h"
#include "vantor/dataset/UnitFolder.h"
#include "vantor/dataset/UnitImport.h"

#include "support/NonRegularPaths.h"
#include "support/SmallDrive.h"
#include "support/WholeSetFixtures.h"
#include "vantor/dataset/Leftovers.h"
#include "vantor/dataset/WyxModelImpl.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
using namespace vantor::dataset;
using namespace glorvak::test;

// The trimmed slot below keeps frames 96000 to 192000 of this length, so its copy on the unit has
// 96000 frames while the settings still report the source's 300000.
constexpr int longFrames = 300000;

// A model with a whole file, a trimmed one whose name carries a counter, and a third one of the
// same base name in another BANK.
const std::vector<SlotFixture> modelSlots = {
    {0, 0, "Kick.wav", 4000, 0, -1, "Kick", 12000, -3.5, false, true},
    {0, 2, "Kick(2).wav", longFrames, 96000, 192000, "Long", 9000, 2.0, true},
    {2, 3, "Kick(3).wav", 1000, 0, -1, "Other", 0, 0.0, true},
};

// Loads model.json through WyxModelImpl and returns its var form, which is the input
// UnitExport::write takes; tests that need an edited model change this var before writing.
juce::var modelJsonOf (const juce::File& dataFolder)
{
    WyxModelImpl model;
    model.load (dataFolder.getChildFile ("model/model.json"));
    return model.toVar();
}

// Exports from the model's own samples folder; a null progress means no polls and no way to
// cancel, and tests pass a mover only to refuse one move of the swap.
ErrorKind exportFrom (const juce::File& dataFolder, const juce::File& volume, JobProgress* progress = nullptr,
                      FileSwap::Mover mover = {})
{
    return UnitExport::write (modelJsonOf (dataFolder), dataFolder.getChildFile ("model/samples"), volume,
                              progress, std::move (mover));
}

// What an earlier export and the user left on the volume.
void fillOldUnit (const juce::File& volume)
{
    // Leaves an old unit with hidden entries, visible files the export did not write, and a
    // settings file with favorite 0, so the tests can see what an export keeps and what it
    // replaces.
    const auto unit = UnitFolder::getUnitFolder (volume);
    unit.getChildFile ("01/.keep").create();
    writeSeededWav (unit.getChildFile ("01/old.wav"), 100, 99);
    unit.getChildFile ("notes.txt").replaceWithText ("old notes");
    writeSeededWav (unit.getChildFile ("16/stray.wav"), 100, 98);
    unit.getChildFile (".hidden-folder/inside.txt").create();
    unit.getChildFile ("GLORVAKSETTINGS.json").replaceWithText (R"({"favorite": 0, "bank": []})");
}

// Each test gets a fresh scratch tree: a model with the three slots above and favorite bank 6, and
// a volume holding an old unit.
struct Fixture
{
    Fixture()
    {
        writeModelFolder (data, modelSlots, 6);
        fillOldUnit (volume);
    }

    ScratchFolder scratch;
    // These members are initialised in declaration order, so scratch must stay first: data, volume
    // and unit are all built from it.
    juce::File data = scratch.child ("data");
    juce::File volume = scratch.child ("volume");
    juce::File unit = UnitFolder::getUnitFolder (volume);
};

//==============================================================================
TEST (UnitExport, WritesTheUnitLayoutTrimmedCopiesAndTheSettingsWithoutEditorKeys)
{
    Fixture f;
    // An empty error kind means the export succeeded.
    ASSERT_EQ (exportFrom (f.data, f.volume), "");

    // Hidden entries and folders of the old unit stay, and the visible files it did not write
    // (notes.txt, old.wav, stray.wav) are gone. Bank b goes to folder b + 1, so bank 2 slot 3
    // lands in "03". Folder 16 is the old unit's, now empty.
    juce::StringArray expected{".hidden-folder",
                               ".hidden-folder/inside.txt",
                               "01",
                               "01/.keep",
                               "01/Kick(2).wav",
                               "01/Kick.wav",
                               "03/Kick.wav",
                               "16",
                               "GLORVAKSETTINGS.json"};
    // Adds the bank folders 02 to 15, which exist even with no sample in them.
    for (int i = 2; i <= 15; ++i)
        expected.add (juce::String::formatted ("%02d", i));
    expected.sort (false);
    EXPECT_EQ (pathsOf (snapshotOf (f.unit)), expected);
    // Only the unit folder is left under the maker folder, so no temporary folder of the swap
    // remains.
    EXPECT_EQ (f.volume.getChildFile ("Quorvane").getNumberOfChildFiles (juce::File::findFilesAndDirectories),
               1);

    const auto samples = f.data.getChildFile ("model/samples");
    juce::MemoryBlock source, copied;
    samples.getChildFile ("Kick.wav").loadFileAsData (source);
    f.unit.getChildFile ("01/Kick.wav").loadFileAsData (copied);
    // A slot that plays its whole file is copied byte for byte.
    EXPECT_EQ (copied, source);

    // Range 96000 to 192000 gives 96000 frames, which must equal the source's frames from 96000
    // on.
    const auto trimmed = readFrames (f.unit.getChildFile ("01/Kick(2).wav"));
    EXPECT_EQ (trimmed.getNumSamples(), 96000);
    EXPECT_TRUE (sameFrames (trimmed, readFrames (samples.getChildFile ("Kick(2).wav"), 96000, 96000)));

    const auto json = juce::JSON::parse (f.unit.getChildFile ("GLORVAKSETTINGS.json").loadFileAsString());
    // Only these keys, in this order, are written; keys the editor keeps for itself are left out.
    EXPECT_EQ (keysOf (json), juce::StringArray ({"favorite", "bank"}));
    EXPECT_EQ ((int)json["favorite"], 6);
    ASSERT_EQ (json["bank"].size(), 15);

    // Each slot carries exactly these twelve keys, in this order.
    const juce::StringArray slotKeys{"file_size",       "bpm",         "sample_num",  "time_length",
                                     "beat_length",     "gain",        "channel_num", "is_loop",
                                     "is_dubkick_mode", "slot_number", "file_name",   "slot_name"};
    for (int b = 0; b < 15; ++b)
    {
        const auto bank = json["bank"][b];
        EXPECT_EQ (keysOf (bank), juce::StringArray ({"bank_number", "bank_name", "slot"}));
        EXPECT_EQ ((int)bank["bank_number"], b);

        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ (keysOf (bank["slot"][s]), slotKeys);
            EXPECT_EQ ((int)bank["slot"][s]["slot_number"], s);
        }
    }

    // sample_num and file_size describe the whole source file, 300000 frames, not the 96000-frame
    // trimmed copy.
    const auto long_ = json["bank"][0]["slot"][2];
    EXPECT_EQ (long_["file_name"].toString(), "Kick(2).wav");
    EXPECT_EQ ((juce::int64)long_["sample_num"], longFrames);
    EXPECT_EQ ((juce::int64)long_["file_size"], samples.getChildFile ("Kick(2).wav").getSize());
    EXPECT_EQ (json["bank"][0]["slot"][0]["file_name"].toString(), "Kick.wav");
    // Kick(3).wav is alone in folder 03 and goes out as Kick.wav. Kick(2).wav keeps its counter
    // because Kick.wav is already in folder 01. An empty slot has an empty name.
    EXPECT_EQ (json["bank"][2]["slot"][3]["file_name"].toString(), "Kick.wav");
    EXPECT_EQ (json["bank"][1]["slot"][0]["file_name"].toString(), "");
}

// A name beginning with "~" reads as a home folder to the toolkit's path building; a sample of
// such a name (restored from another system) and a leftover file such as "~lock.txt" on the drive
// stay where they are meant to be.
TEST (UnitExport, NamesBeginningWithATildeStayInsideTheUnitFolder)
{
    ScratchFolder scratch;
    const auto data = scratch.child ("data");
    const auto volume = scratch.child ("volume");
    const auto unit = UnitFolder::getUnitFolder (volume);
    writeModelFolder (data, {{0, 0, "~Loop.wav", 1000}, {1, 0, "~Trim.wav", 1000, 100, 600}});
    fillOldUnit (volume);
    const auto lockFile = getBareChildFile (unit, "~lock.txt"); // getChildFile would read "~" as home
    lockFile.replaceWithText ("left by an editor");

    // The working directory moves to an empty folder, so any file that a "~" name wrongly resolved
    // against it would show up there. It is restored before the first assertion, so a failing
    // check cannot leave it changed for later tests.
    const auto elsewhere = scratch.child ("cwd");
    elsewhere.createDirectory();
    const auto previousCwd = juce::File::getCurrentWorkingDirectory();
    elsewhere.setAsCurrentWorkingDirectory();
    const auto result = exportFrom (data, volume);
    previousCwd.setAsCurrentWorkingDirectory();

    ASSERT_EQ (result, "");
    EXPECT_EQ (pathsOf (snapshotOf (elsewhere)), juce::StringArray()) << "nothing lands outside the unit";
    // The lock file is a visible file the export did not write, so it goes like notes.txt.
    EXPECT_FALSE (lockFile.exists());
    EXPECT_EQ (unit.getChildFile ("01/~Loop.wav").getSize(),
               getBareChildFile (getSamplesFolder (data.getChildFile ("model")), "~Loop.wav").getSize());
    // The range 100 to 600 gives a copy of 500 frames.
    EXPECT_EQ (readFrames (unit.getChildFile ("02/~Trim.wav")).getNumSamples(), 500);

    const auto json = juce::JSON::parse (unit.getChildFile ("GLORVAKSETTINGS.json").loadFileAsString());
    EXPECT_EQ (json["bank"][0]["slot"][0]["file_name"].toString(), "~Loop.wav");
    EXPECT_EQ (json["bank"][1]["slot"][0]["file_name"].toString(), "~Trim.wav");
}

TEST (UnitExport, AMissingSampleOrAFailedSwapLeavesTheUnitUntouched)
{
    Fixture f;
    const auto before = snapshotOf (f.volume);
    // With one sample gone, the export fails before anything on the volume is touched.
    f.data.getChildFile ("model/samples/Kick(3).wav").deleteFile();
    EXPECT_EQ (exportFrom (f.data, f.volume), "notfound");
    EXPECT_EQ (snapshotOf (f.volume), before);

    // Puts the deleted sample back so the move loop below fails only at the chosen move.
    writeModelFolder (f.data, modelSlots, 6);

    // The old unit folder is set aside, then the new one goes in.
    for (int failingMove = 1; failingMove <= 2; ++failingMove)
    {
        SCOPED_TRACE (failingMove);
        int moves = 0;
        // The counter starts at one and refuses exactly that call; because of && the refused move
        // is never tried. With failingMove 2, setting the old unit aside succeeds and installing
        // the new one is refused, yet the old files must end up back in place.
        const auto mover = [&] (const juce::File& from, const juce::File& to)
        { return ++moves != failingMove && FileSwap::moveWithoutOverwriting (from, to); };

        EXPECT_EQ (exportFrom (f.data, f.volume, nullptr, mover), "copy");
        // Only files are compared here; the maker folder check below shows that no temporary
        // folder stays beside the unit.
        EXPECT_EQ (filesOnly (snapshotOf (f.volume)), filesOnly (before));
        EXPECT_EQ (
            f.volume.getChildFile ("Quorvane").getNumberOfChildFiles (juce::File::findFilesAndDirectories),
            1);
    }
}

// A folder, FIFO or device at a WAV's place is a missing sample: nothing waits on it, and the unit
// stays as it was.
TEST (UnitExport, AFolderFifoOrDeviceInPlaceOfASampleIsAMissingSample)
{
    // makeNonRegularPath puts a folder, a FIFO or a link to /dev/zero where the WAV was. A FIFO
    // would block a reader that opened it, so this also checks that the export returns at all.
    for (const auto kind : {NonRegularPath::folder, NonRegularPath::fifo, NonRegularPath::linkToDevZero})
    {
        SCOPED_TRACE ((int)kind);
        Fixture f;
        const auto sample = f.data.getChildFile ("model/samples/Kick(3).wav");
        ASSERT_TRUE (sample.deleteFile());
        ASSERT_TRUE (makeNonRegularPath (kind, sample));
        const auto before = snapshotOf (f.volume);

        EXPECT_EQ (exportFrom (f.data, f.volume), "notfound");
        EXPECT_EQ (snapshotOf (f.volume), before);
    }
}

// A SLOT keeps its name and range while its WAV does not read; what lies at the WAV's place then
// never goes to the unit, whatever range the SLOT holds.
TEST (UnitExport, ASampleThatDoesNotReadAsAWavLeavesTheUnitUntouched)
{
    // A range per case: end -1 plays the whole file, 100 to 500 a part, and 0 to 0 nothing at all.
    struct Case
    {
        const char* range;
        juce::int64 start, end;
    };

    for (const auto& c : {Case{"the whole file", 0, -1}, Case{"a part", 100, 500}, Case{"nothing", 0, 0}})
    {
        SCOPED_TRACE (c.range);
        Fixture f;
        auto slots = modelSlots;
        slots[2].start = c.start;
        slots[2].end = c.end;
        writeModelFolder (f.data, slots, 6);
        // The text starts like a RIFF header but is no WAV; even with an empty range the export
        // must refuse it rather than copy it.
        f.data.getChildFile ("model/samples/Kick(3).wav").replaceWithText ("RIFF? no, only words");
        const auto before = snapshotOf (f.volume);

        EXPECT_EQ (exportFrom (f.data, f.volume), "copy");
        EXPECT_EQ (snapshotOf (f.volume), before);
    }
}

TEST (UnitExport, CancelAtEveryPollLeavesTheUnitUntouched)
{
    Fixture f;
    const auto before = snapshotOf (f.volume);

    // A first run on a throwaway volume counts the polls one full export makes, so the loop below
    // can cancel at each of them in turn.
    CountingProgress dryRun;
    {
        ScratchFolder other;
        ASSERT_EQ (exportFrom (f.data, other.get(), &dryRun), "");
        EXPECT_EQ (dryRun.last(), 1.0);
        EXPECT_FALSE (dryRun.wentBackwards);
    }
    // The count is pinned so that a change in the number of polls is noticed; changing the
    // fixture's samples may change it.
    EXPECT_EQ (dryRun.pollCount(), 62);

    for (int poll = 1; poll <= dryRun.pollCount(); ++poll)
    {
        SCOPED_TRACE (poll);
        // This progress cancels at the given poll, and each cancel must leave the volume exactly
        // as it was.
        CountingProgress cancelling (poll);
        EXPECT_EQ (exportFrom (f.data, f.volume, &cancelling), "cancelled");
        EXPECT_EQ (snapshotOf (f.volume), before);
    }
}

TEST (UnitExport, TheFavoriteIsLimitedBothWays)
{
    // The favorite is clamped to 0..14: 99 becomes 14, -3 becomes 0, and 7 stays 7.
    for (const auto& [stored, expected] : {std::pair{99, 14}, std::pair{-3, 0}, std::pair{7, 7}})
    {
        SCOPED_TRACE (stored);
        Fixture f;
        auto json = modelJsonOf (f.data);
        // The var from modelJsonOf holds a DynamicObject, so the stored favorite can be
        // overwritten before the write.
        json.getDynamicObject()->setProperty ("favorite", stored);
        ASSERT_EQ (UnitExport::write (json, f.data.getChildFile ("model/samples"), f.volume, nullptr), "");
        EXPECT_EQ ((int)juce::JSON::parse (
                       f.unit.getChildFile ("GLORVAKSETTINGS.json").loadFileAsString())["favorite"],
                   expected);

        // The raw value is then written into the unit's settings to show that import clamps it the
        // same way.
        f.unit.getChildFile ("GLORVAKSETTINGS.json")
            .replaceWithText (R"({"favorite": )" + juce::String (stored) + R"(, "bank": []})");
        ASSERT_EQ (UnitImport::read (f.volume, f.data, nullptr), "");
        EXPECT_EQ (
            (int)juce::JSON::parse (f.data.getChildFile ("model/model.json").loadFileAsString())["favorite"],
            expected);
    }
}

//==============================================================================
TEST (UnitImport, AnExportReadBackGivesTheModelWithTrimmedRangesAsWholeFiles)
{
    Fixture f;
    ASSERT_EQ (exportFrom (f.data, f.volume), "");

    // Another model is in place when the unit is read.
    ScratchFolder otherScratch;
    const auto target = otherScratch.child ("data");
    // The target already holds another model, which the import must replace whole.
    writeModelFolder (target, {{5, 1, "Else.wav", 500}});

    CountingProgress progress;
    ASSERT_EQ (UnitImport::read (f.volume, target, &progress), "");
    EXPECT_EQ (progress.last(), 1.0);
    // Only the model folder is left in the target.
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories),
               1); // no temporary folder left

    WyxModelImpl original, imported;
    original.load (f.data.getChildFile ("model/model.json"));
    imported.load (target.getChildFile ("model/model.json"));
    EXPECT_EQ (imported.getFavoriteBank(), 6);
    EXPECT_EQ (wavNames (target.getChildFile ("model/samples")),
               juce::StringArray ({"Kick(2).wav", "Kick(3).wav", "Kick.wav"}));

    for (int b = 0; b < 15; ++b)
    {
        const auto& a = *original.getBankList()[b];
        const auto& c = *imported.getBankList()[b];
        EXPECT_EQ (c.getName(), a.getName());

        for (int s = 0; s < 4; ++s)
        {
            SCOPED_TRACE (juce::String (b) + "/" + juce::String (s));
            const auto* x = a.getSlotList()[s];
            const auto* y = c.getSlotList()[s];
            EXPECT_EQ (y->getName(), x->getName());
            EXPECT_EQ (y->getBpm(), x->getBpm());
            EXPECT_EQ (y->getGainDb(), x->getGainDb());
            EXPECT_EQ (y->isLoop(), x->isLoop());
            EXPECT_EQ (y->isDubkickMode(), x->isDubkickMode());
            EXPECT_EQ (y->getFile() == juce::File(), x->getFile() == juce::File());

            if (x->getFile() == juce::File())
                continue;

            // Whole file plays; its frames are the old range.
            EXPECT_EQ (y->getRange(), juce::Range<juce::int64> (0, x->getRange().getLength()));
            EXPECT_TRUE (
                sameFrames (readFrames (y->getFile()),
                            readFrames (x->getFile(), x->getRange().getStart(), x->getRange().getLength())));
            EXPECT_EQ (y->getOriginalFileName(), y->getFile().getFileName());
            // Every imported slot shows "Kick.wav" as its display name, even where the stored file
            // carries a counter.
            EXPECT_EQ (y->getDisplayFileName(), "Kick.wav");
        }
    }
}

// One hostile or broken unit, with the error kind import must return for it.
struct ImportFault
{
    const char* what;
    // Null means the settings file is removed and none is written.
    const char* settings; // null: no settings file
    const char* expected;
    // Makes the unit folder hostile; outside holds "secret.wav", a valid WAV off the volume.
    std::function<void (const juce::File& unit, const juce::File& outside)> prepare = nullptr;
};

// Removes whatever is at the link's place first, so a folder or file written by the fixture does
// not stop the link from being made.
void linkTo (const juce::File& target, const juce::File& link)
{
    link.getParentDirectory().createDirectory();
    link.deleteRecursively();
    ASSERT_TRUE (target.createSymbolicLink (link, true));
}

// mkfifo creates the pipe with owner read and write; opening it for reading blocks until a writer
// appears, which is what import must avoid.
void makeFifo (const juce::File& file)
{
    file.deleteFile();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
}

// Settings naming secret.wav in bank 0, slot 0; the faults that use it put a link or a FIFO at
// that name.
const char* const namesSecret = R"({"bank": [{"slot": [{"file_name": "secret.wav"}]}]})";

// Faults in the JSON itself give invalidformat; a name that is missing or not a plain file gives
// notfound; a plain file that does not read as a WAV gives invalidformat.
const ImportFault importFaults[] = {
    {"no settings file", nullptr, "notfound"},
    {"settings are no JSON", "{ not json", "invalidformat"},
    {"no BANK array", R"({"favorite": 2})", "invalidformat"},
    {"a BANK is no object", R"({"bank": [3]})", "invalidformat"},
    {"a SLOT is no object", R"({"bank": [{"slot": ["x"]}]})", "invalidformat"},
    {"a name climbs out of its folder", R"({"bank": [{"slot": [{"file_name": "../02/a.wav"}]}]})",
     "invalidformat"},
    {"an absolute name", R"({"bank": [{"slot": [{"file_name": "/etc/passwd"}]}]})", "invalidformat"},
    {"a missing WAV", R"({"bank": [{"slot": [{"file_name": "a.wav"}, {"file_name": "gone.wav"}]}]})",
     "notfound"},
    // The unit's folder hands over plain files only, and never blocks the worker.
    {"a WAV that links to a file elsewhere", namesSecret, "notfound",
     [] (const juce::File& unit, const juce::File& outside)
     { linkTo (outside.getChildFile ("secret.wav"), unit.getChildFile ("01/secret.wav")); }},
    {"a BANK folder that links elsewhere", namesSecret, "notfound",
     [] (const juce::File& unit, const juce::File& outside) { linkTo (outside, unit.getChildFile ("01")); }},
    {"a WAV that is a FIFO", namesSecret, "notfound",
     [] (const juce::File& unit, const juce::File&) { makeFifo (unit.getChildFile ("01/secret.wav")); }},
    {"a settings file that is a FIFO", namesSecret, "notfound",
     [] (const juce::File& unit, const juce::File&)
     { makeFifo (unit.getChildFile ("GLORVAKSETTINGS.json")); }},
    {"a settings file that links elsewhere", namesSecret, "notfound",
     [] (const juce::File& unit, const juce::File& outside)
     {
         // The linked settings are themselves valid, so only refusing the link makes this fail.
         outside.getChildFile ("settings.json").replaceWithText (namesSecret);
         linkTo (outside.getChildFile ("settings.json"), unit.getChildFile ("GLORVAKSETTINGS.json"));
     }},
    {"a WAV that links to a device", R"({"bank": [{"slot": [{"file_name": "zero.wav"}]}]})", "notfound",
     [] (const juce::File& unit, const juce::File&)
     { linkTo (juce::File ("/dev/zero"), unit.getChildFile ("01/zero.wav")); }},
    {"a text file named as a WAV",
     R"({"bank": [{"slot": [{"file_name": "a.wav"}, {"file_name": "text.wav"}]}]})", "invalidformat",
     [] (const juce::File& unit, const juce::File&)
     { unit.getChildFile ("01/text.wav").replaceWithText ("RIFF? no, only words"); }},
};

// Each fault gets a fresh fixture with real WAVs in 01 and 02 and a valid WAV outside the volume.
// Neither the model folder nor the outside folder may change.
TEST (UnitImport, FaultsLeaveTheModelFolderAsItWas)
{
    for (const auto& fault : importFaults)
    {
        SCOPED_TRACE (fault.what);
        Fixture f;
        writeSeededWav (f.unit.getChildFile ("01/a.wav"), 100, 1);
        writeSeededWav (f.unit.getChildFile ("02/a.wav"), 100, 2);
        const auto outside = f.scratch.child ("outside");
        writeSeededWav (outside.getChildFile ("secret.wav"), 100, 3);
        const auto settings = f.unit.getChildFile ("GLORVAKSETTINGS.json");
        settings.deleteFile();

        if (fault.settings != nullptr)
            settings.replaceWithText (fault.settings);

        if (fault.prepare != nullptr)
            fault.prepare (f.unit, outside);

        const auto before = snapshotOf (f.data);
        const auto outsideBefore = snapshotOf (outside);
        EXPECT_EQ (UnitImport::read (f.volume, f.data, nullptr), fault.expected);
        EXPECT_EQ (snapshotOf (f.data), before);
        EXPECT_EQ (snapshotOf (outside), outsideBefore);
    }
}

TEST (UnitImport, ReadsNoMoreThanFifteenBanksOfFourSlots)
{
    Fixture f;
    writeSeededWav (f.unit.getChildFile ("01/a.wav"), 100, 1);
    // Twenty banks of five slots, where only the fifth slot names a WAV.
    juce::String banks;
    for (int b = 0; b < 20; ++b)
        banks << (b > 0 ? "," : "")
              << R"({"bank_name": "B", "slot": [{}, {}, {}, {}, {"file_name": "a.wav"}]})";
    f.unit.getChildFile ("GLORVAKSETTINGS.json").replaceWithText (R"({"bank": [)" + banks + "]}");

    // Only the first 15 banks and their first 4 slots are read, so a.wav is never referenced and
    // no sample is copied.
    ASSERT_EQ (UnitImport::read (f.volume, f.data, nullptr), "");
    const auto json = juce::JSON::parse (f.data.getChildFile ("model/model.json").loadFileAsString());
    EXPECT_EQ (json["bank"].size(), 15);
    EXPECT_EQ (json["bank"][0]["slot"].size(), 4);
    EXPECT_EQ (wavNames (f.data.getChildFile ("model/samples")), juce::StringArray());
}

// The unit reads a FAT drive, where letter case does not matter: a settings file naming a WAV in
// another case than a copy of the folder holds still imports, as the model's own files do.
TEST (UnitImport, ANameInAnotherLetterCaseFindsTheWavInItsBankFolder)
{
    Fixture f;
    writeSeededWav (f.unit.getChildFile ("01/Kick.wav"), 100, 1);
    f.unit.getChildFile ("GLORVAKSETTINGS.json")
        .replaceWithText (R"({"bank": [{"slot": [{"file_name": "KICK.WAV"}]}]})");

    // KICK.WAV finds 01/Kick.wav. The stored name takes the file's own case, and the range ends at
    // the WAV's 100 frames.
    ASSERT_EQ (UnitImport::read (f.volume, f.data, nullptr), "");
    const auto json = juce::JSON::parse (f.data.getChildFile ("model/model.json").loadFileAsString());
    EXPECT_EQ (json["bank"][0]["slot"][0]["file_name"].toString(), "Kick.wav");
    EXPECT_EQ (json["bank"][0]["slot"][0]["end_sample"].toString(), "100");
    EXPECT_EQ (wavNames (f.data.getChildFile ("model/samples")), juce::StringArray ({"Kick.wav"}));
}

TEST (UnitImport, CancelAtEveryPollOrAFailedSwapKeepsTheModelFolder)
{
    Fixture f;
    ASSERT_EQ (exportFrom (f.data, f.volume), "");
    // Another model is put in place so that a cancelled or failed import can be told apart from a
    // finished one.
    writeModelFolder (f.data, {{5, 1, "Else.wav", 500}});
    const auto before = snapshotOf (f.data);

    CountingProgress dryRun;
    {
        ScratchFolder other;
        ASSERT_EQ (UnitImport::read (f.volume, other.get(), &dryRun), "");
    }
    // The import's poll count, pinned like the export's.
    EXPECT_EQ (dryRun.pollCount(), 61);

    for (int poll = 1; poll <= dryRun.pollCount(); ++poll)
    {
        SCOPED_TRACE (poll);
        CountingProgress cancelling (poll);
        EXPECT_EQ (UnitImport::read (f.volume, f.data, &cancelling), "cancelled");
        EXPECT_EQ (snapshotOf (f.data), before);
    }

    // As for export: the first move sets the model folder aside and the second installs the new
    // one, and either refusal must leave the folder as it was.
    for (int failingMove = 1; failingMove <= 2; ++failingMove)
    {
        int moves = 0;
        const auto mover = [&] (const juce::File& from, const juce::File& to)
        { return ++moves != failingMove && FileSwap::moveWithoutOverwriting (from, to); };
        EXPECT_EQ (UnitImport::read (f.volume, f.data, nullptr, mover), "copy");
        EXPECT_EQ (snapshotOf (f.data), before);
    }
}
// Names and values of the unit's file reach the model held to the editor's own limits.
TEST (UnitImport, NamesAndValuesAreHeldToTheLimitsOfTheModel)
{
    Fixture f;
    writeSeededWav (f.unit.getChildFile ("01/a.wav"), 100, 1);
    const auto longName = juce::String::repeatedString ("n", 5000);
    // juce::var keeps these DynamicObjects through reference counts, so the raw new calls are
    // released with the vars.
    auto* slot0 = new juce::DynamicObject();
    slot0->setProperty ("file_name", "a.wav");
    slot0->setProperty ("slot_name", longName);
    // Out of range values: a huge bpm, a gain far above and below the limits, and a loop flag set
    // on slot 0.
    slot0->setProperty ("bpm", 1000000000);
    slot0->setProperty ("gain", 99.0);
    slot0->setProperty ("is_loop", 7);
    slot0->setProperty ("is_dubkick_mode", "yes");
    auto* slot2 = new juce::DynamicObject();
    slot2->setProperty ("is_loop", 1);
    slot2->setProperty ("gain", -1000.0);
    auto* bank = new juce::DynamicObject();
    bank->setProperty ("bank_name", longName);
    bank->setProperty (
        "slot",
        juce::Array<juce::var>{juce::var (slot0), juce::var (new juce::DynamicObject()), juce::var (slot2)});
    auto* root = new juce::DynamicObject();
    root->setProperty ("bank", juce::Array<juce::var>{juce::var (bank)});
    f.unit.getChildFile ("GLORVAKSETTINGS.json").replaceWithText (juce::JSON::toString (juce::var (root)));

    ASSERT_EQ (UnitImport::read (f.volume, f.data, nullptr), "");
    const auto json = juce::JSON::parse (f.data.getChildFile ("model/model.json").loadFileAsString());
    const auto stored = json["bank"][0];
    // Names are cut to 50 characters, bpm is clamped to 99999 and gain to -18 .. 9 dB. A
    // non-numeric "yes" becomes 1, and slot 2 keeps its loop flag.
    EXPECT_EQ (stored["bank_name"].toString(), longName.substring (0, 50));
    EXPECT_EQ (stored["slot"][0]["slot_name"].toString(), longName.substring (0, 50));
    EXPECT_EQ ((int)stored["slot"][0]["bpm"], 99999);
    EXPECT_EQ ((double)stored["slot"][0]["gain"], 9.0);
    EXPECT_EQ ((int)stored["slot"][0]["is_loop"], 0) << "the first two SLOTs play once";
    EXPECT_EQ ((int)stored["slot"][0]["is_dubkick_mode"], 1);
    EXPECT_EQ ((int)stored["slot"][2]["is_loop"], 1);
    EXPECT_EQ ((double)stored["slot"][2]["gain"], -18.0);
}

// A link in the unit's folder is replaced as a file; what it points to stays as it was.
TEST (UnitExport, LinksInTheUnitFolderAreReplacedAndNeverFollowed)
{
    Fixture f;
    const auto outside = f.scratch.child ("outside");
    writeSeededWav (outside.getChildFile ("keep/secret.wav"), 100, 3);
    outside.getChildFile ("notes.txt").replaceWithText ("mine");
    // Bank folder 01 is a link to a folder outside the volume, and 03/notes.txt is a link to a
    // file outside it.
    linkTo (outside.getChildFile ("keep"), f.unit.getChildFile ("01"));
    linkTo (outside.getChildFile ("notes.txt"), f.unit.getChildFile ("03/notes.txt"));
    const auto outsideBefore = snapshotOf (outside);

    ASSERT_EQ (exportFrom (f.data, f.volume), "");
    EXPECT_EQ (snapshotOf (outside), outsideBefore);
    // The link at 01 is replaced by a real folder holding the new copies, and the outside folder
    // is never written through it.
    EXPECT_FALSE (f.unit.getChildFile ("01").isSymbolicLink());
    EXPECT_TRUE (f.unit.getChildFile ("01/Kick.wav").existsAsFile());
    EXPECT_FALSE (f.unit.getChildFile ("03/notes.txt").exists());

    // A linked unit folder would put the whole export somewhere else.
    linkTo (outside, f.volume.getChildFile ("Quorvane/GLORVAK"));
    EXPECT_EQ (exportFrom (f.data, f.volume), "copy");
    EXPECT_EQ (snapshotOf (outside), outsideBefore);
}

// What a killed export or import leaves under "Quorvane" goes before the next one; other names stay.
TEST (UnitFolderLeftovers, TemporaryFoldersOfOursGoBeforeTheNextExportAndNothingElse)
{
    Fixture f;
    const auto maker = UnitFolder::getMakerFolder (f.volume);
    // Folders named .glorvak-tmp, with or without trailing digits, are the export's and import's
    // own temporaries; a letter after the name, a missing dot or another name marks something
    // else.
    for (const auto* name : {".glorvak-tmp", ".glorvak-tmp3"})
        writeSeededWav (maker.getChildFile (name).getChildFile ("01/x.wav"), 10, 1);
    for (const auto* name : {"tmp", ".glorvak-tmpx", "glorvak-tmp", "user.txt"})
        maker.getChildFile (name).replaceWithText ("the user's");
    // A settings temporary with a hex-like suffix goes, while the same prefix with "X" after it
    // stays.
    f.unit.getChildFile (".GLORVAKSETTINGS_temp1a2b3c.json").replaceWithText ("{");
    f.unit.getChildFile (".GLORVAKSETTINGS_tempX.json").replaceWithText ("the user's");

    ASSERT_EQ (exportFrom (f.data, f.volume), "");
    juce::StringArray left;
    for (const auto& child : maker.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        left.add (child.getFileName());
    left.sort (false);
    EXPECT_EQ (left, juce::StringArray ({".glorvak-tmpx", "GLORVAK", "glorvak-tmp", "tmp", "user.txt"}));
    EXPECT_FALSE (f.unit.getChildFile (".GLORVAKSETTINGS_temp1a2b3c.json").exists());
    EXPECT_TRUE (f.unit.getChildFile (".GLORVAKSETTINGS_tempX.json").exists());
}
} // namespace

namespace
{
using namespace vantor::dataset;
using namespace glorvak::test;

// A drive without room for the new unit beside the old one keeps the old unit, whole, and says
// so; a drive mounted read-only is refused before anything on it changes.
TEST (UnitExport, AFullOrReadOnlyDriveKeepsTheOldUnitWhole)
{
    // Two drives: one too small for the new unit beside the old one, and one large enough but
    // mounted read-only.
    enum class Drive
    {
        full,
        readOnly
    };

    for (const auto drive : {Drive::full, Drive::readOnly})
    {
        SCOPED_TRACE (drive == Drive::full ? "full" : "read-only");
        Fixture f;
        // 1200 KiB is assumed too small for the new unit beside the old one, while 16 MiB fits
        // both.
        SmallDrive small (f.scratch.child ("drive"), drive == Drive::full ? 1200 * 1024 : 16 * 1024 * 1024);

        // Mounting needs privileges the test process may not have, so the test is skipped rather
        // than failed.
        if (!small.isMounted())
            GTEST_SKIP() << "this process may not mount a small file system";

        fillOldUnit (small.get());
        const auto before = snapshotOf (small.get());

        if (drive == Drive::readOnly)
        {
            // The drive becomes read-only only after the old unit is written and its snapshot
            // taken.
            ASSERT_TRUE (small.makeReadOnly());
        }

        EXPECT_EQ (exportFrom (f.data, small.get()), "copy");
        EXPECT_EQ (snapshotOf (small.get()), before);
    }
}

// Another program fills the drive once the export has begun to copy: its room was checked up
// front, so only the copies themselves can find the drive full.
class DriveFillingProgress : public JobProgress
{
public:
    // A progress that never cancels and, at the first report above zero, fills the drive it is
    // given.
    explicit DriveFillingProgress (const juce::File& fillerToWrite)
        : filler (fillerToWrite)
    {
    }

    bool threadShouldExit() const override { return false; }

    void setProgress (double value) override
    {
        // Zero is reported before any copy starts, so the fill happens once copying is under way,
        // after any room check made up front.
        if (value <= 0.0 || filled)
            return;

        filled = true;
        juce::FileOutputStream out (filler);
        // A zeroed 64 KiB block is written until a write fails, which leaves the drive full.
        const juce::HeapBlock<char> block (64 * 1024, true);

        while (out.write (block.get(), 64 * 1024))
            ;
    }

    // Lets the test check that the fill really happened before it relies on the result.
    bool filled = false;

private:
    const juce::File filler;
};

TEST (UnitExport, ADriveThatFillsDuringTheExportKeepsTheOldUnitWhole)
{
    Fixture f;
    SmallDrive small (f.scratch.child ("drive"), 16 * 1024 * 1024);

    if (!small.isMounted())
        GTEST_SKIP() << "this process may not mount a small file system";

    fillOldUnit (small.get());
    // Only the maker folder is compared, because filler.bin stays at the drive's root.
    const auto makerFolder = UnitFolder::getUnitFolder (small.get()).getParentDirectory();
    const auto before = snapshotOf (makerFolder);

    DriveFillingProgress filling (small.get().getChildFile ("filler.bin"));
    EXPECT_EQ (exportFrom (f.data, small.get(), &filling), "copy");
    ASSERT_TRUE (filling.filled);

    // The old unit as it was, and nothing of the new one left beside it.
    EXPECT_EQ (snapshotOf (makerFolder), before);
}
} // namespace

namespace
{
// The bar moves with the bytes written, so the long trimmed SLOT takes most of it, and it reaches
// its end only once the new unit is in place; until then the drive holds the old unit.
TEST (UnitExport, TheBarFollowsTheBytesWrittenAndEndsWithTheNewUnitInPlace)
{
    // Records every progress value, along with whether the unit's settings already name
    // Kick(2).wav at that moment, which only the new unit's settings do.
    struct Bar : JobProgress
    {
        explicit Bar (const juce::File& settingsToWatch)
            : settings (settingsToWatch)
        {
        }

        bool threadShouldExit() const override { return false; }

        void setProgress (double value) override
        {
            // loadFileAsString returns an empty string when the file cannot be read, so a moment
            // without a settings file counts as not new.
            const auto isNew = settings.loadFileAsString().contains ("Kick(2).wav");
            reports.push_back ({value, isNew});
        }

        juce::File settings;
        std::vector<std::pair<double, bool>> reports; // the value, and whether the new unit was in
    };

    Fixture f;
    Bar bar (f.unit.getChildFile ("GLORVAKSETTINGS.json"));
    ASSERT_EQ (exportFrom (f.data, f.volume, &bar), "");
    ASSERT_FALSE (bar.reports.empty());

    double largestStep = 0.0;

    // Values must never go down, and the settings must be the new ones exactly at 1.0 and never
    // before.
    for (size_t i = 0; i < bar.reports.size(); ++i)
    {
        const auto [value, isNew] = bar.reports[i];
        const auto previous = i == 0 ? 0.0 : bar.reports[i - 1].first;
        SCOPED_TRACE ("report " + juce::String ((int)i) + ": " + juce::String (value));
        EXPECT_GE (value, previous);
        EXPECT_EQ (isNew, value >= 1.0);
        largestStep = std::max (largestStep, value - previous);
    }

    EXPECT_EQ (bar.reports.back().first, 1.0);
    // 4000 + 96000 + 1000 frames are written, so the trimmed copy is about 0.95 of the bar, which
    // must show up as one step above 0.5.
    EXPECT_GT (largestStep, 0.5) << "the copy of 96000 of the 101000 frames written is most of the work";
}
} // namespace
