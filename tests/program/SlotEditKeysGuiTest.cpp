// SLOT EDIT's controls are for the mouse, and the keys stay with the SLOT rows, in the real program
// through real input: after a click on any part of SLOT EDIT that opens no entry for typing, the
// arrow keys move the SLOT selection, drawn focused, and no key changes what SLOT EDIT stores; an
// entry (BPM, BEAT, Start, End, gain) takes the keys while it is open and gives them back to the
// SLOT table as it closes. What each row shows is read from the screen; what is stored, from
// "model.json". Screenshots go to $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"
#include "vantor/dataset/SlotJsonKeys.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace glorvak::test;
using vantor::slot_detail::SlotDetailView;
namespace slotkeys = vantor::dataset::slotkeys;

/** How the program shows that an entry has closed. */
enum class ClosingShows
{
    /** "model.json" holds what the entry stored. */
    stored,
    /** The waveform draws the beats anew (BEAT, which in the BPM calculation is stored only by
        Calculate). */
    waveformRedrawn,
    /** The entry stored nothing and shows as it did before it opened. */
    entryAsBefore
};

struct ClosedEntry
{
    const char* name;
    /** What a click opens the entry on. */
    juce::Component& (*entry) (SlotDetailView&);
    const char* typed;
    const char* closingKey;
    ClosingShows closingShows;
    /** True once the edited SLOT of "model.json" holds what the entry stored (ClosingShows::stored). */
    bool (*stored) (const juce::var& slot) = nullptr;
    /** A switch that a click turns on before the entry can open; null for none. */
    juce::Component& (*switchedOnFirst) (SlotDetailView&) = nullptr;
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

/** The text box inside a slider or a combo box, where a click opens the typed entry. */
juce::Component& textBoxOf (juce::Component& widget)
{
    for (auto* child : widget.getChildren())
        if (auto* textBox = dynamic_cast<juce::Label*> (child))
            return *textBox;

    ADD_FAILURE() << widget.getName() << " has no text box";
    return widget;
}

juce::Component& gainEntry (SlotDetailView& view)
{
    return textBoxOf (*view.getGainSlider().getSlider());
}

juce::Component& beatEntry (SlotDetailView& view)
{
    return textBoxOf (view.getBeatComboBox());
}

juce::Component& bpmCalculationSwitch (SlotDetailView& view)
{
    return view.getBpmCalcButton();
}

// The data folder's SLOTs start at 120.00 BPM (2 beats), at their first frame, at 0 dB, and last 1 s.
const ClosedEntry closedEntries[] = {
    {"BPM_Return", bpmEntry, "130", "Return", ClosingShows::stored,
     [] (const juce::var& slot) { return (int)slot[slotkeys::bpm] == 13000; }},
    // Below the range: the lowest BPM is stored, and nothing else is said.
    {"BPM_out_of_range_Return", bpmEntry, "5", "Return", ClosingShows::stored,
     [] (const juce::var& slot) { return (int)slot[slotkeys::bpm] == 4000; }},
    {"BPM_Escape", bpmEntry, "130", "Escape", ClosingShows::entryAsBefore},
    {"Start_Return", startEntry, "0.25", "Return", ClosingShows::stored,
     [] (const juce::var& slot) { return (int)slot[slotkeys::startSample] > 0; }},
    {"End_Escape", endEntry, "0.5", "Escape", ClosingShows::entryAsBefore},
    {"Gain_Return", gainEntry, "3", "Return", ClosingShows::stored,
     [] (const juce::var& slot) { return std::abs ((double)slot[slotkeys::gain] - 3.0) < 0.001; }},
    {"Gain_Escape", gainEntry, "3", "Escape", ClosingShows::entryAsBefore},
    {"BEAT_Return", beatEntry, "4", "Return", ClosingShows::waveformRedrawn, nullptr, bpmCalculationSwitch},
    {"BEAT_Escape", beatEntry, "4", "Escape", ClosingShows::entryAsBefore, nullptr, bpmCalculationSwitch},
};

void PrintTo (const ClosedEntry& entry, std::ostream* out)
{
    *out << entry.name;
}

/** True when two captures of the same area differ nowhere by more than a shade: an entry that
    closed shows its text as before, while its editor would show the typed text, a caret or a
    selection; the box around the BEAT entry may come back a shade apart along an edge. */
bool looksAlike (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    constexpr int shade = 8;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);

            if (std::abs (p.getRed() - q.getRed()) > shade ||
                std::abs (p.getGreen() - q.getGreen()) > shade ||
                std::abs (p.getBlue() - q.getBlue()) > shade)
                return false;
        }

    return true;
}

/** The program on a full data folder, in its window; the SLOT table takes the keys by a click on
    a SLOT. */
class SlotEditKeys : public ProgramTest
{
protected:
    void startWithSlotSelected (int slot)
    {
        ASSERT_TRUE (writeFilledDataFolder (user, 0));

        run = std::make_unique<ProgramRun> (user);
        const auto window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        ASSERT_TRUE (run->activate());

        ASSERT_TRUE (run->click (layout->slotRowCentre (slot)));
        ASSERT_TRUE (waitForSlotRowLook (*run, *layout, slot, RowLook::focused))
            << describeSlotRows (*run, *layout);
    }

    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<WindowLayout> layout;
};

class EntryClosed : public SlotEditKeys, public ::testing::WithParamInterface<ClosedEntry>
{
};

/** What a click stores by itself, before any key. */
enum class ClickStores
{
    nothing,
    start,
    gain
};

struct SlotEditClick
{
    const char* name;
    /** Where the click lands, in the main window. */
    juce::Point<int> (*point) (WindowLayout&);
    ClickStores stores;
};

SlotDetailView& slotEditOf (WindowLayout& layout)
{
    return layout.view().getSlotDetailView();
}

juce::Point<int> centreOf (WindowLayout& layout, juce::Component& part)
{
    return layout.boundsOf (part).getCentre();
}

// The data folder's SLOTs start at their first frame, at 0 dB, and last 1 s; SLOT B plays 1Shot.
const SlotEditClick slotEditClicks[] = {
    {"zoom_in", [] (WindowLayout& l) { return centreOf (l, slotEditOf (l).getZoomInButton()); },
     ClickStores::nothing},
    {"zoom_out", [] (WindowLayout& l) { return centreOf (l, slotEditOf (l).getZoomOutButton()); },
     ClickStores::nothing},
    {"zoom_reset", [] (WindowLayout& l) { return centreOf (l, slotEditOf (l).getZoomResetButton()); },
     ClickStores::nothing},
    // A quarter into the waveform: the start marker moves there.
    {"waveform",
     [] (WindowLayout& l)
     {
         const auto waveform = l.waveform();
         return juce::Point<int> (waveform.getX() + waveform.getWidth() / 4, waveform.getCentreY());
     },
     ClickStores::start},
    {"gain_plus",
     [] (WindowLayout& l) { return centreOf (l, slotEditOf (l).getGainSlider().getIncreaseButton()); },
     ClickStores::gain},
    {"gain_minus",
     [] (WindowLayout& l) { return centreOf (l, slotEditOf (l).getGainSlider().getDecreaseButton()); },
     ClickStores::gain},
    // Straight above the knob's centre, on its ring: where the knob shows 0 dB, the gain it has.
    {"gain_knob",
     [] (WindowLayout& l)
     {
         const auto knob = l.boundsOf (*slotEditOf (l).getGainSlider().getSlider());
         return juce::Point<int> (knob.getCentreX(), knob.getY() + 3);
     },
     ClickStores::nothing},
    {"start_plus",
     [] (WindowLayout& l) { return centreOf (l, slotEditOf (l).getStartTime().getIncreaseButton()); },
     ClickStores::start},
    {"bpm_calculation_switch",
     [] (WindowLayout& l) { return centreOf (l, slotEditOf (l).getBpmCalcButton()); }, ClickStores::nothing},
    {"one_shot_switch", [] (WindowLayout& l) { return centreOf (l, slotEditOf (l).getOneShotButton()); },
     ClickStores::nothing},
    // Between the preview button and the gain knob: SLOT EDIT's own background.
    {"empty_spot",
     [] (WindowLayout& l)
     {
         auto& view = slotEditOf (l);
         const auto play = l.boundsOf (view.getPlayButton());
         const auto knob = l.boundsOf (view.getGainSlider());
         return juce::Point<int> ((play.getRight() + knob.getX()) / 2, play.getCentreY());
     },
     ClickStores::nothing},
};

void PrintTo (const SlotEditClick& click, std::ostream* out)
{
    *out << click.name;
}

/** What SLOT EDIT stores of each SLOT of the first BANK, as numbers. */
juce::Array<juce::var> slotEditValues (const juce::var& model)
{
    juce::Array<juce::var> values;

    for (int slot = 0; slot < 4; ++slot)
    {
        const auto stored = slotOf (model, 0, slot);
        auto* numbers = new juce::DynamicObject();

        for (const auto* key :
             {slotkeys::startSample, slotkeys::endSample, slotkeys::gain, slotkeys::bpm, slotkeys::isLoop})
            numbers->setProperty (key, (double)stored[key]);

        values.add (juce::var (numbers));
    }

    return values;
}

juce::String describeSlotEditValues (const juce::Array<juce::var>& values)
{
    return juce::JSON::toString (juce::var (values), true);
}

class ClickOnSlotEdit : public SlotEditKeys, public ::testing::WithParamInterface<SlotEditClick>
{
protected:
    bool keys (std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            if (!run->key (name))
                return false;

        return true;
    }
};
} // namespace

// SLOT B selected by a click, so the SLOT table has the keys; a click opens the entry (after one
// on the switch that enables it, if any), which takes them (the row shows so); a value is typed
// and Return or Escape closes the entry. Then Up selects SLOT A, drawn focused: the keys went
// back to the SLOT table.
TEST_P (EntryClosed, GivesTheKeysBackToTheSlotTable)
{
    const auto& closed = GetParam();
    constexpr int edited = 1;
    ASSERT_NO_FATAL_FAILURE (startWithSlotSelected (edited));

    auto& view = layout->view().getSlotDetailView();
    const auto entry = layout->boundsOf (closed.entry (view));

    // The switch enables the entry as it shows turned on.
    if (closed.switchedOnFirst != nullptr)
    {
        const auto toggle = layout->boundsOf (closed.switchedOnFirst (view));
        ASSERT_TRUE (restMouse (*run, *layout));
        const auto off = captureInMainWindow (*run, toggle);
        const auto entryWhileDisabled = captureInMainWindow (*run, entry);
        ASSERT_TRUE (run->click (toggle.getCentre()));
        ASSERT_TRUE (waitUntilAreaChanged (
                         *run, *layout, [&] { return captureInMainWindow (*run, toggle); }, off)
                         .isValid())
            << "the switch never showed turned on";
        // The entry is enabled through the view model, after the switch has drawn itself on: a
        // click on it before it shows enabled opens nothing.
        ASSERT_TRUE (waitUntilAreaChanged (
                         *run, *layout, [&] { return captureInMainWindow (*run, entry); }, entryWhileDisabled)
                         .isValid())
            << "the entry never showed enabled";
    }

    // As the entry and the waveform show once painted, the pointer away.
    ASSERT_TRUE (restMouse (*run, *layout));
    const auto entryBeforeOpening =
        waitForSteadyCapture (*run, [&] { return captureInMainWindow (*run, entry); });
    const auto waveformBeforeOpening =
        waitForSteadyCapture (*run, [&] { return captureInMainWindow (*run, layout->waveform()); });
    ASSERT_TRUE (entryBeforeOpening.isValid() && waveformBeforeOpening.isValid());
    ASSERT_TRUE (run->click (entry.getCentre()));
    ASSERT_TRUE (waitForSlotRowLook (*run, *layout, edited, RowLook::selectedWithoutKeys))
        << "the entry took the keys; " << describeSlotRows (*run, *layout);
    // The press focuses the text box, and its editor opens (its text selected) as the button goes
    // up: what is typed before would be lost.
    ASSERT_TRUE (waitUntilAreaChanged (
                     *run, *layout, [&] { return captureInMainWindow (*run, entry); }, entryBeforeOpening)
                     .isValid())
        << "the entry never opened for typing";

    ASSERT_TRUE (run->typeText (closed.typed) && run->key (closed.closingKey));

    // The entry has closed once what it stores is saved or shown, or once it shows as before: an
    // Up sent before would reach the entry's editor.
    switch (closed.closingShows)
    {
        case ClosingShows::stored:
            ASSERT_TRUE (run->waitUntil (
                [&] { return closed.stored (slotOf (readJson (user.modelFile()), 0, edited)); }))
                << "stored: " << juce::JSON::toString (slotOf (readJson (user.modelFile()), 0, edited), true);
            break;

        case ClosingShows::waveformRedrawn:
            ASSERT_TRUE (waitUntilAreaChanged (
                             *run, *layout, [&] { return captureInMainWindow (*run, layout->waveform()); },
                             waveformBeforeOpening)
                             .isValid())
                << "the waveform never showed the typed value";
            break;

        case ClosingShows::entryAsBefore:
            ASSERT_TRUE (restMouse (*run, *layout));
            ASSERT_TRUE (waitForSteadyCapture (
                             *run, [&] { return captureInMainWindow (*run, entry); },
                             [&] (const juce::Image& now) { return looksAlike (now, entryBeforeOpening); })
                             .isValid())
                << "the entry never showed as before it opened: "
                << describeDifference (entryBeforeOpening, captureInMainWindow (*run, entry));
            break;
    }

    ASSERT_TRUE (run->key ("Up"));
    const auto rowAboveFocused = waitForSlotRowLook (*run, *layout, edited - 1, RowLook::focused);
    run->screenshot (juce::String ("entry-closed-") + closed.name);
    EXPECT_TRUE (rowAboveFocused) << describeSlotRows (*run, *layout);
    EXPECT_EQ (rowLookOnScreen (*run, layout->slotRowBounds (edited)), RowLook::unselected)
        << describeSlotRows (*run, *layout);

    expectCleanEnd (*run);
}

INSTANTIATE_TEST_SUITE_P (Entries, EntryClosed, ::testing::ValuesIn (closedEntries),
                          [] (const ::testing::TestParamInfo<ClosedEntry>& info) { return info.param.name; });

// SLOT B selected by a click, so the SLOT table has the keys; then the click on SLOT EDIT, and
// Right, Right, Right, Up: SLOT A shows selected and drawn focused. A burst of the other keys that
// a slider or a box would take (Page Down, Page Up, End, Home, +, -, Return, Space, the arrows)
// then acts on the SLOT rows only, and ends with End on SLOT D, drawn focused. Once the program
// has ended, "model.json" holds for every SLOT what it held after the click.
TEST_P (ClickOnSlotEdit, LeavesTheKeysOnTheSlotRows)
{
    const auto& click = GetParam();
    constexpr int slotB = 1;
    ASSERT_NO_FATAL_FAILURE (startWithSlotSelected (slotB));

    const auto beforeClick = slotEditValues (readJson (user.modelFile()));
    ASSERT_TRUE (run->click (click.point (*layout)));

    // What the click stores by itself is saved before any key is sent.
    if (click.stores != ClickStores::nothing)
    {
        const auto* key = click.stores == ClickStores::start ? slotkeys::startSample : slotkeys::gain;
        ASSERT_TRUE (run->waitUntil (
            [&]
            { return slotEditValues (readJson (user.modelFile()))[slotB][key] != beforeClick[slotB][key]; }))
            << "the click never stored " << key
            << "; stored: " << describeSlotEditValues (slotEditValues (readJson (user.modelFile())));
    }

    const auto afterClick = slotEditValues (readJson (user.modelFile()));

    ASSERT_TRUE (keys ({"Right", "Right", "Right", "Up"}));
    const auto slotAFocused = waitForSlotRowLook (*run, *layout, 0, RowLook::focused);
    run->screenshot (juce::String ("click-on-slot-edit-then-arrows-") + click.name);
    ASSERT_TRUE (slotAFocused) << "the arrow keys never reached the SLOT rows; "
                               << describeSlotRows (*run, *layout);
    EXPECT_EQ (rowLookOnScreen (*run, layout->slotRowBounds (slotB)), RowLook::unselected)
        << describeSlotRows (*run, *layout);

    ASSERT_TRUE (keys ({"Next", "Prior", "End", "Home", "plus", "minus", "Return", "space", "Left", "Right",
                        "Down", "Up", "End"}));
    const auto slotDFocused = waitForSlotRowLook (*run, *layout, 3, RowLook::focused);
    run->screenshot (juce::String ("click-on-slot-edit-then-burst-") + click.name);
    EXPECT_TRUE (slotDFocused) << "End never selected SLOT D; " << describeSlotRows (*run, *layout);

    expectCleanEnd (*run);

    const auto atEnd = slotEditValues (readJson (user.modelFile()));
    EXPECT_EQ (describeSlotEditValues (atEnd), describeSlotEditValues (afterClick))
        << "a key changed what SLOT EDIT stores";
}

INSTANTIATE_TEST_SUITE_P (Parts, ClickOnSlotEdit, ::testing::ValuesIn (slotEditClicks),
                          [] (const ::testing::TestParamInfo<SlotEditClick>& info)
                          { return info.param.name; });
