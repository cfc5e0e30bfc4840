/*
 * Counts a thread's sleeps by defining nanosleep and clock_nanosleep itself. A live ThreadSleeps
 * publishes itself in one atomic slot. Each definition calls noteSleep before passing the call to
 * the C library's function. The destructor empties the slot again.
 */
#include "support/ThreadSleeps.h"

#include <cassert>
#include <ctime>

#include <dlfcn.h>

namespace glorvak::test
{
namespace
{
std::atomic<ThreadSleeps*> watch{nullptr};
} // namespace

ThreadSleeps::ThreadSleeps (std::function<bool()> whileThis)
    : thread (pthread_self())
    , counts (std::move (whileThis))
{
    // While one ThreadSleeps lives, making a second trips this assertion in debug builds.
    [[maybe_unused]] const auto* before = watch.exchange (this);
    assert (before == nullptr);
}

ThreadSleeps::~ThreadSleeps()
{
    watch = nullptr;
}

void ThreadSleeps::noteSleep()
{
    if (auto* sleeps = watch.load(); sleeps != nullptr && pthread_equal (sleeps->thread, pthread_self()))
        if (sleeps->counts())
            ++sleeps->sleeps;
}
} // namespace glorvak::test

// The C library's own, found behind these.
extern "C" int nanosleep (const struct timespec* duration, struct timespec* remaining)
{
    using Sleep = int (*) (const struct timespec*, struct timespec*);
    // Looked up on the first call only. RTLD_NEXT skips this definition and finds the next one in
    // load order.
    static const auto next = reinterpret_cast<Sleep> (dlsym (RTLD_NEXT, "nanosleep"));
    glorvak::test::ThreadSleeps::noteSleep();
    return next (duration, remaining);
}

extern "C" int clock_nanosleep (clockid_t clock, int flags, const struct timespec* duration,
                                struct timespec* remaining)
{
    using Sleep = int (*) (clockid_t, int, const struct timespec*, struct timespec*);
    static const auto next = reinterpret_cast<Sleep> (dlsym (RTLD_NEXT, "clock_nanosleep"));
    glorvak::test::ThreadSleeps::noteSleep();
    return next (clock, flags, duration, remaining);
}
