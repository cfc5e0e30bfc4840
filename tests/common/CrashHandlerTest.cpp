/*
 * Tests the crash handler by crashing forked death-test children in four ways and then reading the
 * one report each crash leaves in the crash-dump folder. The four crashes are a write to a fixed
 * bad address on the main thread, the same write on a second thread, recursion that fills the
 * stack, and abort. SetUp empties the user data folder and records a start stamp. onlyReport then
 * splits the report's file name into stamp, process id and thread id, and checks that the stamp
 * falls between setup and now and that the text repeats both ids. Each test then checks the
 * sections its crash should produce.
 */
#include "common/CrashHandler.h"
#include "common/AppInfo.h"

#include <gmock/gmock.h>

#include <regex>
#include <thread>
#include <unistd.h>

// Every crash happens in a child process that gtest forks for a death test; the test program
// itself never installs the handler.
namespace
{
using common::AppInfo;

// The report must print this address padded to sixteen hex digits, as "0x0000000000000010".
constexpr std::uintptr_t faultAddress = 0x10;

// The write to an address no object has is the fault under test: the optimiser rightly sees it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
void writeToTheFaultAddress()
{
    *reinterpret_cast<volatile int*> (faultAddress) = 1;
}
#pragma GCC diagnostic pop

[[noreturn]] void crashHere()
{
    common::installCrashHandler();
    writeToTheFaultAddress();
    // Reached only if the write did not fault; the child then dies by SIGABRT, which
    // KilledBySignal (SIGSEGV) rejects.
    std::abort();
}

[[noreturn]] void crashInAnotherThread()
{
    common::installCrashHandler();
    // The fault happens on the new thread, so join never returns and the report's thread id
    // differs from the process id.
    std::thread (writeToTheFaultAddress).join();
    std::abort();
}

// The recursion without end is the fault under test: the compiler rightly sees it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int recurseForever (volatile int depth)
{
    // A 1 KiB volatile frame whose value is used after the recursive call, so the call is no tail
    // call and every level takes its own stack space until the stack runs out.
    volatile char frame[1024];
    frame[0] = (char)depth;
    return recurseForever (depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

[[noreturn]] void overflowTheStack()
{
    common::installCrashHandler();
    recurseForever (0);
    std::abort();
}

[[noreturn]] void abortHere()
{
    common::installCrashHandler();
    std::abort();
}

// "YYYYMMDD-HHMMSS" of now, local time, as the report name carries it.
std::string localStamp()
{
    // Fixed-width digits, so comparing two stamps as strings orders them by time; onlyReport
    // relies on this for its >= and <= checks.
    return juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S").toStdString();
}

struct Report
{
    juce::File file;
    std::string stamp;
    long processId = 0;
    long threadId = 0;
    juce::String text;
};

class CrashHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "fast" forks the child from the current state without running the program again, so the
        // child sees the folder SetUp prepared.
        GTEST_FLAG_SET (death_test_style, "fast");
        // Deleting recursively below is allowed only when the folder lies under XDG_DATA_HOME.
        ASSERT_TRUE (AppInfo::getUserDataFolder().isAChildOf (
            juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))));

        AppInfo::getUserDataFolder().deleteRecursively();
        ASSERT_TRUE (AppInfo::getUserDataFolder().createDirectory());
        // Stamps have one-second resolution, so a report written in the same second as setup
        // compares equal to this stamp and still passes.
        before = localStamp();
    }

    void TearDown() override { AppInfo::getUserDataFolder().deleteRecursively(); }

    // The single report in the crash-dump folder, its name taken apart.
    Report onlyReport()
    {
        const auto files = AppInfo::getCrashDumpFolder().findChildFiles (juce::File::findFiles, false);
        EXPECT_EQ (files.size(), 1);
        if (files.size() != 1)
            return {};

        // The prefix is escaped by putting a backslash before each regex metacharacter, so a '.'
        // in the version matches only itself. The three groups capture stamp, process id and
        // thread id, as in "<prefix>-YYYYMMDD-HHMMSS-4711-4712.dmp".
        const std::regex pattern (
            "^" + std::regex_replace (prefix(), std::regex (R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
            R"(-(\d{8}-\d{6})-(\d+)-(\d+)\.dmp$)");
        const auto name = files[0].getFileName().toStdString();

        std::smatch match;
        EXPECT_TRUE (std::regex_match (name, match, pattern)) << name;
        // A failed match leaves match empty; returning here keeps std::stol from being called on
        // missing groups, which would throw.
        if (match.size() != 4)
            return {};

        Report report{files[0], match[1].str(), std::stol (match[2].str()), std::stol (match[3].str()),
                      files[0].loadFileAsString()};

        EXPECT_GE (report.stamp, before);
        EXPECT_LE (report.stamp, localStamp());
        // With the fast style the report's pid is the forked child's, never this process's.
        EXPECT_NE (report.processId, (long)getpid()) << "the report must come from the child";
        EXPECT_THAT (report.text.toStdString(),
                     ::testing::HasSubstr ("Process: " + std::to_string (report.processId) + "\n"));
        EXPECT_THAT (report.text.toStdString(),
                     ::testing::HasSubstr ("Thread: " + std::to_string (report.threadId) + "\n"));
        return report;
    }

    static std::string prefix()
    {
        return (AppInfo::getProductName() + "-" + AppInfo::getProductVersion()).toStdString();
    }

    std::string before;
};

// Gives the text after heading up to the first blank line; when the heading is absent,
// fromFirstOccurrenceOf yields an empty string, so the result is empty.
std::string section (const juce::String& text, const char* heading)
{
    return text.fromFirstOccurrenceOf (heading, false, false)
        .upToFirstOccurrenceOf ("\n\n", false, false)
        .toStdString();
}

TEST_F (CrashHandlerTest, SegmentationFaultLeavesANamedReportAndStillKillsTheProcess)
{
    // SetUp left only the user data folder, so the crash-dump folder must be created by the
    // handler in the child.
    ASSERT_FALSE (AppInfo::getCrashDumpFolder().exists());

    EXPECT_EXIT (crashHere(), ::testing::KilledBySignal (SIGSEGV), "");

    const auto report = onlyReport();
    // On Linux the main thread's id equals the process id.
    EXPECT_EQ (report.processId, report.threadId) << "the main thread crashed";

    using ::testing::HasSubstr;
    const auto text = report.text.toStdString();
    // The text opens with name and version joined by a space: the first '-' of the prefix is
    // replaced, so "Name-1.2" becomes "Name 1.2".
    EXPECT_THAT (text, ::testing::StartsWith (prefix().replace (prefix().find ('-'), 1, " ")));
    EXPECT_THAT (text, HasSubstr ("Signal: 11 (SIGSEGV)"));
    EXPECT_THAT (text, HasSubstr ("Fault address: 0x0000000000000010\n"));

    // The backtrace walks from the handler through this program's frames (module and offset,
    // to be resolved against the module map), and the module map lists the program.
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto backtrace = section (report.text, "Backtrace:\n");
    // At least the handler's frame and two of this program's.
    EXPECT_GE (juce::StringArray::fromLines (backtrace).size(), 3);
    EXPECT_THAT (backtrace,
                 ::testing::ContainsRegex (program.getFileName().toStdString() + "\\(\\+0x[0-9a-f]+\\)"));
    EXPECT_THAT (report.text.fromFirstOccurrenceOf ("Loaded modules:\n", false, false).toStdString(),
                 ::testing::ContainsRegex ("r-xp .* " + program.getFullPathName().toStdString() + "\n"));
}

TEST_F (CrashHandlerTest, CrashInAnotherThreadNamesThatThread)
{
    EXPECT_EXIT (crashInAnotherThread(), ::testing::KilledBySignal (SIGSEGV), "");

    const auto report = onlyReport();
    EXPECT_NE (report.processId, report.threadId);
    EXPECT_THAT (report.text.toStdString(), ::testing::HasSubstr ("Signal: 11 (SIGSEGV)"));
}

TEST_F (CrashHandlerTest, StackOverflowIsReportedFromTheAlternateStack)
{
    EXPECT_EXIT (overflowTheStack(), ::testing::KilledBySignal (SIGSEGV), "");

    const auto report = onlyReport();
    EXPECT_THAT (report.text.toStdString(), ::testing::HasSubstr ("Signal: 11 (SIGSEGV)"));

    // The handler ran although the thread's own stack was full: the backtrace shows the same
    // recursive frame over and over.
    auto frames = juce::StringArray::fromLines (section (report.text, "Backtrace:\n"));
    const auto lastFrame = frames[frames.size() - 1];
    // removeString drops every line equal to the last frame, so the size difference below counts
    // how often that frame repeats, which must be more than 50.
    frames.removeString (lastFrame);
    EXPECT_GT (juce::StringArray::fromLines (section (report.text, "Backtrace:\n")).size() - frames.size(),
               50);
}

TEST_F (CrashHandlerTest, AbortIsReportedAndEndsWithSigabrt)
{
    EXPECT_EXIT (abortHere(), ::testing::KilledBySignal (SIGABRT), "");

    const auto report = onlyReport();
    EXPECT_THAT (report.text.toStdString(), ::testing::HasSubstr ("Signal: 6 (SIGABRT)"));
    // std::abort raises the signal from the process itself, so the sender is the crashing process.
    EXPECT_THAT (report.text.toStdString(),
                 ::testing::HasSubstr ("Sent by process: " + std::to_string (report.processId) + "\n"));
}

TEST_F (CrashHandlerTest, NoUserDataFolderMeansNoFolderAndNoReport)
{
    // The handler must neither recreate the folder nor write into it.
    ASSERT_TRUE (AppInfo::getUserDataFolder().deleteRecursively());

    EXPECT_EXIT (crashHere(), ::testing::KilledBySignal (SIGSEGV), "");

    EXPECT_FALSE (AppInfo::getUserDataFolder().exists());
}

TEST_F (CrashHandlerTest, NullSignalInfoWritesNothing)
{
    // Called directly in this process with null info: it must return and write nothing.
    common::crashHandler (nullptr);
    EXPECT_FALSE (AppInfo::getCrashDumpFolder().exists());
}
} // namespace
