/*
 * Tests for a single slot: its value limits, its JSON reading and writing, how it finds, keeps,
 * copies and deletes its WAV, its change broadcasts, and the `splitFileName` helper. Most tests
 * build a `juce::var` object, often writing a real WAV beside it with `slotObjectWithWav`. They
 * pass that object to `fromVar` together with a folder whose samples subfolder holds the WAVs,
 * then check the getters or the object `toVar` writes back. Each test works inside its own
 * `ScratchFolder`, so WAVs and copies never leak between tests.
 */
#include "vantor/dataset/WyxSlotImpl.h"

#include "common/AppInfo.h"
#include "vantor/dataset/DataSetTestHelpers.h"
#include "vantor/dataset/SlotJsonKeys.h"

#include <functional>
#include <limits>

namespace
{
using namespace vantor::dataset;
using glorvak::test::ScratchFolder;
using glorvak::test::writeWav;

// A slot object naming a WAV of the given length in the folder's samples folder.
juce::var slotObjectWithWav (const juce::File& folder, const juce::String& fileName, int frames)
{
    // The WAV is written first, so that when `fromVar` reads the returned object it finds a
    // readable file of exactly `frames` frames and can take its length from it.
    writeWav (getBareChildFile (getSamplesFolder (folder), fileName), frames);
    // Once wrapped in the returned `var`, the reference-counted object is owned by that `var`, so
    // the raw pointer is not deleted here.
    auto* object = new juce::DynamicObject();
    object->setProperty (slotkeys::fileName, fileName);
    return juce::var (object);
}

//==============================================================================
// The same limits hold whether a value comes through a setter or from a file.
struct LimitCase
{
    const char* name;
    // Tempo in hundredths of a beat per minute, as the case names show: 12000 is 120.00 and 4000
    // is 40.00.
    int bpm;
    // Held as a double because the file path stores gain as a JSON number, while the setter
    // receives it narrowed to float.
    double gain;
    // Frame positions given to both paths; the WAV used by every case is 1000 frames long, which
    // is what the range cases clamp against.
    juce::int64 start, end;
    int expectedBpm;
    float expectedGain;
    juce::int64 expectedStart, expectedEnd;
};

// Worked limits: bpm 1 or 150 rises to 4000, bpm 100000 falls to 99999, zero or negative stays 0,
// and gain is held within -18 to +9 dB with NaN read as 0 dB. A range end past 1000 becomes 1000.
// A start past the file is kept, and the end is pulled down only as far as that start, so
// 2000..3000 becomes 2000..2000.
const LimitCase limitCases[] = {
    {"all within limits", 12000, -2.3, 10, 500, 12000, -2.3f, 10, 500},
    {"bpm zero means not set", 0, 0.0, 0, 1000, 0, 0.0f, 0, 1000},
    {"negative bpm means not set", -5, 0.0, 0, 0, 0, 0.0f, 0, 0},
    {"bpm 1 rises to 40.00", 1, 0.0, 0, 0, 4000, 0.0f, 0, 0},
    {"bpm 150 rises to 40.00", 150, 0.0, 0, 0, 4000, 0.0f, 0, 0},
    {"bpm above 999.99", 100000, 0.0, 0, 0, 99999, 0.0f, 0, 0},
    {"gain above +9", 0, 12.0, 0, 0, 0, 9.0f, 0, 0},
    {"gain 20", 0, 20.0, 0, 0, 0, 9.0f, 0, 0},
    {"gain below -18", 0, -30.0, 0, 0, 0, -18.0f, 0, 0},
    {"gain -18 kept", 0, -18.0, 0, 0, 0, -18.0f, 0, 0},
    {"gain +9 kept", 0, 9.0, 0, 0, 0, 9.0f, 0, 0},
    {"gain NaN is 0 dB", 0, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0.0f, 0, 0},
    {"gain infinite", 0, std::numeric_limits<double>::infinity(), 0, 0, 0, 9.0f, 0, 0},
    {"gain infinitely low", 0, -std::numeric_limits<double>::infinity(), 0, 0, 0, -18.0f, 0, 0},
    {"negative start", 0, 0.0, -10, 500, 0, 0.0f, 0, 500},
    {"end before start", 0, 0.0, 800, 200, 0, 0.0f, 800, 800},
    {"end beyond the file", 0, 0.0, 10, 5000, 0, 0.0f, 10, 1000},
    {"start beyond the file", 0, 0.0, 2000, 3000, 0, 0.0f, 2000, 2000},
};

TEST (WyxSlotLimits, SettersAndFileReadingApplyTheSameLimits)
{
    ScratchFolder folder;
    const auto withWav = slotObjectWithWav (folder.get(), "Take.wav", 1000);

    for (const auto& c : limitCases)
    {
        SCOPED_TRACE (c.name);

        // One slot takes the case through its setters, after a `fromVar` has given it the WAV so
        // the range limits see a length.
        auto written = createSlot();
        written->fromVar (withWav, folder.get());
        written->setBpm (c.bpm);
        written->setGainDb ((float)c.gain);
        // The setter gets an end raised to at least the start so the `juce::Range` it is built
        // from is ordered. The file path below gets the raw end, so "end before start" checks that
        // reading also ends at 800.
        written->setRange ({c.start, std::max (c.start, c.end)});

        // The shared object is cloned so each case's properties land on a fresh copy and `withWav`
        // stays as it was for the next case and for the setter slot.
        auto object = withWav.getDynamicObject()->clone();
        object->setProperty (slotkeys::bpm, c.bpm);
        object->setProperty (slotkeys::gain, c.gain);
        object->setProperty (slotkeys::startSample, c.start);
        object->setProperty (slotkeys::endSample, c.end);
        auto read = createSlot();
        read->fromVar (juce::var (object.get()), folder.get());

        // Both slots must come out identical, which is what proves the two paths apply one set of
        // limits.
        for (auto* slot : {written.get(), read.get()})
        {
            EXPECT_EQ (slot->getBpm(), c.expectedBpm);
            EXPECT_FLOAT_EQ (slot->getGainDb(), c.expectedGain);
            EXPECT_EQ (slot->getRange().getStart(), c.expectedStart);
            EXPECT_EQ (slot->getRange().getEnd(), c.expectedEnd);
        }
    }
}

TEST (WyxSlotLimits, AnEmptySlotKeepsItsRangeAtItsStart)
{
    auto slot = createSlot();
    slot->setRange ({100, 200});
    // With no WAV the slot knows no length, so the end cannot pass the start: 100..200 becomes
    // 100..100, and both lengths derived from the range are zero.
    EXPECT_EQ (slot->getRange(), juce::Range<juce::int64> (100, 100));
    EXPECT_EQ (slot->getTimeLength(), 0.0);
    EXPECT_EQ (slot->getBeatLength(), 0.0f);
}

TEST (WyxSlotLimits, NamesAreStoredWhole)
{
    auto slot = createSlot();
    // Two hundred characters followed by trailing spaces check that names are neither cut to a
    // length nor trimmed.
    const auto longName = juce::String::repeatedString ("x", 200) + "  ";
    slot->setName (longName);
    EXPECT_EQ (slot->getName(), longName);
}

TEST (WyxSlotLengths, BeatLengthFollowsRangeRateAndBpm)
{
    ScratchFolder folder;
    auto slot = createSlot();
    // The test WAV reads as 96000 Hz, as another test checks, so 192000 frames last 2 s.
    slot->fromVar (slotObjectWithWav (folder.get(), "Beat.wav", 192000), folder.get());
    slot->setRange ({0, 192000});
    // 12000 is 120.00 bpm, so 2 s holds 2 × 120 / 60 = 4 beats, which is what the beat length must
    // report.
    slot->setBpm (12000);

    EXPECT_DOUBLE_EQ (slot->getTimeLength(), 2.0);
    EXPECT_FLOAT_EQ (slot->getBeatLength(), 4.0f);
}

//==============================================================================
TEST (WyxSlotJson, EmptySlotWritesSixteenKeysInOrder)
{
    auto slot = createSlot();
    // The argument is the slot number written into the object, which the check on `slot_number`
    // reads back as 2.
    const auto object = slot->toVar (2);

    const juce::StringArray expected{
        "file_size",       "bpm",         "sample_num", "start_sample",      "end_sample",
        "time_length",     "beat_length", "gain",       "channel_num",       "is_loop",
        "is_dubkick_mode", "slot_number", "file_name",  "display_file_name", "original_file_name",
        "slot_name"};
    // The key order is compared, not just the key set, so any change to the order in which `toVar`
    // adds properties fails here.
    EXPECT_EQ (glorvak::test::keysOf (object), expected);
    EXPECT_EQ ((int)object[slotkeys::slotNumber], 2);
    EXPECT_EQ ((int)object[slotkeys::fileSize], 0);
    EXPECT_EQ (object[slotkeys::fileName].toString(), "");

    ScratchFolder folder;
    auto read = createSlot();
    // Going through text shows that an empty `file_name` reads back as no file at all rather than
    // as the samples folder, and the slot still writes all 16 keys.
    read->fromVar (juce::JSON::parse (juce::JSON::toString (object)), folder.get());
    EXPECT_EQ (read->getFile(), juce::File());
    EXPECT_EQ (read->toVar (2).getDynamicObject()->getProperties().size(), 16);
}

TEST (WyxSlotJson, FullSlotSurvivesTheTextRoundTrip)
{
    ScratchFolder folder;
    auto slot = createSlot();
    slot->fromVar (slotObjectWithWav (folder.get(), "Loop.wav", 48000), folder.get());
    slot->setName (juce::String::fromUTF8 ("Caf\xc3\xa9 loop"));
    slot->setBpm (12345);
    slot->setRange ({100, 40000});
    slot->setGainDb (-2.3f);
    slot->setLoop (true);
    slot->setDubkickMode (true);

    // Fifteen decimal places let the double that holds the widened -2.3f print with enough digits
    // to parse back to the same float.
    const auto text = juce::JSON::toString (slot->toVar (1), false, 15);
    auto read = createSlot();
    read->fromVar (juce::JSON::parse (text), folder.get());

    EXPECT_EQ (read->getName(), slot->getName());
    EXPECT_EQ (read->getBpm(), 12345);
    EXPECT_EQ (read->getRange(), juce::Range<juce::int64> (100, 40000));
    EXPECT_EQ (read->getGainDb(), -2.3f); // the float survives its widening to double exactly
    EXPECT_TRUE (read->isLoop());
    EXPECT_TRUE (read->isDubkickMode());
    EXPECT_EQ (read->getFile(), slot->getFile());
    EXPECT_EQ (read->getDisplayFileName(), "Loop.wav");
    EXPECT_EQ (read->getFileInfo().sampleCount, 48000);
    // Two channels and 96000 Hz are what `writeWav` produces; the file size is compared with the
    // disk rather than a fixed number.
    EXPECT_EQ (read->getFileInfo().channelCount, 2);
    EXPECT_EQ (read->getFileInfo().sampleRate, 96000.0);
    EXPECT_EQ (read->getFileInfo().fileSize, slot->getFile().getSize());
}

TEST (WyxSlotJson, ReadsValuesOfOtherTypesAsJuceConvertsThem)
{
    ScratchFolder folder;
    // Each value has another JSON type than the slot writes: bpm is a string, `is_loop` a bool,
    // `is_dubkick_mode` the string "0", and `slot_name` a number.
    const auto object = juce::JSON::parse (R"({"bpm": "12000", "is_loop": true, "is_dubkick_mode": "0",
                                              "file_name": "Gone.wav", "slot_name": 5})");
    auto slot = createSlot();
    slot->fromVar (object, folder.get());

    EXPECT_EQ (slot->getBpm(), 12000);
    EXPECT_TRUE (slot->isLoop());
    EXPECT_FALSE (slot->isDubkickMode());
    // The conversions follow `juce::var`: the string "12000" reads as 12000, the string "0" as
    // false, and the number 5 as the name "5".
    EXPECT_EQ (slot->getName(), "5");
    EXPECT_EQ (slot->getDisplayFileName(), "Gone.wav");
    // With no `display_file_name` or `original_file_name` in the object, both fall back to the
    // stored file name.
    EXPECT_EQ (slot->getOriginalFileName(), "Gone.wav");
}

TEST (WyxSlotJson, MissingWavKeepsItsNameWithZeroInformation)
{
    ScratchFolder folder;
    auto slot = createSlot();
    // The stored `sample_num` and `file_size` are not taken on trust: with no WAV on disk they are
    // written back as zero, while the name is kept.
    slot->fromVar (juce::JSON::parse (R"({"file_name": "Gone.wav", "sample_num": 500, "file_size": 9})"),
                   folder.get());

    // Even though the WAV is missing, the slot still points at its place in the samples folder, so
    // the file is found again if it returns.
    EXPECT_EQ (slot->getFile(), getSamplesFolder (folder.get()).getChildFile ("Gone.wav"));
    const auto written = slot->toVar (0);
    EXPECT_EQ (written[slotkeys::fileName].toString(), "Gone.wav");
    EXPECT_EQ ((int)written[slotkeys::fileSize], 0);
    EXPECT_EQ ((int)written[slotkeys::sampleNum], 0);
    EXPECT_EQ ((int)written[slotkeys::channelNum], 0);
}

//==============================================================================
// A WAV that does not read at a start (moved away a while, on a disk not mounted yet, damaged)
// takes nothing of its SLOT with it: the saves in between write back what was stored, and the
// range meets the WAV's length only once the WAV reads again.

// A slot object as a save leaves it, its WAV of 72000 frames then read.
juce::var storedSlotObject()
{
    // Time length here is (72000 − 9600) / 96000 = 0.65 s, matching the 96000 Hz rate of the test
    // WAVs; the slot keeps its own values and recomputes these when the WAV reads.
    return juce::JSON::parse (R"({"file_size": 432044, "bpm": 12345, "sample_num": 72000,
        "start_sample": 9600, "end_sample": 72000, "time_length": 0.65, "beat_length": 1.3,
        "gain": -2.299999952316284, "channel_num": 2, "is_loop": 1, "is_dubkick_mode": 1,
        "slot_number": 3, "file_name": "Take(2).wav", "display_file_name": "Take.wav",
        "original_file_name": "My Take (3).aif", "slot_name": "Kept"})");
}

void expectStoredSettings (const WyxSlot& slot, const juce::File& folder, juce::Range<juce::int64> range)
{
    // The stored name `Take(2).wav` is the disk name, while `display_file_name` and
    // `original_file_name` keep the names shown to the user and imported from.
    EXPECT_EQ (slot.getFile(), getSamplesFolder (folder).getChildFile ("Take(2).wav"));
    EXPECT_EQ (slot.getDisplayFileName(), "Take.wav");
    EXPECT_EQ (slot.getOriginalFileName(), "My Take (3).aif");
    EXPECT_EQ (slot.getName(), "Kept");
    EXPECT_EQ (slot.getBpm(), 12345);
    EXPECT_EQ (slot.getGainDb(), -2.3f);
    EXPECT_TRUE (slot.isLoop());
    EXPECT_TRUE (slot.isDubkickMode());
    EXPECT_EQ (slot.getRange().getStart(), range.getStart());
    EXPECT_EQ (slot.getRange().getEnd(), range.getEnd());
}

struct UnreadableWav
{
    const char* name;
    // Called once the samples folder exists, to place at the WAV's path whatever the case needs:
    // nothing, an empty file, text, a truncated WAV or a directory.
    std::function<void (const juce::File&)> leave; // what lies at the WAV's place at the start
};

const UnreadableWav unreadableWavs[] = {
    {"moved away", [] (const juce::File&) {}},
    {"empty", [] (const juce::File& wav) { wav.create(); }},
    {"not a WAV", [] (const juce::File& wav) { wav.replaceWithText ("RIFF? no, only words"); }},
    {"a WAV cut inside its header",
     [] (const juce::File& wav)
     {
         const auto whole = glorvak::test::writeWav (wav.getSiblingFile ("whole.wav"), 72000);
         juce::MemoryBlock bytes;
         whole.loadFileAsData (bytes);
         // Keeping only the first 30 bytes of a full WAV gives a file that starts like a WAV but
         // ends inside its header.
         wav.replaceWithData (bytes.getData(), 30);
         whole.deleteFile();
     }},
    {"a folder of its name", [] (const juce::File& wav) { wav.createDirectory(); }},
};

TEST (WyxSlotJson, AWavThatDoesNotReadKeepsEverythingStoredUntilItReadsAgain)
{
    for (const auto& c : unreadableWavs)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto wav = getSamplesFolder (folder.get()).getChildFile ("Take(2).wav");
        // The samples folder is made first so each `leave` can create its file or directory at the
        // WAV's path.
        wav.getParentDirectory().createDirectory();
        c.leave (wav);

        auto slot = createSlot();
        slot->fromVar (storedSlotObject(), folder.get());
        // Unlike a slot with no file, whose end is pulled to its start, a slot naming an
        // unreadable WAV keeps its stored range whole, since no length is known to limit it.
        expectStoredSettings (*slot, folder.get(), {9600, 72000});
        EXPECT_EQ (slot->getTimeLength(), 0.0);
        EXPECT_EQ (slot->getBeatLength(), 0.0f);

        // Saved and read again at a second start with the WAV still not there.
        const auto saved = juce::JSON::toString (slot->toVar (3), false, 15);
        const auto written = juce::JSON::parse (saved);
        EXPECT_EQ ((juce::int64)written[slotkeys::startSample], 9600);
        EXPECT_EQ ((juce::int64)written[slotkeys::endSample], 72000);
        EXPECT_EQ (written[slotkeys::fileName].toString(), "Take(2).wav");
        // Frame count, size and time length are written as zero because the WAV did not read,
        // while the range and name are written back as stored.
        EXPECT_EQ ((juce::int64)written[slotkeys::sampleNum], 0);
        EXPECT_EQ ((juce::int64)written[slotkeys::fileSize], 0);
        EXPECT_EQ ((double)written[slotkeys::timeLength], 0.0);

        auto again = createSlot();
        again->fromVar (written, folder.get());
        expectStoredSettings (*again, folder.get(), {9600, 72000});

        // The WAV is back: the stored range plays, and its times are those of the WAV.
        wav.deleteRecursively();
        glorvak::test::writeWav (wav, 72000);
        auto back = createSlot();
        back->fromVar (written, folder.get());
        expectStoredSettings (*back, folder.get(), {9600, 72000});
        EXPECT_EQ (back->getFileInfo().sampleCount, 72000);
        EXPECT_DOUBLE_EQ (back->getTimeLength(), 0.65);
        // 0.65 s at 123.45 bpm gives 0.65 × 123.45 / 60 beats, computed from the WAV now read
        // rather than from the stored `beat_length`.
        EXPECT_FLOAT_EQ (back->getBeatLength(), (float)(0.65 * 123.45 / 60.0));

        // A shorter WAV in its place: now that its length is known, the range ends there.
        glorvak::test::writeWav (wav, 50000);
        auto shorter = createSlot();
        shorter->fromVar (written, folder.get());
        // With the length now known as 50000, the stored end of 72000 is limited to it, while the
        // start stays 9600.
        expectStoredSettings (*shorter, folder.get(), {9600, 50000});
    }
}

// Data written on a case-insensitive system may name its WAV in another case than the disk holds:
// the SLOT finds it, and the next save stores the disk's name.
TEST (WyxSlotJson, NameInAnotherLetterCaseFindsTheWavOnDisk)
{
    ScratchFolder folder;
    const auto samples = getSamplesFolder (folder.get());
    writeWav (samples.getChildFile ("Kick.wav"), 300);
    writeWav (samples.getChildFile ("snare.wav"), 200);
    writeWav (samples.getChildFile ("SNARE.wav"), 100);

    struct Case
    {
        const char* stored;
        const char* found; // empty: missing
        int frames;
    };

    for (const auto& c :
         {Case{"kick.WAV", "Kick.wav", 300}, Case{"Kick.wav", "Kick.wav", 300},
          Case{"snare.wav", "snare.wav", 200}, Case{"Snare.wav", "SNARE.wav", 100}, Case{"kick2.wav", "", 0}})
    {
        SCOPED_TRACE (c.stored);
        auto slot = createSlot();
        auto* object = new juce::DynamicObject();
        object->setProperty (slotkeys::fileName, juce::String (c.stored));
        slot->fromVar (juce::var (object), folder.get());

        // An empty `found` marks a missing WAV, for which the slot keeps the stored spelling.
        const juce::String expectedName (*c.found != 0 ? c.found : c.stored);
        EXPECT_EQ (slot->getFile(), samples.getChildFile (expectedName));
        EXPECT_EQ (slot->getFileInfo().sampleCount, c.frames);
        // The name written back is the one found on disk, so a later save stores that spelling.
        EXPECT_EQ (slot->toVar (0)[slotkeys::fileName].toString(), expectedName);
    }
}

TEST (WyxSlotJson, ObjectsOfTheWrongTypeGiveAnEmptySlotWithItsFolder)
{
    ScratchFolder folder;

    for (const auto& value :
         {juce::var(), juce::var (3), juce::var ("text"), juce::var (juce::Array<juce::var>())})
    {
        auto slot = createSlot();
        slot->setName ("before");
        // Every non-object value returns an empty string from `fromVar` and clears what the slot
        // held before, including the name set just above.
        EXPECT_EQ (slot->fromVar (value, folder.get()), juce::String());
        EXPECT_EQ (slot->getName(), "");
        EXPECT_EQ (slot->getFile(), juce::File());
    }
}

//==============================================================================
// A stored name is used only as a bare name inside the samples folder; nothing elsewhere is ever
// deleted or copied because a file said so.
TEST (WyxSlotJson, NamesThatLeaveTheSamplesFolderAreRefused)
{
    ScratchFolder folder;
    const auto victim = writeWav (folder.child ("victim.wav"), 100);
    const auto homeVictim = writeWav (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("victim.wav"), 100);

    // Each name either climbs out of the samples folder, is absolute, points into a subfolder,
    // uses a separator of either kind or a tilde path, or is empty. Every one must give no file
    // while the rest of the object is still read.
    const char* hostile[] = {
        "../victim.wav",  "..",           ".", "/etc/passwd", "samples/../../victim.wav", "sub/victim.wav",
        "..\\victim.wav", "~/victim.wav", ""};

    for (const auto* name : hostile)
    {
        SCOPED_TRACE (name);
        auto object = new juce::DynamicObject();
        object->setProperty (slotkeys::fileName, juce::String (name));
        object->setProperty (slotkeys::slotName, "kept");

        auto slot = createSlot();
        slot->fromVar (juce::var (object), folder.get());
        EXPECT_EQ (slot->getFile(), juce::File());
        EXPECT_EQ (slot->getName(), "kept");

        // Cloning into another folder must not copy anything, since the slot holds no file.
        auto copy = slot->clone (folder.child ("elsewhere"));
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->getFile(), juce::File());

        // `clear` deletes a slot's WAV, so this checks that a refused name never turns into a
        // deletion in the scratch folder or the home directory.
        slot->clear();
        EXPECT_TRUE (victim.existsAsFile());
        EXPECT_TRUE (homeVictim.existsAsFile());
    }

    // The home-directory WAV lies outside the scratch folder, so it is removed by hand.
    homeVictim.deleteFile();
}

TEST (WyxSlotJson, UnusualButBareNamesAreAccepted)
{
    ScratchFolder folder;

    // These names start with a tilde or dots, or hold spaces and brackets, but contain no
    // separator, so each stays a bare name inside the samples folder.
    for (const auto* name : {"~tilde.wav", "~root", "~", "..dots.wav", "a b (2).wav"})
    {
        SCOPED_TRACE (name);
        auto slot = createSlot();
        slot->fromVar (slotObjectWithWav (folder.get(), name, 64), folder.get());
        EXPECT_EQ (slot->getFile().getParentDirectory(), getSamplesFolder (folder.get()));
        EXPECT_EQ (slot->getFile().getFileName(), juce::String (name));
        EXPECT_EQ (slot->getFileInfo().sampleCount, 64);
    }
}

//==============================================================================
TEST (WyxSlotCopy, SlotWithoutFileDeletesTheTargetsWavAndTakesTheValues)
{
    ScratchFolder folder;
    auto target = createSlot();
    target->fromVar (slotObjectWithWav (folder.get(), "Old.wav", 100), folder.get());
    const auto oldWav = target->getFile();

    auto source = createSlot();
    source->setName ("No file");
    source->setBpm (9000);
    source->setGainDb (3.0f);
    source->setLoop (true);
    source->setDubkickMode (true);

    // A source without a file makes the target delete its own WAV and take the source's values,
    // not just keep the old WAV beside new settings.
    ASSERT_TRUE (target->copyFrom (source.get()));
    EXPECT_FALSE (oldWav.exists());
    EXPECT_EQ (target->getFile(), juce::File());
    EXPECT_EQ (target->getName(), "No file");
    EXPECT_EQ (target->getBpm(), 9000);
    EXPECT_EQ (target->getGainDb(), 3.0f);
    EXPECT_TRUE (target->isLoop());
    EXPECT_TRUE (target->isDubkickMode());
}

TEST (WyxSlotCopy, CopiesTheWavUnderAUniqueNameAndDerivesTheDisplayName)
{
    ScratchFolder folder;
    auto source = createSlot();
    source->fromVar (slotObjectWithWav (folder.child ("a"), "Kick(2).wav", 300), folder.child ("a"));
    source->setRange ({10, 200});

    auto copy = source->clone (folder.child ("b"));
    ASSERT_NE (copy, nullptr);
    // The copy drops the trailing "(2)" through `splitFileName`, so it lands as `Kick.wav`. Its
    // display name follows, and its original file name records the source's file name.
    EXPECT_EQ (copy->getFile(), getSamplesFolder (folder.child ("b")).getChildFile ("Kick.wav"));
    EXPECT_EQ (copy->getDisplayFileName(), "Kick.wav");
    EXPECT_EQ (copy->getOriginalFileName(), "Kick(2).wav");
    EXPECT_EQ (copy->getRange(), juce::Range<juce::int64> (10, 200));
    EXPECT_EQ (copy->getFileInfo().sampleCount, 300);
    EXPECT_TRUE (source->getFile().existsAsFile());

    // `Kick.wav` is now taken in folder "b", so a second clone gets the next free numbered name,
    // `Kick(2).wav`.
    auto second = source->clone (folder.child ("b"));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getFile().getFileName(), "Kick(2).wav");
}

TEST (WyxSlotCopy, FailedCopyLeavesTheTargetAsItWas)
{
    ScratchFolder folder;
    auto target = createSlot();
    target->fromVar (slotObjectWithWav (folder.get(), "Mine.wav", 100), folder.get());
    target->setName ("mine");

    auto source = createSlot();
    source->fromVar (slotObjectWithWav (folder.child ("other"), "Lost.wav", 100), folder.child ("other"));
    // The source still names `Lost.wav`, but the file is gone, so the copy has nothing to read.
    source->getFile().deleteFile();

    // Both failures, a missing source WAV and a null source, must return false and leave the
    // target's name, WAV and samples folder untouched.
    EXPECT_FALSE (target->copyFrom (source.get()));
    EXPECT_FALSE (target->copyFrom (nullptr));
    EXPECT_EQ (target->getName(), "mine");
    EXPECT_TRUE (target->getFile().existsAsFile());
    EXPECT_EQ (glorvak::test::wavNamesIn (getSamplesFolder (folder.get())), juce::StringArray{"Mine.wav"});
}

TEST (WyxSlotCopy, CopyOfItselfKeepsOneWav)
{
    ScratchFolder folder;
    auto slot = createSlot();
    slot->fromVar (slotObjectWithWav (folder.get(), "Self.wav", 100), folder.get());

    // Copying from itself must not delete the WAV it is about to copy; the samples folder keeps
    // exactly one file.
    ASSERT_TRUE (slot->copyFrom (slot.get()));
    EXPECT_TRUE (slot->getFile().existsAsFile());
    EXPECT_EQ (glorvak::test::wavNamesIn (getSamplesFolder (folder.get())).size(), 1);
}

TEST (WyxSlotCopy, TemporaryCopyTakesItsWavWithItAndModelSlotsDoNot)
{
    ScratchFolder folder;
    auto slot = createSlot();
    slot->fromVar (slotObjectWithWav (folder.get(), "Clip.wav", 100), folder.get());

    // A temporary clone copies its WAV into the application temp folder and owns it, so destroying
    // the clone deletes the copy.
    auto temporary = slot->cloneToTemp();
    ASSERT_NE (temporary, nullptr);
    const auto temporaryWav = temporary->getFile();
    EXPECT_TRUE (temporaryWav.isAChildOf (common::AppInfo::getTempFolder()));
    EXPECT_TRUE (temporaryWav.existsAsFile());

    temporary = nullptr;
    EXPECT_FALSE (temporaryWav.exists());

    const auto modelWav = slot->getFile();
    // A slot made by `createSlot` does not delete its WAV when destroyed; removing model WAVs is
    // left to the model's clean-up after a save.
    slot = nullptr;
    EXPECT_TRUE (modelWav.existsAsFile());
}

TEST (WyxSlotFiles, ClearDeletesTheWavAndKeepsTheFolderResetKeepsTheWav)
{
    ScratchFolder folder;
    auto slot = createSlot();
    slot->fromVar (slotObjectWithWav (folder.get(), "A.wav", 100), folder.get());
    const auto wav = slot->getFile();

    // `reset` only lets go of the WAV, which stays on disk, while `clear` below deletes it.
    slot->reset();
    EXPECT_TRUE (wav.existsAsFile());
    EXPECT_EQ (slot->getFile(), juce::File());

    slot->fromVar (slotObjectWithWav (folder.get(), "A.wav", 100), folder.get());
    slot->clear();
    EXPECT_FALSE (wav.exists());

    // The folder survived clear: a copy lands in it.
    auto source = createSlot();
    source->fromVar (slotObjectWithWav (folder.child ("x"), "B.wav", 100), folder.child ("x"));
    // After `clear` the slot still knows its folder, so the copy is written into that folder's
    // samples subfolder.
    ASSERT_TRUE (slot->copyFrom (source.get()));
    EXPECT_EQ (slot->getFile().getParentDirectory(), getSamplesFolder (folder.get()));
}

TEST (WyxSlotFiles, EverySetterBroadcasts)
{
    auto slot = createSlot();
    int changes = 0;
    struct Counter : juce::ChangeListener
    {
        int& count;
        explicit Counter (int& c)
            : count (c)
        {
        }
        // Change messages are delivered asynchronously on the message thread, which is why each
        // setter's count is awaited by pumping messages.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } counter (changes);
    slot->addChangeListener (&counter);

    // The values passed are plain defaults; the test expects one broadcast after each call
    // regardless.
    const std::function<void()> setters[] = {
        [&] { slot->setName (""); },    [&] { slot->setBpm (0); },
        [&] { slot->setRange ({}); },   [&] { slot->setGainDb (0.0f); },
        [&] { slot->setLoop (false); }, [&] { slot->setDubkickMode (false); }};

    for (const auto& set : setters)
    {
        const auto before = changes;
        set();
        EXPECT_TRUE (glorvak::test::pumpMessagesUntil ([&] { return changes > before; }));
    }

    // The listener is removed before `counter` goes out of scope, which happens before `slot` is
    // destroyed, so the slot never keeps a pointer to a dead listener.
    slot->removeChangeListener (&counter);
}

//==============================================================================
struct SplitCase
{
    const char* input;
    const char* base;
    const char* extension;
};

// Only a bracketed number at the end of the base is dropped, with the spaces around it, so
// "Kick(2)(3)" keeps "(2)" and "Take (live)" stays whole. "(3)" alone is kept because dropping it
// would leave no base. A 15-digit number is dropped like any other. "Odd." gives an empty
// extension, and leading spaces go only when a number is dropped.
const SplitCase splitCases[] = {
    {"Kick (2).wav", "Kick", ".wav"},
    {"Kick(2)(3).aif", "Kick(2)", ".aif"},
    {"Loop.final.flac", "Loop.final", ".flac"},
    {"Take (live).mp3", "Take (live)", ".mp3"},
    {"README", "README", ""},
    {"(3).wav", "(3)", ".wav"},
    {"Kick (12).mp3", "Kick", ".mp3"},
    {"Take(123456789012345).wav", "Take", ".wav"},
    {"Odd.", "Odd", ""},
    {"  Pad  (7).wav", "Pad", ".wav"},
    {"  Pad  .wav", "  Pad  ", ".wav"},
};

TEST (SplitFileName, SplitsExtensionAndDropsATrailingNumber)
{
    for (const auto& c : splitCases)
    {
        SCOPED_TRACE (c.input);
        const auto split = splitFileName (c.input);
        EXPECT_EQ (split.base, juce::String (c.base));
        EXPECT_EQ (split.extension, juce::String (c.extension));
    }
}
} // namespace
