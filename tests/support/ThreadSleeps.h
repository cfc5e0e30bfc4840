#pragma once

#include <atomic>
#include <functional>

#include <pthread.h>

namespace glorvak::test
{
// Counts the sleeps of the thread that makes it, while it lives: juce::Thread::sleep and
// std::this_thread::sleep_for end in nanosleep or clock_nanosleep, which the test program defines
// itself (ThreadSleeps.cpp) to count them before they sleep as the C library's do. A sleep counts
// only while `whileThis` holds, asked on the sleeping thread as it goes to sleep: a test tells
// apart the sleeps of one step from those of the next within the same call.
//
// One at a time. Threads: made, read and ended on one thread; other threads' sleeps pass uncounted.
class ThreadSleeps
{
public:
    explicit ThreadSleeps (std::function<bool()> whileThis = [] { return true; });
    ~ThreadSleeps();

    int count() const { return sleeps.load(); }

    // For the definitions of nanosleep and clock_nanosleep.
    static void noteSleep();

private:
    const pthread_t thread;
    const std::function<bool()> counts;
    std::atomic<int> sleeps{0};

    ThreadSleeps (const ThreadSleeps&) = delete;
    ThreadSleeps& operator= (const ThreadSleeps&) = delete;
};
} // namespace glorvak::test
