/*
 * Keeps value copies of the four pads of the current BANK (file, start and end seconds, loop,
 * gain) and forwards every change synchronously to all SlotPadObservers. The service refills the
 * copies from the whole list or from one SLOT, or sets single fields. Each update writes the
 * stored pad first and then notifies with a local copy, so an observer that starts another update
 * during the call cannot change what the remaining observers receive. Requests from the pads are
 * not applied here: they run as commands against the service, and the stored values change only
 * through the update operations.
 */
#include "vantor/slot/viewmodel/SlotPadViewModel.h"

#include "vantor/dataset/FrameTime.h"
#include "vantor/dataset/WyxSlotList.h"
#include "vantor/slot/viewmodel/AssignAudioCmd.h"
#include "vantor/slot/viewmodel/ChangeGainDbCmd.h"
#include "vantor/viewmodel/RunCommand.h"
#include "vantor/viewmodel/ViewModelTools.h"

namespace vantor::slot
{
SlotPadViewModel::SlotPadViewModel (service::IVantorDataMediator* serviceToUse)
    : service (serviceToUse)
{
}

SlotPadViewModel::~SlotPadViewModel() = default;

void SlotPadViewModel::addListener (SlotPadObserver* observer)
{
    // The lambda runs for the newly added observer only and replays the current state as one
    // padChanged per pad, so it needs no separate read.
    addObserverOnce (listeners, observer,
                     [this] (SlotPadObserver& o)
                     {
                         for (int i = 0; i < padCount; ++i)
                             o.padChanged (i, SlotPadState (pads[(size_t)i]));
                     });
}

void SlotPadViewModel::removeListener (SlotPadObserver* observer)
{
    listeners.remove (observer);
}

SlotPadState SlotPadViewModel::makePad (const dataset::WyxSlot& slot)
{
    SlotPadState pad;
    pad.audioFile = slot.getFile();

    // Start and end come from the SLOT's frame range, converted to seconds with the sample rate of
    // the SLOT's file.
    const auto seconds = dataset::FrameTime::toSeconds (slot.getRange(), slot.getFileInfo().sampleRate);
    pad.startSeconds = seconds.start;
    pad.endSeconds = seconds.end;

    pad.loop = slot.isLoop();
    pad.gainDb = slot.getGainDb();
    return pad;
}

SlotPadState* SlotPadViewModel::findPad (SlotIndex slotIndex)
{
    // Any index outside 0..3, such as -1 or 4, gives null, and every caller then drops the update
    // without notifying.
    return isRowIndex (slotIndex.value, padCount) ? &pads[(size_t)slotIndex.value] : nullptr;
}

void SlotPadViewModel::updateFromSlotList (const dataset::WyxSlotList& slots, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refillRows (pads, slots, makePad) && notify)
        for (int i = 0; i < padCount; ++i)
        {
            // Each pad is copied before the call, for the same reason as in updateSlot.
            const auto pad = pads[(size_t)i];
            listeners.call ([i, &pad] (SlotPadObserver& o) { o.padChanged (i, pad); });
        }
}

void SlotPadViewModel::updateSlot (dataset::WyxSlot* slot, const int& slotIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (slot != nullptr);

    auto* pad = findPad (SlotIndex (slotIndex));

    if (pad == nullptr || slot == nullptr)
        return;

    // A copy: an observer may trigger further updates while the others still wait for this one.
    const auto state = *pad = makePad (*slot);
    const int index = slotIndex;
    listeners.call ([index, &state] (SlotPadObserver& o) { o.padChanged (index, state); });
}

void SlotPadViewModel::setStartTime (const double& seconds, SlotIndex slotIndex)
{
    auto* pad = findPad (slotIndex);

    if (pad == nullptr)
        return;

    const double value = pad->startSeconds = seconds;
    // Keeps end at or above start: with start 1.0 and end 3.0, setting start to 4.0 also sets end
    // to 4.0, yet observers hear only of the start.
    pad->endSeconds = juce::jmax (pad->endSeconds, value);
    listeners.call ([value, slotIndex] (SlotPadObserver& o)
                    { o.padStartTimeChanged (slotIndex.value, value); });
}

void SlotPadViewModel::setEndTime (const double& seconds, SlotIndex slotIndex)
{
    auto* pad = findPad (slotIndex);

    if (pad == nullptr)
        return;

    const double value = pad->endSeconds = seconds;
    // The mirror rule: with start 1.0, setting end to 0.5 pulls start down to 0.5.
    pad->startSeconds = juce::jmin (pad->startSeconds, value);
    listeners.call ([value, slotIndex] (SlotPadObserver& o)
                    { o.padEndTimeChanged (slotIndex.value, value); });
}

void SlotPadViewModel::setLoopMode (const bool& loop, SlotIndex slotIndex)
{
    auto* pad = findPad (slotIndex);

    if (pad == nullptr)
        return;

    const bool value = pad->loop = loop;
    listeners.call ([value, slotIndex] (SlotPadObserver& o)
                    { o.padLoopModeChanged (slotIndex.value, value); });
}

void SlotPadViewModel::setGainDb (const float& gainDb, SlotIndex slotIndex)
{
    auto* pad = findPad (slotIndex);

    if (pad == nullptr)
        return;

    const float value = pad->gainDb = gainDb;
    listeners.call ([value, slotIndex] (SlotPadObserver& o) { o.padGainDbChanged (slotIndex.value, value); });
}

void SlotPadViewModel::assignAudio (const int& slotIndex, const juce::File& file)
{
    // The pad's request becomes a command on the service; no pad value changes here.
    runCommand<AssignAudioCmd> (service, slotIndex, file);
}

void SlotPadViewModel::changeGainDb (const int& slotIndex, const float& gainDb)
{
    runCommand<ChangeGainDbCmd> (service, slotIndex, gainDb);
}
} // namespace vantor::slot
