// Where the keys go once one of SLOT EDIT's entries (BPM, Start, End) closes, in the real program
// through real input: back to the SLOT table, whose selected row then shows drawn focused again,
// so that Down selects the next SLOT. What each row shows is read from the screen; what an entry
// stored, from "model.json". Screenshots go to $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"
#include "vantor/dataset/SlotJsonKeys.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;
using vantor::slot_detail::SlotDetailView;
namespace slotkeys = vantor::dataset::slotkeys;

struct ClosedEntry
{
    const char* name;
    /** What a click opens the entry on. */
    juce::Component& (*entry) (SlotDetailView&);
    const char* typed;
    const char* closingKey;
    /** True once SLOT A of "model.json" holds what the entry stored; null for an entry that
        stores nothing, which then shows as it did before it opened. */
    bool (*stored) (const juce::var& slot);
};

juce::Component& bpmEntry (SlotDetailView& view)
{
    return view.getBpmLabel();
}

juce::Component& startEntry (SlotDetailView& view)
{
    return *view.getStartTime().getSlider();
}

juce::Component& endEntry (SlotDetailView& view)
{
    return *view.getEndTime().getSlider();
}

// The data folder's SLOTs start at 120.00 BPM and at their first frame, and last 1 s.
const ClosedEntry closedEntries[] = {
    {"BPM_Return", bpmEntry, "130", "Return",
     [] (const juce::var& slot) { return (int)slot[slotkeys::bpm] == 13000; }},
    // Below the range: the lowest BPM is stored, and nothing else is said.
    {"BPM_out_of_range_Return", bpmEntry, "5", "Return",
     [] (const juce::var& slot) { return (int)slot[slotkeys::bpm] == 4000; }},
    {"BPM_Escape", bpmEntry, "130", "Escape", nullptr},
    {"Start_Return", startEntry, "0.25", "Return",
     [] (const juce::var& slot) { return (int)slot[slotkeys::startSample] > 0; }},
    {"End_Escape", endEntry, "0.5", "Escape", nullptr},
};

void PrintTo (const ClosedEntry& entry, std::ostream* out)
{
    *out << entry.name;
}

class EntryClosed : public ProgramTest, public ::testing::WithParamInterface<ClosedEntry>
{
protected:
    /** How the SLOT rows A to D show, for a failure message. */
    juce::String describeSlotRows() const
    {
        juce::String text;

        for (int row = 0; row < 4; ++row)
            text << "row " << juce::String::charToString ((juce::juce_wchar) ('A' + row)) << ": "
                 << describeRowLook (rowLookOnScreen (*run, layout->slotRowBounds (row))) << "; ";

        return text;
    }

    bool slotRowShows (int row, RowLook look)
    {
        return run->waitUntil ([&] { return rowLookOnScreen (*run, layout->slotRowBounds (row)) == look; });
    }

    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<WindowLayout> layout;
};
} // namespace

// SLOT A selected by a click, so the SLOT table has the keys; a click opens the entry, which takes
// them (the row shows so); a value is typed and Return or Escape closes the entry. Then Down
// selects SLOT B, drawn focused: the keys went back to the SLOT table.
TEST_P (EntryClosed, GivesTheKeysBackToTheSlotTable)
{
    const auto& closed = GetParam();
    ASSERT_TRUE (writeFilledDataFolder (user, 0));

    run = std::make_unique<ProgramRun> (user);
    const auto window = run->waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << run->output();
    layout = std::make_unique<WindowLayout> (window.bounds);
    ASSERT_TRUE (run->activate());

    ASSERT_TRUE (run->click (layout->slotRowCentre (0)));
    ASSERT_TRUE (slotRowShows (0, RowLook::focused)) << describeSlotRows();

    const auto entry = layout->boundsOf (closed.entry (layout->view().getSlotDetailView()));
    ASSERT_TRUE (restMouse (*run, *layout));
    const auto entryBeforeOpening = captureInMainWindow (*run, entry);
    ASSERT_TRUE (run->click (entry.getCentre()));
    ASSERT_TRUE (slotRowShows (0, RowLook::selectedWithoutKeys))
        << "the entry took the keys; " << describeSlotRows();

    ASSERT_TRUE (run->typeText (closed.typed) && run->key (closed.closingKey));

    // The entry has closed once what it stores is saved, or once it shows as before: a Down sent
    // before would reach the entry's editor.
    if (closed.stored != nullptr)
    {
        ASSERT_TRUE (
            run->waitUntil ([&] { return closed.stored (slotOf (readJson (user.modelFile()), 0, 0)); }))
            << "stored: " << juce::JSON::toString (slotOf (readJson (user.modelFile()), 0, 0), true);
    }
    else
    {
        ASSERT_TRUE (restMouse (*run, *layout));
        ASSERT_TRUE (waitForSteadyCapture (
                         *run, [&] { return captureInMainWindow (*run, entry); },
                         [&] (const juce::Image& now)
                         { return differingShare (now, entryBeforeOpening) == 0.0; })
                         .isValid())
            << "the entry never showed as before it opened";
    }

    ASSERT_TRUE (run->key ("Down"));
    const auto nextRowFocused = slotRowShows (1, RowLook::focused);
    run->screenshot (juce::String ("entry-closed-") + closed.name);
    EXPECT_TRUE (nextRowFocused) << describeSlotRows();
    EXPECT_EQ (rowLookOnScreen (*run, layout->slotRowBounds (0)), RowLook::unselected) << describeSlotRows();

    expectCleanEnd (*run);
}

INSTANTIATE_TEST_SUITE_P (Entries, EntryClosed, ::testing::ValuesIn (closedEntries),
                          [] (const ::testing::TestParamInfo<ClosedEntry>& info) { return info.param.name; });
