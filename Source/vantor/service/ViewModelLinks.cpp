/*
 * Holds the model, the BANK collection and the five view models, finds BANKs and SLOTs for the
 * service, and pushes model values into the view models. Lookups go through the BANK view model's
 * current BANK and the SLOT view model's selection. They are bounded by the model's list sizes and
 * by banksInModel and slotsPerBank, and give null when anything is missing. The push methods
 * dereference the view models and the model without checks, so callers first confirm
 * editingAttached or get a non-null editable lookup. selectedContentReplaced runs the service's
 * callback whenever what the detail shows may change.
 */
#include "vantor/service/ViewModelLinks.h"

#include "vantor/bank/viewmodel/BankViewModel.h"
#include "vantor/browse/viewmodel/BrowseViewModel.h"
#include "vantor/dataset/FrameTime.h"
#include "vantor/service/IndexRules.h"
#include "vantor/slot/viewmodel/SlotPadViewModel.h"
#include "vantor/slot/viewmodel/SlotViewModel.h"
#include "vantor/slot_detail/viewmodel/SlotDetailViewModel.h"

namespace vantor::service
{
using dataset::FrameTime;
using dataset::WyxBank;
using dataset::WyxSlot;
using namespace indexrules;

// Either pointer may be null. The setters then skip priming their view model, and getModelBank
// returns null.
ViewModelLinks::ViewModelLinks (dataset::WyxModel* modelToShow, dataset::WyxBankCollection* collectionToShow)
    : model (modelToShow)
    , bankCollection (collectionToShow)
{
}

//==============================================================================
void ViewModelLinks::setBrowseViewModel (browse::BrowseViewModel* viewModel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    browseViewModel = viewModel;

    // false: the collection is handed over without notifying while the wiring runs.
    if (browseViewModel != nullptr && bankCollection != nullptr)
        browseViewModel->setBankCollection (bankCollection, false);
}

void ViewModelLinks::setBankViewModel (bank::BankViewModel* viewModel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    bankViewModel = viewModel;

    if (bankViewModel != nullptr && model != nullptr)
    {
        // pushBankList needs both the view model and the model, which this branch has checked. The
        // BANK view model then starts on BANK 0, as the SLOT view models do.
        pushBankList (false);
        bankViewModel->setCurrentBank (0, false);
    }
}

// The SLOT views start on the first BANK, which the BANK view model makes current when attached.
void ViewModelLinks::setSlotViewModel (slot::SlotViewModel* viewModel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    slotViewModel = viewModel;

    // With no model or no first BANK, this view model is given no SLOT list here.
    if (slotViewModel != nullptr)
        if (auto* firstBank = getModelBank (0))
            slotViewModel->updateFromSlotList (firstBank->getSlotList(), false);
}

void ViewModelLinks::setSlotPadViewModel (slot::SlotPadViewModel* viewModel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    slotPadViewModel = viewModel;

    if (slotPadViewModel != nullptr)
        if (auto* firstBank = getModelBank (0))
            slotPadViewModel->updateFromSlotList (firstBank->getSlotList(), false);
}

// The detail shows nothing until a SLOT is selected.
void ViewModelLinks::setSlotDetailViewModel (slot_detail::SlotDetailViewModel* viewModel)
{
    slotDetailViewModel = viewModel;
}

void ViewModelLinks::setSelectedContentReplacedCallback (std::function<void()> callback)
{
    onSelectedContentReplaced = std::move (callback);
}

void ViewModelLinks::selectedContentReplaced()
{
    if (onSelectedContentReplaced != nullptr)
        onSelectedContentReplaced();
}

//==============================================================================
bool ViewModelLinks::editingAttached() const noexcept
{
    // The browse view model is not part of this check; only the collection pushes use it.
    return model != nullptr && bankViewModel != nullptr && slotViewModel != nullptr &&
           slotPadViewModel != nullptr && slotDetailViewModel != nullptr;
}

int ViewModelLinks::getSelectedSlot() const noexcept
{
    return slotViewModel != nullptr ? slotViewModel->getSelectedSlot() : -1;
}

int ViewModelLinks::getCurrentBankIndex() const noexcept
{
    return bankViewModel != nullptr ? bankViewModel->getCurrentBank() : -1;
}

WyxBank* ViewModelLinks::getModelBank (int bankIndex) const
{
    if (model == nullptr)
        return nullptr;

    const auto& banks = model->getBankList();
    // The bound is the smaller of the list size and banksInModel. A list longer than banksInModel
    // still exposes only its first banksInModel BANKs, and a shorter list exposes only its own.
    return isBelow (bankIndex, juce::jmin (banks.size(), banksInModel)) ? banks[bankIndex] : nullptr;
}

WyxBank* ViewModelLinks::getCurrentBank() const
{
    // The current BANK is whichever index the BANK view model reports.
    return bankViewModel != nullptr ? getModelBank (bankViewModel->getCurrentBank()) : nullptr;
}

WyxBank* ViewModelLinks::getEditableBank (int bankIndex) const
{
    return editingAttached() ? getModelBank (bankIndex) : nullptr;
}

WyxSlot* ViewModelLinks::getCurrentBankSlot (int slotIndex) const
{
    auto* bank = getCurrentBank();

    if (bank == nullptr)
        return nullptr;

    const auto& slots = bank->getSlotList();
    // The same double bound applies to SLOTs, with slotsPerBank.
    return isBelow (slotIndex, juce::jmin (slots.size(), slotsPerBank)) ? slots[slotIndex] : nullptr;
}

WyxSlot* ViewModelLinks::getEditableSlot (int slotIndex) const
{
    return editingAttached() ? getCurrentBankSlot (slotIndex) : nullptr;
}

double ViewModelLinks::getCurrentBankLength() const
{
    auto* bank = getCurrentBank();
    // Gives 0.0 when there is no current BANK, so the total pushed is then zero.
    return bank != nullptr ? bank->getSlotList().getTimeLength() : 0.0;
}

//==============================================================================
// BANKs

void ViewModelLinks::pushBankList (bool notify)
{
    // Both bankViewModel and model must be non-null here.
    bankViewModel->updateFromBankList (model->getBankList(), notify);

    // The favorite is pushed only when it is a valid BANK index. Otherwise the view model keeps
    // the favorite it had before.
    if (isBelow (model->getFavoriteBank(), banksInModel))
        bankViewModel->setFavoriteBank (model->getFavoriteBank(), notify);
}

void ViewModelLinks::pushCurrentBankTotal()
{
    // Recomputed from the current BANK's SLOT list each time a SLOT push may have changed a
    // length.
    bankViewModel->setBankTotalTime (getCurrentBankLength(), bank::BankIndex (getCurrentBankIndex()));
}

void ViewModelLinks::pushCollectionRow (WyxBank& stored, int row)
{
    // The row is rewritten first and then selected, so the selection shows the stored BANK.
    browseViewModel->updateBankCollectionItem (&stored, row);
    browseViewModel->selectBankCollectionItem (row);
}

void ViewModelLinks::pushBankChanged (WyxBank& bank, int bankIndex)
{
    bankViewModel->updateBank (&bank, bankIndex);

    // The SLOT views show the current BANK only; another BANK's SLOTs must not replace them.
    if (bankIndex == getCurrentBankIndex())
        reloadSlotViews (bank, false);
}

void ViewModelLinks::pushCurrentBank (WyxBank& bank, int bankIndex, bool audioFileChanged)
{
    // true notifies listeners of the new current BANK before its SLOTs are loaded into the views.
    bankViewModel->setCurrentBank (bankIndex, true);
    reloadSlotViews (bank, audioFileChanged);
}

void ViewModelLinks::reloadSlotViews (WyxBank& bank, bool audioFileChanged)
{
    // The callback runs before any view changes, because the selected content may be replaced.
    selectedContentReplaced();

    const auto& slots = bank.getSlotList();
    slotViewModel->updateFromSlotList (slots, true);
    slotPadViewModel->updateFromSlotList (slots, true);

    const auto selection = getSelectedSlot();

    // The detail follows only a selection that lies inside the new list and holds a SLOT;
    // otherwise it keeps what it showed.
    if (isBelow (selection, slots.size()) && slots[selection] != nullptr)
        slotDetailViewModel->updateFromSlot (selection, slots[selection], audioFileChanged, true);
}

//==============================================================================
// SLOTs of the current BANK

void ViewModelLinks::pushSelectedSlot (int slotIndex, WyxSlot& slot, bool audioFileChanged)
{
    selectedContentReplaced();
    slotViewModel->setSelectedSlot (slotIndex);
    slotDetailViewModel->updateFromSlot (slotIndex, &slot, audioFileChanged, true);
}

void ViewModelLinks::pushNewAudio (int slotIndex, WyxSlot& slot)
{
    slotViewModel->updateSlot (&slot, slotIndex);
    slotPadViewModel->updateSlot (&slot, slotIndex);
    // New audio always makes its SLOT the selected one and reloads the detail with
    // audioFileChanged true. The BANK total follows because the length may have changed.
    pushSelectedSlot (slotIndex, slot, true);
    pushCurrentBankTotal();
}

void ViewModelLinks::pushSlotReplaced (int slotIndex, WyxSlot& slot, bool alwaysReloadDetail)
{
    slotViewModel->updateSlot (&slot, slotIndex);

    // Only a replaced SLOT that is the selected one counts as replaced content. Paste passes
    // alwaysReloadDetail to reload the detail for any SLOT.
    const auto selected = slotIndex == getSelectedSlot();

    if (selected)
        selectedContentReplaced();

    if (selected || alwaysReloadDetail)
        slotDetailViewModel->updateFromSlot (slotIndex, &slot, false, true);

    slotPadViewModel->updateSlot (&slot, slotIndex);
    pushCurrentBankTotal();
}

void ViewModelLinks::pushSlotsSwapped (int a, int b, const WyxSlot* selectedBefore)
{
    auto* slotA = getCurrentBankSlot (a);
    auto* slotB = getCurrentBankSlot (b);

    slotViewModel->updateSlot (slotA, a);
    slotViewModel->updateSlot (slotB, b);
    slotPadViewModel->updateSlot (slotA, a);
    slotPadViewModel->updateSlot (slotB, b);
    // The selection follows the moved SLOT to b.
    slotViewModel->setSelectedSlot (b);

    // The selection moved to b: when b holds what was selected (the SLOT dragged there), the
    // selected content is the same.
    if (slotB != selectedBefore)
        selectedContentReplaced();
}

void ViewModelLinks::pushSlotRange (int slotIndex, WyxSlot& slot, bool startMoved, bool endMoved)
{
    // The range is in sample frames and is turned into seconds with the file's sample rate. Only
    // the ends that moved go to the pad view model, while the length is always pushed.
    const auto rate = slot.getFileInfo().sampleRate;
    const auto range = slot.getRange();
    const slot::SlotIndex index (slotIndex);

    slotViewModel->setSlotLength (slot.getTimeLength(), index);

    if (startMoved)
        slotPadViewModel->setStartTime (FrameTime::toSeconds (range.getStart(), rate), index);

    if (endMoved)
        slotPadViewModel->setEndTime (FrameTime::toSeconds (range.getEnd(), rate), index);

    pushCurrentBankTotal();
}

void ViewModelLinks::pushSlotTimes (int slotIndex, double startSeconds, double endSeconds)
{
    const slot::SlotIndex index (slotIndex);
    // The length shown is the difference: start 1.5 s and end 4.0 s give 2.5 s.
    slotViewModel->setSlotLength (endSeconds - startSeconds, index);
    slotPadViewModel->setStartTime (startSeconds, index);
    slotPadViewModel->setEndTime (endSeconds, index);
    pushCurrentBankTotal();
}

void ViewModelLinks::pushSlotGain (int slotIndex, float gainDb)
{
    slotPadViewModel->setGainDb (gainDb, slot::SlotIndex (slotIndex));

    // The detail takes the gain only when this SLOT is the selected one.
    if (slotIndex == getSelectedSlot())
        slotDetailViewModel->setGainDb (gainDb);
}

void ViewModelLinks::pushSlotLoop (int slotIndex, bool loop)
{
    slotViewModel->setSlotLoopMode (loop, slot::SlotIndex (slotIndex));
    slotPadViewModel->setLoopMode (loop, slot::SlotIndex (slotIndex));
    slotDetailViewModel->setLoopMode (loop);
}

//==============================================================================
void ViewModelLinks::refresh (bool includeCollection)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!editingAttached())
        return;

    if (includeCollection)
    {
        // With includeCollection set, a missing browse view model stops the refresh before
        // anything is pushed.
        if (browseViewModel == nullptr)
            return;

        browseViewModel->setBankCollection (bankCollection, true);
    }

    pushBankList (true);

    // Every SLOT may hold new content now.
    selectedContentReplaced();

    auto* bank = getCurrentBank();

    if (bank == nullptr)
        return;

    // Both SLOT views reload the whole list, with notification.
    slotViewModel->updateFromSlotList (bank->getSlotList(), true);
    slotPadViewModel->updateFromSlotList (bank->getSlotList(), true);

    const auto selection = getSelectedSlot();

    // The detail reloads only when the selection names a SLOT of the current BANK.
    if (auto* slot = getCurrentBankSlot (selection))
        slotDetailViewModel->reloadFromSlot (selection, slot);
}
} // namespace vantor::service
