/*
 * Carries out the SLOT edits of the mediator: audio assignment, BPM and beats, the play range,
 * gain and loop, on a SLOT given by index or on the selected one. Each edit finds its SLOT through
 * ViewModelLinks, changes the dataset SLOT, reads back what the SLOT stored and pushes that to the
 * detail view model and, through links, to the table, pads and BANK total. calcBpmMode and
 * savedBpmState are shared across the edits: entering the calculation mode snapshots BPM and
 * range, and leaving it restores them. Failures the user must hear of go out through
 * ScopedErrorMessage with a MessageCode.
 */
#include "vantor/service/SlotEditing.h"

#include "common/usage/UsageLogger.h"
#include "vantor/dataset/FrameTime.h"
#include "vantor/dataset/GainLimits.h"
#include "vantor/service/BpmMath.h"
#include "vantor/service/IndexRules.h"
#include "vantor/service/MessageCode.h"
#include "vantor/service/NameCut.h"
#include "vantor/service/ScopedErrorMessage.h"
#include "vantor/service/SlotRange.h"
#include "vantor/slot/viewmodel/SlotViewModel.h"
#include "vantor/slot_detail/viewmodel/SlotDetailViewModel.h"

#include <cmath>

namespace vantor::service
{
using dataset::FrameTime;
using dataset::WyxSlot;
using namespace indexrules;

SlotEditing::SlotEditing (ViewModelLinks& linksToUse, ISendErrorMessage& messageTarget,
                          const dataset::WyxDataSet* dataSetToUse)
    : links (linksToUse)
    , messages (messageTarget)
    , dataSet (dataSetToUse)
{
    // Once the selected SLOT's content is replaced, the snapshot describes other audio, so it is
    // dropped and leaving the calculation mode restores nothing.
    links.setSelectedContentReplacedCallback ([this] { savedBpmState = {}; });
}

SlotEditing::~SlotEditing()
{
    // The callback captures this, so it is removed before this object is gone.
    links.setSelectedContentReplacedCallback (nullptr);
}

//==============================================================================
// Audio

bool SlotEditing::assignAudio (int slotIndex, const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ScopedErrorMessage message (messages);

    auto* slot = links.getEditableSlot (slotIndex);

    if (slot == nullptr)
        return false;

    common::AudioFileTools::AudioFileInfo info;
    // createReader fills info; the length and sample rate checked below come from it.
    auto reader = slot->createReader (file, &info);

    // A reader without a sample rate cannot tell a length: the file is as unreadable as one that
    // no reader opens.
    if (reader == nullptr || !(info.sampleRate > 0.0))
        return false;

    // Frames to seconds, for example 480 frames at 48000 Hz give 0.01 s. The too-long check comes
    // first, so a file failing both limits is reported as too long.
    const auto seconds = FrameTime::toSeconds (info.lengthInSamples, info.sampleRate);

    if (seconds > maxAudioSeconds)
        return message.fail (MessageCode::audioTooLong);

    if (seconds < minAudioSeconds)
        return message.fail (MessageCode::audioTooShort);

    // A failed import returns false without a message code of its own.
    if (!slot->importFromReader (reader, file, info, false))
        return false;

    // Closes the opened source as soon as the import has read it, before the views are updated.
    reader.reset();

    const auto name = slot->getName();
    // The import gave the SLOT a name; one over the name limit is cut, and the user gets a
    // textTruncated notice.
    const auto cut = namelimit::cut (name, messages);

    if (cut != name)
        slot->setName (cut);

    // A SLOT index that may not loop never keeps a loop flag that came with the import.
    if (!mayLoop (slotIndex))
        slot->setLoop (false);

    links.pushNewAudio (slotIndex, *slot);

    const auto factoryFolder = dataSet != nullptr ? dataSet->getFactorySampleFolder() : juce::File();
    // The first argument is true only when a data set exists, has a factory sample folder, and the
    // file lies inside it.
    common::UsageLogger::logFileInfo (factoryFolder != juce::File() && file.isAChildOf (factoryFolder),
                                      file.getFileExtension(), info.bitRate, info.sampleRate,
                                      info.bitsPerSample);
    return true;
}

//==============================================================================
// BPM and beats

void SlotEditing::saveBpmState (const WyxSlot& slot, double bpm, double sampleRate)
{
    const auto range = slot.getRange();
    // Saved as seconds with valid set, so restoreSavedBpmState can rebuild the frames at the same
    // rate.
    savedBpmState = {bpm, FrameTime::toSeconds (range.getStart(), sampleRate),
                     FrameTime::toSeconds (range.getEnd(), sampleRate), true};
}

bool SlotEditing::setSlotBpm (int slotIndex, int bpmX100)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* slot = links.getEditableSlot (slotIndex);

    if (slot == nullptr)
        return false;

    // Hundredths in and out, for example 12050 becomes 120.5 BPM, is clamped into the limits, and
    // is stored as 12050 again.
    const auto bpm = BpmMath::clampBpm (bpmX100 / 100.0);
    const auto stored = BpmMath::toHundredths (bpm);
    slot->setBpm (stored);
    links.detail()->setBpm (stored);

    // Outside the calculation mode the BPM drives the beats shown: 120 BPM over a 2 s range gives
    // 4 beats, sent as 400. The range itself stays.
    if (!calcBpmMode)
    {
        links.detail()->setBeats (
            BpmMath::toHundredths (BpmMath::calcBeatsFromBpm (bpm, slot->getTimeLength())));
        return true;
    }

    // In the calculation mode the beats are left as the user typed them; only the snapshot is
    // updated.
    const auto rate = slot->getFileInfo().sampleRate;

    if (!(rate > 0.0))
        return false;

    // A BPM found in the calculation mode is what leaving the mode keeps, with the range it was
    // found over.
    saveBpmState (*slot, bpm, rate);
    return true;
}

bool SlotEditing::setBpm (int bpmX100)
{
    return setSlotBpm (links.getSelectedSlot(), bpmX100);
}

bool SlotEditing::setBeats (int beatsX100, bool requireBeats)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ScopedErrorMessage message (messages);

    const auto slotIndex = links.getSelectedSlot();
    auto* slot = links.getEditableSlot (slotIndex);

    if (slot == nullptr)
        return false;

    auto* detail = links.detail();
    // Hundredths to beats, for example 400 is 4.0 beats.
    auto beats = beatsX100 / 100.0;

    // Zero or negative beats: when beats are required the user is told; otherwise the detail field
    // is reset to 0 and the edit reports false.
    if (beats <= 0.0)
    {
        if (requireBeats)
            return message.fail (MessageCode::beatsRequired);

        detail->setBeats (0);
        return false;
    }

    if (calcBpmMode)
    {
        // In the calculation mode the beats are only brought back inside what keeps the implied
        // BPM within the limits; the range is not touched.
        beats = BpmMath::beatsWithinBpmLimits (beats, slot->getTimeLength());
        detail->setBeats (BpmMath::toHundredths (beats));
        return true;
    }

    const auto rate = slot->getFileInfo().sampleRate;

    if (!(rate > 0.0))
        return false;

    // The range follows the beats at the stored BPM.
    const auto bpm = slot->getBpm() / 100.0;
    const auto oldRange = slot->getRange();
    // The range keeps its start and takes the length of the beats at the stored BPM: 4 beats at
    // 120 BPM and 96000 Hz ask for 192000 frames. forLength places that length inside the file.
    const auto placed = SlotRange::forLength (oldRange.getStart(), BpmMath::beatsToSamples (beats, bpm, rate),
                                              rate, slot->getFileInfo().sampleCount);

    // When forLength had to change the length, the beats shown are recomputed from the frames
    // actually placed, so beats, BPM and range agree.
    if (placed.corrected)
        beats = BpmMath::calcBeatsFromBpm (bpm, FrameTime::toSeconds (placed.frames.getLength(), rate));

    slot->setRange (placed.frames);
    // Compared with the range read back from the SLOT, so only a start that really moved is pushed
    // to the detail view.
    const auto startMoved = slot->getRange().getStart() != oldRange.getStart();

    if (startMoved)
        detail->setStartTime (FrameTime::toSeconds (slot->getRange().getStart(), rate));

    detail->setEndTime (FrameTime::toSeconds (slot->getRange().getEnd(), rate));
    detail->setBeats (BpmMath::toHundredths (beats));
    // The end is always reported as moved, since the beats set a new length.
    links.pushSlotRange (slotIndex, *slot, startMoved, true);
    return true;
}

bool SlotEditing::setCalcBpmMode (bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (links.slots() == nullptr || links.detail() == nullptr)
        return false;

    const auto slotIndex = links.getSelectedSlot();
    auto* slot = links.getCurrentBankSlot (slotIndex);

    if (slot == nullptr)
        return false;

    // The mode is stored before the file is looked at; a SLOT without an existing file only
    // switches the mode, with no snapshot or restore.
    calcBpmMode = on;
    const auto file = slot->getFile();

    if (file != juce::File() && file.exists())
    {
        const auto rate = slot->getFileInfo().sampleRate;

        if (!(rate > 0.0))
            return false;

        // Entering snapshots the stored BPM and range; leaving restores them only if a snapshot is
        // still valid.
        if (on)
            saveBpmState (*slot, slot->getBpm() / 100.0, rate);
        else if (savedBpmState.valid)
            restoreSavedBpmState (slotIndex, *slot, rate);
    }

    links.detail()->setCalcBpmMode (on);
    return true;
}

void SlotEditing::restoreSavedBpmState (int slotIndex, WyxSlot& slot, double sampleRate)
{
    // Copied, because savedBpmState is cleared further down while the values are still used.
    const auto saved = savedBpmState;
    const auto bpm = BpmMath::toHundredths (saved.bpm);
    // Rounded: the seconds were made from these very frames.
    const auto startFrame = (juce::int64)std::llround (sampleRate * saved.startSeconds);
    // The end is kept at or after the start, even if the saved seconds say otherwise.
    const auto endFrame = juce::jmax (startFrame, (juce::int64)std::llround (sampleRate * saved.endSeconds));

    slot.setBpm (bpm);
    slot.setRange ({startFrame, endFrame});

    auto* detail = links.detail();
    detail->setBpm (bpm);
    detail->setBeats (
        BpmMath::toHundredths (BpmMath::calcBeatsFromBpm (saved.bpm, saved.endSeconds - saved.startSeconds)));
    detail->setStartTime (saved.startSeconds);
    detail->setEndTime (saved.endSeconds);
    savedBpmState = {};

    // The range went back, so the table, the pad and the BANK total follow it.
    if (links.bank() != nullptr && links.pads() != nullptr)
        links.pushSlotRange (slotIndex, slot, true, true);
}

bool SlotEditing::calculateBpm (int beatsX100)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ScopedErrorMessage message (messages);

    // Works only in the calculation mode; the BPM is computed and announced to the detail view,
    // not stored in the SLOT.
    if (links.slots() == nullptr || links.detail() == nullptr || !calcBpmMode)
        return false;

    const auto beats = beatsX100 / 100.0;

    if (beats <= 0.0)
        return message.fail (MessageCode::beatsRequired);

    auto* slot = links.getCurrentBankSlot (links.getSelectedSlot());

    if (slot == nullptr)
        return false;

    // For example 4 beats over a 2 s range give 120 BPM, clamped into the limits and sent as
    // 12000.
    const auto bpm = BpmMath::clampBpm (BpmMath::calcBpmFromBeats (beats, slot->getTimeLength()));
    links.detail()->notifyBpmCalculated (BpmMath::toHundredths (bpm));
    return true;
}

void SlotEditing::pushBeatsAtStoredBpm (const WyxSlot& slot)
{
    links.detail()->setBeats (
        BpmMath::toHundredths (BpmMath::calcBeatsFromBpm (slot.getBpm() / 100.0, slot.getTimeLength())));
}

//==============================================================================
// The range

WyxSlot* SlotEditing::getSlotForRangeEdit (int slotIndex) const
{
    auto* slot = links.getEditableSlot (slotIndex);
    // Range edits turn seconds into frames, so a SLOT without a sample rate, such as one with no
    // audio, is refused.
    return slot != nullptr && slot->getFileInfo().sampleRate > 0.0 ? slot : nullptr;
}

bool SlotEditing::moveRangeSide (int slotIndex, double seconds, bool startSide)
{
    auto* slot = getSlotForRangeEdit (slotIndex);

    if (slot == nullptr)
        return false;

    const auto rate = slot->getFileInfo().sampleRate;
    const auto fileFrames = slot->getFileInfo().sampleCount;
    // The requested time in frames at the file's rate; a value SlotRange::isTime rejects is
    // refused with it.
    const auto frame = FrameTime::toFrames (seconds, rate);

    // A start before the file or an end beyond it names no place in the file: refused.
    if (!SlotRange::isTime (seconds) || (startSide ? frame < 0 : frame > fileFrames))
        return false;

    const auto old = slot->getRange();
    const auto minLength = SlotRange::minimumLength (rate);
    // The moved side takes the new frame and the other side is kept; SlotRange applies the minimum
    // length and keeps the range inside the file's frames.
    auto range = startSide ? SlotRange::withMovedStart (frame, old.getEnd(), minLength, fileFrames)
                           : SlotRange::withMovedEnd (old.getStart(), frame, minLength, fileFrames);

    if (calcBpmMode)
    {
        // In the calculation mode the length is brought within what the typed beats allow at the
        // BPM limits; a negative result leaves the range as the length rules made it.
        const auto length =
            SlotRange::lengthWithinBpmLimits (links.detail()->getBeats(), range.getLength(), rate);

        // The length the beats allow is measured from the side the user did not move.
        if (length >= 0)
            range = startSide ? SlotRange::endingAt (range.getEnd(), length, fileFrames)
                              : SlotRange::startingAt (range.getStart(), length, fileFrames);
    }

    storeRangeWithMovedSide (slotIndex, *slot, range, startSide);
    return true;
}

void SlotEditing::storeRangeWithMovedSide (int slotIndex, WyxSlot& slot, juce::Range<juce::int64> range,
                                           bool startSide)
{
    const auto rate = slot.getFileInfo().sampleRate;
    const auto old = slot.getRange();
    slot.setRange (range);
    // The setter may limit what it is given, so the range read back is what gets compared and
    // shown.
    const auto stored = slot.getRange();
    // The side asked for is always shown, also unchanged; the other only when the rules moved it.
    const auto startMoved = startSide || stored.getStart() != old.getStart();
    const auto endMoved = !startSide || stored.getEnd() != old.getEnd();

    if (startMoved)
        links.detail()->setStartTime (FrameTime::toSeconds (stored.getStart(), rate));

    if (endMoved)
        links.detail()->setEndTime (FrameTime::toSeconds (stored.getEnd(), rate));

    // In the calculation mode the beats are the user's input, not a result of the range.
    if (!calcBpmMode)
        pushBeatsAtStoredBpm (slot);

    // The views get the range with flags saying which sides to update.
    links.pushSlotRange (slotIndex, slot, startMoved, endMoved);
}

bool SlotEditing::setSlotStartTime (int slotIndex, double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return moveRangeSide (slotIndex, seconds, true);
}

bool SlotEditing::setStartTime (double seconds)
{
    return setSlotStartTime (links.getSelectedSlot(), seconds);
}

bool SlotEditing::setSlotEndTime (int slotIndex, double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return moveRangeSide (slotIndex, seconds, false);
}

bool SlotEditing::setEndTime (double seconds)
{
    return setSlotEndTime (links.getSelectedSlot(), seconds);
}

bool SlotEditing::setSlotTimeRange (int slotIndex, double start, double end)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* slot = getSlotForRangeEdit (slotIndex);

    if (slot == nullptr)
        return false;

    const auto rate = slot->getFileInfo().sampleRate;
    const auto fileFrames = slot->getFileInfo().sampleCount;

    if (!SlotRange::isTime (start) || !SlotRange::isTime (end))
        return false;

    const auto requestedStart = FrameTime::toFrames (start, rate);

    // The start may not lie before the file, and the later of the two ends may not lie past its
    // last frame.
    if (requestedStart < 0 || juce::jmax (requestedStart, FrameTime::toFrames (end, rate)) > fileFrames)
        return false;

    // The minimum length is applied on the seconds, before they become frames.
    auto seconds = SlotRange::withMinimumLength ({start, end}, rate, fileFrames);
    auto startFrame = FrameTime::toFrames (seconds.start, rate);
    auto endFrame = FrameTime::toFrames (seconds.end, rate);
    auto* detail = links.detail();

    if (calcBpmMode)
    {
        const auto length =
            SlotRange::lengthWithinBpmLimits (detail->getBeats(), endFrame - startFrame, rate);

        if (length >= 0)
        {
            const auto range = SlotRange::startingAt (startFrame, length, fileFrames);
            startFrame = range.getStart();
            endFrame = range.getEnd();
            seconds = {FrameTime::toSeconds (startFrame, rate), FrameTime::toSeconds (endFrame, rate)};
        }
    }

    // The end is kept at or after the start.
    slot->setRange ({startFrame, juce::jmax (startFrame, endFrame)});

    // In the calculation mode the times shown come from the frames, since the beats rule may have
    // changed the length; otherwise the seconds are shown and the beats follow at the stored BPM.
    if (calcBpmMode)
    {
        detail->setStartTime (FrameTime::toSeconds (startFrame, rate));
        detail->setEndTime (FrameTime::toSeconds (endFrame, rate));
    }
    else
    {
        detail->setStartTime (seconds.start);
        detail->setEndTime (seconds.end);
        detail->setBeats (BpmMath::toHundredths (
            BpmMath::calcBeatsFromBpm (slot->getBpm() / 100.0, seconds.end - seconds.start)));
    }

    // The table and pads get the seconds, which in the calculation mode were rebuilt from the
    // frames above.
    links.pushSlotTimes (slotIndex, seconds.start, seconds.end);
    return true;
}

bool SlotEditing::setTimeRange (double start, double end)
{
    return setSlotTimeRange (links.getSelectedSlot(), start, end);
}

//==============================================================================
// Gain and loop

bool SlotEditing::setSlotGainDb (int slotIndex, float db)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (std::isnan (db))
        return false;

    auto* slot = links.getEditableSlot (slotIndex);

    if (slot == nullptr)
        return false;

    const auto gain = dataset::GainLimits::asStored (db);
    slot->setGainDb (gain);
    links.pushSlotGain (slotIndex, gain);
    return true;
}

bool SlotEditing::setGainDb (float db)
{
    return setSlotGainDb (links.getSelectedSlot(), db);
}

bool SlotEditing::setSlotLoop (int slotIndex, bool loop)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (links.slots() == nullptr || links.pads() == nullptr || links.detail() == nullptr ||
        !mayLoop (slotIndex))
        return false;

    auto* slot = links.getCurrentBankSlot (slotIndex);

    if (slot == nullptr)
        return false;

    slot->setLoop (loop);
    links.pushSlotLoop (slotIndex, loop);
    return true;
}

bool SlotEditing::setLoop (bool loop)
{
    return setSlotLoop (links.getSelectedSlot(), loop);
}
} // namespace vantor::service
