/*
 * Checks that UnitJournalCheck hands its repair every volume listed when it is built, then each
 * volume that appears after a change notification, and that it never does so on the message
 * thread. A volume that was pulled out and comes back counts as new and is repaired again.
 * RepairLog records the volume names under a mutex, because the repair runs off the message thread
 * while the test reads the log from it. Each step pumps messages for up to 60000 ms until the
 * expected count arrives.
 */
#include "vantor/dataset/UnitJournalCheck.h"

#include "support/FakeVolumes.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
using glorvak::test::FakeVolumes;
using glorvak::test::pumpMessagesUntil;
using vantor::dataset::UnitJournalCheck;

// Notes each volume handed to the repair, and whether the message thread ran it.
struct RepairLog
{
    UnitJournalCheck::Repair repair()
    {
        return [this] (const juce::File& root)
        {
            const std::scoped_lock lock (mutex);
            roots.add (root.getFileName());
            // Sticky OR: a single repair on the message thread is enough to fail the final check.
            onMessageThread = onMessageThread || juce::MessageManager::existsAndIsCurrentThread();
        };
    }

    juce::StringArray seen()
    {
        const std::scoped_lock lock (mutex);
        auto copy = roots;
        // Sorted (case-sensitive), so the order in which repairs finish on other threads does not
        // matter.
        copy.sort (false);
        return copy;
    }

    std::mutex mutex;
    juce::StringArray roots;
    bool onMessageThread = false;
};

const juce::File base ("/media/glorvak-test");

TEST (UnitJournalCheck, RepairsEveryListedVolumeAtStartThenEachOneThatAppears)
{
    FakeVolumes fake;
    fake.set ({base.getChildFile ("A"), base.getChildFile ("B")});
    auto list = fake.makeList();
    RepairLog log;
    UnitJournalCheck check (*list, log.repair());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return log.seen().size() == 2; }, 60000));
    EXPECT_EQ (log.seen(), juce::StringArray ({"A", "B"}));

    // C is plugged in; A is pulled out.
    fake.set ({base.getChildFile ("B"), base.getChildFile ("C")});
    fake.change();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return log.seen().size() == 3; }, 60000));
    // B was already present, so only C is new and the count goes from 2 to 3.
    EXPECT_EQ (log.seen(), juce::StringArray ({"A", "B", "C"})) << "B was seen before";

    // A comes back, and may have been written on another computer meanwhile.
    fake.set ({base.getChildFile ("A"), base.getChildFile ("B"), base.getChildFile ("C")});
    fake.change();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return log.seen().size() == 4; }, 60000));
    // A was seen once before, so it shows up twice: 4 entries in all.
    EXPECT_EQ (log.seen(), juce::StringArray ({"A", "A", "B", "C"}));
    EXPECT_FALSE (log.onMessageThread);
}
} // namespace
