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

#include "program/ProgramSteps.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestAudioOutput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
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

/** True while the process's main thread sleeps in a timed sleep: JUCE waits for a thread to end
    in sleeps of 2 ms (Thread::waitForThreadToExit), where the idle message loop sleeps in poll. */
bool mainThreadSleeps (pid_t process)
{
    const auto call =
        juce::File ("/proc/" + juce::String (process) + "/task/" + juce::String (process) + "/syscall")
            .loadFileAsString()
            .upToFirstOccurrenceOf (" ", false, false);
    return call.containsOnly ("0123456789") && call.isNotEmpty() &&
           (call.getIntValue() == SYS_nanosleep || call.getIntValue() == SYS_clock_nanosleep);
}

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
