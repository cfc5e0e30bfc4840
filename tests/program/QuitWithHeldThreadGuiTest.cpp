// Each thread of the program, held off the CPU across a quit, as a busy machine may hold it: the
// program waits for it and ends with 0. A thread stopped with a deadline instead is killed once the
// deadline passes (JUCE's pthread_cancel, whose unwinding JUCE's thread entry swallows), and the
// process aborts: "killing thread by force", then "FATAL: exception not rethrown", exit 134.
//
// The threads are held with ptrace (the test is the program's parent, so it may trace it), from
// before the close until 3 s after the quit has come to wait for a thread: the one deliberate
// duration here, longer than the deadlines the quit once gave the journal check's thread pool
// (0.5 s) and the waveform's thumbnail cache (2 s), and never a bound on how long the program may
// take.
//
// Every thread is alive and named when the cases hold it: the update check and the usage upload
// ask a local server that keeps them waiting for its answer, and the preview player has an output
// (ALSA's null device). The list of threads is the running program's own, compared with the list
// here, so that a new thread, or one without a name of its own, fails until it has a case.
//
// The output device's thread is held once more from its first instant, before it has played a
// block: from its creation, on ALSA's null device and on a sound server of the test's own. The
// device's open gives up on a thread that has not started within 5 s and closes the device, and a
// quit meets that thread too; JUCE's close stopped it with a deadline (6 s). That hold lasts 14 s
// from the thread's creation, past both.

#include "program/ProgramSteps.h"
#include "support/LoopbackHttpServer.h"
#include "support/PulseAudioServer.h"
#include "support/TestAudioOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>

using namespace glorvak::test;

namespace
{
/** The threads the program runs once its window is open, the update check asks and the usage
    upload sends, each named as it names itself (Linux keeps at most 15 characters of a name).
    JUCE's timer thread is left out: JUCE stops it with a deadline of its own (4 s) as JUCE shuts
    down, after the program's own code has ended. */
const char* const heldThreadNames[] = {
    "SingleInstance", // the second start's socket listener
    "UnitJournal",    // the unit journal check of each removable volume
    "MountTable",     // the mount-table watchers of the volume lists
    "SampleFolder",   // SAMPLE BROWSE's USER folders, read in the background
    "FactorySample",  // the FACTORY page's folder
    "ThumbnailCache", // SLOT EDIT's waveform levels
    "AudioPreview",   // the preview player's read-ahead
    "JUCE ALSA",      // the preview player's output device
    "Updater",        // the automatic update check
    "WebUploader",    // the usage statistics' upload
};

constexpr const char* timerThreadName = "JUCE Timer";
const juce::String usageEndpoint ("/api/log/v1/log");
const juce::String updateInfoPath ("/update-info.json");

/** Every thread of a process by its id, with its name, as the system has them now. */
std::map<pid_t, juce::String> threadsOfProcess (pid_t process)
{
    std::map<pid_t, juce::String> threads;

    for (const auto& task :
         juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (process) + "/task"), false, "*",
                                        juce::File::findDirectories))
        threads[(pid_t)task.getFile().getFileName().getIntValue()] =
            task.getFile().getChildFile ("comm").loadFileAsString().trimCharactersAtEnd ("\n");

    return threads;
}

/** The names of a process's threads but its main thread, once each, sorted. A thread that never
    named itself carries the main thread's name and shows as such. */
juce::StringArray otherThreadNames (pid_t process)
{
    juce::StringArray names;

    for (const auto& [id, name] : threadsOfProcess (process))
        if (id != process)
            names.addIfNotAlreadyThere (name);

    names.sort (false);
    return names;
}

/** The system call the process's main thread waits in, or -1 while it runs. */
int mainThreadSystemCall (pid_t process)
{
    const auto call =
        juce::File ("/proc/" + juce::String (process) + "/task/" + juce::String (process) + "/syscall")
            .loadFileAsString()
            .upToFirstOccurrenceOf (" ", false, false);
    return call.containsOnly ("0123456789") && call.isNotEmpty() ? call.getIntValue() : -1;
}

/** True while the process's main thread sleeps in a timed sleep: JUCE waits for a thread to end
    in sleeps of 2 ms (Thread::waitForThreadToExit), where the idle message loop sleeps in poll. */
bool mainThreadSleeps (pid_t process)
{
    const auto call = mainThreadSystemCall (process);
    return call == SYS_nanosleep || call == SYS_clock_nanosleep;
}

/** True once a shared library of that name is mapped into the process. */
bool processHasLibrary (pid_t process, const juce::String& fileNameStart)
{
    return juce::File ("/proc/" + juce::String (process) + "/maps")
        .loadFileAsString()
        .contains ("/" + fileNameStart);
}

/** True while the process's main thread waits on a lock or a condition (a futex), as it does for
    a thread whose end it waits for with no time-out; the idle message loop waits in poll. */
bool mainThreadWaitsOnFutex (pid_t process)
{
    return mainThreadSystemCall (process) == SYS_futex;
}

constexpr const char* decoderLoadThreadName = "FFmpegLoad";

/** Threads of another process kept off the CPU with ptrace until released. A thread the process
    ended meanwhile (it exited while held) is reaped here, as its tracer must. */
class HeldThreads
{
public:
    ~HeldThreads() { release(); }

    /** errno of the failed step, or 0 once the thread has stopped. */
    int hold (pid_t thread)
    {
        if (::ptrace (PTRACE_SEIZE, thread, nullptr, nullptr) != 0)
            return errno;

        held.push_back ({thread, 0});

        if (::ptrace (PTRACE_INTERRUPT, thread, nullptr, nullptr) != 0)
            return errno;

        int status = 0;

        if (::waitpid (thread, &status, __WALL) != thread)
            return errno;

        // A signal that stopped it instead of the interrupt goes back to it when it is let go.
        if (WIFSTOPPED (status) && (status >> 16) == 0)
            held.back().signal = WSTOPSIG (status);

        return 0;
    }

    void release()
    {
        for (const auto& [thread, signal] : held)
        {
            if (::ptrace (PTRACE_DETACH, thread, nullptr, (void*)(intptr_t)signal) == 0)
                continue;

            int status = 0;
            ::waitpid (thread, &status, __WALL);
        }

        held.clear();
    }

private:
    struct Held
    {
        pid_t thread;
        int signal;
    };

    std::vector<Held> held;
};

/** The first thread of a process that names itself so, held from its first instant: every thread
    the process creates is traced from its creation (PTRACE_O_TRACECLONE) and runs one system call
    at a time until it has named itself; the one named so is held right there, before anything of
    its own has run, and the others are let go. JUCE's threads name themselves before they run.

    ptrace takes its requests from the one thread that traces, so a thread of the test's does it
    all, from the start of the process to the release. Until the thread is held, the process's
    first thread is traced too, and its stops would be taken by a wait for the process's end:
    nothing may wait for the process (ProgramRun) until waitUntilHeld() has returned. */
class ThreadHeldFromItsStart
{
public:
    ThreadHeldFromItsStart (pid_t processToTrace, const juce::String& nameToHold)
        : process (processToTrace)
        , name (nameToHold)
        , tracer ([this] { trace(); })
    {
    }

    ~ThreadHeldFromItsStart()
    {
        release();
        tracer.join();
    }

    enum class Outcome
    {
        tracing,
        held,
        notAllowed, // this machine does not let a process trace its children
        failed
    };

    /** The outcome once the thread is held or the tracing failed (waiting while it traces). */
    Outcome waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return outcome != Outcome::tracing; });
        return outcome;
    }

    juce::String failure() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return why;
    }

    /** Lets the thread go (once held); returns once it runs again. */
    void release()
    {
        std::unique_lock<std::mutex> lock (mutex);
        released = true;
        changed.notify_all();
        changed.wait (lock, [this] { return finished; });
    }

private:
    struct Traced
    {
        juce::String firstName; // the name it had at its first stop: its creator's
        bool named = false;     // it has named itself and runs freely
        bool seen = false;      // its first stop has come
    };

    juce::String nameOf (pid_t thread) const
    {
        return juce::File ("/proc/" + juce::String (process) + "/task/" + juce::String (thread) + "/comm")
            .loadFileAsString()
            .trimCharactersAtEnd ("\n");
    }

    void finish (Outcome result, const juce::String& reason = {})
    {
        const std::lock_guard<std::mutex> lock (mutex);
        outcome = result;
        why = reason;
        changed.notify_all();
    }

    /** Stops a traced thread and lets it go, with the signal its stop held, if any. A thread it
        created meanwhile is traced already: that one is let go too. */
    static void detach (pid_t thread, std::map<pid_t, Traced>& traced)
    {
        traced.erase (thread);

        if (::ptrace (PTRACE_INTERRUPT, thread, nullptr, nullptr) != 0)
            return;

        int status = 0;

        if (::waitpid (thread, &status, __WALL) != thread || !WIFSTOPPED (status))
            return;

        if ((status >> 16) == PTRACE_EVENT_CLONE)
        {
            unsigned long child = 0;

            if (::ptrace (PTRACE_GETEVENTMSG, thread, nullptr, &child) == 0)
            {
                int childStatus = 0;
                ::waitpid ((pid_t)child, &childStatus, __WALL);
                ::ptrace (PTRACE_DETACH, (pid_t)child, nullptr, nullptr);
                traced.erase ((pid_t)child);
            }
        }

        const auto signal = WSTOPSIG (status);
        const auto isSignalStop = (status >> 16) == 0 && signal != (SIGTRAP | 0x80) && signal != SIGTRAP;
        ::ptrace (PTRACE_DETACH, thread, nullptr, (void*)(intptr_t)(isSignalStop ? signal : 0));
    }

    static void detachAll (std::map<pid_t, Traced>& traced, pid_t except = -1)
    {
        while (std::any_of (traced.begin(), traced.end(),
                            [except] (const auto& entry) { return entry.first != except; }))
            for (const auto& [thread, ignored] : traced)
                if (thread != except)
                {
                    detach (thread, traced);
                    break;
                }
    }

    void trace()
    {
        std::map<pid_t, Traced> traced;
        pid_t held = -1;
        constexpr auto options = PTRACE_O_TRACECLONE | PTRACE_O_TRACESYSGOOD;

        // The threads the process has so far: its first alone, when it is traced in time.
        for (const auto& [thread, threadName] : threadsOfProcess (process))
        {
            if (::ptrace (PTRACE_SEIZE, thread, nullptr, (void*)(intptr_t)options) != 0)
            {
                const auto error = errno;
                detachAll (traced);
                finish (error == EPERM ? Outcome::notAllowed : Outcome::failed,
                        "ptrace: " + juce::String (std::strerror (error)));
                return finishTracing();
            }

            traced[thread] = {threadName, true, true};

            if (threadName == name && thread != process)
            {
                detachAll (traced);
                finish (Outcome::failed, "the thread ran before the process was traced");
                return finishTracing();
            }
        }

        while (held < 0)
        {
            bool anyStop = false;

            for (auto it = traced.begin(); it != traced.end() && held < 0;)
            {
                const auto thread = it->first;
                int status = 0;
                const auto result = ::waitpid (thread, &status, __WALL | WNOHANG);

                if (result == 0)
                {
                    ++it;
                    continue;
                }

                anyStop = true;

                if (result != thread || WIFEXITED (status) || WIFSIGNALED (status))
                {
                    if (thread == process)
                    {
                        // Reaped here instead of by its parent's wait, which then never sees it.
                        traced.erase (it);
                        detachAll (traced);
                        finish (Outcome::failed, "the process ended before the thread was created");
                        return finishTracing();
                    }

                    it = traced.erase (it);
                    continue;
                }

                auto& state = it->second;
                const auto event = status >> 16;
                const auto signal = WSTOPSIG (status);
                int resumeWith = 0;

                if (!state.seen)
                {
                    // A new thread's first stop: from here on it runs one call at a time.
                    state.seen = true;
                    state.firstName = nameOf (thread);
                }
                else if (event == PTRACE_EVENT_CLONE)
                {
                    unsigned long child = 0;

                    if (::ptrace (PTRACE_GETEVENTMSG, thread, nullptr, &child) == 0)
                        traced.emplace ((pid_t)child, Traced{});
                }
                else if (event == 0 && signal != (SIGTRAP | 0x80))
                {
                    resumeWith = signal; // a signal for the thread: it gets it
                }

                if (!state.named)
                {
                    const auto now = nameOf (thread);

                    if (now == name)
                    {
                        held = thread; // stays stopped, before its first block
                        break;
                    }

                    state.named = now != state.firstName;
                }

                ::ptrace (state.named ? PTRACE_CONT : PTRACE_SYSCALL, thread, nullptr,
                          (void*)(intptr_t)resumeWith);
                ++it;
            }

            if (!anyStop && held < 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        detachAll (traced, held);
        finish (Outcome::held);

        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return released; });
        }

        ::ptrace (PTRACE_DETACH, held, nullptr, nullptr);
        finishTracing();
    }

    void finishTracing()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return released; });
        finished = true;
        changed.notify_all();
    }

    const pid_t process;
    const juce::String name;
    mutable std::mutex mutex;
    std::condition_variable changed;
    Outcome outcome = Outcome::tracing;
    juce::String why;
    bool released = false;
    bool finished = false;
    std::thread tracer;
};

class ThreadsAtQuit : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();

        if (IsSkipped())
            return;

        ASSERT_TRUE (server.isListening());

        // Both held until the program lets go: the answers' blanks keep the clients from giving up
        // on silence however long the test takes, and a refused upload reads its answer's body.
        auto offer = LoopbackHttpServer::Response::text (200, "{}");
        offer.hold = LoopbackHttpServer::Response::Hold::blanksBeforeBody;
        server.setRoute (updateInfoPath, offer);
        auto refusal = LoopbackHttpServer::Response::text (500, "busy");
        refusal.hold = LoopbackHttpServer::Response::Hold::blanksBeforeBody;
        server.setRoute (usageEndpoint, refusal);

        useAlsaOutput (AlsaOutput::null, user.home());
    }

    /** Starts the program with every thread of the list alive: a first run leaves usage records
        for the second to send; the second is the one returned, its update check and upload
        waiting for their answers. */
    std::unique_ptr<ProgramRun> startWithEveryThread()
    {
        user.setVariable (programVariables::usageLogUrl, server.url (usageEndpoint));

        {
            ProgramRun first (user);
            EXPECT_TRUE (first.waitForMainWindow().isValid()) << first.output();
            expectCleanEnd (first);
        }

        if (!user.logFolder().getChildFile ("$session").existsAsFile())
        {
            ADD_FAILURE() << "the first run left no usage records to send";
            return nullptr;
        }

        user.setVariable (programVariables::updateInfoUrl, server.url (updateInfoPath));
        auto run = std::make_unique<ProgramRun> (user);

        if (!run->waitForMainWindow().isValid())
        {
            ADD_FAILURE() << run->output();
            return nullptr;
        }

        const auto asked = run->waitUntil (
            [this] {
                return server.getNumRequests (updateInfoPath) >= 1 &&
                       server.getNumRequests (usageEndpoint) >= 1;
            });

        if (!asked)
        {
            ADD_FAILURE() << "the update check or the upload never asked: " << asked.message();
            return nullptr;
        }

        // The decoder library's load, started as the window showed, lasts only until its
        // libraries are in (QuitWhileTheDecoderLibraryLoads holds it): the threads are listed
        // once it has ended.
        const auto loaded = run->waitUntil (
            [&run]
            {
                return processHasLibrary (run->pid(), "libavformat.so.") &&
                       !otherThreadNames (run->pid()).contains (decoderLoadThreadName);
            });

        if (!loaded)
        {
            ADD_FAILURE() << "the decoder library's load never ended: " << loaded.message();
            return nullptr;
        }

        return run;
    }

    // Declared before the runs, which it outlives: a held answer ends once the program lets go.
    LoopbackHttpServer server;
};

class QuitWithHeldThread : public ThreadsAtQuit, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (QuitWithHeldThread, ProgramWaitsForItAndEndsWithZero)
{
    const juce::String name (GetParam());
    auto run = startWithEveryThread();
    ASSERT_NE (run, nullptr);

    std::vector<pid_t> named;

    for (const auto& [id, threadName] : threadsOfProcess (run->pid()))
        if (threadName == name && id != run->pid())
            named.push_back (id);

    ASSERT_FALSE (named.empty()) << "no thread named \"" << name << "\"; the program has "
                                 << otherThreadNames (run->pid()).joinIntoString (", ");

    {
        HeldThreads held;

        for (auto id : named)
        {
            const auto failure = held.hold (id);

            if (failure == EPERM)
                GTEST_SKIP() << "this machine does not allow a process to trace its children";

            ASSERT_EQ (failure, 0) << "thread " << id << " could not be held: " << std::strerror (failure);
        }

        ASSERT_TRUE (run->closeAsUser());
        ASSERT_TRUE (run->waitUntil ([&run] { return mainThreadSleeps (run->pid()); }))
            << "the quit never came to wait for a thread";
        std::this_thread::sleep_for (std::chrono::seconds (3));
        // Let go before the program can reach its exit, where LeakSanitizer traces every thread.
    }

    ASSERT_TRUE (run->waitForExitAfterClose()) << run->output();
    EXPECT_EQ (run->exitCode(), 0) << run->output();
    EXPECT_FALSE (run->output().contains ("killing thread by force")) << run->output();
    EXPECT_FALSE (run->hasSanitizerReport()) << run->output();
}

INSTANTIATE_TEST_SUITE_P (EveryThread, QuitWithHeldThread, ::testing::ValuesIn (heldThreadNames),
                          [] (const ::testing::TestParamInfo<const char*>& info)
                          {
                              return juce::String (info.param)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  .toStdString();
                          });

TEST_F (ThreadsAtQuit, EveryThreadOfTheProgramHasACase)
{
    auto run = startWithEveryThread();
    ASSERT_NE (run, nullptr);

    // The main thread's name on a thread of its own is a thread that never named itself.
    juce::StringArray expected (heldThreadNames, juce::numElementsInArray (heldThreadNames));
    expected.add (timerThreadName);
    expected.sort (false);
    EXPECT_EQ (otherThreadNames (run->pid()).joinIntoString (", "), expected.joinIntoString (", "))
        << "the main thread is \"" << threadsOfProcess (run->pid())[run->pid()] << "\"";

    expectCleanEnd (*run);
}
} // namespace

namespace
{
// The decoder library loads on a thread of its own once the window shows. Held before it has
// loaded anything, the window still shows and takes the close, so the load is that thread's work
// alone; and the quit waits for it, however long it is held.
TEST_F (ThreadsAtQuit, QuitWhileTheDecoderLibraryLoadsWaitsForItsThread)
{
    ProgramRun run (user);
    ASSERT_TRUE (run.started());

    {
        ThreadHeldFromItsStart held (run.pid(), decoderLoadThreadName);
        const auto outcome = held.waitUntilHeld();

        if (outcome == ThreadHeldFromItsStart::Outcome::notAllowed)
            GTEST_SKIP() << "this machine does not allow a process to trace its children";

        ASSERT_EQ (outcome, ThreadHeldFromItsStart::Outcome::held) << held.failure();
        ASSERT_TRUE (run.waitForMainWindow().isValid()) << run.output();
        EXPECT_FALSE (processHasLibrary (run.pid(), "libavformat.so."))
            << "the decoder library was loaded elsewhere than on its thread";

        ASSERT_TRUE (run.closeAsUser());
        ASSERT_TRUE (run.waitUntil ([&run] { return mainThreadWaitsOnFutex (run.pid()); }))
            << "the quit never came to wait for the load";
        // Let go before the program can reach its exit, where LeakSanitizer traces every thread.
    }

    ASSERT_TRUE (run.waitForExitAfterClose()) << run.output();
    EXPECT_EQ (run.exitCode(), 0) << run.output();
    EXPECT_FALSE (run.hasSanitizerReport()) << run.output();
}

struct DeviceOutput
{
    const char* name;
    bool soundServer; // else ALSA's null device
};

const DeviceOutput deviceOutputs[] = {{"NullDevice", false}, {"SoundServer", true}};

void PrintTo (const DeviceOutput& output, std::ostream* out)
{
    *out << output.name;
}

class QuitWithDeviceThreadHeldFromItsStart : public ProgramTest,
                                             public ::testing::WithParamInterface<DeviceOutput>
{
};

TEST_P (QuitWithDeviceThreadHeldFromItsStart, ProgramWaitsForItAndEndsWithZero)
{
    std::unique_ptr<PulseAudioServer> server;

    if (GetParam().soundServer)
    {
        if (const auto reason = PulseAudioServer::whyCannotRun(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        server = std::make_unique<PulseAudioServer> (user.soundServerAccount());
        ASSERT_TRUE (server->started());
    }
    else
    {
        useAlsaOutput (AlsaOutput::null, user.home());
    }

    ProgramRun run (user);
    ASSERT_TRUE (run.started());
    bool closedWhileHeld = false;

    {
        ThreadHeldFromItsStart held (run.pid(), "JUCE ALSA");
        const auto outcome = held.waitUntilHeld();

        if (outcome == ThreadHeldFromItsStart::Outcome::notAllowed)
            GTEST_SKIP() << "this machine does not allow a process to trace its children";

        ASSERT_EQ (outcome, ThreadHeldFromItsStart::Outcome::held) << held.failure();

        // The device's open waits up to 5 s for its thread's first block and then closes the
        // device, which JUCE's close did with a deadline of 6 s: the hold lasts past both. A
        // window that shows meanwhile is closed, so that the quit meets the held thread too.
        const auto holdUntil = juce::Time::getMillisecondCounter() + 14000;
        const auto window = run.waitForMainWindow (14000);

        if (window.isValid())
            closedWhileHeld = run.closeAsUser();

        while (juce::Time::getMillisecondCounter() < holdUntil)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

        // Let go before the program can reach its exit, where LeakSanitizer traces every thread.
    }

    if (!closedWhileHeld)
    {
        ASSERT_TRUE (run.waitForMainWindow().isValid() && run.closeAsUser()) << run.output();
    }

    ASSERT_TRUE (run.waitForExitAfterClose()) << run.output();
    EXPECT_EQ (run.exitCode(), 0) << run.output();
    EXPECT_FALSE (run.output().contains ("killing thread by force")) << run.output();
    EXPECT_FALSE (run.hasSanitizerReport()) << run.output();
}

INSTANTIATE_TEST_SUITE_P (EachOutput, QuitWithDeviceThreadHeldFromItsStart,
                          ::testing::ValuesIn (deviceOutputs),
                          [] (const ::testing::TestParamInfo<DeviceOutput>& info)
                          { return info.param.name; });
} // namespace
