#include "vantor/dataset/UnitJournalCheck.h"

#include "vantor/dataset/Leftovers.h"
#include "vantor/dataset/UnitFolder.h"

namespace vantor::dataset
{
UnitJournalCheck::UnitJournalCheck (common::RemovableVolumeList& volumesToWatch, Repair repairToUse)
    : volumes (volumesToWatch)
    , repair (repairToUse != nullptr ? std::move (repairToUse) : Repair (&UnitJournalCheck::repairVolume))
{
    JUCE_ASSERT_MESSAGE_THREAD
    volumes.addChangeListener (this);
    repairNewVolumes();
}

UnitJournalCheck::~UnitJournalCheck()
{
    JUCE_ASSERT_MESSAGE_THREAD
    volumes.removeChangeListener (this);

    // Waits however long the repair under way takes: a thread stopped by force could leave the
    // volume half repaired, and the repair itself is never stuck for long.
    worker.removeAllJobs (true, -1);
}

void UnitJournalCheck::repairVolume (const juce::File& volumeRoot)
{
    const auto volumeAccess = UnitFolder::lockVolumes();
    Leftovers::cleanUnitFolder (volumeRoot);
}

void UnitJournalCheck::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repairNewVolumes();
}

void UnitJournalCheck::repairNewVolumes()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Array<juce::File> roots;

    for (const auto& volume : volumes.getVolumes())
    {
        roots.add (volume.rootFolder);

        // A volume that went and came back is new again: it may have been written elsewhere.
        if (!knownRoots.contains (volume.rootFolder))
            worker.addJob ([this, root = volume.rootFolder] { repair (root); });
    }

    knownRoots = std::move (roots);
}
} // namespace vantor::dataset
