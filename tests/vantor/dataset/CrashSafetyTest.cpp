// A child process runs a whole-set operation, a series of edits with autosave or a conversion
// into a SLOT and is killed with SIGKILL just before its Nth rename or deletion (or Nth edit, or
// as the conversion's reading passes its Nth milestone); the next start must find one whole
// state, old or new, with every WAV the JSON files name present and whole, and nothing of the
// program's own left beside it.

#include "support/CrashScenarios.h"
#include "support/FakeVolumes.h"
#include "support/MessagePump.h"
#include "support/ScratchFolder.h"

#include "vantor/dataset/UnitJournalCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using namespace glorvak;
using crash::Operation;

constexpr const char* operationVariable = "GLORVAK_CRASH_OPERATION";
constexpr const char* rootVariable = "GLORVAK_CRASH_ROOT";
constexpr const char* killAtVariable = "GLORVAK_CRASH_KILL_AT";
constexpr const char* childTest = "CrashChild.DISABLED_RunsOneOperationUntilKilled";

int killAt = 0;
int movesSoFar = 0;
juce::File markerFolder;

[[noreturn]] void killThisProcess()
{
    markerFolder.getChildFile ("killed").create();
    ::kill (::getpid(), SIGKILL);
    std::abort();
}

void countMove()
{
    if (++movesSoFar == killAt)
        killThisProcess();
}

// Run only in the child, where the parent sets the variables.
TEST (CrashChild, DISABLED_RunsOneOperationUntilKilled)
{
    const auto* operationName = std::getenv (operationVariable);
    const auto* root = std::getenv (rootVariable);
    const auto* at = std::getenv (killAtVariable);
    Operation operation{};

    if (operationName == nullptr || root == nullptr || at == nullptr ||
        !crash::operationNamed (operationName, operation))
        GTEST_SKIP() << "started by the crash tests only";

    const crash::Layout layout{juce::File (root)};
    markerFolder = layout.root;
    killAt = std::atoi (at);
    vantor::dataset::FileSwap::setStepHook (&countMove);

    const auto result = crash::run (operation, layout,
                                    [] (int step)
                                    {
                                        if (step + 1 == killAt)
                                            killThisProcess();
                                    });
    vantor::dataset::FileSwap::setStepHook (nullptr);
    EXPECT_EQ (result, "");
    layout.root.getChildFile ("completed").create();
}

enum class Outcome
{
    killed,
    completed,
    failed
};

// Starts this test program as the child and waits for it, however long it takes.
Outcome runChild (Operation operation, const juce::File& root, int at)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::vector<std::string> arguments{self.toStdString(), std::string ("--gtest_filter=") + childTest,
                                       "--gtest_also_run_disabled_tests"};
    std::vector<std::string> variables{
        std::string (operationVariable) + "=" + crash::nameOf (operation).toStdString(),
        std::string (rootVariable) + "=" + root.getFullPathName().toStdString(),
        std::string (killAtVariable) + "=" + std::to_string (at)};

    for (auto** entry = environ; *entry != nullptr; ++entry)
        variables.emplace_back (*entry);

    std::vector<char*> argv, envp;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    for (auto& variable : variables)
        envp.push_back (variable.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    // The child's report would only clutter the output: it goes to /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const auto spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return Outcome::failed;

    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return Outcome::failed;

    if (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL && root.getChildFile ("killed").exists())
        return Outcome::killed;

    if (WIFEXITED (status) && WEXITSTATUS (status) == 0 && root.getChildFile ("completed").exists())
        return Outcome::completed;

    return Outcome::failed;
}

// The drive is plugged in again: the volume list reports it, and the journal check of the
// program repairs it on its worker. Empty once nothing of the interrupted export is left.
juce::String repairWhenTheVolumeAppears (const juce::File& volume)
{
    using namespace vantor::dataset;
    test::FakeVolumes fake;
    auto list = fake.makeList();
    const UnitJournalCheck check (*list);

    fake.set ({volume});
    fake.change();

    const auto maker = UnitFolder::getMakerFolder (volume);
    const auto repaired = [&]
    {
        for (const auto& child : maker.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (child.getFileName().startsWith ("."))
                return false;

        return true;
    };

    if (!test::pumpMessagesUntil (repaired, 120000))
        return "the check of the appearing volume left the journal or a temporary folder";

    return {};
}

struct Trial
{
    Outcome outcome = Outcome::failed;
    juce::String problem;
};

// One child killed at the given point, then the restart and the same operation once more.
Trial killAndRestart (Operation operation, int at)
{
    test::ScratchFolder scratch;
    const crash::Layout layout{scratch.child ("trial")};
    crash::prepare (operation, layout);

    const auto oldData = crash::filesBelow (layout.data);
    const auto oldUnit = crash::filesBelow (layout.volume);
    const auto oldUnitFolder = crash::filesBelow (vantor::dataset::UnitFolder::getUnitFolder (layout.volume));
    juce::MemoryBlock oldBackup;
    layout.backupFile.loadFileAsData (oldBackup);

    Trial trial;
    trial.outcome = runChild (operation, layout.root, at);
    layout.root.getChildFile ("killed").deleteFile();
    layout.root.getChildFile ("completed").deleteFile();

    if (trial.outcome == Outcome::failed)
        return trial;

    if (crash::isExport (operation))
    {
        trial.problem = crash::checkUnitAsLeft (layout, oldUnitFolder);

        if (trial.problem.isEmpty())
            trial.problem = repairWhenTheVolumeAppears (layout.volume);

        if (trial.problem.isEmpty())
            trial.problem = crash::checkUnitAsLeft (layout, oldUnitFolder);

        if (trial.problem.isEmpty() && !vantor::dataset::UnitFolder::getUnitFolder (layout.volume).exists() &&
            !oldUnitFolder.empty())
            trial.problem = "the repaired drive holds no unit";

        if (trial.problem.isNotEmpty())
            return trial;
    }

    trial.problem = crash::recoverAndCheck (operation, layout, oldData, oldUnit, oldBackup);

    // The next run of the operation finds nothing in its way and ends in the new state.
    if (trial.problem.isEmpty() && operation != Operation::autosave)
    {
        const auto again = crash::run (operation, layout);
        trial.problem = again.isNotEmpty()
                            ? "the operation after the restart failed with " + again
                            : crash::recoverAndCheck (operation, layout, oldData, oldUnit, oldBackup);
    }

    return trial;
}

// Kills at the first, second, ... point until the child runs to the end; every restart must pass.
void killAtEveryPoint (Operation operation, int atLeast)
{
    int point = 1;

    for (;; ++point)
    {
        SCOPED_TRACE (crash::nameOf (operation) + " killed at point " + juce::String (point));
        const auto trial = killAndRestart (operation, point);
        ASSERT_NE (trial.outcome, Outcome::failed) << "the child neither finished nor died as planned";
        EXPECT_EQ (trial.problem, "");

        if (trial.outcome == Outcome::completed)
            break;
    }

    EXPECT_GT (point, atLeast) << "fewer kill points than the operation has renames";
}

class KillBeforeEveryRename : public ::testing::TestWithParam<std::pair<Operation, int>>
{
};

TEST_P (KillBeforeEveryRename, TheRestartFindsOneWholeStateAndNoLeftover)
{
    killAtEveryPoint (GetParam().first, GetParam().second);
}

// The second value is the least number of renames and deletions the operation makes on this
// data: the moves aside and in, the removal of the journal and of what was set aside, or the one
// rename of the finished archive. An export to a drive without a unit moves the new one in and
// removes its journal.
INSTANTIATE_TEST_SUITE_P (WholeSetOperations, KillBeforeEveryRename,
                          ::testing::Values (std::pair{Operation::restore, 4},
                                             std::pair{Operation::importFromUnit, 2},
                                             std::pair{Operation::exportToUnit, 4},
                                             std::pair{Operation::exportToEmpty, 2},
                                             std::pair{Operation::backup, 1}),
                          [] (const auto& info)
                          {
                              auto name = crash::nameOf (info.param.first).toStdString();
                              std::replace (name.begin(), name.end(), '-', '_');
                              return name;
                          });

TEST (CrashSafety, KilledBetweenEditsAndAutosavesEveryNamedWavIsThereAndNoSlotPlaysAnother)
{
    killAtEveryPoint (Operation::autosave, crash::autosaveSteps);
}

// Killed while the conversion of a long file into a SLOT is under way, or after it before the
// save: after the restart the samples folder holds the WAVs the saved model names, and nothing
// of the conversion.
TEST (CrashSafety, KilledDuringAConversionIntoASlotNothingOfItIsLeft)
{
    killAtEveryPoint (Operation::conversion, crash::conversionPoints);
}
} // namespace
