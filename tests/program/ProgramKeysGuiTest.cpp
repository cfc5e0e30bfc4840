// Where the keys go in the real program: to the BANK table from the start, before any click, and
// to nothing behind the preferences overlay while it shows. What the keys did is read back from
// "model.json", which the program saves a few seconds after a change: a change made after the
// keys, and saved, proves that the keys before it were handled and saved too.

#include "program/ProgramSteps.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;
namespace keys = vantor::dataset;

/** The FAVORITE and every BANK and SLOT name of "model.json", one line each ("bank 1: ...",
    "slot 1 2: ..."), to compare whole; empty when the file cannot be read. */
juce::StringArray keyedModelLines (const ProgramUser& user)
{
    const auto model = readJson (user.modelFile());
    juce::StringArray lines;

    if (!model.isObject())
        return lines;

    lines.add ("favorite: " + model[keys::modelkeys::favorite].toString());

    for (int bank = 0; bank < 15; ++bank)
    {
        lines.add ("bank " + juce::String (bank) + ": " +
                   bankOf (model, bank)[keys::bankkeys::bankName].toString());

        for (int slot = 0; slot < 4; ++slot)
            lines.add ("slot " + juce::String (bank) + " " + juce::String (slot) + ": " +
                       slotOf (model, bank, slot)[keys::slotkeys::slotName].toString());
    }

    return lines;
}

/** The name of one row ("bank 0", "slot 0 1") in keyedModelLines. */
juce::String nameOfRow (const juce::StringArray& lines, const juce::String& rowKey)
{
    for (const auto& line : lines)
        if (line.startsWith (rowKey + ": "))
            return line.fromFirstOccurrenceOf (": ", false, false);

    return {};
}

/** The lines with the name of one row ("bank 0", "slot 0 1") replaced. */
juce::StringArray withRowNamed (juce::StringArray lines, const juce::String& rowKey, const juce::String& name)
{
    for (auto& line : lines)
        if (line.startsWith (rowKey + ": "))
            line = rowKey + ": " + name;

    return lines;
}

struct TableBehindOverlay
{
    const char* name;
    juce::Point<int> (WindowLayout::*rowCentre) (int);
    /** The row's line in keyedModelLines (the SLOT table shows the SLOTs of BANK 1). */
    const char* rowKey;
};

constexpr int rowBehindOverlay = 1;
constexpr size_t languageRows = 9; // in the overlay's language list

const TableBehindOverlay tablesBehindOverlay[] = {
    {"BANK", &WindowLayout::bankRowCentre, "bank 1"},
    {"SLOT", &WindowLayout::slotRowCentre, "slot 0 1"},
};

void PrintTo (const TableBehindOverlay& table, std::ostream* out)
{
    *out << table.name;
}

/** The program started on a filled data folder, its window active and nothing clicked. */
class ProgramKeys : public ProgramTest
{
protected:
    void start()
    {
        ASSERT_TRUE (writeFilledDataFolder (user, 0));
        before = keyedModelLines (user);
        ASSERT_FALSE (before.isEmpty());

        run = std::make_unique<ProgramRun> (user);
        const auto window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        ASSERT_TRUE (run->activate());
    }

    /** Waits until "model.json" holds these lines. */
    void expectStored (const juce::StringArray& expected)
    {
        EXPECT_TRUE (run->waitUntil ([&] { return keyedModelLines (user) == expected; }))
            << "stored:\n"
            << keyedModelLines (user).joinIntoString ("\n");
    }

    juce::StringArray before; // as written before the start
    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<WindowLayout> layout;
};

class KeysAtStart : public ProgramKeys
{
};

class KeysBehindPreferences : public ProgramKeys, public ::testing::WithParamInterface<TableBehindOverlay>
{
};
} // namespace

// Before any click, F2, a name and Return rename BANK 1: the keys start on the BANK table.
TEST_F (KeysAtStart, RenameTheFirstBankBeforeAnyClick)
{
    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_TRUE (run->key ("F2") && run->typeText ("Home at start") && run->key ("Return"));
    run->screenshot ("keys-at-start");

    expectStored (withRowNamed (before, "bank 0", "Home at start"));
    expectCleanEnd (*run);
}

// With a row selected and the preferences open, keys that would change the row (Space: the
// FAVORITE star; F2, a name, Return: a rename; Delete: its dialog; Down: another row; Escape)
// change nothing and open nothing; the overlay stays open and takes a click on its language list
// after them. Closed with its button, the keys are the table's again: F2 renames the row selected
// before, adding to the name it had at the start. The saved names and FAVORITE are those of the
// start but for that rename.
TEST_P (KeysBehindPreferences, ChangeNothingAndComeBackToTheRowOnceClosed)
{
    const auto& table = GetParam();
    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_TRUE (run->click ((*layout.*table.rowCentre) (rowBehindOverlay)));
    ASSERT_TRUE (openPreferences (*run, *layout));
    const auto windowsBefore = run->visibleWindows();

    ASSERT_TRUE (run->key ("space"));
    ASSERT_TRUE (run->key ("F2") && run->typeText ("Behind") && run->key ("Return"));
    ASSERT_TRUE (run->key ("Delete"));
    ASSERT_TRUE (run->key ("Down"));
    ASSERT_TRUE (run->key ("Escape"));
    run->screenshot (juce::String ("keys-behind-preferences-") + table.name);

    // The click comes after the keys: the language list opens only while the overlay shows.
    // English, the language already chosen, is picked again: nothing changes.
    ASSERT_TRUE (pickMenuItem (*run, layout->preferencesLanguageBox().getCentre(), languageRows, 0))
        << "the overlay took a click after the keys";

    ASSERT_TRUE (closePreferences (*run, *layout));
    // The name is added to, not replaced: a rename behind the overlay would show in it.
    ASSERT_TRUE (run->key ("F2") && run->key ("End") && run->typeText (" after") && run->key ("Return"));

    const auto originalName = nameOfRow (before, table.rowKey);
    ASSERT_TRUE (originalName.isNotEmpty());
    expectStored (withRowNamed (before, table.rowKey, originalName + " after"));

    for (const auto& shown : run->visibleWindows())
        EXPECT_FALSE (run->isNewSince (shown, windowsBefore)) << run->describeWindows();

    expectCleanEnd (*run);
}

INSTANTIATE_TEST_SUITE_P (Tables, KeysBehindPreferences, ::testing::ValuesIn (tablesBehindOverlay),
                          [] (const ::testing::TestParamInfo<TableBehindOverlay>& info)
                          { return info.param.name; });
