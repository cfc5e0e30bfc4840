/*
 * Keeps a cached copy of the BANK rows, the favorite index and the current index, and tells every
 * registered observer of each change, synchronously and on the message thread. The cache is
 * changed only by the update and set methods, which the data side calls. The user-action methods
 * below touch neither the cache nor the observers: each runs one command on the data mediator. So
 * a change shows up in views only when the data side calls back into the update or set methods.
 */
#include "vantor/bank/viewmodel/BankViewModel.h"

#include "vantor/bank/viewmodel/AssignBankCmd.h"
#include "vantor/bank/viewmodel/ChangeBankNameCmd.h"
#include "vantor/bank/viewmodel/CopyBankCmd.h"
#include "vantor/bank/viewmodel/DeleteBankCmd.h"
#include "vantor/bank/viewmodel/PasteBankCmd.h"
#include "vantor/bank/viewmodel/SelectBankCmd.h"
#include "vantor/bank/viewmodel/SetFavoriteCmd.h"
#include "vantor/bank/viewmodel/ShowExportDialogCmd.h"
#include "vantor/bank/viewmodel/SwapBankCmd.h"
#include "vantor/dataset/WyxBankList.h"
#include "vantor/viewmodel/RunCommand.h"
#include "vantor/viewmodel/ViewModelTools.h"

namespace vantor::bank
{
namespace
{
bool isRow (int index)
{
    return isRowIndex (index, BankViewModel::rowCount);
}
} // namespace

BankViewModel::BankViewModel (service::IVantorDataMediator* serviceToUse)
    : service (serviceToUse)
{
}

BankViewModel::~BankViewModel() = default;

void BankViewModel::addListener (BankObserver* observer)
{
    // A new observer is handed a full snapshot built through this lambda, so it can start from the
    // current state without waiting for the next change.
    addObserverOnce (listeners, observer, [this] (BankObserver& o) { o.bankListChanged (makeSnapshot()); });
}

void BankViewModel::removeListener (BankObserver* observer)
{
    listeners.remove (observer);
}

BankRowInfo BankViewModel::makeRow (const dataset::WyxBank& bank)
{
    BankRowInfo row;
    row.name = bank.getName();
    row.totalSeconds = bank.getSlotList().getTimeLength();
    return row;
}

std::unique_ptr<BankListState> BankViewModel::makeSnapshot() const
{
    auto snapshot = std::make_unique<BankListState>();
    snapshot->favoriteBank = favoriteBank;
    snapshot->currentBank = currentBank;
    snapshot->rows = rows;
    return snapshot;
}

void BankViewModel::updateFromBankList (const dataset::WyxBankList& list, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refillRows (rows, list, makeRow) && notify)
    {
        const auto snapshot = makeSnapshot();
        listeners.call ([&snapshot] (BankObserver& o) { o.bankListChanged (snapshot); });
    }
}

void BankViewModel::updateBank (dataset::WyxBank* bank, const int& bankIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (bank == nullptr || !isRow (bankIndex))
        return;

    // A copy: an observer may trigger further updates while the others still wait for this one.
    const auto row = rows[(size_t)bankIndex] = makeRow (*bank);
    // The index is copied by value, so the lambda does not hold a reference to the caller's
    // argument while observers run.
    const int index = bankIndex;
    listeners.call ([&row, index] (BankObserver& o) { o.bankChanged (index, row.name, row.totalSeconds); });
}

void BankViewModel::setCurrentBank (const int& bankIndex, bool notify)
{
    // An index outside 0..rowCount-1, for example -1 or 15, is dropped silently with no
    // notification.
    if (!isRow (bankIndex))
        return;

    // There is no equality check, so setting the same index again still notifies.
    const int index = currentBank = bankIndex;

    if (notify)
        listeners.call ([index] (BankObserver& o) { o.currentBankChanged (index); });
}

void BankViewModel::setFavoriteBank (const int& bankIndex, bool notify)
{
    if (!isRow (bankIndex))
        return;

    const int index = favoriteBank = bankIndex;

    if (notify)
        listeners.call ([index] (BankObserver& o) { o.favoriteBankChanged (index); });
}

void BankViewModel::setBankName (const juce::String& name, BankIndex bankIndex)
{
    if (!isRow (bankIndex.value))
        return;

    // Observers get this local copy rather than the row itself, so a rename made inside one
    // notification does not change what later observers receive.
    const juce::String stored = rows[(size_t)bankIndex.value].name = name;
    listeners.call ([&stored, bankIndex] (BankObserver& o) { o.bankNameChanged (bankIndex.value, stored); });
}

void BankViewModel::setBankTotalTime (const double& totalSeconds, BankIndex bankIndex)
{
    if (!isRow (bankIndex.value))
        return;

    // Captured by value for the same reason: a nested update must not alter the number still being
    // delivered.
    const double value = rows[(size_t)bankIndex.value].totalSeconds = totalSeconds;
    listeners.call ([value, bankIndex] (BankObserver& o)
                    { o.bankTotalTimeChanged (bankIndex.value, value); });
}

void BankViewModel::assignBank (const int& collectionIndex, const int& bankIndex, const juce::String& name)
{
    runCommand<AssignBankCmd> (service, collectionIndex, bankIndex, name);
}

void BankViewModel::assignBank (const int& collectionIndex, const int& bankIndex)
{
    // The empty name tells AssignBankCmd to keep the stored BANK's own name.
    runCommand<AssignBankCmd> (service, collectionIndex, bankIndex, juce::String());
}

void BankViewModel::setFavorite (const int& bankIndex)
{
    runCommand<SetFavoriteCmd> (service, bankIndex);
}

void BankViewModel::selectBank (const int& bankIndex)
{
    runCommand<SelectBankCmd> (service, bankIndex);
}

void BankViewModel::swapBank (const int& fromIndex, const int& toIndex)
{
    runCommand<SwapBankCmd> (service, fromIndex, toIndex);
}

void BankViewModel::deleteBank (const int& bankIndex)
{
    runCommand<DeleteBankCmd> (service, bankIndex);
}

void BankViewModel::copyBank (const int& bankIndex)
{
    runCommand<CopyBankCmd> (service, bankIndex);
}

void BankViewModel::pasteBank (const int& bankIndex, const juce::String& name)
{
    runCommand<PasteBankCmd> (service, bankIndex, name);
}

void BankViewModel::pasteBank (const int& bankIndex)
{
    // This overload forwards an empty name in the same way as the two-argument assignBank.
    runCommand<PasteBankCmd> (service, bankIndex, juce::String());
}

void BankViewModel::changeBankName (const int& bankIndex, const juce::String& name)
{
    runCommand<ChangeBankNameCmd> (service, bankIndex, name);
}

void BankViewModel::showExportDialog()
{
    runCommand<ShowExportDialogCmd> (service);
}
} // namespace vantor::bank
