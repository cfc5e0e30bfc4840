// Where the tables draw the keyboard focus in the real program, and where the keys act: a table
// draws its selected row in the full selection colour only while it has the keys, and the keys
// act only on a row drawn so. The colours are read from captures of the screen.

#include "program/ProgramSteps.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;
namespace keys = vantor::dataset;

constexpr int secondBank = 1;
constexpr int slotA = 0, slotB = 1;

/** Writes a filled data folder, then empties SLOT B of BANK 2 as a deleted SLOT is saved: no
    sample and no name. False when something could not be written. */
bool writeWithSecondBankSlotBEmpty (const ProgramUser& user)
{
    if (!writeFilledDataFolder (user, 0))
        return false;

    const auto model = readJson (user.modelFile());
    auto* slot = slotOf (model, secondBank, slotB).getDynamicObject();

    if (slot == nullptr)
        return false;

    slot->setProperty (keys::slotkeys::fileName, juce::String());
    slot->setProperty (keys::slotkeys::slotName, juce::String());
    return user.modelFile().replaceWithText (juce::JSON::toString (model));
}

juce::String sampleOf (const ProgramUser& user, int slot)
{
    return slotOf (readJson (user.modelFile()), secondBank, slot)[keys::slotkeys::fileName].toString();
}

class TableFocus : public ProgramTest
{
protected:
    void start()
    {
        ASSERT_TRUE (writeWithSecondBankSlotBEmpty (user));
        run = std::make_unique<ProgramRun> (user);
        const auto window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        ASSERT_TRUE (run->activate());
        ASSERT_TRUE (run->click (layout->bankRowNumberCentre (secondBank)));
    }

    /** Waits until the SLOT row shows selected, focused or not, and the window has settled. */
    juce::Image steadyWindowWithSelected (int slotRow)
    {
        const auto whole = juce::Rectangle<int> (0, 0, run->mainWindow().bounds.getWidth(),
                                                 run->mainWindow().bounds.getHeight());
        return waitForSteadyCapture (
            *run, [&] { return captureInMainWindow (*run, whole); },
            [&] (const juce::Image& now) { return slotDrawn (now, slotRow) != RowLook::unselected; });
    }

    RowLook slotDrawn (const juce::Image& window, int row) const
    {
        return rowLookOf (window.getClippedImage (layout->slotRowBounds (row)));
    }

    RowLook bankDrawn (const juce::Image& window, int row) const
    {
        return rowLookOf (window.getClippedImage (layout->bankRowBounds (row)));
    }

    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<WindowLayout> layout;
};
} // namespace

// BANK 2 with SLOT A holding audio and SLOT B empty: a click on SLOT B, F2 (an empty row has no
// name to edit), then Up. SLOT A is drawn focused and the BANK row is not, and Delete asks about
// SLOT A; answered Yes, SLOT A's sample goes. A click on the empty SLOT B then selects it.
TEST_F (TableFocus, F2OnAnEmptySlotLeavesTheKeysWhereTheFocusIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE (start());
    const auto sampleA = sampleOf (user, slotA);
    ASSERT_TRUE (sampleA.isNotEmpty());

    ASSERT_TRUE (run->click (layout->slotRowCentre (slotB)));
    const auto afterFirstClick = steadyWindowWithSelected (slotB);
    ASSERT_TRUE (afterFirstClick.isValid()) << "a click on SLOT B selects it";
    ASSERT_EQ (slotDrawn (afterFirstClick, slotB), RowLook::focused);

    ASSERT_TRUE (run->key ("F2") && run->key ("Up"));
    const auto afterUp = steadyWindowWithSelected (slotA);
    ASSERT_TRUE (afterUp.isValid()) << "Up selects SLOT A";
    run->screenshot ("table-focus-after-f2-on-empty-slot-and-up");
    EXPECT_EQ (slotDrawn (afterUp, slotA), RowLook::focused) << "SLOT A";
    EXPECT_EQ (bankDrawn (afterUp, secondBank), RowLook::selectedWithoutKeys) << "BANK 2";

    ASSERT_TRUE (run->key ("Delete"));
    const auto question = run->waitForWindowTitled (TRANS ("Delete SLOT"));
    ASSERT_TRUE (question.isValid()) << run->describeWindows();
    ASSERT_TRUE (run->clickOnScreenUntil (yesOn (question), [&] { return !ProgramRun::isShown (question); }));
    EXPECT_TRUE (run->waitUntil ([&] { return sampleOf (user, slotA).isEmpty(); }))
        << "Delete acted on SLOT A, which holds " << sampleOf (user, slotA);

    ASSERT_TRUE (run->click (layout->slotRowCentre (slotB)));
    const auto afterClick = steadyWindowWithSelected (slotB);
    ASSERT_TRUE (afterClick.isValid()) << "a click on the empty SLOT B selects it";
    run->screenshot ("table-focus-click-on-empty-slot");
    EXPECT_EQ (slotDrawn (afterClick, slotB), RowLook::focused);
    EXPECT_EQ (slotDrawn (afterClick, slotA), RowLook::unselected);

    expectCleanEnd (*run);
}
