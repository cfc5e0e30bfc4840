#pragma once

#include "common/volumes/RemovableVolumeList.h"

#include <functional>
#include <memory>

namespace vantor::dataset
{
/** Repairs the unit's folder on each removable volume as soon as the program sees the volume: for
    every listed volume when the program starts, then for each one that appears in the list (a
    drive plugged in and mounted). The repair is the journal check an export makes first: an
    interrupted export is finished when its new unit is complete and undone otherwise, and the
    program's own leftovers are removed; nothing else is touched, no link is followed off the
    drive, and nothing but a real folder is moved into the unit's place. So a drive pulled out during an
   export holds a whole unit again the moment it is back, before anybody walks it over to the unit.

    Threads: constructed, destroyed and told of changes on the message thread. The repairs run one
    after another on a thread of its own ("UnitJournal"), never on the message thread, and show
    nothing; each holds the lock of the unit folders, so it waits for an export or import under
    way. The destructor drops the repairs not yet started and waits, without a time-out, for the
    one under way (a few renames and deletions): a thread stopped by force at a deadline would
    leave the volume half repaired, or abort the program. */
class UnitJournalCheck : private juce::ChangeListener
{
public:
    using Repair = std::function<void (const juce::File& volumeRoot)>;

    /** The list must outlive this object. Without a repair of the caller's own, the check above. */
    explicit UnitJournalCheck (common::RemovableVolumeList& volumes, Repair repair = {});
    ~UnitJournalCheck() override;

    /** The check above, on the calling thread. */
    static void repairVolume (const juce::File& volumeRoot);

private:
    class Worker;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void repairNewVolumes();

    common::RemovableVolumeList& volumes;
    const Repair repair;
    juce::Array<juce::File> knownRoots; // the volumes already handed to the worker; message thread
    std::unique_ptr<Worker> worker;     // made after the members above, which its repairs use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitJournalCheck)
};
} // namespace vantor::dataset
