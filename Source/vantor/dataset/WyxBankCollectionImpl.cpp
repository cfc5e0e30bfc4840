/*
 * Keeps an ordered, size-capped list of BANKs and stores it as JSON through an autosave helper.
 * Every edit, and every change a member BANK broadcasts, goes through changed(), which marks the
 * autosave dirty and then broadcasts. BANKs only ever enter as clones into the collection's own
 * folder, and the collection listens to each one while it belongs to the list. load() swaps the
 * whole content for what a file holds. When a file has more entries than the list can take, it
 * first copies the file and the extra entries' samples aside.
 */
#include "vantor/dataset/WyxBankCollectionImpl.h"

#include "common/AppInfo.h"
#include "common/FileCopy.h"
#include "vantor/dataset/BankCollectionJsonKeys.h"
#include "vantor/dataset/BankJsonKeys.h"
#include "vantor/dataset/JsonFileStore.h"
#include "vantor/dataset/SlotJsonKeys.h"

namespace vantor::dataset
{
juce::File getBankCollectionFile()
{
    return common::AppInfo::getUserDataFolder()
        .getChildFile (collectionkeys::folderName)
        .getChildFile (collectionkeys::fileName);
}

int countCollectionBanks (const juce::File& file)
{
    // The file is only read, never turned into BANKs. Entries past maxBanks are counted too, and
    // an absent or unreadable file counts 0.
    const auto stored = JsonFileStore::read (file, collectionkeys::bankCollection);

    if (stored.status != JsonFileStore::ReadStatus::ok)
        return 0;

    return stored.root.getProperty (collectionkeys::bankCollection, {}).size();
}

int countCollectionBanks()
{
    return countCollectionBanks (getBankCollectionFile());
}

WyxBankCollectionImpl::WyxBankCollectionImpl() = default;

WyxBankCollectionImpl::~WyxBankCollectionImpl()
{
    // The save runs while the BANKs are still held, so the written file still lists them.
    save();
    releaseAll();
}

// Only detaches and drops the references. Unlike clear(), the BANKs are not cleared, so their
// content on disk stays.
void WyxBankCollectionImpl::releaseAll()
{
    for (auto* bank : banks)
        bank->removeChangeListener (this);

    banks.clear();
}

WyxBank::Ptr WyxBankCollectionImpl::getBank (int index) const
{
    // An out-of-range index gives null rather than asserting.
    return juce::isPositiveAndBelow (index, banks.size()) ? banks[index] : nullptr;
}

int WyxBankCollectionImpl::indexOf (const WyxBank* bank) const
{
    // The cast only lets the pointer be compared against the array's non-const pointers. A BANK
    // not in the list gives -1.
    return banks.indexOf (const_cast<WyxBank*> (bank));
}

void WyxBankCollectionImpl::changed()
{
    autosave.markDirty();
    sendChangeMessage();
}

void WyxBankCollectionImpl::changeListenerCallback (juce::ChangeBroadcaster*)
{
    changed();
}

void WyxBankCollectionImpl::swap (int a, int b)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (juce::isPositiveAndBelow (a, banks.size()) && juce::isPositiveAndBelow (b, banks.size()))
        banks.swap (a, b);

    // This runs even when an index is out of range, so an ignored swap still marks the collection
    // dirty and notifies.
    changed();
}

void WyxBankCollectionImpl::move (int from, int to)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (from != to && juce::isPositiveAndBelow (from, banks.size()))
    {
        // A target past the end, or a negative one, becomes the last place. With 5 BANKs, move (1,
        // 9) puts BANK 1 at index 4.
        if (!juce::isPositiveAndBelow (to, banks.size()))
            to = banks.size() - 1;

        banks.move (from, to);
    }

    changed();
}

void WyxBankCollectionImpl::remove (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (juce::isPositiveAndBelow (index, banks.size()))
    {
        // The local reference keeps the BANK alive after the array lets go, so it can still be
        // detached and cleared.
        WyxBank::Ptr bank = banks[index];
        banks.remove (index);
        bank->removeChangeListener (this);
        bank->clear();
    }

    changed();
}

WyxBank::Ptr WyxBankCollectionImpl::add (const WyxBank* bank)
{
    // -1 is never a valid index, so insert appends.
    return insert (-1, bank);
}

WyxBank::Ptr WyxBankCollectionImpl::insert (int index, const WyxBank* bank)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (bank == nullptr || banks.size() >= maxBanks)
        return nullptr;

    // The list holds a copy in its own folder, never the caller's object, so the caller's BANK
    // stays independent.
    auto copy = bank->clone (getFolder());

    if (copy == nullptr)
        return nullptr;

    // Any out-of-range index appends: with 3 BANKs, insert (7, b) puts the copy at index 3.
    if (juce::isPositiveAndBelow (index, banks.size()))
        banks.insert (index, copy);
    else
        banks.add (copy);

    copy->addChangeListener (this);
    changed();
    return copy;
}

void WyxBankCollectionImpl::clear()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* bank : banks)
    {
        bank->removeChangeListener (this);
        bank->clear();
    }

    banks.clear();
    changed();
}

juce::String WyxBankCollectionImpl::load (const juce::File& newCollectionFile)
{
    JUCE_ASSERT_MESSAGE_THREAD
    autosave.close();
    releaseAll();
    // Listeners see the empty collection before the refill starts.
    sendChangeMessage();

    // A damaged file has gone aside and the collection starts empty.
    const auto stored = autosave.open (newCollectionFile, collectionkeys::bankCollection);
    const auto folder = getFolder();

    if (stored.status == JsonFileStore::ReadStatus::ok)
    {
        const auto* bankObjects = stored.root[collectionkeys::bankCollection].getArray();

        for (const auto& bankObject : *bankObjects)
        {
            // Entries from maxBanks on are not loaded; below, they are only copied aside.
            if (banks.size() >= maxBanks)
                break;

            // Nobody listens while the new BANK fills, so loading leaves the collection clean.
            auto bank = createBank();
            bank->fromVar (bankObject, folder);
            banks.add (bank);
            bank->addChangeListener (this);
        }

        // Once the surplus is kept, the file is written with the hundred so that the next start
        // does not keep it again; a surplus that could not be kept blocks writing instead.
        if (bankObjects->size() > maxBanks)
        {
            // Success marks the trimmed list dirty so the next save rewrites the file. Failure
            // stops every write, so the file keeps its surplus.
            if (keepOverflowAside (*bankObjects))
                autosave.markDirty();
            else
                autosave.blockWriting();
        }
    }

    sendChangeMessage();
    // Failures show only through the collection's state, so the result is always empty.
    return {};
}

bool WyxBankCollectionImpl::keepOverflowAside (const juce::Array<juce::var>& bankObjects)
{
    // The collection holds 100 BANKs; entries beyond them (a file written by hand or by another
    // program) would vanish with the next save, and their samples with the clean-up. A copy of
    // the whole file and of the samples only those entries name stays in a folder of its own.
    const auto aside = JsonFileStore::createAsideFolder (getFolder(), "overflow");

    // Without an aside folder nothing is copied, and the caller then blocks writing.
    if (aside == juce::File())
        return false;

    const auto& collectionFile = autosave.getFile();
    const auto samplesFolder = getSamplesFolder (getFolder());
    const auto asideSamples = getSamplesFolder (aside);

    if (!common::FileCopy::copyWholeFile (collectionFile,
                                          aside.getChildFile (collectionFile.getFileName())) ||
        !asideSamples.createDirectory())
        return false;

    // Only the surplus entries are searched for samples. With 103 entries and maxBanks 100, i runs
    // 100 to 102.
    for (int i = maxBanks; i < bankObjects.size(); ++i)
    {
        const auto* slotObjects = bankObjects.getReference (i)[bankkeys::slot].getArray();

        // An entry without a slot array names no samples and is skipped.
        if (slotObjects == nullptr)
            continue;

        for (const auto& slotObject : *slotObjects)
        {
            const auto name = slotObject.getProperty (slotkeys::fileName, {}).toString();
            // A name that finds no regular file is skipped without failing the whole copy.
            const auto source = findSampleFile (samplesFolder, name);
            const auto copy = getBareChildFile (asideSamples, source.getFileName());

            // Entries may share a WAV: it is copied once.
            if (common::isRegularFile (source) && !copy.existsAsFile() &&
                !common::FileCopy::copyWholeFile (source, copy))
                return false;
        }
    }

    // The aside folder is recorded only after every copy has succeeded.
    autosave.setKeptAsideFolder (aside);
    return true;
}

juce::var WyxBankCollectionImpl::toVar() const
{
    juce::Array<juce::var> bankObjects;

    // Each BANK is written with its position as its number, and never more than maxBanks of them.
    for (int i = 0; i < std::min (banks.size(), maxBanks); ++i)
        bankObjects.add (banks[i]->toVar (i));

    auto* object = new juce::DynamicObject();
    object->setProperty (collectionkeys::bankCollection, bankObjects);
    return juce::var (object);
}

void WyxBankCollectionImpl::save()
{
    autosave.save();
}
} // namespace vantor::dataset
