/*
 * Keeps a value copy of the bank collection, one row per collection index, and turns the table's
 * requests into service commands. The service pushes changes in through the update operations,
 * which edit the rows and notify the observers, sending the whole list when the row count changed
 * and a single row otherwise. The dispatcher operations only run commands: their outcome comes
 * back later through those update calls. Everything runs on the message thread.
 */
#include "vantor/browse/viewmodel/BrowseViewModel.h"

#include "vantor/browse/viewmodel/AddBankCmd.h"
#include "vantor/browse/viewmodel/ChangeBankNameCmd.h"
#include "vantor/browse/viewmodel/DeleteBankCmd.h"
#include "vantor/browse/viewmodel/InsertBankCmd.h"
#include "vantor/dataset/WyxBankCollection.h"
#include "vantor/viewmodel/RunCommand.h"
#include "vantor/viewmodel/ViewModelTools.h"

namespace vantor::browse
{
BrowseViewModel::BrowseViewModel (service::IVantorDataMediator* serviceToUse)
    : service (serviceToUse)
{
}

BrowseViewModel::~BrowseViewModel() = default;

void BrowseViewModel::addObserver (BrowseObserver* observer)
{
    addObserverOnce (listeners, observer, [this] (BrowseObserver& o) { o.bankCollectionChanged (items); });
}

void BrowseViewModel::removeObserver (BrowseObserver* observer)
{
    listeners.remove (observer);
}

BankCollectionItem BrowseViewModel::makeItem (const dataset::WyxBank* bank)
{
    BankCollectionItem item;

    if (bank == nullptr)
        return item;

    item.name = bank->getName();
    item.seconds = bank->getSlotList().getTimeLength();
    return item;
}

void BrowseViewModel::setBankCollection (dataset::WyxBankCollection* collection, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (collection == nullptr || collection->size() > maxItems)
        return;

    items.clear();

    // A missing BANK keeps its (empty) row: the rows stay aligned with the collection's indexes,
    // which is what every later update and command names.
    for (const auto* bank : *collection)
        items.push_back (makeItem (bank));

    if (notify)
        listeners.call ([this] (BrowseObserver& o) { o.bankCollectionChanged (items); });
}

void BrowseViewModel::updateBankCollectionItem (dataset::WyxBank* bank, const int& index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!isRowIndex (index, maxItems))
        return;

    // The count is taken before the edit so that comparing it afterwards tells a replacement (same
    // length, one-row notice) from an append or removal (whole list). For example, with 3 rows,
    // index 3 and a BANK gives 4 rows and the whole list, while index 1 gives 3 rows and a notice
    // for row 1 only.
    const auto count = items.size();
    const auto row = (size_t)index;

    if (bank != nullptr)
    {
        if (row == count)
            items.push_back (makeItem (bank));
        else if (row < count)
            items[row] = makeItem (bank);
        else
            return;
    }
    else
    {
        if (row >= count)
            return;

        // Removal shifts every later row down one place, so later indexes keep matching the
        // collection after it dropped the same entry.
        items.erase (items.begin() + (std::ptrdiff_t)row);
    }

    if (items.size() == count)
    {
        const auto item = items[row];
        listeners.call ([&item, row] (BrowseObserver& o)
                        { o.bankCollectionItemChanged ((int)row, item.name, item.seconds); });
    }
    else
    {
        listeners.call ([this] (BrowseObserver& o) { o.bankCollectionChanged (items); });
    }
}

void BrowseViewModel::selectBankCollectionItem (const int& index)
{
    const int row = index;
    listeners.call ([row] (BrowseObserver& o) { o.bankCollectionItemSelected (row); });
}

void BrowseViewModel::renameBankCollectionItem (const juce::String& name, const int& index)
{
    // The index is checked against the present row count, so a rename can never add a row.
    if (!isRowIndex (index, (int)items.size()))
        return;

    // The new name is kept in the row, and the same value goes to every observer.
    const juce::String stored = items[(size_t)index].name = name;
    const int row = index;
    listeners.call ([&stored, row] (BrowseObserver& o) { o.bankCollectionItemRenamed (row, stored); });
}

void BrowseViewModel::saveBankAs (const int& bankIndex, const juce::String& name)
{
    // AddBankCmd treats an empty name as the BANK's own name.
    runCommand<AddBankCmd> (service, bankIndex, name);
}

void BrowseViewModel::overwriteBank (const int& bankIndex, const int& collectionIndex)
{
    runCommand<AddBankCmd> (service, bankIndex, collectionIndex);
}

void BrowseViewModel::saveBank (const int& bankIndex)
{
    runCommand<AddBankCmd> (service, bankIndex);
}

void BrowseViewModel::moveBank (const int& from, const int& to)
{
    // to is an insert position between rows, so moving row 0 below row 2 passes 3.
    runCommand<InsertBankCmd> (service, from, to);
}

void BrowseViewModel::deleteBank (const int& index)
{
    runCommand<DeleteBankCmd> (service, index);
}

void BrowseViewModel::renameBank (const int& index, const juce::String& name)
{
    runCommand<ChangeBankNameCmd> (service, index, name);
}
} // namespace vantor::browse
