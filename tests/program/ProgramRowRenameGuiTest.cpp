// The row menu's "Rename" in the BANK table, the SLOT table and the bank collection, as a user
// picks it: the name editor it opens takes what is typed, and a click into the row while it is
// open leaves the program running. Screenshots go to $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"
#include "support/FullDataFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;
namespace keys = vantor::dataset;

struct RenamedTable
{
    const char* name;
    juce::Point<int> (WindowLayout::*rowCentre) (int);
    size_t menuItems; // "Rename" is the last
    juce::String (*storedName) (const ProgramUser&, int row);
};

const RenamedTable renamedTables[] = {
    {"BANK", &WindowLayout::bankRowCentre, 4,
     [] (const ProgramUser& user, int row)
     { return bankOf (readJson (user.modelFile()), row)[keys::bankkeys::bankName].toString(); }},
    // The SLOTs of the BANK renamed before, which its right click made the current BANK.
    {"SLOT", &WindowLayout::slotRowCentre, 5,
     [] (const ProgramUser& user, int row)
     { return slotOf (readJson (user.modelFile()), row, row)[keys::slotkeys::slotName].toString(); }},
    {"bank collection", &WindowLayout::collectionRowCentre, 2,
     [] (const ProgramUser& user, int row)
     { return storedBankOf (readJson (user.bankCollectionFile()), row)[keys::bankkeys::bankName].toString(); }},
};
} // namespace

// In each table: "Rename" from the row menu, a name typed and Return store the name (the typed
// text replaces the whole old name, as the editor opens with it selected); then "Rename" again,
// a name typed and a click into the row's name while the editor is open: the program goes on,
// the editor keeps the name and Return stores it. The program ends cleanly, with nothing from
// the sanitizers.
TEST_F (ProgramTest, RenameFromTheRowMenuTakesTheTypedNameInEveryTable)
{
    // SLOTs with audio (an empty SLOT's row has no "Rename") and stored BANKs.
    FullDataFolder data;
    data.secondsPerSlot = 1.0;
    data.storedBanks = 3;
    ASSERT_TRUE (data.write (user.dataFolder()));

    ProgramRun run (user);
    const auto window = run.waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << run.output();
    WindowLayout layout (window.bounds);
    ASSERT_TRUE (run.activate());

    ASSERT_TRUE (run.click (layout.collectionTabCentre()));
    ASSERT_TRUE (run.waitUntil ([&] { return (bool)readJson (user.settingsFile())["BankCollectionOpen"]; }))
        << "the collection is open";

    constexpr int row = 1;

    for (const auto& table : renamedTables)
    {
        SCOPED_TRACE (table.name);
        const auto rowCentre = (layout.*table.rowCentre) (row);
        const auto stored = [&] { return table.storedName (user, row); };

        const auto menuName = juce::String (table.name).removeCharacters (" ") + " by menu";
        ASSERT_TRUE (renameFromRowMenu (run, rowCentre, table.menuItems, menuName));
        run.screenshot (juce::String ("rename-from-menu-") + table.name);
        ASSERT_TRUE (run.key ("Return"));
        EXPECT_TRUE (run.waitUntil ([&] { return stored() == menuName; }))
            << "stored: '" << stored() << "'; the program " << (run.isRunning() ? "runs" : "has ended") << "\n"
            << run.output();

        const auto clickedName = juce::String (table.name).removeCharacters (" ") + " clicked";
        ASSERT_TRUE (renameFromRowMenu (run, rowCentre, table.menuItems, clickedName));
        ASSERT_TRUE (run.click (rowCentre));
        ASSERT_TRUE (run.key ("Return"));
        ASSERT_TRUE (run.waitUntil ([&] { return stored() == clickedName; }))
            << "stored: '" << stored() << "'; the program " << (run.isRunning() ? "runs" : "has ended") << "\n"
            << run.output();
    }

    expectCleanEnd (run);
}
