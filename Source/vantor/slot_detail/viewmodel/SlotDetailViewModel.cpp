/*
 * Keeps a value copy of the selected SLOT and turns the editor's requests into service commands.
 * Each change call hands its value to runCommand with a command type and the service, and stores
 * nothing itself; the service writes results back through the update operations, which fill the
 * state and notify every observer synchronously before returning. The state is shared: observers
 * receive a reference to it or values read from it, so they see the values stored just before the
 * call. Beats and BPM arrive as hundredths and are kept as doubles with two decimals.
 */
#include "vantor/slot_detail/viewmodel/SlotDetailViewModel.h"

#include "vantor/dataset/FrameTime.h"
#include "vantor/dataset/WyxSlot.h"
#include "vantor/slot_detail/viewmodel/CalcBpmCmd.h"
#include "vantor/slot_detail/viewmodel/ChangeBeatCmd.h"
#include "vantor/slot_detail/viewmodel/ChangeBpmCmd.h"
#include "vantor/slot_detail/viewmodel/ChangeCalcBpmModeCmd.h"
#include "vantor/slot_detail/viewmodel/ChangeEndTimeCmd.h"
#include "vantor/slot_detail/viewmodel/ChangeGainDbCmd.h"
#include "vantor/slot_detail/viewmodel/ChangeLoopModeCmd.h"
#include "vantor/slot_detail/viewmodel/ChangeSlotTimeRangeCmd.h"
#include "vantor/slot_detail/viewmodel/ChangeStartTimeCmd.h"
#include "vantor/viewmodel/RunCommand.h"
#include "vantor/viewmodel/ViewModelTools.h"

#include <limits>

namespace vantor::slot_detail
{
SlotDetailViewModel::SlotDetailViewModel (service::IVantorDataMediator* serviceToUse)
    : service (serviceToUse)
{
}

SlotDetailViewModel::~SlotDetailViewModel() = default;

void SlotDetailViewModel::addListener (SlotDetailObserver* observer)
{
    // The lambda is the welcome call for the new observer alone; audioFileChanged is false because
    // no file was written.
    addObserverOnce (listeners, observer,
                     [this] (SlotDetailObserver& o) { o.slotDetailChanged (state, false); });
}

void SlotDetailViewModel::removeListener (SlotDetailObserver* observer)
{
    listeners.remove (observer);
}

void SlotDetailViewModel::updateFromSlot (const int& slotIndex, dataset::WyxSlot* slot, bool audioFileChanged,
                                          bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (slot != nullptr);

    // In a release build a null SLOT leaves the whole state as it was and notifies no one.
    if (slot == nullptr)
        return;

    state.slotIndex = slotIndex;
    state.audioFile = slot->getFile();

    const auto& info = slot->getFileInfo();

    // Start and end come from one conversion of the SLOT's range, and the length from the sample
    // count, both with the file's own sample rate.
    const auto seconds = dataset::FrameTime::toSeconds (slot->getRange(), info.sampleRate);
    state.fileLengthSeconds = dataset::FrameTime::toSeconds (info.sampleCount, info.sampleRate);
    state.startSeconds = seconds.start;
    state.endSeconds = seconds.end;

    state.loop = slot->isLoop();
    state.gainDb = slot->getGainDb();
    state.beats = (double)slot->getBeatLength();
    // In double, so that 12345 stays 123.45 and converts back to the same hundredths.
    state.bpm = slot->getBpm() / 100.0;
    // Any refill, notified or not, ends the calculation mode.
    state.calcBpmMode = false;

    // reloadFromSlot passes false here so that its observers get only slotDetailReloaded, not also
    // slotDetailChanged.
    if (notify)
        listeners.call ([this, audioFileChanged] (SlotDetailObserver& o)
                        { o.slotDetailChanged (state, audioFileChanged); });
}

void SlotDetailViewModel::reloadFromSlot (const int& slotIndex, dataset::WyxSlot* slot)
{
    // Refilled silently first, so each observer hears of the reload once.
    updateFromSlot (slotIndex, slot, false, false);
    listeners.call ([this] (SlotDetailObserver& o) { o.slotDetailReloaded (state); });
}

void SlotDetailViewModel::setStartTime (const double& seconds)
{
    state.startSeconds = seconds;

    // The end follows a start moved past it: end 2.0 and new start 3.0 leave both at 3.0, yet only
    // startTimeChanged(3.0) is sent, so an observer showing the end must read getState.
    if (seconds > state.endSeconds)
        state.endSeconds = seconds;

    listeners.call ([seconds] (SlotDetailObserver& o) { o.startTimeChanged (seconds); });
}

void SlotDetailViewModel::setEndTime (const double& seconds)
{
    state.endSeconds = seconds;

    // Mirror of setStartTime: start 2.0 and new end 1.5 leave both at 1.5, and only
    // endTimeChanged(1.5) is sent.
    if (seconds < state.startSeconds)
        state.startSeconds = seconds;

    listeners.call ([seconds] (SlotDetailObserver& o) { o.endTimeChanged (seconds); });
}

void SlotDetailViewModel::setLoopMode (const bool& loop)
{
    state.loop = loop;
    listeners.call ([loop] (SlotDetailObserver& o) { o.loopModeChanged (loop); });
}

void SlotDetailViewModel::setGainDb (const float& gainDb)
{
    state.gainDb = gainDb;
    listeners.call ([gainDb] (SlotDetailObserver& o) { o.gainDbChanged (gainDb); });
}

void SlotDetailViewModel::setBeats (const int& beatsX100)
{
    state.beats = beatsX100 / 100.0;
    // Observers read the stored value: 250 hundredths arrive as 2.5 beats.
    listeners.call ([this] (SlotDetailObserver& o) { o.beatsChanged (state.beats); });
}

void SlotDetailViewModel::setBpm (const int& bpmX100)
{
    // 12345 hundredths are stored and sent as 123.45.
    state.bpm = bpmX100 / 100.0;
    listeners.call ([this] (SlotDetailObserver& o) { o.bpmChanged (state.bpm); });
}

void SlotDetailViewModel::setCalcBpmMode (const bool& on)
{
    // No observer hears of this; the flag lasts in the state until the next updateFromSlot clears
    // it.
    state.calcBpmMode = on;
}

void SlotDetailViewModel::notifyBpmCalculated (const int& bpmX100)
{
    // The computed BPM goes to the observers only; state.bpm keeps the applied value, so getState
    // still shows the old BPM.
    const double bpm = bpmX100 / 100.0;
    listeners.call ([bpm] (SlotDetailObserver& o) { o.bpmCalculated (bpm); });
}

void SlotDetailViewModel::changeBpm (const int& bpmX100)
{
    runCommand<ChangeBpmCmd> (service, bpmX100);
}

void SlotDetailViewModel::changeBeats (const int& beatsX100)
{
    // The last argument is false, so zero or less is not refused here and just clears the shown
    // beats.
    runCommand<ChangeBeatCmd> (service, beatsX100, false);
}

void SlotDetailViewModel::halveBeats (const int& beatsX100)
{
    // Truncated toward zero: halving 0.03 beats gives 0.01, halving 0.01 gives 0 (refused).
    runCommand<ChangeBeatCmd> (service, (int)(beatsX100 * 0.5), true);
}

void SlotDetailViewModel::doubleBeats (const int& beatsX100)
{
    // Widened first: a count near the limit of int stays at the limit instead of overflowing.
    const auto doubled =
        juce::jlimit ((juce::int64)std::numeric_limits<int>::min(),
                      (juce::int64)std::numeric_limits<int>::max(), (juce::int64)beatsX100 * 2);
    // 1500000000 hundredths double to 3000000000 in 64 bits and are cut to 2147483647 before the
    // cast back to int.
    runCommand<ChangeBeatCmd> (service, (int)doubled, true);
}

void SlotDetailViewModel::changeStartTime (const double& seconds)
{
    runCommand<ChangeStartTimeCmd> (service, seconds);
}

void SlotDetailViewModel::changeEndTime (const double& seconds)
{
    runCommand<ChangeEndTimeCmd> (service, seconds);
}

void SlotDetailViewModel::changeTimeRange (const double& startSeconds, const double& endSeconds)
{
    runCommand<ChangeSlotTimeRangeCmd> (service, startSeconds, endSeconds);
}

void SlotDetailViewModel::changeGainDb (const float& gainDb)
{
    runCommand<ChangeGainDbCmd> (service, gainDb);
}

void SlotDetailViewModel::changeLoopMode (const bool& loop)
{
    runCommand<ChangeLoopModeCmd> (service, loop);
}

void SlotDetailViewModel::changeCalcBpmMode (const bool& on)
{
    runCommand<ChangeCalcBpmModeCmd> (service, on);
}

void SlotDetailViewModel::calcBpm (const int& beatsX100)
{
    runCommand<CalcBpmCmd> (service, beatsX100);
}
} // namespace vantor::slot_detail
