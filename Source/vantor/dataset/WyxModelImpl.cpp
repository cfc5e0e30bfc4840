/*
 * Holds the fixed working model of bankCount BANKs plus a favorite index, saved through an
 * autosave helper. The BANK objects are created once in the constructor. Loads, resets and clears
 * replace only their content, so the listener registrations made at construction stay valid. A
 * change anywhere in the tree of BANKs, SLOT lists and SLOTs only marks the autosave dirty.
 * Model-level change messages come from the favorite setter, reset(), clearAll() and load(). The
 * destructor saves before it unregisters.
 */
#include "vantor/dataset/WyxModelImpl.h"

#include "common/AppInfo.h"
#include "vantor/dataset/ModelJsonKeys.h"

namespace vantor::dataset
{
juce::File getModelFile()
{
    return common::AppInfo::getUserDataFolder()
        .getChildFile (modelkeys::folderName)
        .getChildFile (modelkeys::fileName);
}

WyxModelImpl::WyxModelImpl()
{
    // No BANK is ever added or removed after this, so one registration pass covers the model's
    // whole life.
    for (int i = 0; i < bankCount; ++i)
        bankList.banks.add (createBank());

    listenToEverything (true);
}

WyxModelImpl::~WyxModelImpl()
{
    save();
    listenToEverything (false);
}

// Registers or unregisters on four levels: the BANK list, each BANK, its SLOT list and each SLOT.
// A change at any depth then reaches changeListenerCallback.
void WyxModelImpl::listenToEverything (bool shouldListen)
{
    const auto apply = [this, shouldListen] (juce::ChangeBroadcaster& broadcaster)
    {
        if (shouldListen)
            broadcaster.addChangeListener (this);
        else
            broadcaster.removeChangeListener (this);
    };

    apply (bankList);

    for (auto* bank : bankList.banks)
    {
        apply (*bank);
        apply (bank->getSlotList());

        for (auto* slot : bank->getSlotList().slots)
            apply (*slot);
    }
}

int WyxModelImpl::limitFavorite (int index)
{
    return juce::jlimit (0, bankCount - 1, index);
}

void WyxModelImpl::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Nested changes schedule a save but are not rebroadcast to the model's own listeners.
    autosave.markDirty();
}

void WyxModelImpl::setFavoriteBank (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    favorite = limitFavorite (index);
    autosave.markDirty();
    sendChangeMessage();
}

void WyxModelImpl::reset()
{
    JUCE_ASSERT_MESSAGE_THREAD
    autosave.close();
    // No dirty mark is set here: after close() nothing is saved for this content.
    favorite = 0;

    for (auto* bank : bankList.banks)
        bank->reset();

    sendChangeMessage();
}

void WyxModelImpl::clearAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    favorite = 0;

    for (auto* bank : bankList.banks)
        bank->clear();

    autosave.markDirty();
    sendChangeMessage();
}

juce::String WyxModelImpl::load (const juce::File& newModelFile)
{
    JUCE_ASSERT_MESSAGE_THREAD
    reset();

    // A damaged file has gone aside and the model starts empty.
    const auto stored = autosave.open (newModelFile, modelkeys::bank);
    const auto folder = autosave.getFolder();
    const juce::Array<juce::var>* bankObjects = nullptr;

    if (stored.status == JsonFileStore::ReadStatus::ok)
    {
        // A stored favorite out of range is clamped: 20 becomes 14, and a missing value gives 0.
        favorite = limitFavorite ((int)stored.root.getProperty (modelkeys::favorite, 0));
        bankObjects = stored.root[modelkeys::bank].getArray();
    }

    for (int i = 0; i < bankList.banks.size(); ++i)
    {
        // BANKs beyond the stored array only receive the folder. Stored entries past bankCount are
        // ignored.
        if (bankObjects != nullptr && i < bankObjects->size())
            bankList.banks[i]->fromVar (bankObjects->getReference (i), folder);
        else
            bankList.banks[i]->setFolder (folder);
    }

    sendChangeMessage();
    return {};
}

juce::var WyxModelImpl::toVar() const
{
    juce::Array<juce::var> bankObjects;

    // Every BANK is written, empty ones included, numbered by its position.
    for (int i = 0; i < bankList.banks.size(); ++i)
        bankObjects.add (bankList.banks[i]->toVar (i));

    auto* object = new juce::DynamicObject();
    object->setProperty (modelkeys::favorite, favorite);
    object->setProperty (modelkeys::bank, bankObjects);
    return juce::var (object);
}

void WyxModelImpl::save()
{
    autosave.save();
}
} // namespace vantor::dataset
