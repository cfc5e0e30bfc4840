#include "vantor/dataset/UnitJournalCheck.h"

#include "vantor/dataset/Leftovers.h"
#include "vantor/dataset/UnitFolder.h"

namespace vantor::dataset
{
/** Runs the volumes handed to it through the repair, one after another, in the order given.
    Threads: add and the destructor on the message thread; run on its own thread. The queue is
    guarded by queueLock; the repair itself runs outside the lock. */
class UnitJournalCheck::Worker : private juce::Thread
{
public:
    explicit Worker (const Repair& repairToRun)
        : juce::Thread ("UnitJournal")
        , repair (repairToRun)
    {
        startThread (juce::Thread::Priority::low);
    }

    ~Worker() override
    {
        {
            const juce::ScopedLock sl (queueLock);
            waiting.clear();
        }

        // No time-out: the repair under way is short, and the thread may have to wait for the CPU
        // however long a busy machine keeps it.
        signalThreadShouldExit();
        notify();
        stopThread (-1);
    }

    void add (const juce::File& volumeRoot)
    {
        {
            const juce::ScopedLock sl (queueLock);
            waiting.add (volumeRoot);
        }

        notify();
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            juce::File next;

            {
                const juce::ScopedLock sl (queueLock);

                if (!waiting.isEmpty())
                    next = waiting.removeAndReturn (0);
            }

            // A notify that comes between the look above and this wait is kept by the event.
            if (next == juce::File())
                wait (-1);
            else
                repair (next);
        }
    }

    const Repair& repair; // the owner's, which outlives this worker
    juce::CriticalSection queueLock;
    juce::Array<juce::File> waiting;
};

UnitJournalCheck::UnitJournalCheck (common::RemovableVolumeList& volumesToWatch, Repair repairToUse)
    : volumes (volumesToWatch)
    , repair (repairToUse != nullptr ? std::move (repairToUse) : Repair (&UnitJournalCheck::repairVolume))
    , worker (std::make_unique<Worker> (repair))
{
    JUCE_ASSERT_MESSAGE_THREAD
    volumes.addChangeListener (this);
    repairNewVolumes();
}

UnitJournalCheck::~UnitJournalCheck()
{
    JUCE_ASSERT_MESSAGE_THREAD
    volumes.removeChangeListener (this);

    // Drops the repairs not started and waits however long the one under way takes.
    worker.reset();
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
            worker->add (volume.rootFolder);
    }

    knownRoots = std::move (roots);
}
} // namespace vantor::dataset
