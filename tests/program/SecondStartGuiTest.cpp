/*
 * Checks that starting the program a second time on the same data ends at once with code 0 and
 * shows no window, both while the first run is up and while it still shows its splash. Each test
 * starts a first run for the fixture's user. startAgainAndExpectItToEndAtOnce then starts a second
 * run on that same user, waits for it to end and records how long it took. Afterwards the first
 * run's main window must become the active one. At the end each run is closed and checked for exit
 * code 0 and no sanitizer report.
 */
#include "support/ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <iostream>

using glorvak::test::ProgramRun;
using glorvak::test::ProgramUser;

namespace
{
class SecondStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty reason means the program can run; any other text skips the test and is reported
        // as the reason.
        if (const auto reason = glorvak::test::whyProgramCannotRun(); reason.isNotEmpty())
            GTEST_SKIP() << reason;
    }

    // Starts the program once more on the same data and waits for that start to end; reports
    // how long it took (a figure for people, not a limit).
    void startAgainAndExpectItToEndAtOnce (const char* when)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        ProgramRun second (user);
        ASSERT_TRUE (second.waitForExit());
        // The counter counts milliseconds, so a difference of 1530 gives 1.53 s.
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        std::cout << "second start " << when << " ended after " << seconds << " s\n";
        // The figure goes into the test's report under a key such as "secondStartSeconds_while
        // running", with three decimals.
        RecordProperty (juce::String ("secondStartSeconds_" + juce::String (when)).toStdString(),
                        juce::String (seconds, 3).toStdString());
        EXPECT_EQ (second.exitCode(), 0) << second.output();
        EXPECT_TRUE (second.visibleWindows().empty());
    }

    // Every run made with this user shares its data folder and settings file, which is what makes
    // a later start a second one.
    ProgramUser user;
};
} // namespace

TEST_F (SecondStart, EndsWithZeroLeavesTheSettingsAloneAndBringsTheFirstWindowBack)
{
    ProgramRun first (user);
    ASSERT_TRUE (first.waitForMainWindow().isValid()) << first.output();
    // The running program writes its settings store once after its start.
    ASSERT_TRUE (first.waitUntil ([this] { return user.settingsFile().existsAsFile(); }));
    const auto settingsBefore = user.settingsFile().loadFileAsString();
    // Both the text and the modification time are kept, so a rewrite with the same contents still
    // fails the checks below.
    const auto settingsTime = user.settingsFile().getLastModificationTime();

    // A program of the same account on another data folder runs beside it and takes the front.
    ProgramUser other;
    // Another user means another data folder, so this run is not a second start. Activating it
    // puts the first run behind, so a later check can see the first brought to the front.
    ProgramRun beside (other);
    const auto besideWindow = beside.waitForMainWindow();
    ASSERT_TRUE (besideWindow.isValid()) << beside.output();
    ASSERT_TRUE (beside.activate());

    startAgainAndExpectItToEndAtOnce ("while running");

    EXPECT_TRUE (
        first.waitUntil ([&first] { return ProgramRun::activeWindowId() == first.mainWindow().id; }));
    first.screenshot ("program-second-start-first-in-front");
    EXPECT_EQ (user.settingsFile().loadFileAsString(), settingsBefore);
    EXPECT_EQ (user.settingsFile().getLastModificationTime(), settingsTime);
    // The second start must leave the run on the other data folder alone.
    EXPECT_TRUE (beside.isRunning());

    for (auto* run : {&first, &beside})
    {
        ASSERT_TRUE (run->closeAndWaitForExit());
        EXPECT_EQ (run->exitCode(), 0) << run->output();
        EXPECT_FALSE (run->hasSanitizerReport()) << run->output();
    }
}

TEST_F (SecondStart, DuringTheSplashEndsWithZeroAndTheFirstStillComesUp)
{
    ProgramRun first (user);
    // Waiting only for the splash makes the second start happen before the main window exists.
    ASSERT_TRUE (first.waitForSplash().isValid()) << first.output();

    startAgainAndExpectItToEndAtOnce ("during the splash");

    ASSERT_TRUE (first.waitForMainWindow().isValid()) << first.output();
    EXPECT_TRUE (
        first.waitUntil ([&first] { return ProgramRun::activeWindowId() == first.mainWindow().id; }));

    ASSERT_TRUE (first.closeAndWaitForExit());
    EXPECT_EQ (first.exitCode(), 0) << first.output();
    EXPECT_FALSE (first.hasSanitizerReport()) << first.output();
}
