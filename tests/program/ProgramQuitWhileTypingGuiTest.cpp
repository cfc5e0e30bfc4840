// A name or a number being typed when the program is told to end, without Return: every way out
// stores it as Return would (a name cut to 50 characters, a name in use left as it was), and the
// saved file is whole.

#include "program/ProgramSteps.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

namespace
{
using namespace glorvak::test;
namespace keys = vantor::dataset;

enum class Road
{
    closeButton,  // a click on the title bar's close button
    closeByAltF4, // the same through the window manager's key, which takes the keyboard first
    terminateSignal,
    interruptSignal,
    hangupSignal, // the terminal the program was started from closed
    fileExit
};

/** A click on the close button of the main window's title bar, which the window manager draws at
    the bar's right end. */
bool clickCloseButton (ProgramRun& run)
{
    const auto window = run.mainWindow();
    constexpr int intoTheBar = 10;
    return window.isValid() &&
           run.clickOnScreen (window.bounds.getTopRight() + juce::Point<int> (-intoTheBar, -intoTheBar));
}

/** Asks the program to end one way and waits until it has; true when it ended. A signal and the
    window manager's close can overtake keys still on their way, so a case that ends by one of
    them types with typeIntoOpenNameEditor, which waits for them; alt+F4 and a menu's click come
    through X behind the keys. */
bool endAndWait (ProgramRun& run, Road road)
{
    switch (road)
    {
        case Road::closeButton:
            return clickCloseButton (run) && run.waitForExit();
        case Road::closeByAltF4:
            return closeWithKeyboard (run) && run.waitForExit();
        case Road::terminateSignal:
            return kill (run.pid(), SIGTERM) == 0 && run.waitForExit();
        case Road::interruptSignal:
            return kill (run.pid(), SIGINT) == 0 && run.waitForExit();
        case Road::hangupSignal:
            return kill (run.pid(), SIGHUP) == 0 && run.waitForExit();
        case Road::fileExit:
            return pickMenuItem (run, fileMenu, fileItemCount, exitItem) && run.waitForExit();
    }

    return false;
}

/** What a data folder holds where it does not hold what it must; nothing when it does. A name
    lost is stored empty, so "nothing" cannot be told by an empty text. */
using Missed = std::optional<juce::String>;

Missed unlessHeld (bool held, const juce::String& stored)
{
    return held ? Missed() : Missed (stored);
}

const juce::String sixtyCharacters = "Sixty characters typed, of which fifty are kept: 0123456789";

juce::String bankName (const ProgramUser& user, int bank)
{
    return bankOf (readJson (user.modelFile()), bank)[keys::bankkeys::bankName].toString();
}

juce::String storedBankName (const ProgramUser& user, int index)
{
    return storedBankOf (readJson (user.bankCollectionFile()), index)[keys::bankkeys::bankName].toString();
}

/** F2 on a row whose name cell is given (main window coordinates), once a click has selected it. */
bool typeNameIntoRow (ProgramRun& run, juce::Rectangle<int> nameCell, const juce::String& name)
{
    return run.click (nameCell.getCentre()) && run.key ("F2") && typeIntoOpenNameEditor (run, nameCell, name);
}

/** The BPM entry's text is white on black, and drawn at half strength while SLOT EDIT is
    disabled (it shows no SLOT with audio): a pixel of full white shows it enabled. */
bool showsEnabledText (const juce::Image& entry)
{
    for (int y = 0; y < entry.getHeight(); ++y)
        for (int x = 0; x < entry.getWidth(); ++x)
            if (entry.getPixelAt (x, y) == juce::Colours::white)
                return true;

    return false;
}

/** How many columns of the BPM entry show selected text's background, as its editor draws it on
    black: 0 when nothing is selected. */
int selectedWidth (const juce::Image& entry)
{
    static const auto selected = []
    {
        const vantor::LookAndFeel look;
        return look.findColour (juce::TextEditor::backgroundColourId)
            .overlaidWith (look.findColour (juce::TextEditor::highlightColourId));
    }();
    const auto isSelected = [] (juce::Colour pixel)
    {
        constexpr int rounding = 3; // the renderer blends in integers of its own
        return std::abs (pixel.getRed() - selected.getRed()) <= rounding &&
               std::abs (pixel.getGreen() - selected.getGreen()) <= rounding &&
               std::abs (pixel.getBlue() - selected.getBlue()) <= rounding;
    };
    int columns = 0;

    for (int x = 0; x < entry.getWidth(); ++x)
        for (int y = 0; y < entry.getHeight(); ++y)
            if (isSelected (entry.getPixelAt (x, y)))
            {
                ++columns;
                break;
            }

    return columns;
}

/** Selects the first SLOT of the first BANK and types into SLOT EDIT's BPM entry, leaving it
    open; each step waits for what a hand waits for. A click on the entry before SLOT EDIT shows
    the SLOT opens no editor, and the keys then go elsewhere. The editor opens with the old value
    selected; a key sent behind the typed ones, shift+Home, selects the new text, narrower than
    the old one only once every typed key is in. */
bool typeIntoBpmEntry (ProgramRun& run, WindowLayout& layout, const juce::String& text)
{
    const auto window = run.mainWindow();

    if (!window.isValid())
        return false;

    const auto entry = layout.bpmEntry() + window.bounds.getPosition();
    int oldValueWidth = 0;

    return run.click (layout.bankRowCentre (0)) && run.click (layout.slotRowCentre (0)) &&
           run.waitUntil ([&] { return showsEnabledText (capture (entry)); }) &&
           run.click (layout.bpmEntry().getCentre()) && restMouse (run, layout) &&
           run.waitUntil ([&] { return (oldValueWidth = selectedWidth (capture (entry))) > 0; }) &&
           run.typeText (text) && run.key ("shift+Home") &&
           run.waitUntil (
               [&]
               {
                   const auto width = selectedWidth (capture (entry));
                   return width > 0 && width < oldValueWidth;
               });
}

struct TypedThenEnded
{
    const char* name;
    Road road;
    bool filledData; // SLOTs with audio and stored BANKs, named; else a first start's empty data
    /** Types into an editor and leaves it open. */
    bool (*type) (ProgramRun&, WindowLayout&, const ProgramUser&);
    /** Checks what the data folder holds afterwards. */
    Missed (*misses) (const ProgramUser&);
    bool startAgain; // the next start must find the saved file whole
};

const TypedThenEnded cases[] = {
    {"BankNameByCloseButton", Road::closeButton, false,
     [] (ProgramRun& run, WindowLayout& layout, const ProgramUser&)
     { return typeNameIntoRow (run, layout.bankCellBounds (0, 2), "Closed while typing"); },
     [] (const ProgramUser& user)
     { return unlessHeld (bankName (user, 0) == "Closed while typing", bankName (user, 0)); },
     false},

    // The rename just before, with Return, is still waiting for the program's save.
    {"BankNameBySigtermWhileASaveWaits", Road::terminateSignal, false,
     [] (ProgramRun& run, WindowLayout& layout, const ProgramUser&)
     {
         return renameBank (run, layout.bankRowCentre (0), "Saved by Return") &&
                typeNameIntoRow (run, layout.bankCellBounds (1, 2), "Typed when signalled");
     },
     [] (const ProgramUser& user)
     {
         return unlessHeld (bankName (user, 0) == "Saved by Return" &&
                                bankName (user, 1) == "Typed when signalled",
                            bankName (user, 0) + " / " + bankName (user, 1));
     },
     true},

    {"LongSlotNameBySigint", Road::interruptSignal, true,
     [] (ProgramRun& run, WindowLayout& layout, const ProgramUser&)
     {
         return run.click (layout.bankRowCentre (0)) &&
                typeNameIntoRow (run, layout.slotCellBounds (1, 1), sixtyCharacters);
     },
     [] (const ProgramUser& user)
     {
         const auto stored = slotOf (readJson (user.modelFile()), 0, 1)[keys::slotkeys::slotName].toString();
         return unlessHeld (stored == sixtyCharacters.substring (0, 50), stored);
     },
     false},

    // Return leaves a stored BANK's name as it was when another stored BANK bears the new one.
    {"NameInUseInTheCollectionByFileExit", Road::fileExit, true,
     [] (ProgramRun& run, WindowLayout& layout, const ProgramUser& user)
     {
         return openCollection (run, layout, user) &&
                typeNameIntoRow (run, layout.collectionCellBounds (1, 0), storedBankName (user, 0));
     },
     [] (const ProgramUser& user)
     {
         // The collection as the filled data folder wrote it: "<prefix> BANK 2" at index 1.
         const auto first = storedBankName (user, 0), second = storedBankName (user, 1);
         return unlessHeld (first != second && second.endsWith ("BANK 2"), first + " / " + second);
     },
     false},

    {"StoredBankNameBySighup", Road::hangupSignal, true,
     [] (ProgramRun& run, WindowLayout& layout, const ProgramUser& user)
     {
         return openCollection (run, layout, user) &&
                typeNameIntoRow (run, layout.collectionCellBounds (2, 0), "Hung up while typing");
     },
     [] (const ProgramUser& user)
     { return unlessHeld (storedBankName (user, 2) == "Hung up while typing", storedBankName (user, 2)); },
     false},

    {"BpmByAltF4", Road::closeByAltF4, true,
     [] (ProgramRun& run, WindowLayout& layout, const ProgramUser&)
     { return typeIntoBpmEntry (run, layout, "130"); },
     [] (const ProgramUser& user)
     {
         const auto bpm = slotOf (readJson (user.modelFile()), 0, 0)[keys::slotkeys::bpm];
         return unlessHeld ((int)bpm == 13000, bpm.toString());
     },
     false},
};

void PrintTo (const TypedThenEnded& typed, std::ostream* out)
{
    *out << typed.name;
}

void expectHeld (const TypedThenEnded& typed, const ProgramUser& user, const char* heldInstead)
{
    const auto missed = typed.misses (user);
    EXPECT_FALSE (missed) << heldInstead << missed.value_or ("").quoted();
}

class QuitWhileTyping : public ProgramTest, public ::testing::WithParamInterface<TypedThenEnded>
{
};
} // namespace

TEST_P (QuitWhileTyping, StoresWhatReturnWouldStore)
{
    const auto& typed = GetParam();

    if (typed.filledData)
    {
        ASSERT_TRUE (writeFilledDataFolder (user, 3));
    }

    {
        ProgramRun run (user);
        const auto window = run.waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run.output();
        WindowLayout layout (window.bounds);
        ASSERT_TRUE (run.activate());

        ASSERT_TRUE (typed.type (run, layout, user)) << run.describeWindows();
        run.screenshot (juce::String ("quit-while-typing-") + typed.name);
        ASSERT_TRUE (endAndWait (run, typed.road)) << run.output();
        EXPECT_EQ (run.exitCode(), 0) << run.output();
        EXPECT_FALSE (run.hasSanitizerReport()) << run.output();
    }

    EXPECT_TRUE (readJson (user.modelFile()).isObject()) << user.modelFile().loadFileAsString();
    expectHeld (typed, user, "stored instead: ");

    if (!typed.startAgain)
        return;

    ProgramRun next (user);
    ASSERT_TRUE (next.waitForMainWindow().isValid()) << next.output();
    ASSERT_TRUE (next.closeAndWaitForExit()) << next.output();
    EXPECT_EQ (next.exitCode(), 0) << next.output();
    expectHeld (typed, user, "kept after the next start instead: ");
}

INSTANTIATE_TEST_SUITE_P (Roads, QuitWhileTyping, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<TypedThenEnded>& info)
                          { return info.param.name; });
