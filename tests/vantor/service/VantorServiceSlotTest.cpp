/*
 * Tests the service's slot editing: assigning audio within length limits, the loop rule, BPM and
 * beat limits, range edits that keep a minimum length inside the file, the BPM calculation mode
 * with its saved state, gain, renaming, calls made without collaborators, and the export dialog.
 * ReaderStubSlot wraps a real model SLOT and lets createReader report a chosen rate and length
 * while forwarding everything else to it. ScopedReaderStub swaps such a stub into a bank and puts
 * the real SLOT back when it goes out of scope. Each test drives the service and then checks that
 * the model SLOT and every view (slot rows, pads, detail, bank rows) agree.
 */
#include "vantor/service/ServiceFixture.h"

#include "vantor/service/BpmMath.h"

#include <limits>

namespace
{
using namespace glorvak::test;
using vantor::service::BpmMath;

//==============================================================================
// A SLOT whose reader reports what a test asks for, so lengths of half an hour need no such file.
// Everything else is the model's own SLOT.
class ReaderStubSlot : public WyxSlot
{
public:
    // realSlot is moved into inner. rate and frames are what createReader reports, and opens set
    // to false makes createReader fail.
    ReaderStubSlot (WyxSlot::Ptr realSlot, double rate, juce::int64 frames, bool opens)
        : inner (std::move (realSlot))
        , reportedRate (rate)
        , reportedFrames (frames)
        , readerOpens (opens)
    {
    }

    std::unique_ptr<common::AudioFileTools::OpenedAudioFile>
    createReader (const juce::File&, common::AudioFileTools::AudioFileInfo* info) override
    {
        // Returning no reader is how the "no reader opens the file" case is produced; the service
        // must then refuse without importing.
        if (!readerOpens)
            return nullptr;

        *info = syntheticInfo (reportedRate, reportedFrames);
        // info is written without a null check, so callers must pass one. The reader itself holds
        // only 10 frames; jmax keeps its rate at 1 or more when the reported rate is 0 or
        // fractional below 1.
        return openSynthetic (juce::jmax (1, (int)reportedRate), 10);
    }

    // The import itself is the real one, over a short stand-in of the reported audio.
    bool importFromReader (std::unique_ptr<common::AudioFileTools::OpenedAudioFile>& reader,
                           const juce::File& source, const common::AudioFileTools::AudioFileInfo&,
                           bool copyOnly) override
    {
        // Counted so a test can see whether the length checks let the import through; they run
        // before this point.
        ++imports;
        // The reported length is replaced by 4800 frames at 96000 Hz (0.05 s), so the real import
        // only writes a small file even for the 1800 s case.
        reader = openSynthetic (96000, 4800);
        return inner->importFromReader (reader, source, syntheticInfo (96000, 4800), copyOnly);
    }

    // These overrides all forward to inner, so apart from reading, the stub behaves exactly like
    // the model's own SLOT.
    juce::String getName() const override { return inner->getName(); }
    void setName (const juce::String& name) override { inner->setName (name); }
    int getBpm() const override { return inner->getBpm(); }
    void setBpm (int bpm) override { inner->setBpm (bpm); }
    juce::Range<juce::int64> getRange() const override { return inner->getRange(); }
    void setRange (const juce::Range<juce::int64>& range) override { inner->setRange (range); }
    double getTimeLength() const override { return inner->getTimeLength(); }
    float getBeatLength() const override { return inner->getBeatLength(); }
    float getGainDb() const override { return inner->getGainDb(); }
    void setGainDb (float db) override { inner->setGainDb (db); }
    bool isLoop() const override { return inner->isLoop(); }
    void setLoop (bool loop) override { inner->setLoop (loop); }
    bool isDubkickMode() const override { return inner->isDubkickMode(); }
    void setDubkickMode (bool on) override { inner->setDubkickMode (on); }
    juce::File getFile() const override { return inner->getFile(); }
    juce::String getDisplayFileName() const override { return inner->getDisplayFileName(); }
    juce::String getOriginalFileName() const override { return inner->getOriginalFileName(); }
    const vantor::dataset::WyxSlotFileInfo& getFileInfo() const override { return inner->getFileInfo(); }
    bool importAudioFile (const juce::File& source, common::AudioFileTools::AudioFileInfo* info,
                          bool copyOnly) override
    {
        return inner->importAudioFile (source, info, copyOnly);
    }
    bool copyFrom (const WyxSlot* other) override { return inner->copyFrom (other); }
    Ptr clone (const juce::File& folder) const override { return inner->clone (folder); }
    Ptr cloneToTemp() const override { return inner->cloneToTemp(); }
    void reset() override { inner->reset(); }
    void clear() override { inner->clear(); }
    void setFolder (const juce::File& folder) override { inner->setFolder (folder); }
    juce::String fromVar (const juce::var& object, const juce::File& folder) override
    {
        return inner->fromVar (object, folder);
    }
    juce::var toVar (int slotNumber) const override { return inner->toVar (slotNumber); }

    // Holding the real SLOT keeps it alive while the stub sits in its place in the list.
    WyxSlot::Ptr inner;
    double reportedRate;
    juce::int64 reportedFrames;
    bool readerOpens;
    // Starts at 0 for each stub; every ScopedReaderStub makes a fresh stub.
    int imports = 0;
};

// Puts a stub in place of a model SLOT for one test and the real SLOT back afterwards.
class ScopedReaderStub
{
public:
    ScopedReaderStub (WyxBank& bankToUse, int index, double rate, juce::int64 frames, bool opens = true)
        : bank (bankToUse)
        , slotIndex (index)
        , original (bank.getSlotList().slots[index])
    {
        // The reference-counted pointer keeps the stub alive for the scope even after the list
        // lets go of it.
        stub = new ReaderStubSlot (original, rate, frames, opens);
        bank.getSlotList().slots.set (slotIndex, stub.get());
    }

    // Restoring the original before the next loop iteration means each case starts from the real
    // SLOT, not from an earlier stub.
    ~ScopedReaderStub() { bank.getSlotList().slots.set (slotIndex, original); }

    WyxBank& bank;
    int slotIndex;
    WyxSlot::Ptr original;
    // Kept so a test can read stub->imports.
    juce::ReferenceCountedObjectPtr<ReaderStubSlot> stub;
};

using VantorServiceSlots = ServiceFixture;

//==============================================================================
TEST_F (VantorServiceSlots, AssignAudioKeepsTheLengthLimits)
{
    struct Case
    {
        const char* what;
        double rate;
        juce::int64 frames;
        bool opens;
        bool expected;
        // Cases that expect no message use 0; any other value must arrive exactly once as an
        // error.
        int code; // 0: no message
    };

    // Worked limits: 8000 * 1800 frames at 8000 Hz is exactly 1800 s and is accepted, while 8 more
    // frames add 0.001 s and are refused. At 48000 Hz, 480 frames is 0.01 s and is accepted; 432
    // frames is 0.009 s and is refused. A zero rate and a missing reader are refused without any
    // message.
    const Case cases[] = {
        {"exactly 1800 s", 8000, 8000 * 1800, true, true, 0},
        {"1800.001 s", 8000, 8000 * 1800 + 8, true, false, MessageCode::audioTooLong},
        {"exactly 0.01 s", 48000, 480, true, true, 0},
        {"0.009 s", 48000, 432, true, false, MessageCode::audioTooShort},
        {"a reader without a sample rate", 0, 480, true, false, 0},
        {"no reader opens the file", 48000, 48000, false, false, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Slot 1 of model bank 0 is the slot that assignAudio targets below.
        ScopedReaderStub stub (modelBank (0), 1, c.rate, c.frames, c.opens);

        EXPECT_EQ (service->assignAudio (1, sources.child ("drop.wav")), c.expected);
        // An accepted file is imported exactly once, and a refused one is never imported.
        EXPECT_EQ (stub.stub->imports, c.expected ? 1 : 0);

        if (c.code != 0)
            expectOneMessage (c.code, error);
        else
            expectNoMessage();
    }
}

TEST_F (VantorServiceSlots, AssignAudioFillsEveryViewAndCutsLongNames)
{
    // 60 characters goes past the 50-character name limit; exactly 50 characters is the boundary
    // and is kept without a notice.
    const auto longName = juce::String::repeatedString ("n", 60);
    const auto exactName = juce::String::repeatedString ("e", 50);

    struct Case
    {
        juce::String fileName;
        int slotIndex;
        juce::String expectedName;
        bool notice;
    };

    const Case cases[] = {
        {longName, 0, juce::String::repeatedString ("n", 50), true},
        {exactName, 3, exactName, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slotIndex);
        const auto file = writeWav (sources.child (c.fileName + ".wav"), 4800, 48000); // 0.1 s
        // Set beforehand so the test can show that the import resets it.
        modelSlot (0, c.slotIndex).setLoop (true);

        ASSERT_TRUE (service->assignAudio (c.slotIndex, file));

        if (c.notice)
            expectOneMessage (MessageCode::textTruncated, notice);
        else
            expectNoMessage();

        const auto& slot = modelSlot (0, c.slotIndex);
        EXPECT_EQ (slot.getName(), c.expectedName);
        EXPECT_FALSE (slot.isLoop()); // the import starts one-shot
        EXPECT_TRUE (slot.getFile().existsAsFile());

        // The same result must reach the slot row, the pad and the detail, and the assigned slot
        // becomes the selected one.
        const auto& row = slots->getRow (c.slotIndex);
        EXPECT_TRUE (row.hasAudio);
        EXPECT_EQ (row.name, c.expectedName);
        EXPECT_NEAR (row.lengthSeconds, 0.1, 1.0e-9);
        EXPECT_EQ (pads->getPad (c.slotIndex).audioFile, slot.getFile());
        EXPECT_NEAR (pads->getPad (c.slotIndex).endSeconds, 0.1, 1.0e-9);
        EXPECT_EQ (slots->getSelectedSlot(), c.slotIndex);
        EXPECT_EQ (detail->getState().slotIndex, c.slotIndex);
        EXPECT_EQ (detail->getState().audioFile, slot.getFile());
        EXPECT_TRUE (detailRecorder.audioFileChanged);
    }

    // Both cases fill bank 0, so its total is 0.1 s + 0.1 s.
    EXPECT_NEAR (banks->getRow (0).totalSeconds, 0.2, 1.0e-9);
}

TEST_F (VantorServiceSlots, OnlyTheLastTwoSlotsMayLoop)
{
    // Four slots of 0.5 s each, so the swaps below move real content.
    for (int i = 0; i < 4; ++i)
        fillSlot (0, i, 0.5, "s" + juce::String (i));

    ASSERT_TRUE (service->selectSlot (3));

    // Slot 1 is refused a loop, while the selected slot 3 accepts one below.
    EXPECT_FALSE (service->setSlotLoop (1, true));
    EXPECT_FALSE (modelSlot (0, 1).isLoop());
    EXPECT_FALSE (slots->getRow (1).loop);

    EXPECT_TRUE (service->setLoop (true));
    EXPECT_TRUE (modelSlot (0, 3).isLoop());
    EXPECT_TRUE (slots->getRow (3).loop);
    EXPECT_TRUE (pads->getPad (3).loop);
    EXPECT_TRUE (detail->getState().loop);

    // The looping SLOT arriving at 0 becomes one-shot; the one arriving at 3 keeps its setting.
    auto* looping = &modelSlot (0, 3);
    // The swap moves the SLOT objects, so the same looping pointer now sits at index 0. The
    // selection stays on index 3, which now shows "s0".
    EXPECT_TRUE (service->swapSlots (0, 3));
    EXPECT_EQ (&modelSlot (0, 0), looping);
    EXPECT_FALSE (looping->isLoop());
    EXPECT_FALSE (slots->getRow (0).loop);
    EXPECT_EQ (slots->getRow (0).name, "s3");
    EXPECT_EQ (slots->getRow (3).name, "s0");
    EXPECT_EQ (pads->getPad (0).audioFile, looping->getFile());
    EXPECT_EQ (slots->getSelectedSlot(), 3);

    // Indexes outside 0..3 are refused without a message.
    EXPECT_FALSE (service->swapSlots (0, 4));
    EXPECT_FALSE (service->swapSlots (-1, 2));
    expectNoMessage();
}

TEST_F (VantorServiceSlots, BpmIsKeptWithinItsLimits)
{
    fillAndSelect (0, 0, 2.0, "loop");

    struct Case
    {
        int typed;
        int stored;
        double beats; // over the 2 s range
    };

    // BPM is stored in hundredths. 3999 and -5 rise to 4000 (40 BPM) and 100000 falls to 99999
    // (999.99 BPM). Beats over the 2 s range are BPM * 2 / 60 rounded to two places, for example
    // 40.05 * 2 / 60 = 1.335, shown as 1.34.
    const Case cases[] = {
        {3999, 4000, 1.33}, {100000, 99999, 33.33}, {4005, 4005, 1.34}, {12000, 12000, 4.0}, {-5, 4000, 1.33},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        EXPECT_TRUE (service->setBpm (c.typed));
        EXPECT_EQ (modelSlot (0, 0).getBpm(), c.stored);
        // The detail shows BPM as stored / 100.
        EXPECT_DOUBLE_EQ (detail->getState().bpm, c.stored / 100.0);
        EXPECT_DOUBLE_EQ (detail->getState().beats, c.beats);
    }

    expectNoMessage();
}

TEST_F (VantorServiceSlots, BeatsMoveTheEndOfTheRange)
{
    // Fill helpers write 96000 Hz audio, so 1 s is 96000 frames; 12000 sets 120 BPM.
    fillAndSelect (0, 0, 3.0, "groove", 12000);

    // 4 beats at 120 BPM: 2 s from the start.
    EXPECT_TRUE (service->setBeats (400, false));
    // setBeats takes hundredths: 400 is 4 beats, and 4 * 60 / 120 = 2 s, which is 192000 frames.
    EXPECT_EQ (modelSlot (0, 0).getRange(), juce::Range<juce::int64> (0, 192000));
    EXPECT_DOUBLE_EQ (detail->getState().endSeconds, 2.0);
    EXPECT_DOUBLE_EQ (detail->getState().beats, 4.0);
    EXPECT_DOUBLE_EQ (slots->getRow (0).lengthSeconds, 2.0);
    EXPECT_DOUBLE_EQ (pads->getPad (0).endSeconds, 2.0);
    EXPECT_DOUBLE_EQ (banks->getRow (0).totalSeconds, 2.0);

    // 8 beats need 4 s; the file has 3: the end stops at the file and the beats follow.
    EXPECT_TRUE (service->setBeats (800, false));
    // The 3 s file is 288000 frames, and 3 s at 120 BPM is 6 beats.
    EXPECT_EQ (modelSlot (0, 0).getRange(), juce::Range<juce::int64> (0, 288000));
    EXPECT_DOUBLE_EQ (detail->getState().beats, 6.0);

    // No beats: an error only when they are required.
    EXPECT_FALSE (service->setBeats (0, true));
    expectOneMessage (MessageCode::beatsRequired, error);
    // Both zero-beat calls fail; only the one with required set to true posts beatsRequired.
    EXPECT_FALSE (service->setBeats (0, false));
    expectNoMessage();
    EXPECT_DOUBLE_EQ (detail->getState().beats, 0.0);
}

TEST_F (VantorServiceSlots, BeatsWithoutBpmShrinkTheRangeToTheMinimum)
{
    fillAndSelect (0, 0, 1.0, "nobpm");

    EXPECT_TRUE (service->setBeats (400, false));
    // Without a BPM, beats cannot give a length, so the range becomes the minimum of 960 frames
    // (0.01 s) and the beats show 0.
    EXPECT_EQ (modelSlot (0, 0).getRange(), juce::Range<juce::int64> (0, 960));
    EXPECT_DOUBLE_EQ (detail->getState().beats, 0.0);
    EXPECT_DOUBLE_EQ (detail->getState().endSeconds, 0.01);
}

TEST_F (VantorServiceSlots, BeatsNearTheEndOfTheFileKeepTheMinimumLength)
{
    fillAndSelect (0, 0, 1.0, "late", 12000);
    ASSERT_TRUE (service->setStartTime (0.9995));
    // 0.9995 s would be frame 95952, less than 960 frames before the 96000-frame end, so the start
    // moves back to 96000 - 960 = 95040.
    ASSERT_EQ (modelSlot (0, 0).getRange(), juce::Range<juce::int64> (95040, 96000));

    // At 120 BPM, 0.01 beats is 0.005 s = 480 frames, under the 960-frame minimum, so the range
    // stays 960 long and still ends inside the file.
    EXPECT_TRUE (service->setBeats (1, false)); // 0.01 beats: 5 ms, below the minimum
    const auto range = modelSlot (0, 0).getRange();
    EXPECT_LE (range.getEnd(), 96000);
    EXPECT_EQ (range.getLength(), 960);
    EXPECT_DOUBLE_EQ (detail->getState().startSeconds, range.getStart() / 96000.0);
    EXPECT_DOUBLE_EQ (pads->getPad (0).startSeconds, range.getStart() / 96000.0);
}

TEST_F (VantorServiceSlots, RangeEditsKeepTheMinimumInsideTheFile)
{
    fillAndSelect (0, 0, 1.0, "edges", 12000);
    auto& slot = modelSlot (0, 0);
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* what;
        std::function<bool()> edit;
        bool expected;
        juce::int64 start, end;
    };

    // Traced numbers: 0.745 s gives 71520, which is only 480 before the end 72000, so the start
    // drops to 71040. 0.7404 s gives an end 38 frames after the start, so the end stays at 71040 +
    // 960. 0.9999 s gives 95990 for both ends, so the range becomes 95030..95990. Reversed
    // 0.9995..0.3 ends up at 95040..96000. 0.0..0.0 grows to 0..960. Every refused edit leaves the
    // previous range untouched.
    const Case cases[] = {
        {"start and end", [&] { return service->setTimeRange (0.25, 0.75); }, true, 24000, 72000},
        {"start within 500 frames of the end", [&] { return service->setStartTime (0.745); }, true, 71040,
         72000},
        {"end moved near the start", [&] { return service->setEndTime (0.7404); }, true, 71040, 72000},
        {"negative start refused", [&] { return service->setStartTime (-0.1); }, false, 71040, 72000},
        {"end beyond the file refused", [&] { return service->setEndTime (1.5); }, false, 71040, 72000},
        {"range beyond the file refused", [&] { return service->setTimeRange (0.2, 1.01); }, false, 71040,
         72000},
        {"start moved to the file's end", [&] { return service->setTimeRange (0.1, 0.2); }, true, 9600,
         19200},
        {"end near the file's end", [&] { return service->setTimeRange (0.9999, 0.9999); }, true, 95030,
         95990},
        {"reversed at the file's end", [&] { return service->setTimeRange (0.9995, 0.3); }, true, 95040,
         96000},
        {"end at the beginning", [&] { return service->setTimeRange (0.0, 0.0); }, true, 0, 960},
        {"end not a number refused", [&] { return service->setEndTime (nan); }, false, 0, 960},
        {"end infinitely far refused", [&] { return service->setEndTime (inf); }, false, 0, 960},
        {"end beyond every frame count refused", [&] { return service->setEndTime (1.0e300); }, false, 0,
         960},
        {"start infinitely far refused", [&] { return service->setStartTime (inf); }, false, 0, 960},
        {"start not a number refused", [&] { return service->setStartTime (nan); }, false, 0, 960},
        {"range to infinity refused", [&] { return service->setTimeRange (0.25, inf); }, false, 0, 960},
        {"range ending at not a number refused", [&] { return service->setTimeRange (0.25, nan); }, false, 0,
         960},
        {"range from not a number refused", [&] { return service->setTimeRange (nan, 0.5); }, false, 0, 960},
        {"range from minus infinity refused", [&] { return service->setTimeRange (-inf, 0.5); }, false, 0,
         960},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.edit(), c.expected);
        EXPECT_EQ (slot.getRange(), juce::Range<juce::int64> (c.start, c.end));
        // No edit may show an end past the file's 1 s length.
        EXPECT_LE (detail->getState().endSeconds, 1.0);
        EXPECT_NEAR (slots->getRow (0).lengthSeconds, (c.end - c.start) / 96000.0, 1.0e-4);
        EXPECT_NEAR (pads->getPad (0).startSeconds, c.start / 96000.0, 1.0e-4);
        EXPECT_NEAR (pads->getPad (0).endSeconds, c.end / 96000.0, 1.0e-4);
        // Slot 0 is the only filled slot in bank 0, so the bank total equals its length.
        EXPECT_NEAR (banks->getRow (0).totalSeconds, slot.getTimeLength(), 1.0e-4);
    }

    expectNoMessage();
}

// 0.29 * 96000 is 27839.999999999996 in double: the typed time names frame 27840 all the same, and
// the editor's 0.01 s steps, each made from the time shown, do not lose a frame now and then.
TEST_F (VantorServiceSlots, TypedAndSteppedTimesLandOnTheirFrames)
{
    // The 12 s file leaves room for the stepping below: the end reaches 9.35 s and the start goes
    // down to 0.3 s.
    fillAndSelect (0, 0, 12.0, "steps", 12000);
    auto& slot = modelSlot (0, 0);

    ASSERT_TRUE (service->setTimeRange (0.29, 0.58));
    // The naive products are 27839.999... and 55679.999..., but both land on whole frames.
    EXPECT_EQ (slot.getRange(), juce::Range<juce::int64> (27840, 55680));
    ASSERT_TRUE (service->setEndTime (4.35));
    ASSERT_TRUE (service->setStartTime (2.3));
    // 2.3 * 96000 = 220800 and 4.35 * 96000 = 417600.
    EXPECT_EQ (slot.getRange(), juce::Range<juce::int64> (220800, 417600));

    // Each step reads the time the detail shows and adds 0.01 s (960 frames), so any frame lost to
    // rounding would build up over the 500 steps.
    for (int step = 0; step < 500; ++step)
        ASSERT_TRUE (service->setEndTime (detail->getState().endSeconds + 0.01));

    EXPECT_EQ (slot.getRange().getEnd(), 417600 + 500 * 960);

    for (int step = 0; step < 200; ++step)
        ASSERT_TRUE (service->setStartTime (detail->getState().startSeconds - 0.01));

    // 200 steps of 960 frames take the start from 220800 down to 28800.
    EXPECT_EQ (slot.getRange().getStart(), 220800 - 200 * 960);
}

TEST_F (VantorServiceSlots, CalculationModeLimitsTheBeatsAndComputesTheBpm)
{
    fillAndSelect (0, 0, 2.0, "calc", 12000);
    // Range edits in this mode are held to beats that give 40..999.99 BPM.
    ASSERT_TRUE (service->setCalcBpmMode (true));

    // 1 beat over 2 s is 30 BPM: the beats shown imply 40 BPM at least; the SLOT is unchanged.
    EXPECT_TRUE (service->setBeats (100, false));
    // 1.34 beats over 2 s is 40.2 BPM, the first two-decimal beat count at or above 40 BPM (1.33
    // would give 39.9).
    EXPECT_DOUBLE_EQ (detail->getState().beats, 1.34);
    EXPECT_GE (BpmMath::calcBpmFromBeats (detail->getState().beats, 2.0), 40.0);
    EXPECT_EQ (modelSlot (0, 0).getRange(), juce::Range<juce::int64> (0, 192000));
    EXPECT_EQ (modelSlot (0, 0).getBpm(), 12000);

    // The result goes to the detail recorder: 4 beats over 2 s is 120 BPM. 0.01 beats would be 0.3
    // BPM and is raised to 40, and 100000 beats is capped at 999.99. The SLOT's stored BPM never
    // changes.
    EXPECT_TRUE (service->calculateBpm (400));
    EXPECT_EQ (detailRecorder.calculated, std::vector<double>{120.0});
    EXPECT_TRUE (service->calculateBpm (1));
    EXPECT_DOUBLE_EQ (detailRecorder.calculated.back(), 40.0);
    EXPECT_TRUE (service->calculateBpm (10000000));
    EXPECT_DOUBLE_EQ (detailRecorder.calculated.back(), 999.99);
    EXPECT_EQ (modelSlot (0, 0).getBpm(), 12000);

    EXPECT_FALSE (service->calculateBpm (0));
    expectOneMessage (MessageCode::beatsRequired, error);

    // 4 beats: a range of 0.2 s would be 1200 BPM, so the end stays 0.240 s after the start.
    ASSERT_TRUE (service->setBeats (400, false));
    EXPECT_TRUE (service->setEndTime (0.2));
    // 4 beats at 999.99 BPM needs about 0.240002 s, which is 23040 frames, so the 0.2 s end is
    // held back there.
    EXPECT_EQ (modelSlot (0, 0).getRange(), juce::Range<juce::int64> (0, 23040));

    ASSERT_TRUE (service->setCalcBpmMode (false));
    // Outside the mode, calculateBpm fails without a message.
    EXPECT_FALSE (service->calculateBpm (400));
    expectNoMessage();
}

TEST_F (VantorServiceSlots, LeavingTheCalculationModeRestoresTheBpmAndRangeSetLast)
{
    fillAndSelect (0, 0, 3.0, "restore", 12000);
    ASSERT_TRUE (service->setTimeRange (0.0, 2.0));

    ASSERT_TRUE (service->setCalcBpmMode (true));
    ASSERT_TRUE (service->setTimeRange (0.5, 2.5));
    // 9000 is 90 BPM in hundredths.
    ASSERT_TRUE (service->setBpm (9000)); // saves 90 BPM with the range 0.5..2.5
    ASSERT_TRUE (service->setTimeRange (1.0, 2.0));
    ASSERT_TRUE (service->setCalcBpmMode (false));

    EXPECT_EQ (modelSlot (0, 0).getBpm(), 9000);
    // On leaving the mode, the range saved with the BPM, 0.5 * 96000..2.5 * 96000, comes back in
    // place of the later 1.0..2.0. The shown beats are 90 * 2 / 60 = 3.
    EXPECT_EQ (modelSlot (0, 0).getRange(), juce::Range<juce::int64> (48000, 240000));
    EXPECT_DOUBLE_EQ (detail->getState().bpm, 90.0);
    EXPECT_DOUBLE_EQ (detail->getState().beats, 3.0);
    EXPECT_DOUBLE_EQ (detail->getState().startSeconds, 0.5);
    EXPECT_DOUBLE_EQ (detail->getState().endSeconds, 2.5);
    EXPECT_DOUBLE_EQ (slots->getRow (0).lengthSeconds, 2.0);
    EXPECT_DOUBLE_EQ (pads->getPad (0).startSeconds, 0.5);
    EXPECT_DOUBLE_EQ (banks->getRow (0).totalSeconds, 2.0);

    // Without a new BPM, leaving goes back to what the SLOT had when the mode began.
    ASSERT_TRUE (service->setCalcBpmMode (true));
    ASSERT_TRUE (service->setTimeRange (0.0, 1.0));
    ASSERT_TRUE (service->setCalcBpmMode (false));
    // The range at mode start is the one restored above, 48000..240000, not the 0.0..1.0 set
    // during the mode.
    EXPECT_EQ (modelSlot (0, 0).getRange(), juce::Range<juce::int64> (48000, 240000));
}

TEST_F (VantorServiceSlots, NewContentInTheSelectedSlotDropsTheSavedBpmState)
{
    struct Case
    {
        const char* what;
        std::function<bool (vantor::service::VantorService&)> replace;
        bool slotEmptyAfter;
    };

    const Case cases[] = {
        {"paste", [] (auto& s) { return s.copySlot (1) && s.pasteSlot (0); }, false},
        {"cut", [] (auto& s) { return s.cutSlot (0); }, true},
        {"clear", [] (auto& s) { return s.clearSlot (0); }, true},
        {"BANK paste", [] (auto& s) { return s.copyBank (2) && s.pasteBank (0, {}); }, false},
        {"BANK clear", [] (auto& s) { return s.clearBank (0); }, true},
        {"load from the collection",
         [] (auto& s) { return s.saveBankToCollection (2, -1, {}) && s.assignCollectionBank (0, 0, {}); },
         false},
        {"full refresh",
         [] (auto& s)
         {
             s.refreshAll (true);
             return true;
         },
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case fills these slots again, because an earlier case may have cut or cleared them.
        fillSlot (0, 1, 1.0, "other", 9000);
        fillSlot (2, 0, 1.5, "theirs", 10000);
        fillAndSelect (0, 0, 3.0, "mine", 12000);

        ASSERT_TRUE (service->setCalcBpmMode (true));
        ASSERT_TRUE (service->setBpm (6000));
        // Each operation replaces the content of selected slot 0 while the mode holds a saved BPM
        // of 60.
        ASSERT_TRUE (c.replace (*service));

        const auto bpmBefore = modelSlot (0, 0).getBpm();
        const auto rangeBefore = modelSlot (0, 0).getRange();
        // Leaving the mode must not put the saved 60 BPM or its range back onto what the operation
        // put there.
        ASSERT_TRUE (service->setCalcBpmMode (false));

        // Nothing of the old content comes back onto the new one.
        EXPECT_EQ (modelSlot (0, 0).getBpm(), bpmBefore);
        EXPECT_EQ (modelSlot (0, 0).getRange(), rangeBefore);
        // The slot has no file exactly when the case emptied it.
        EXPECT_EQ (modelSlot (0, 0).getFile() == juce::File(), c.slotEmptyAfter);
        expectNoMessage();
    }
}

TEST_F (VantorServiceSlots, GainIsLimitedAndReachesThePadAndTheDetail)
{
    fillSlot (0, 2, 0.5, "g");
    fillAndSelect (0, 1, 0.5, "h");

    // Gain is kept within -18..9 dB: 3.5 stays as it is, 12 becomes 9 and -30 becomes -18.
    const std::pair<float, float> cases[] = {{3.5f, 3.5f}, {12.0f, 9.0f}, {-30.0f, -18.0f}};

    for (const auto& [typed, expected] : cases)
    {
        EXPECT_TRUE (service->setGainDb (typed));
        EXPECT_FLOAT_EQ (modelSlot (0, 1).getGainDb(), expected);
        EXPECT_FLOAT_EQ (pads->getPad (1).gainDb, expected);
        EXPECT_FLOAT_EQ (detail->getState().gainDb, expected);
    }

    // Another pad's gain leaves the detail of the selected SLOT alone.
    EXPECT_TRUE (service->setSlotGainDb (2, -6.0f));
    EXPECT_FLOAT_EQ (pads->getPad (2).gainDb, -6.0f);
    EXPECT_FLOAT_EQ (detail->getState().gainDb, -18.0f);
    EXPECT_FALSE (service->setSlotGainDb (2, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (service->setSlotGainDb (4, 0.0f));
}

TEST_F (VantorServiceSlots, RenameCutsAtFiftyCharacters)
{
    fillAndSelect (0, 2, 0.5, "short");

    // 50 characters stored as 100 UTF-8 bytes, so a limit counted in bytes would cut this name and
    // fail the test.
    const auto fifty =
        juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 50); // é: two bytes each
    const auto fiftyOne = fifty + "x";

    EXPECT_TRUE (service->renameSlot (2, fifty));
    expectNoMessage();
    EXPECT_EQ (modelSlot (0, 2).getName(), fifty);

    // The 51st character is cut and a textTruncated notice is posted.
    EXPECT_TRUE (service->renameSlot (2, fiftyOne));
    expectOneMessage (MessageCode::textTruncated, notice);
    EXPECT_EQ (modelSlot (0, 2).getName(), fifty);
    EXPECT_EQ (slots->getRow (2).name, fifty);

    // An empty name is accepted. Index 4 is refused.
    EXPECT_TRUE (service->renameSlot (2, {}));
    EXPECT_EQ (slots->getRow (2).name, juce::String());
    EXPECT_FALSE (service->renameSlot (4, "x"));
}

TEST_F (VantorServiceSlots, MissingCollaboratorsFailSilently)
{
    // This service gets only a data set, with none of the fixture's views or collaborators, so
    // every call below fails without posting a message.
    vantor::service::VantorService bare (vantor::dataset::createDataSet());

    EXPECT_FALSE (bare.assignAudio (0, sources.child ("none.wav")));
    EXPECT_FALSE (bare.setBpm (12000));
    EXPECT_FALSE (bare.setBeats (0, true));
    EXPECT_FALSE (bare.calculateBpm (0));
    EXPECT_FALSE (bare.setStartTime (0.1));
    EXPECT_FALSE (bare.selectSlot (0));
    EXPECT_FALSE (bare.copySlot (0));
    EXPECT_FALSE (bare.renameSlot (0, "x"));
    EXPECT_FALSE (bare.showExportDialog());
    expectNoMessage();

    // A selection of a missing SLOT, or of none at all.
    EXPECT_FALSE (service->selectSlot (4));
    EXPECT_FALSE (service->selectSlot (-1));
    // Nothing was filled in this test, so the selected slot has no audio to edit.
    EXPECT_FALSE (service->setStartTime (0.1)); // the selected SLOT holds no audio
    expectNoMessage();
}

TEST_F (VantorServiceSlots, ShowExportDialogCallsTheInjectedDialog)
{
    vantor::service::IVantorDataMediator* shownFor = nullptr;
    // The injected function records which mediator it was called with.
    service->setExportDriveDialog ([&] (vantor::service::IVantorDataMediator* s) { shownFor = s; });

    EXPECT_TRUE (service->showExportDialog());
    // The service passes itself as the mediator.
    EXPECT_EQ (shownFor, service.get());
}
} // namespace
