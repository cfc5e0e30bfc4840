// The repair of a drive on which an export was interrupted, and of drives made to look like one:
// a complete new unit goes in, an incomplete one goes, and nothing but a folder the export made is
// ever moved into the unit's place.

#include "vantor/dataset/FileSwap.h"
#include "vantor/dataset/UnitExport.h"
#include "vantor/dataset/UnitFolder.h"
#include "vantor/dataset/UnitJournalCheck.h"
#include "vantor/dataset/UnitJsonKeys.h"
#include "vantor/dataset/WyxModelImpl.h"

#include "support/SwapInterruption.h"
#include "support/WholeSetFixtures.h"

#include <functional>

namespace
{
using namespace vantor::dataset;
using namespace glorvak::test;

ErrorKind exportModelOf (const juce::File& dataFolder, const juce::File& volume, FileSwap::Mover mover = {})
{
    WyxModelImpl model;
    model.load (dataFolder.getChildFile ("model/model.json"));
    return UnitExport::write (model.toVar(), dataFolder.getChildFile ("model/samples"), volume, nullptr,
                              std::move (mover));
}

void makeLink (const juce::File& target, const juce::File& link)
{
    ASSERT_TRUE (target.createSymbolicLink (link, true));
}

// What the unit's place holds after a repair.
enum class UnitState
{
    none,
    oldUnit,
    newUnit
};

// A drive as a kill just before one move of an export's swap left it, beside the old and the new
// unit as they were whole.
struct InterruptedExport
{
    // With an old unit the swap moves it aside (move 1), then the new one in (move 2); onto an
    // empty drive it makes the one move in.
    InterruptedExport (bool withOldUnit, int killedBeforeMove)
    {
        if (withOldUnit)
        {
            writeModelFolder (data, {{0, 0, "Kick.wav", 900}, {1, 2, "Pad.wav", 700}}, 0, 10);
            EXPECT_EQ (exportModelOf (data, volume), "");
            oldUnit = filesOnly (snapshotOf (UnitFolder::getUnitFolder (volume)));
        }

        // The mover copies the volume as it is at that instant; the export then runs to its end.
        writeModelFolder (data, {{0, 0, "Kick.wav", 1200}, {3, 1, "Hat.wav", 500}}, 2, 20);
        int moves = 0;
        const auto mover = [&] (const juce::File& from, const juce::File& to)
        {
            if (++moves == killedBeforeMove)
            {
                EXPECT_TRUE (volume.copyDirectoryTo (drive));
            }

            return FileSwap::moveWithoutOverwriting (from, to);
        };

        EXPECT_EQ (exportModelOf (data, volume, mover), "");
        newUnit = filesOnly (snapshotOf (UnitFolder::getUnitFolder (volume)));
        EXPECT_TRUE (FileSwap::getJournalFile (maker).existsAsFile());
        outside.createDirectory();
        outside.getChildFile ("mine.txt").replaceWithText ("the user's own");
    }

    UnitState unitState() const
    {
        const auto unit = UnitFolder::getUnitFolder (drive);

        if (!unit.exists() && !unit.isSymbolicLink())
            return UnitState::none;

        EXPECT_FALSE (unit.isSymbolicLink()) << "the unit's place holds a link";
        EXPECT_TRUE (unit.isDirectory()) << "the unit's place holds a file";
        const auto found = filesOnly (snapshotOf (unit));
        EXPECT_TRUE (found == oldUnit || found == newUnit) << "the unit is a mix of old and new";
        return found == newUnit ? UnitState::newUnit : UnitState::oldUnit;
    }

    juce::StringArray namesInMaker() const
    {
        juce::StringArray names;

        for (const auto& child : maker.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                       juce::File::FollowSymlinks::no))
            names.add (child.getFileName());

        names.sort (false);
        return names;
    }

    ScratchFolder scratch;
    juce::File data = scratch.child ("data");
    juce::File volume = scratch.child ("volume");
    juce::File drive = scratch.child ("drive");
    juce::File maker = UnitFolder::getMakerFolder (drive);
    juce::File staged = maker.getChildFile (".glorvak-tmp");
    juce::File aside = maker.getChildFile (".glorvak-tmp2");
    juce::File outside = scratch.child ("outside");
    FolderSnapshot oldUnit, newUnit;
};

// Changes the interrupted drive into the case under test.
using DriveChange = std::function<void (InterruptedExport&)>;

struct RepairCase
{
    const char* what;
    bool withOldUnit;
    int killedBeforeMove;
    DriveChange change;
    UnitState expected;
    bool leftAsItIs; // neither finished nor undone: the journal and every part stay
};

const DriveChange asKilled = [] (InterruptedExport&) {};

const DriveChange withoutSettings = [] (InterruptedExport& e)
{ ASSERT_TRUE (e.staged.getChildFile (unitkeys::settingsFile).deleteFile()); };

// As the previous version wrote it, which knew no way to tell a complete new unit.
const DriveChange withEarlierJournal = [] (InterruptedExport& e)
{
    ASSERT_TRUE (FileSwap::getJournalFile (e.maker).replaceWithText (
        R"({"moves": [["GLORVAK", ".glorvak-tmp2"], [".glorvak-tmp", "GLORVAK"]], "first_install": 1})"));
};

// The old unit's place, where the repair would take the old unit back from, leads off the drive.
const DriveChange asideLinkedOut = [] (InterruptedExport& e)
{
    ASSERT_TRUE (FileSwap::moveWithoutOverwriting (e.aside, e.outside.getChildFile ("unit")));
    makeLink (e.outside.getChildFile ("unit"), e.aside);
};

const DriveChange asideLinkedOutNothingStaged = [] (InterruptedExport& e)
{
    asideLinkedOut (e);
    ASSERT_TRUE (e.staged.deleteRecursively());
};

const DriveChange asideAFile = [] (InterruptedExport& e)
{
    ASSERT_TRUE (e.aside.deleteRecursively());
    ASSERT_TRUE (e.aside.replaceWithText ("not a unit"));
    ASSERT_TRUE (e.staged.deleteRecursively());
};

// The new unit's place leads off the drive, to a unit complete in every part.
const DriveChange stagedLinkedOut = [] (InterruptedExport& e)
{
    ASSERT_TRUE (FileSwap::moveWithoutOverwriting (e.staged, e.outside.getChildFile ("unit")));
    makeLink (e.outside.getChildFile ("unit"), e.staged);
};

const DriveChange stagedAFile = [] (InterruptedExport& e)
{
    ASSERT_TRUE (e.staged.deleteRecursively());
    ASSERT_TRUE (e.staged.replaceWithText (R"({"bank": []})"));
};

const RepairCase repairCases[] = {
    {"killed before the old unit went aside", true, 1, asKilled, UnitState::newUnit, false},
    {"killed between the two renames", true, 2, asKilled, UnitState::newUnit, false},
    {"killed before the first unit of the drive went in", false, 1, asKilled, UnitState::newUnit, false},
    {"between the renames, the new unit without its settings file", true, 2, withoutSettings,
     UnitState::oldUnit, false},
    {"before the old unit went aside, the new unit without its settings file", true, 1, withoutSettings,
     UnitState::oldUnit, false},
    {"the first unit of the drive without its settings file", false, 1, withoutSettings, UnitState::none,
     false},
    {"between the renames, a journal of the earlier version", true, 2, withEarlierJournal, UnitState::oldUnit,
     false},
    {"the old unit's place a link off the drive, the new unit complete", true, 2, asideLinkedOut,
     UnitState::newUnit, false},
    {"the old unit's place a link off the drive, no new unit", true, 2, asideLinkedOutNothingStaged,
     UnitState::none, true},
    {"the old unit's place a file, no new unit", true, 2, asideAFile, UnitState::none, true},
    {"the new unit's place a link to a complete unit off the drive", true, 2, stagedLinkedOut,
     UnitState::oldUnit, false},
    {"the new unit's place a file", true, 2, stagedAFile, UnitState::oldUnit, false},
    {"the first unit's place a link to a complete unit off the drive", false, 1, stagedLinkedOut,
     UnitState::none, false},
};

TEST (UnitRepair, FinishesACompleteExportUndoesTheRestAndMovesInNothingButItsOwnFolders)
{
    for (const auto& repairCase : repairCases)
    {
        SCOPED_TRACE (repairCase.what);
        InterruptedExport e (repairCase.withOldUnit, repairCase.killedBeforeMove);
        repairCase.change (e);
        const auto outsideBefore = snapshotOf (e.outside);
        const auto makerBefore = e.namesInMaker();

        UnitJournalCheck::repairVolume (e.drive);

        EXPECT_EQ (e.unitState(), repairCase.expected);
        EXPECT_EQ (snapshotOf (e.outside), outsideBefore);

        if (repairCase.leftAsItIs)
        {
            EXPECT_EQ (e.namesInMaker(), makerBefore);

            // A later export must not take the parts still waiting for leftovers either.
            EXPECT_EQ (exportModelOf (e.data, e.drive), "copy");
            EXPECT_EQ (e.namesInMaker(), makerBefore);
            EXPECT_EQ (snapshotOf (e.outside), outsideBefore);
        }
        else
        {
            EXPECT_EQ (e.namesInMaker(), repairCase.expected == UnitState::none
                                             ? juce::StringArray()
                                             : juce::StringArray ({"GLORVAK"}));
        }
    }
}

struct KilledRepairCase
{
    const char* what;
    int killedBeforeMove;
    DriveChange change;
    UnitState expected;
};

const KilledRepairCase killedRepairCases[] = {
    {"a complete new unit going in", 1, asKilled, UnitState::newUnit},
    {"an incomplete new unit going back out", 2, withoutSettings, UnitState::oldUnit},
};

TEST (UnitRepair, ARepairKilledAtAnyStepIsCompletedByTheNext)
{
    for (const auto& repairCase : killedRepairCases)
    {
        // Each rename and the removal of the journal is a step; a kill before the step after the
        // last one does not come.
        for (int step = 1;; ++step)
        {
            SCOPED_TRACE (juce::String (repairCase.what) + ", killed before step " + juce::String (step));
            InterruptedExport e (true, repairCase.killedBeforeMove);
            repairCase.change (e);
            bool killed = false;

            try
            {
                const ScopedInterruption interruption (step);
                UnitJournalCheck::repairVolume (e.drive);
            }
            catch (const Interrupted&)
            {
                killed = true;
            }

            // Whole, or absent with the journal that the next repair goes on with.
            if (e.unitState() == UnitState::none)
            {
                EXPECT_TRUE (FileSwap::getJournalFile (e.maker).existsAsFile());
            }

            UnitJournalCheck::repairVolume (e.drive);
            EXPECT_EQ (e.unitState(), repairCase.expected);
            EXPECT_EQ (e.namesInMaker(), juce::StringArray ({"GLORVAK"}));

            if (!killed)
                break;
        }
    }
}
} // namespace
