// Rows of the three tables dragged in the real program, as a user drags them: after a drop the
// keys act on the row that the drop selected, a drag that ends without a drop leaves them where
// they were, and a row drags from any part of it that takes no click of its own.
//
// What the keys reached is read from the data folder (a name typed after F2 lands in the row the
// editor opened on) and from the dialog that Delete opens; what a drag did, likewise.
// Screenshots of each step go to $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"
#include "vantor/dataset/SlotJsonKeys.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;
namespace keys = vantor::dataset;

/** What the program has saved: its model and its collection. */
struct Saved
{
    juce::var model, collection;

    /** Of BANK 1, whose SLOTs the SLOT table shows until a step chooses another BANK. */
    juce::String slotName (int slot) const
    {
        return slotOf (model, 0, slot)[keys::slotkeys::slotName].toString();
    }
    juce::String bankName (int bank) const
    {
        return bankOf (model, bank)[keys::bankkeys::bankName].toString();
    }

    juce::String storedName (int index) const
    {
        return storedBankOf (collection, index)[keys::bankkeys::bankName].toString();
    }

    int storedCount() const
    {
        const auto* banks = collection[keys::collectionkeys::bankCollection].getArray();
        return banks != nullptr ? banks->size() : 0;
    }
};

/** The name of the row a step selects, as saved. */
using SavedName = juce::String (*) (const Saved&);

/** A program with every SLOT filled and three stored BANKs, its collection open, BANK 1 chosen;
    an overwrite is not asked about, so that a drop onto a full row acts at once. */
class ProgramRowDragTest : public ProgramTest
{
protected:
    void start()
    {
        ASSERT_TRUE (writeFilledDataFolder (user, 3));
        ASSERT_TRUE (user.settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (user.settingsFile().replaceWithText (R"({"WarnOverwriting": false})"));

        run = std::make_unique<ProgramRun> (user);
        const auto window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        ASSERT_TRUE (run->activate());

        ASSERT_TRUE (openCollection (*run, *layout, user)) << "the collection is open";
        ASSERT_TRUE (run->click (layout->bankRowNumberCentre (0)));
    }

    /** A drag out of the BANK table down to the collection passes the table's lower edge, where
        it scrolls the table: the wheel rolls it back, so that the layout's rows are where they
        are shown. A notch per BANK is more than enough; the wheel is handled before the input
        that follows it. */
    void scrollBankTableToTop()
    {
        for (int notch = 0; notch < 15; ++notch)
            ASSERT_TRUE (run->click (layout->bankRowCentre (3), 4));
    }

    Saved saved() const { return {readJson (user.modelFile()), readJson (user.bankCollectionFile())}; }

    /** Waits until the saved files show the condition (the model saves 3 s after a change). */
    bool waitForSaved (const std::function<bool (const Saved&)>& condition)
    {
        return run->waitUntil ([&] { return condition (saved()); });
    }

    /** F2, a name typed, Return: the name lands in the row whose editor F2 opened. */
    void expectF2Renames (SavedName selectedRow, const juce::String& name)
    {
        ASSERT_TRUE (run->key ("F2") && run->typeText (name) && run->key ("Return"));
        EXPECT_TRUE (waitForSaved ([&] (const Saved& s) { return selectedRow (s) == name; }))
            << "F2 opened the editor of the selected row, which is named '" << selectedRow (saved()) << "'";
    }

    /** Delete asks about the kind of row the table shows; the question is answered No. */
    void expectDeleteAsks (const juce::String& title)
    {
        ASSERT_TRUE (run->key ("Delete"));
        const auto dialog = run->waitForWindowTitled (TRANS (title));
        EXPECT_TRUE (dialog.isValid()) << "Delete asks \"" << title << "\"; windows:\n"
                                       << run->describeWindows();

        if (dialog.isValid())
        {
            ASSERT_TRUE (run->keyUntil ("Escape", [&] { return !ProgramRun::isShown (dialog); }));
        }
    }

    /** Both keys act on the row selected now. */
    void expectKeysActOn (SavedName selectedRow, const juce::String& newName, const char* deleteTitle)
    {
        ASSERT_NO_FATAL_FAILURE (expectF2Renames (selectedRow, newName));
        ASSERT_NO_FATAL_FAILURE (expectDeleteAsks (deleteTitle));
    }

    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<WindowLayout> layout;
};

using Place = juce::Point<int> (*) (WindowLayout&);

struct Drop
{
    const char* what;
    Place from, to;
    SavedName selected; // the row that the drop selects
    const char* deleteTitle;
};

const Drop drops[] = {
    {"SLOT B onto SLOT C", [] (WindowLayout& l) { return l.slotRowCentre (1); },
     [] (WindowLayout& l) { return l.slotRowCentre (2); }, [] (const Saved& s) { return s.slotName (2); },
     "Delete SLOT"},
    {"BANK 2 onto BANK 4", [] (WindowLayout& l) { return l.bankRowCentre (1); },
     [] (WindowLayout& l) { return l.bankRowCentre (3); }, [] (const Saved& s) { return s.bankName (3); },
     "Delete BANK"},
    {"stored BANK 1 below stored BANK 3", [] (WindowLayout& l) { return l.collectionCellCentre (0, 0); },
     [] (WindowLayout& l) { return l.collectionRowLowerHalf (2); },
     [] (const Saved& s) { return s.storedName (2); }, "Delete BANK"},
    {"BANK 5 by its number into the collection", [] (WindowLayout& l) { return l.bankCellCentre (4, 1); },
     [] (WindowLayout& l) { return l.collectionCellCentre (1, 0); },
     [] (const Saved& s) { return s.storedName (3); }, "Delete BANK"},
    {"stored BANK 2 onto BANK 9", [] (WindowLayout& l) { return l.collectionCellCentre (1, 0); },
     [] (WindowLayout& l) { return l.bankRowCentre (8); }, [] (const Saved& s) { return s.bankName (8); },
     "Delete BANK"},
};

/** A row taken by a part of it other than its name, and what the drag did. */
struct Grab
{
    const char* what;
    Place from, to;
    bool (*done) (const Saved& before, const Saved& now);
};

const Grab grabs[] = {
    {"SLOT A by its loop icon onto SLOT D", [] (WindowLayout& l) { return l.slotCellCentre (0, 2); },
     [] (WindowLayout& l) { return l.slotRowCentre (3); },
     [] (const Saved& before, const Saved& now)
     { return now.slotName (3) == before.slotName (0) && now.slotName (0) == before.slotName (3); }},
    {"SLOT B by its time onto SLOT C", [] (WindowLayout& l) { return l.slotCellCentre (1, 3); },
     [] (WindowLayout& l) { return l.slotRowCentre (2); },
     [] (const Saved& before, const Saved& now)
     { return now.slotName (2) == before.slotName (1) && now.slotName (1) == before.slotName (2); }},
    {"stored BANK 1 by its time bar below stored BANK 2",
     [] (WindowLayout& l) { return l.collectionCellCentre (0, 1); },
     [] (WindowLayout& l) { return l.collectionRowLowerHalf (1); },
     [] (const Saved& before, const Saved& now)
     { return now.storedName (1) == before.storedName (0) && now.storedName (0) == before.storedName (1); }},
    {"BANK 6 by its number into the collection", [] (WindowLayout& l) { return l.bankCellCentre (5, 1); },
     [] (WindowLayout& l) { return l.collectionCellCentre (0, 0); },
     [] (const Saved& before, const Saved& now)
     {
         return now.storedCount() == before.storedCount() + 1 &&
                now.storedName (before.storedCount()) == before.bankName (5);
     }},
    {"BANK 7 by its time bar into the collection", [] (WindowLayout& l) { return l.bankCellCentre (6, 3); },
     [] (WindowLayout& l) { return l.collectionCellCentre (0, 0); },
     [] (const Saved& before, const Saved& now)
     {
         return now.storedCount() == before.storedCount() + 1 &&
                now.storedName (before.storedCount()) == before.bankName (6);
     }},
};
} // namespace

TEST_F (ProgramRowDragTest, KeysActOnTheRowTheDropSelected)
{
    ASSERT_NO_FATAL_FAILURE (start());

    for (const auto& drop : drops)
    {
        SCOPED_TRACE (drop.what);
        ASSERT_NO_FATAL_FAILURE (scrollBankTableToTop());
        ASSERT_TRUE (run->drag (drop.from (*layout), drop.to (*layout)));
        run->screenshot (juce::String ("row-drag-dropped-") +
                         juce::String (drop.what).replaceCharacter (' ', '-'));
        ASSERT_NO_FATAL_FAILURE (
            expectKeysActOn (drop.selected, juce::String ("After ") + drop.what, drop.deleteTitle));
    }

    expectCleanEnd (*run);
}

TEST_F (ProgramRowDragTest, DragWithoutADropLeavesTheKeysOnTheRowItStartedFrom)
{
    ASSERT_NO_FATAL_FAILURE (start());

    // Let go with Escape while over another row: the press selected SLOT B, and nothing moves.
    {
        SCOPED_TRACE ("Escape");
        const auto before = saved();
        const auto from = layout->slotRowCentre (1), to = layout->slotRowCentre (3);
        ASSERT_TRUE (run->pressMouse (from));
        ASSERT_TRUE (run->moveMouseInSteps (from, to));
        const auto pointer = run->mainWindow().bounds.getPosition() + to;
        const auto dragImage =
            run->waitForWindow ([&] (const ProgramWindow& w)
                                { return w.id != run->mainWindow().id && w.bounds.contains (pointer); });
        ASSERT_TRUE (dragImage.isValid()) << "the drag has begun";
        ASSERT_TRUE (run->key ("Escape"));
        const auto cancelled = run->waitUntil ([&] { return !ProgramRun::isShown (dragImage); });
        ASSERT_TRUE (run->releaseMouse());
        ASSERT_TRUE (cancelled) << "Escape ends the drag";
        ASSERT_NO_FATAL_FAILURE (expectKeysActOn ([] (const Saved& s) { return s.slotName (1); },
                                                  "Kept after Escape", "Delete SLOT"));
        EXPECT_EQ (saved().slotName (3), before.slotName (3)) << "nothing was dropped";
    }

    // Dropped onto the row it came from: nothing changes, and the keys stay on the row.
    {
        SCOPED_TRACE ("onto itself");
        const auto before = saved();
        ASSERT_TRUE (run->drag (layout->slotRowCentre (2), layout->slotRowCentre (2).translated (40, 0)));
        ASSERT_NO_FATAL_FAILURE (expectKeysActOn ([] (const Saved& s) { return s.slotName (2); },
                                                  "Kept after itself", "Delete SLOT"));

        for (const int slot : {0, 1, 3})
            EXPECT_EQ (saved().slotName (slot), before.slotName (slot)) << "SLOT " << slot << " stays";
    }

    // Dropped where nothing takes a BANK (the SLOT editor): the keys stay on the BANK it came from.
    {
        SCOPED_TRACE ("nowhere");
        ASSERT_TRUE (run->drag (layout->bankRowCentre (2), layout->waveform().getCentre()));
        ASSERT_NO_FATAL_FAILURE (expectKeysActOn ([] (const Saved& s) { return s.bankName (2); },
                                                  "Kept after nowhere", "Delete BANK"));
    }

    expectCleanEnd (*run);
}

TEST_F (ProgramRowDragTest, RowDragsFromAnyPartOfItButItsStar)
{
    ASSERT_NO_FATAL_FAILURE (start());

    for (const auto& grab : grabs)
    {
        SCOPED_TRACE (grab.what);
        ASSERT_NO_FATAL_FAILURE (scrollBankTableToTop());
        const auto before = saved();
        ASSERT_TRUE (run->drag (grab.from (*layout), grab.to (*layout)));
        EXPECT_TRUE (waitForSaved ([&] (const Saved& now) { return grab.done (before, now); }))
            << "the drag did its work";
        run->screenshot (juce::String ("row-drag-grab-") +
                         juce::String (grab.what).replaceCharacter (' ', '-'));
    }

    expectCleanEnd (*run);
}
