/*
 * Keeps value copies of the four SLOT table rows of the current BANK (audio present, name, length
 * in seconds, loop) and the selected index, and tells every SlotObserver of each change
 * synchronously. Whole-list refills and newly added observers get a heap snapshot of the rows and
 * the selection, while single-row and single-field updates go out as their own notifications.
 * Update operations store first and notify with local copies, so observers that start further
 * updates do not change what the others receive. The table's requests only run commands against
 * the service; rows and selection change only through the update operations.
 */
#include "vantor/slot/viewmodel/SlotViewModel.h"

#include "vantor/dataset/FrameTime.h"
#include "vantor/dataset/WyxSlotList.h"
#include "vantor/slot/viewmodel/AssignAudioCmd.h"
#include "vantor/slot/viewmodel/ChangeSlotNameCmd.h"
#include "vantor/slot/viewmodel/CopySlotCmd.h"
#include "vantor/slot/viewmodel/CutSlotCmd.h"
#include "vantor/slot/viewmodel/DeleteSlotCmd.h"
#include "vantor/slot/viewmodel/PasteSlotCmd.h"
#include "vantor/slot/viewmodel/SelectSlotCmd.h"
#include "vantor/slot/viewmodel/SwapSlotCmd.h"
#include "vantor/viewmodel/RunCommand.h"
#include "vantor/viewmodel/ViewModelTools.h"

namespace vantor::slot
{
namespace
{
// Valid rows are 0..rowCount-1; callers return without storing or notifying otherwise.
bool isRow (int index)
{
    return isRowIndex (index, SlotViewModel::rowCount);
}
} // namespace

SlotViewModel::SlotViewModel (service::IVantorDataMediator* serviceToUse)
    : service (serviceToUse)
{
}

SlotViewModel::~SlotViewModel() = default;

void SlotViewModel::addListener (SlotObserver* observer)
{
    // Each new observer gets its own freshly built snapshot of the current rows and selection.
    addObserverOnce (listeners, observer, [this] (SlotObserver& o) { o.slotListChanged (makeSnapshot()); });
}

void SlotViewModel::removeListener (SlotObserver* observer)
{
    listeners.remove (observer);
}

SlotRowInfo SlotViewModel::makeRow (const dataset::WyxSlot& slot)
{
    SlotRowInfo row;
    // A default juce::File has an empty full path, so a SLOT with no assigned file shows as empty.
    row.hasAudio = slot.getFile().getFullPathName().isNotEmpty();
    row.name = slot.getName();

    // Only the length of the range is shown, not where it starts.
    row.lengthSeconds =
        dataset::FrameTime::toSeconds (slot.getRange().getLength(), slot.getFileInfo().sampleRate);

    row.loop = slot.isLoop();
    return row;
}

std::unique_ptr<SlotListState> SlotViewModel::makeSnapshot() const
{
    auto snapshot = std::make_unique<SlotListState>();
    snapshot->selectedSlot = selectedSlot;
    // The rows array is copied, so updates that an observer starts during the notification leave
    // the snapshot unchanged.
    snapshot->rows = rows;
    return snapshot;
}

void SlotViewModel::updateFromSlotList (const dataset::WyxSlotList& list, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refillRows (rows, list, makeRow) && notify)
    {
        // One snapshot is built and passed by reference to every observer, so all of them see the
        // same state; selectedSlot keeps its value from before the refill.
        const auto snapshot = makeSnapshot();
        listeners.call ([&snapshot] (SlotObserver& o) { o.slotListChanged (snapshot); });
    }
}

void SlotViewModel::updateSlot (dataset::WyxSlot* slot, const int& slotIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (slot != nullptr);

    if (!isRow (slotIndex) || slot == nullptr)
        return;

    // A copy: an observer may trigger further updates while the others still wait for this one.
    const auto row = rows[(size_t)slotIndex] = makeRow (*slot);
    const int index = slotIndex;
    listeners.call ([&row, index] (SlotObserver& o)
                    { o.slotChanged (index, row.hasAudio, row.name, row.lengthSeconds, row.loop); });
}

void SlotViewModel::setSelectedSlot (const int& slotIndex)
{
    if (!isRow (slotIndex))
        return;

    // Reached only for 0..3; an index such as -1 or 4 has already returned, leaving the selection
    // and the observers untouched.
    selectedSlot = slotIndex;
    const int index = slotIndex;
    listeners.call ([index] (SlotObserver& o) { o.selectedSlotChanged (index); });
}

void SlotViewModel::setSlotName (const juce::String& name, SlotIndex slotIndex)
{
    if (!isRow (slotIndex.value))
        return;

    // The name is stored before the observers are told, so a getRow from inside slotNameChanged
    // already sees it.
    rows[(size_t)slotIndex.value].name = name;
    const juce::String stored = name; // the caller's string may be a row that an observer replaces
    listeners.call ([&stored, slotIndex] (SlotObserver& o) { o.slotNameChanged (slotIndex.value, stored); });
}

void SlotViewModel::setSlotLength (const double& lengthSeconds, SlotIndex slotIndex)
{
    if (!isRow (slotIndex.value))
        return;

    // The chained assignment stores the length and keeps a copy for the notification.
    const double value = rows[(size_t)slotIndex.value].lengthSeconds = lengthSeconds;
    listeners.call ([value, slotIndex] (SlotObserver& o) { o.slotLengthChanged (slotIndex.value, value); });
}

void SlotViewModel::setSlotLoopMode (const bool& loop, SlotIndex slotIndex)
{
    if (!isRow (slotIndex.value))
        return;

    const bool value = rows[(size_t)slotIndex.value].loop = loop;
    listeners.call ([value, slotIndex] (SlotObserver& o) { o.slotLoopModeChanged (slotIndex.value, value); });
}

void SlotViewModel::assignAudio (const int& slotIndex, const juce::File& file)
{
    // Like every dispatcher operation below, this only runs a command against the service with the
    // given indexes, which are not checked here; the rows change when the service calls the update
    // operations.
    runCommand<AssignAudioCmd> (service, slotIndex, file);
}

void SlotViewModel::selectSlot (const int& slotIndex)
{
    // selectedSlot is not set here; only setSelectedSlot changes it.
    runCommand<SelectSlotCmd> (service, slotIndex);
}

void SlotViewModel::swapSlot (const int& fromIndex, const int& toIndex)
{
    runCommand<SwapSlotCmd> (service, fromIndex, toIndex);
}

void SlotViewModel::deleteSlot (const int& slotIndex)
{
    runCommand<DeleteSlotCmd> (service, slotIndex);
}

void SlotViewModel::cutSlot (const int& slotIndex)
{
    runCommand<CutSlotCmd> (service, slotIndex);
}

void SlotViewModel::copySlot (const int& slotIndex)
{
    runCommand<CopySlotCmd> (service, slotIndex);
}

void SlotViewModel::pasteSlot (const int& slotIndex)
{
    runCommand<PasteSlotCmd> (service, slotIndex);
}

void SlotViewModel::changeSlotName (const int& slotIndex, const juce::String& name)
{
    runCommand<ChangeSlotNameCmd> (service, slotIndex, name);
}
} // namespace vantor::slot
