// The row menu's "Rename" in the BANK table, the SLOT table and the bank collection, as a user
// picks it: the name editor it opens takes what is typed, and a click into the row while it is
// open leaves the program running. Screenshots go to $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"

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
    /** What makes the table's rows show: nothing, a BANK made current, the collection opened. */
    StepResult (*prepare) (ProgramRun&, WindowLayout&, const ProgramUser&);
    juce::String (*storedName) (const ProgramUser&, int row);
};

const RenamedTable renamedTables[] = {
    {"BANK", &WindowLayout::bankRowCentre, 4,
     [] (ProgramRun&, WindowLayout&, const ProgramUser&) { return StepResult::done(); },
     [] (const ProgramUser& user, int row)
     { return bankOf (readJson (user.modelFile()), row)[keys::bankkeys::bankName].toString(); }},
    {"SLOT", &WindowLayout::slotRowCentre, 5,
     [] (ProgramRun& run, WindowLayout& layout, const ProgramUser&)
     { return run.click (layout.bankRowCentre (0)); },
     [] (const ProgramUser& user, int row)
     { return slotOf (readJson (user.modelFile()), 0, row)[keys::slotkeys::slotName].toString(); }},
    {"collection", &WindowLayout::collectionRowCentre, 2,
     [] (ProgramRun& run, WindowLayout& layout, const ProgramUser& user)
     { return openCollection (run, layout, user); },
     [] (const ProgramUser& user, int row) {
         return storedBankOf (readJson (user.bankCollectionFile()), row)[keys::bankkeys::bankName].toString();
     }},
};

void PrintTo (const RenamedTable& table, std::ostream* out)
{
    *out << table.name;
}

class RowMenuRename : public ProgramTest, public ::testing::WithParamInterface<RenamedTable>
{
};

juce::String describeRun (ProgramRun& run)
{
    return run.isRunning()
               ? juce::String ("the program runs")
               : "the program has ended with " + juce::String (run.exitCode()) + "\n" + run.output();
}
} // namespace

// "Rename" from the row menu, a name typed and Return store the name (the typed text replaces
// the whole old name, as the editor opens with it selected); then "Rename" again, a name typed
// and a click into the row's name while the editor is open: the program goes on, the editor
// keeps the name and Return stores it. Then "Rename" once more and the window closed while the
// editor is open: the program ends cleanly, with nothing from the sanitizers.
TEST_P (RowMenuRename, TakesTheTypedNameAlsoAfterAClickIntoTheRow)
{
    const auto& table = GetParam();

    // SLOTs with audio (an empty SLOT's row has no "Rename") and stored BANKs.
    ASSERT_TRUE (writeFilledDataFolder (user, 3));

    ProgramRun run (user);
    const auto window = run.waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << run.output();
    WindowLayout layout (window.bounds);
    ASSERT_TRUE (run.activate());
    ASSERT_TRUE (table.prepare (run, layout, user));

    constexpr int row = 1;
    const auto rowCentre = (layout.*table.rowCentre) (row);
    const auto stored = [&] { return table.storedName (user, row); };

    const auto menuName = juce::String (table.name) + " by menu";
    ASSERT_TRUE (renameFromRowMenu (run, rowCentre, table.menuItems, menuName));
    run.screenshot (juce::String ("rename-from-menu-") + table.name);
    ASSERT_TRUE (run.key ("Return"));
    EXPECT_TRUE (run.waitUntil ([&] { return stored() == menuName; }))
        << "stored: '" << stored() << "'; " << describeRun (run);

    const auto clickedName = juce::String (table.name) + " clicked";
    ASSERT_TRUE (renameFromRowMenu (run, rowCentre, table.menuItems, clickedName));
    ASSERT_TRUE (run.click (rowCentre));
    ASSERT_TRUE (run.key ("Return"));
    ASSERT_TRUE (run.waitUntil ([&] { return stored() == clickedName; }))
        << "stored: '" << stored() << "'; " << describeRun (run);

    ASSERT_TRUE (renameFromRowMenu (run, rowCentre, table.menuItems, "Left open"));
    expectCleanEnd (run);
}

INSTANTIATE_TEST_SUITE_P (Tables, RowMenuRename, ::testing::ValuesIn (renamedTables),
                          [] (const ::testing::TestParamInfo<RenamedTable>& info)
                          { return info.param.name; });
