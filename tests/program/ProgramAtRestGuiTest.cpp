// The program at rest, its main window open and nothing done, traced with strace: it opens no file
// of another process than itself and its own children. (Its children were once found by reading
// every process's entry in /proc once a second.)

#include "program/ProgramSteps.h"
#include "support/SpawnArguments.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace glorvak::test;

namespace
{
/** strace attached to every thread of a running process, writing each traced call to a file;
    detached (SIGINT) when it goes. */
class AttachedStrace
{
public:
    AttachedStrace (pid_t traced, const juce::String& calls, const juce::File& traceFile)
        : file (traceFile)
    {
        // Each traced call on a line of its own: "<thread>  <seconds>.<microseconds> <call>(...)".
        juce::StringArray arguments{"strace", "-f", "-qq", "-ttt", "-e", "trace=" + calls};
        arguments.addArray ({"-o", file.getFullPathName(), "-p", juce::String (traced)});
        const SpawnArguments argv (arguments);

        if (posix_spawnp (&tracer, argv.first(), nullptr, nullptr, argv.get(), environ) != 0)
            tracer = 0;
    }

    ~AttachedStrace() { detach(); }

    bool started() const { return tracer > 0; }

    /** True once the traced process's main thread has strace as its tracer. */
    bool isAttachedTo (pid_t traced) const
    {
        const auto status = juce::File ("/proc/" + juce::String (traced) + "/status").loadFileAsString();
        const auto line = status.fromFirstOccurrenceOf ("TracerPid:", false, false)
                              .upToFirstOccurrenceOf ("\n", false, false);
        return line.trim().getIntValue() == tracer;
    }

    /** True once strace has ended by itself: it could not attach (ptrace refused here). */
    bool hasEnded()
    {
        int status = 0;
        if (tracer <= 0 || waitpid (tracer, &status, WNOHANG) != tracer)
            return false;
        tracer = 0;
        return true;
    }

    /** Stops tracing and waits for strace to let go of the process. */
    void detach()
    {
        if (tracer <= 0)
            return;
        kill (tracer, SIGINT);
        int status = 0;
        waitpid (tracer, &status, 0);
        tracer = 0;
    }

    juce::StringArray lines() const { return juce::StringArray::fromLines (file.loadFileAsString()); }

private:
    juce::File file;
    pid_t tracer = 0;
};

/** The seconds between the first and the last call in a trace written with -ttt. */
double secondsCovered (const juce::StringArray& lines)
{
    double first = 0.0, last = 0.0;
    for (const auto& line : lines)
    {
        const auto time = line.fromFirstOccurrenceOf (" ", false, false)
                              .trimStart()
                              .upToFirstOccurrenceOf (" ", false, false);
        if (!time.containsOnly ("0123456789.") || time.isEmpty())
            continue;
        last = time.getDoubleValue();
        if (first == 0.0)
            first = last;
    }
    return last - first;
}

/** The processes whose parent is the given one now, read from /proc. */
std::set<int> childrenOf (pid_t parent)
{
    std::set<int> children;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (!name.containsOnly ("0123456789"))
            continue;
        // "pid (comm) state ppid ...": the name in brackets may hold spaces and brackets itself.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 1 && fields[1].getIntValue() == (int)parent)
            children.insert (name.getIntValue());
    }
    return children;
}

/** The name of the call on a line of the trace ("<thread>  <seconds> <call>(..." or, for a call
    that another thread's line interrupted, "<thread>  <seconds> <... <call> resumed>..."). */
juce::String tracedCall (const juce::String& line)
{
    auto call = line.trimStart().fromFirstOccurrenceOf (" ", false, false).trimStart();
    call = call.fromFirstOccurrenceOf (" ", false, false);
    if (call.startsWith ("<... "))
        return call.substring (5).upToFirstOccurrenceOf (" ", false, false);
    return call.upToFirstOccurrenceOf ("(", false, false);
}

/** The number a traced call returned ("... ) = 123"), or -1. */
int tracedResult (const juce::String& line)
{
    const auto result =
        line.fromLastOccurrenceOf (") = ", false, false).upToFirstOccurrenceOf (" ", false, false);
    return result.isNotEmpty() && result.containsOnly ("0123456789") ? result.getIntValue() : -1;
}

/** The traced opens of an entry of /proc that belongs to another process than the one given, its
    threads and its own children.

    The program's children are its business: JUCE runs "gsettings" at start, and the program
    reads /proc/<child>/stat of a child that outlived JUCE's wait before it reaps it. A process
    counts as the program's child only while it is known to be one at the time of the open: from
    the start of the trace when /proc named the program its parent just before the trace began
    (childrenAtStart), or from the clone or fork that the trace shows returning its number; and
    only until the trace shows the program's wait returning it, after which the number may go to
    any process. (A child of the first kind that was reaped in the moment before the trace began
    keeps counting, which would excuse a process given its number only once the numbers have gone
    all the way round.) */
juce::StringArray opensOfOtherProcesses (const juce::StringArray& lines, pid_t process,
                                         const std::set<int>& childrenAtStart)
{
    std::set<int> own{(int)process};
    for (const auto& task :
         juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (process) + "/task"), false, "*",
                                        juce::File::findDirectories))
        own.insert (task.getFile().getFileName().getIntValue());

    auto children = childrenAtStart;
    juce::StringArray found;
    for (const auto& line : lines)
    {
        const auto call = tracedCall (line);
        // Threads come from clone too; as the program's own, they count as its own either way.
        if (call.startsWith ("clone") || call.endsWith ("fork"))
        {
            if (const auto child = tracedResult (line); child > 0)
                children.insert (child);
            continue;
        }
        if (call == "wait4" || call == "waitid")
        {
            if (const auto child = tracedResult (line); child > 0)
                children.erase (child);
            continue;
        }
        if (!call.startsWith ("open"))
            continue;
        const auto path = line.fromFirstOccurrenceOf ("\"/proc/", false, false);
        const auto pid = path.upToFirstOccurrenceOf ("/", false, false);
        if (pid.containsOnly ("0123456789") && pid.isNotEmpty() && own.count (pid.getIntValue()) == 0 &&
            children.count (pid.getIntValue()) == 0)
            found.add (line);
    }
    return found;
}

class ProgramAtRest : public ProgramTest
{
protected:
    // Several times the second at which a timer once read every process's entry.
    static constexpr double secondsAtRest = 4.0;

    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        if (!isOnPath ("strace"))
            GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    }

    static bool isOnPath (const juce::String& program)
    {
        for (const auto& folder :
             juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
            if (juce::File::isAbsolutePath (folder) &&
                juce::File (folder).getChildFile (program).existsAsFile())
                return true;
        return false;
    }
};
} // namespace

TEST_F (ProgramAtRest, OpensNoFileOfAnotherProcess)
{
    ProgramRun run (user);
    ASSERT_TRUE (run.waitForMainWindow().isValid()) << run.output();

    const auto traceFile = user.root().getChildFile ("at-rest.trace");
    // Read before the trace begins, so that each is known to be the program's child from then on;
    // the children made and reaped meanwhile are in the trace.
    const auto childrenAtStart = childrenOf (run.pid());
    AttachedStrace strace (run.pid(), "open,openat,openat2,poll,ppoll,clone,clone3,fork,vfork,wait4,waitid",
                           traceFile);
    ASSERT_TRUE (strace.started());
    ASSERT_TRUE (run.waitUntil ([&] { return strace.isAttachedTo (run.pid()) || strace.hasEnded(); }))
        << "strace never attached";
    if (!strace.started())
        GTEST_SKIP() << "strace could not attach to the program: this machine does not allow ptrace";

    // The message loop goes round for the program's timers many times a second, and each round is
    // traced: the trace covers some seconds of rest once its calls span them, however busy the
    // machine.
    ASSERT_TRUE (run.waitUntil ([&] { return secondsCovered (strace.lines()) >= secondsAtRest; }))
        << "the trace never covered " << secondsAtRest << " s:\n"
        << strace.lines().joinIntoString ("\n").substring (0, 2000);

    strace.detach();
    run.screenshot ("program-at-rest");
    const auto found = opensOfOtherProcesses (strace.lines(), run.pid(), childrenAtStart);
    EXPECT_TRUE (found.isEmpty()) << found.size() << " open(s) of another process's entries, the first:\n"
                                  << found[0];

    expectCleanEnd (run);
}
