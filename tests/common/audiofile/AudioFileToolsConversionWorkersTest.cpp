#include "common/audiofile/AudioFileToolsConversionWorkers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using common::AudioFileToolsImpl::ConversionWorkers;

namespace
{
// Pieces of work that can only finish together, as the stages of a conversion wait for each
// other: each must get a thread at once, however many already wait or work.
void runTogether (int pieces)
{
    std::mutex lock;
    std::condition_variable allStarted;
    int started = 0;
    std::vector<std::future<void>> done;

    for (int i = 0; i < pieces; ++i)
        done.push_back (ConversionWorkers::run (
            [&]
            {
                std::unique_lock<std::mutex> guard (lock);
                ++started;
                allStarted.notify_all();
                allStarted.wait (guard, [&] { return started == pieces; });
            }));

    for (auto& piece : done)
        EXPECT_EQ (piece.wait_for (std::chrono::minutes (2)), std::future_status::ready);
}

TEST (ConversionWorkers, RunsWorkThatWaitsForOtherWorkAndKeepsItsThreadsForTheNext)
{
    // The counts are the process's: other tests of this program may have started workers before.
    runTogether (3);
    const auto afterFirst = ConversionWorkers::countWorkers();
    EXPECT_GE (afterFirst, 3);

    // As many again: the waiting workers take them, none is started.
    for (int round = 0; round < 5; ++round)
        runTogether (3);

    EXPECT_EQ (ConversionWorkers::countWorkers(), afterFirst);

    // More at once than there are workers: new ones join, and they stay too.
    runTogether (afterFirst + 2);
    EXPECT_EQ (ConversionWorkers::countWorkers(), afterFirst + 2);
}
} // namespace
