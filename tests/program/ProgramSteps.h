#pragma once

// Places and steps shared by the tests of the real program: where things are in its main window,
// read from a main component laid out here by the program's own code (so that no position is
// written down twice), captures of the screen, and what a user does in more than one test.

#include "MainComponent.h"
#include "preferences/PreferencesComponent.h"
#include "support/DialogLayout.h"
#include "support/FullDataFolder.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/ProgramUnderTest.h"
#include "support/ScreenCapture.h"
#include "support/XdoTool.h"
#include "vantor/VantorComponent.h"
#include "vantor/browse/BankCollectionPage.h"
#include "vantor/browse/BrowseView.h"
#include "vantor/browse/SamplePage.h"
#include "vantor/browse/UserSamplePage.h"
#include "vantor/dataset/BankCollectionJsonKeys.h"
#include "vantor/dataset/BankJsonKeys.h"
#include "vantor/dataset/ModelJsonKeys.h"
#include "vantor/dataset/SlotJsonKeys.h"
#include "vantor/ui/LookAndFeel.h"
#include "vantor/ui/MessageManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace glorvak::test
{
/** The share of pixels that differ between two captures of the same area. */
inline double differingShare (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getWidth() * a.getHeight() == 0)
        return 1.0;

    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                ++differing;

    return differing / (double)(a.getWidth() * a.getHeight());
}

/** Two captures of the same size drawn in text side by side, each character the brightness of
    a cell of 8 pixels (' ' dark to '@' bright): enough to tell from a log a window, a menu or a
    row that one of them shows and the other does not. */
inline juce::String sketchSideBySide (const juce::Image& left, const juce::Image& right)
{
    constexpr int cell = 8;
    const juce::String ramp (" .:-=+*#%@");
    const auto sketchLine = [&] (const juce::Image& image, int top)
    {
        juce::String line;

        for (int x = 0; x < image.getWidth(); x += cell)
        {
            float brightness = 0.0f;
            int pixels = 0;

            for (int y = top; y < juce::jmin (top + cell, image.getHeight()); ++y)
                for (int xx = x; xx < juce::jmin (x + cell, image.getWidth()); ++xx, ++pixels)
                    brightness += image.getPixelAt (xx, y).getPerceivedBrightness();

            line << ramp[juce::jlimit (0, ramp.length() - 1,
                                       (int)(brightness / (float)pixels * (float)ramp.length()))];
        }

        return line;
    };

    juce::StringArray lines;

    for (int top = 0; top < left.getHeight(); top += cell)
        lines.add ("  " + sketchLine (left, top) + " | " + sketchLine (right, top));

    return lines.joinIntoString ("\n");
}

/** What differs between two captures of the same area, for the message of a failed comparison:
    how many pixels, the smallest rectangle holding them, the colours of the first one on both
    sides, a map of the area in cells of 16 pixels ('.' none differs, '+' some, '#' most), and
    both captures sketched side by side: so that a log alone tells what changed. */
inline juce::String describeDifference (const juce::Image& before, const juce::Image& now)
{
    if (before.getBounds() != now.getBounds())
        return "captures of different sizes: " + before.getBounds().toString() + " and " +
               now.getBounds().toString();

    constexpr int cell = 16;
    const auto columns = (before.getWidth() + cell - 1) / cell, rows = (before.getHeight() + cell - 1) / cell;
    std::vector<int> differingInCell ((size_t)(columns * rows));
    juce::Rectangle<int> area;
    juce::Point<int> first;
    int differing = 0;

    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt (x, y).getARGB() != now.getPixelAt (x, y).getARGB())
            {
                if (differing++ == 0)
                    first = {x, y};

                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({x, y, 1, 1});
                ++differingInCell[(size_t)((y / cell) * columns + x / cell)];
            }

    if (differing == 0)
        return "no pixel differs";

    juce::String text;
    text << differing << " pixels differ within " << area.toString() << "; at " << first.toString()
         << " before " << before.getPixelAt (first.x, first.y).toDisplayString (false) << ", now "
         << now.getPixelAt (first.x, first.y).toDisplayString (false) << "; in cells of " << cell << ":";

    for (int row = 0; row < rows; ++row)
    {
        text << "\n  ";

        for (int column = 0; column < columns; ++column)
        {
            const auto count = differingInCell[(size_t)(row * columns + column)];
            text << (count == 0 ? '.' : count * 2 > cell * cell ? '#' : '+');
        }
    }

    return text + "\n" + sketchSideBySide (before, now);
}

//==============================================================================
/** Points the program's update check at the server, which offers it the version given, held
    until the test releases it (server.release()) so that the offer comes over what the test has
    opened meanwhile; blanks keep the check from giving up, however long that takes on a busy
    machine. The download is not there. */
inline void offerUpdateWhenReleased (LoopbackHttpServer& server, ProgramUser& user,
                                     const juce::String& version = "999.0.0.1")
{
    auto offer = LoopbackHttpServer::Response::text (200, R"({"version": ")" + version +
                                                              R"(", "download_url": {"linux": ")" +
                                                              server.url ("/updater.run") + R"("}})");
    offer.hold = LoopbackHttpServer::Response::Hold::blanksBeforeBody;
    server.setRoute ("/update-info.json", offer);
    server.setRoute ("/updater.run", LoopbackHttpServer::Response::text (404));
    user.setVariable (programVariables::updateInfoUrl, server.url ("/update-info.json"));
}

/** Writes the user's data folder full, as a user who has filled everything leaves it: every SLOT
    holding a sample of secondsPerSlot (so its row can be dragged, renamed and deleted), every
    BANK named, and storedBanks BANKs in the collection. False when something could not be
    written. */
inline bool writeFilledDataFolder (const ProgramUser& user, int storedBanks, double secondsPerSlot = 1.0)
{
    FullDataFolder data;
    data.secondsPerSlot = secondsPerSlot;
    data.storedBanks = storedBanks;
    return data.write (user.dataFolder());
}

//==============================================================================
// The program's saved files as a test reads them (the program saves a few seconds after a
// change, so a test waits until they hold what it looks for).

inline juce::var readJson (const juce::File& file)
{
    return file.existsAsFile() ? juce::JSON::parse (file.loadFileAsString()) : juce::var();
}

/** An element of a JSON array, void when there is none (juce::var's own index has no bounds
    check, and a file may be read while the program writes it). */
inline juce::var elementOf (const juce::var& array, int index)
{
    const auto* elements = array.getArray();
    return elements != nullptr && juce::isPositiveAndBelow (index, elements->size()) ? (*elements)[index]
                                                                                     : juce::var();
}

/** A BANK of "model.json". */
inline juce::var bankOf (const juce::var& model, int bank)
{
    return elementOf (model[vantor::dataset::modelkeys::bank], bank);
}

/** A SLOT of a BANK of "model.json". */
inline juce::var slotOf (const juce::var& model, int bank, int slot)
{
    return elementOf (bankOf (model, bank)[vantor::dataset::bankkeys::slot], slot);
}

/** The names of the BANKs in the working model, in order. */
inline juce::StringArray savedBankNames (const ProgramUser& user)
{
    juce::StringArray names;
    const auto banks = readJson (user.modelFile())[vantor::dataset::modelkeys::bank];

    if (auto* array = banks.getArray())
        for (const auto& bank : *array)
            names.add (bank[vantor::dataset::bankkeys::bankName].toString());

    return names;
}

/** A stored BANK of "bankcollection.json". */
inline juce::var storedBankOf (const juce::var& collection, int index)
{
    return elementOf (collection[vantor::dataset::collectionkeys::bankCollection], index);
}

//==============================================================================
/** Captures until a capture is the same as one of the two before it and the condition (when given)
    holds, and returns that capture: what a view shows once it is painted. A focused text box's
    caret blinks every 380 ms, near the time a capture takes: two captures in a row can then
    differ every time, but of three captures the first and the last, or two neighbours, always
    see the caret alike. Invalid when the time passed or the program ended; the test's output
    then says what the captures showed. */
inline juce::Image waitForSteadyCapture (ProgramRun& run, const std::function<juce::Image()>& captureNow,
                                         const std::function<bool (const juce::Image&)>& wanted = {})
{
    juce::Image beforeLast, last, steady;
    int captures = 0, validCaptures = 0, wantedCaptures = 0;
    double lastChange = 1.0;
    const auto waited = run.waitUntil (
        [&]
        {
            auto now = captureNow();
            const auto isWanted = !wanted || wanted (now);
            ++captures;
            validCaptures += now.isValid() ? 1 : 0;
            wantedCaptures += isWanted ? 1 : 0;

            if (last.isValid())
                lastChange = differingShare (now, last);

            const auto seenBefore = (last.isValid() && lastChange == 0.0) ||
                                    (beforeLast.isValid() && differingShare (now, beforeLast) == 0.0);

            if (isWanted && seenBefore)
                steady = now;

            beforeLast = std::exchange (last, now);
            return steady.isValid();
        });

    if (!waited)
        StepResult::failed ("steady capture: of " + juce::String (captures) + " captures " +
                            juce::String (validCaptures) + " could be taken, " +
                            juce::String (wantedCaptures) + (wanted ? " looked as wanted" : " counted") +
                            ", the last two differed in " + juce::String (lastChange * 100.0, 1) +
                            "% of their pixels; " + waited.message());

    return steady;
}

//==============================================================================
/** Where things are in the program's main window, from a main component of the same size built
    here: its children are laid out by the program's own code. Points are in the main
    component's coordinates, which are the window's. */
class WindowLayout
{
public:
    explicit WindowLayout (juce::Rectangle<int> windowBounds)
    {
        main = std::make_unique<MainComponent>();
        main->setSize (windowBounds.getWidth(), windowBounds.getHeight());
    }

    juce::Rectangle<int> boundsOf (juce::Component& component) const
    {
        return main->getLocalArea (&component, component.getLocalBounds());
    }

    vantor::VantorComponent& view() { return main->getVantorComponent(); }

    juce::Rectangle<int> pad (int index)
    {
        return boundsOf (view().getSlotView().getPadPanel (index)->getPadButton());
    }

    juce::Point<int> slotRowCentre (int row) { return rowCentre (view().getSlotView().getTable(), row); }
    juce::Point<int> bankRowCentre (int row) { return rowCentre (view().getBankView().getTable(), row); }

    /** Over the name of a row of the open collection: open, the page takes the pane's left edge. */
    juce::Point<int> collectionRowCentre (int row)
    {
        const auto pane = boundsOf (view().getBrowseView());
        const auto& table = view().getBrowseView().getBankCollectionPage()->getTable();
        return {pane.getX() + 120,
                pane.getY() + table.getY() + row * table.getRowHeight() + table.getRowHeight() / 2};
    }

    /** Over the number of a row of the BANK table, where a click selects the row and gives the
        table the focus, and starts no rename. */
    juce::Point<int> bankRowNumberCentre (int row) { return bankCellBounds (row, 1).getCentre(); }

    /** Inside the name column of a row of the BANK table near its right end, past a short name:
        where the row's own background shows. */
    juce::Point<int> bankRowBackground (int row)
    {
        return bankCellBounds (row, 2).getBottomRight().translated (-20, -4);
    }

    /** The middle of a cell of a row, the column by its place in the table (BANK table: star,
        number, name, time; SLOT table: letter, name, loop, time; the open collection: name,
        time): where a press lands on what the cell shows (a number, an icon, a time bar). */
    juce::Point<int> bankCellCentre (int row, int column) { return bankCellBounds (row, column).getCentre(); }
    juce::Point<int> slotCellCentre (int row, int column) { return slotCellBounds (row, column).getCentre(); }

    /** A cell of a row, the column by its place as for the centres above. */
    juce::Rectangle<int> bankCellBounds (int row, int column)
    {
        auto& table = view().getBankView().getTable();
        return cellBounds (table, rowBounds (table, row), column);
    }

    juce::Rectangle<int> slotCellBounds (int row, int column)
    {
        auto& table = view().getSlotView().getTable();
        return cellBounds (table, rowBounds (table, row), column);
    }

    juce::Point<int> collectionCellCentre (int row, int column)
    {
        return collectionCellBounds (row, column).getCentre();
    }

    juce::Rectangle<int> collectionCellBounds (int row, int column)
    {
        auto& table = openCollectionTable();
        const auto pane = boundsOf (view().getBrowseView());
        const auto rowArea = juce::Rectangle<int> (pane.getX() + table.getX(),
                                                   pane.getY() + table.getY() + row * table.getRowHeight(),
                                                   table.getWidth(), table.getRowHeight());
        return cellBounds (table, rowArea, column);
    }

    /** Over the name of a row of the open collection, in its lower half: a row dropped there
        goes below it. */
    juce::Point<int> collectionRowLowerHalf (int row)
    {
        return collectionCellCentre (row, 0).translated (0, openCollectionTable().getRowHeight() / 4);
    }

    /** A row of a table as the main window shows it, across the table's whole width. */
    juce::Rectangle<int> slotRowBounds (int row) { return rowBounds (view().getSlotView().getTable(), row); }
    juce::Rectangle<int> bankRowBounds (int row) { return rowBounds (view().getBankView().getTable(), row); }

    juce::Rectangle<int> waveform() { return boundsOf (view().getSlotDetailView().getThumbnail()); }

    /** SLOT EDIT's BPM entry, which a single click opens for typing. */
    juce::Rectangle<int> bpmEntry() { return boundsOf (view().getSlotDetailView().getBpmLabel()); }

    juce::Point<int> exportButtonCentre()
    {
        return boundsOf (view().getBankView().getExportButton()).getCentre();
    }

    juce::Point<int> collectionTabCentre()
    {
        return boundsOf (view().getBrowseView().getOpenCloseButton()).getCentre();
    }

    /** A point on the open collection's table: open, the page takes the pane's left edge. */
    juce::Point<int> openCollectionTableCentre()
    {
        const auto pane = boundsOf (view().getBrowseView());
        const auto& table = view().getBrowseView().getBankCollectionPage()->getTable();
        return {pane.getX() + vantor::browse::BrowseView::collectionWidth / 2,
                pane.getY() + table.getY() + 3 * table.getRowHeight()};
    }

    /** The browser's page of the user's folders (the tree), as it shows when the collection is
        closed. */
    juce::Rectangle<int> userTree()
    {
        return boundsOf (view().getBrowseView().getSamplePage().getUserPage());
    }

    /** A row of the browser's user tree, counted from its top, as wide as the tree: the rows
        below the first lie at its height, whatever the user's folders add. */
    juce::Rectangle<int> userTreeRow (int row)
    {
        auto& page = view().getBrowseView().getSamplePage().getUserPage();
        juce::TreeView* tree = nullptr;

        for (auto* child : page.getChildren())
            if (auto* shown = dynamic_cast<juce::TreeView*> (child); shown != nullptr && shown->isVisible())
                tree = shown;

        jassert (tree != nullptr && tree->getItemOnRow (0) != nullptr);
        const auto firstRow = tree->getItemOnRow (0)->getItemPosition (true);
        const auto bounds = boundsOf (*tree);
        return {bounds.getX(), bounds.getY() + firstRow.getY() + firstRow.getHeight() * row,
                bounds.getWidth(), firstRow.getHeight()};
    }

    juce::Rectangle<int> bankViewBounds() { return boundsOf (view().getBankView()); }
    juce::Rectangle<int> slotViewBounds() { return boundsOf (view().getSlotView()); }

    //==============================================================================
    // The preferences overlay, laid out as it shows once File > Preferences has opened it.

    preferences::PreferencesComponent& preferencesOverlay()
    {
        return main->getMainCommandTarget().getPreferences();
    }

    juce::Rectangle<int> preferencesPanel()
    {
        auto& overlay = preferencesOverlay();
        return main->getLocalArea (&overlay, overlay.getPanelBounds());
    }

    juce::Point<int> preferencesCloseCentre()
    {
        return boundsOf (preferencesOverlay().getCloseButton()).getCentre();
    }

    /** The toggle of the overlay that shows this text (translated as here): the whole box and
        its label. */
    juce::Rectangle<int> preferencesToggle (const juce::String& text)
    {
        juce::Rectangle<int> found;
        forEachPreferencesControl (
            [&] (juce::Component& control)
            {
                if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&control);
                    toggle != nullptr && toggle->getButtonText() == TRANS (text))
                    found = boundsOf (*toggle);
            });
        return found;
    }

    /** The overlay's one combo box, the language choice. */
    juce::Rectangle<int> preferencesLanguageBox()
    {
        juce::Rectangle<int> found;
        forEachPreferencesControl (
            [&] (juce::Component& control)
            {
                if (dynamic_cast<juce::ComboBox*> (&control) != nullptr)
                    found = boundsOf (control);
            });
        return found;
    }

    /** A point in the black band at the bottom, where the mouse hides and highlights nothing. */
    juce::Point<int> restingPoint() const { return {main->getWidth() / 4, main->getHeight() - 6}; }

private:
    /** Over the name of a row of a table. */
    juce::Point<int> rowCentre (juce::ListBox& table, int row) const
    {
        return {rowBounds (table, row).getX() + 120, rowBounds (table, row).getCentreY()};
    }

    juce::Rectangle<int> rowBounds (juce::ListBox& table, int row) const
    {
        return boundsOf (table).withTrimmedTop (row * table.getRowHeight()).withHeight (table.getRowHeight());
    }

    /** The part of a row's area that a column (by its place) takes. */
    static juce::Rectangle<int> cellBounds (juce::TableListBox& table, juce::Rectangle<int> rowArea,
                                            int column)
    {
        const auto cell = table.getHeader().getColumnPosition (column);
        return {rowArea.getX() + cell.getX(), rowArea.getY(), cell.getWidth(), rowArea.getHeight()};
    }

    /** The collection's table laid out as the open page shows it (closed, the page is 0 wide). */
    juce::TableListBox& openCollectionTable()
    {
        auto& browse = view().getBrowseView();
        auto* page = browse.getBankCollectionPage();
        page->setBounds (0, 0, vantor::browse::BrowseView::collectionWidth, browse.getHeight());
        return page->getTable();
    }

    template <typename Visit>
    void forEachPreferencesControl (Visit&& visit)
    {
        for (auto* section : preferencesOverlay().getContent().getChildren())
            for (auto* control : section->getChildren())
                visit (*control);
    }

    std::unique_ptr<MainComponent> main;
};

//==============================================================================
/** Where Yes lies in a confirmation, from its bottom centre: AlertWindow centres its buttons
    under the message, so the place holds whatever the message's width. */
inline juce::Point<int> yesFromBottomCentre()
{
    const auto layout = layOutDialog (
        [] {
            vantor::ui::DialogHelper::showConfirmDialog (TRANS ("Delete BANK"), TRANS ("Are you sure?"), {},
                                                         false);
        },
        TRANS ("Yes"));
    return layout.button.getCentre() -
           juce::Point<int> (layout.dialog.getCentreX(), layout.dialog.getBottom());
}

/** Yes of a confirmation that shows, on the screen. */
inline juce::Point<int> yesOn (const ProgramWindow& confirmation)
{
    return juce::Point<int> (confirmation.bounds.getCentreX(), confirmation.bounds.getBottom()) +
           yesFromBottomCentre();
}

//==============================================================================
// The menu bar: its names in the main window, and the items of each menu in their order on the
// screen (separators left out).
inline const juce::Point<int> fileMenu{20, 12};
inline const juce::Point<int> helpMenu{60, 12};

enum FileItem
{
    exportItem,
    importItem,
    backupItem,
    restoreItem,
    preferencesItem,
    exitItem,
    fileItemCount
};

enum HelpItem
{
    manualItem,
    privacyPolicyItem,
    checkForUpdatesItem,
    aboutItem,
    helpItemCount
};

/** Opens a menu (a name of the bar, or a combo box, in main window coordinates; with button 3 a
    row's menu) and reads its item lines; empty (and a failure) when the menu does not show the
    expected number of items. */
inline std::vector<ProgramRun::MenuLine> openMenuLines (ProgramRun& run, juce::Point<int> name,
                                                        size_t itemCount, int button = 1)
{
    const auto popup = run.openMenu (name, button);
    EXPECT_TRUE (popup.isValid()) << "the menu at " << name.toString() << " (button " << button
                                  << ") never opened; the program's windows:\n"
                                  << run.describeWindows();
    std::vector<ProgramRun::MenuLine> lines;

    if (button == 1)
    {
        lines = run.readMenuLines (popup);
    }
    else
    {
        // A row's menu opens under the pointer, its first item lit, which reads as no line: the
        // pointer leaves the window, and the lines are read once the menu has let the item go.
        EXPECT_TRUE (run.moveMouse (run.mainWindow().bounds.getBottomRight() + juce::Point<int> (20, 20)));
        run.waitUntil (
            [&]
            {
                lines = run.readMenuLines (popup);
                return lines.size() >= itemCount || !ProgramRun::isShown (popup);
            });
    }

    EXPECT_EQ (lines.size(), itemCount)
        << "lines read off the menu at " << name.toString() << "; it "
        << (ProgramRun::isShown (popup) ? "still shows" : "has gone") << "; the program's windows:\n"
        << run.describeWindows();
    return lines.size() == itemCount ? lines : std::vector<ProgramRun::MenuLine>();
}

/** True when a line of an open menu shows lit, as JUCE's menu draws the item under the pointer:
    filled with the highlight colour from just inside the menu's edge, where an unlit line shows
    the menu's background. */
inline bool menuLineIsLit (const ProgramRun::MenuLine& line)
{
    static const auto litColour =
        vantor::LookAndFeel().findColour (juce::PopupMenu::highlightedBackgroundColourId);
    const juce::Point<int> nearEdge (line.menu.bounds.getX() + 6, line.bounds.getCentreY());
    const auto pixel = quickCapture ({nearEdge.x, nearEdge.y, 1, 1});
    return pixel.isValid() && pixel.getPixelAt (0, 0) == litColour;
}

/** Moves the pointer onto an item of an open menu and waits until the item shows lit; failed when
    there is no such item, or when the menu closes first (a click there would land on whatever lay
    under the menu). */
inline StepResult pointAtMenuLine (ProgramRun& run, const std::vector<ProgramRun::MenuLine>& lines,
                                   size_t item)
{
    const auto step = "pointer on menu line " + juce::String ((int)item + 1);

    if (item >= lines.size())
        return StepResult::failed (step + ": the menu was read with " + juce::String ((int)lines.size()) +
                                   " lines");

    const auto& line = lines[item];

    if (auto moved = run.moveMouse (line.bounds.getCentre()); !moved)
        return moved.within (step);

    if (auto lit = run.waitUntil ([&] { return menuLineIsLit (line) || !ProgramRun::isShown (line.menu); });
        !lit)
        return lit.within (step + " (the line never showed lit)");

    return StepResult::check (ProgramRun::isShown (line.menu),
                              step +
                                  ": the menu closed before the line showed lit; the program's windows:\n" +
                                  run.describeWindows());
}

/** Clicks the item of an open menu that the pointer is on (pointAtMenuLine) and waits until the
    menu has closed, which is how it takes the pick. JUCE's menu lets a click pass when the button
    comes up less than 250 ms after the menu was made, and then still shows: the item is clicked
    again. */
inline StepResult clickMenuLine (ProgramRun& run, const ProgramRun::MenuLine& line)
{
    return run
        .clickOnScreenUntil (line.bounds.getCentre(), [&line] { return !ProgramRun::isShown (line.menu); })
        .within ("menu line at " + line.bounds.toString() + " clicked (the menu " + line.menu.id +
                 " closing is the pick)");
}

/** Picks an item of an open menu as a hand does: the pointer moved onto the item, the press given
    once the item shows lit. */
inline StepResult pickMenuLine (ProgramRun& run, const std::vector<ProgramRun::MenuLine>& lines, size_t item)
{
    const auto pointed = pointAtMenuLine (run, lines, item);
    return pointed ? clickMenuLine (run, lines[item]) : pointed;
}

/** Opens a menu and picks one of its items, as a user does with the mouse. */
inline StepResult pickMenuItem (ProgramRun& run, juce::Point<int> name, size_t itemCount, size_t item)
{
    return pickMenuLine (run, openMenuLines (run, name, itemCount), item)
        .within ("item " + juce::String ((int)item + 1) + " of the menu at " + name.toString() + " picked");
}

/** Opens the bank collection with a click on its tab, and waits until the program has opened it
    (it notes that in "settings.json" as it lays the collection out): a click or a key sent before
    that reaches what the pane showed before, the browser's tree. */
inline StepResult openCollection (ProgramRun& run, WindowLayout& layout, const ProgramUser& user)
{
    const juce::String step ("bank collection opened");

    if (auto clicked = run.click (layout.collectionTabCentre()); !clicked)
        return clicked.within (step);

    return run.waitUntil ([&user] { return (bool)readJson (user.settingsFile())["BankCollectionOpen"]; })
        .within (step + " (settings.json never said so)");
}

/** Opens a row's menu with a right click on the row (which selects it), picks its item
    "Rename" (the last one) and, once the name editor shows in the row, types the name into it;
    the edit stays open. The editor opens after the menu has gone, and keys typed before it shows
    go to the table: a busy machine stored a name without its first letter. The editor opens
    with the whole old name selected, which changes how the row shows left of the point where the
    menu opened (the menu lies right of it). */
inline StepResult renameFromRowMenu (ProgramRun& run, juce::Point<int> row, size_t itemCount,
                                     const juce::String& name)
{
    const auto step = "rename from the menu of the row at " + row.toString() + " to '" + name + "'";
    const auto lines = openMenuLines (run, row, itemCount, 3);
    const auto rename = itemCount - 1;

    if (auto pointed = pointAtMenuLine (run, lines, rename); !pointed)
        return pointed.within (step + ", Rename pointed at");

    const auto window = run.mainWindow();

    if (!window.isValid())
        return StepResult::failed (step + ": the main window is not shown");

    const auto rowStart = juce::jmax (0, row.x - 200);
    const auto leftOfTheMenu =
        juce::Rectangle<int> (rowStart, row.y - 6, row.x - 12 - rowStart, 12) + window.bounds.getPosition();
    const auto withoutEditor = capture (leftOfTheMenu);

    if (!withoutEditor.isValid())
        return StepResult::failed (step + ": the row left of the menu (" + leftOfTheMenu.toString() +
                                   ") could not be captured");

    if (auto picked = clickMenuLine (run, lines[rename]); !picked)
        return picked.within (step + ", Rename picked");

    const auto withEditor = waitForSteadyCapture (
        run, [&] { return capture (leftOfTheMenu); },
        [&] (const juce::Image& now) { return differingShare (now, withoutEditor) > 0.0; });

    if (!withEditor.isValid())
        return StepResult::failed (
            step +
            ": after the pick the row never showed the name editor (its look left of "
            "the menu stayed as before, or never held still); the program's windows:\n" +
            run.describeWindows());

    return run.typeText (name).within (step);
}

/** The part of the screen that an area of the main window shows (main window coordinates). */
inline juce::Image captureInMainWindow (const ProgramRun& run, juce::Rectangle<int> area)
{
    const auto window = run.mainWindow();
    return capture (area.translated (window.bounds.getX(), window.bounds.getY()));
}

/** How a table draws one of its rows: selected in the full selection colour (the table has the
    keys), selected in that colour dimmed (it has not), or unselected. */
enum class RowLook
{
    focused,
    selectedWithoutKeys,
    unselected
};

inline const char* describeRowLook (RowLook look)
{
    return look == RowLook::focused               ? "drawn focused"
           : look == RowLook::selectedWithoutKeys ? "selected, drawn without the keys"
                                                  : "unselected";
}

inline void PrintTo (RowLook look, std::ostream* out)
{
    *out << describeRowLook (look);
}

/** How a row of a table shows in a capture of it: by the colour of most of its background, which
    the cells over it (a letter, a name, a bar) leave uncovered over well more than a quarter of
    the row; unselected when neither selection colour fills that much, or the capture is empty. */
inline RowLook rowLookOf (const juce::Image& row)
{
    static const auto focusedColour =
        vantor::LookAndFeel().findColour (juce::TreeView::selectedItemBackgroundColourId);
    static const auto withoutKeysColour = focusedColour.withBrightness (0.47f);

    if (!row.isValid() || row.getWidth() * row.getHeight() == 0)
        return RowLook::unselected;

    int focused = 0, withoutKeys = 0;

    for (int y = 0; y < row.getHeight(); ++y)
        for (int x = 0; x < row.getWidth(); ++x)
        {
            const auto pixel = row.getPixelAt (x, y);
            focused += pixel == focusedColour ? 1 : 0;
            withoutKeys += pixel == withoutKeysColour ? 1 : 0;
        }

    const auto quarter = row.getWidth() * row.getHeight() / 4;
    return focused > quarter       ? RowLook::focused
           : withoutKeys > quarter ? RowLook::selectedWithoutKeys
                                   : RowLook::unselected;
}

/** How a row of a table (main window coordinates, as WindowLayout gives it) shows on the screen. */
inline RowLook rowLookOnScreen (const ProgramRun& run, juce::Rectangle<int> row)
{
    return rowLookOf (captureInMainWindow (run, row));
}

/** The user tree's rows at a start: "Pinned Folders", "Music", "Desktop", "/"; once Music is
    open, its first entry lies where "Desktop" was. */
inline constexpr int userTreeMusicRow = 1, userTreeFirstInMusicRow = 2;

/** Opens Music in the tree with a click and the Right key, as a hand does, and waits until its
    first entry shows in the row below it and is selected by a click. */
inline void selectTheFirstEntryInMusic (ProgramRun& run, WindowLayout& layout)
{
    const auto row = [&] (int r) { return layout.userTreeRow (r); };
    ASSERT_TRUE (run.click (row (userTreeMusicRow).getCentre()));
    ASSERT_TRUE (
        run.waitUntil ([&] { return rowLookOnScreen (run, row (userTreeMusicRow)) != RowLook::unselected; }))
        << "the Music row never showed selected";
    const auto before = captureInMainWindow (run, row (userTreeFirstInMusicRow));
    ASSERT_TRUE (run.key ("Right"));
    ASSERT_TRUE (run.waitUntil (
        [&] { return differingShare (captureInMainWindow (run, row (userTreeFirstInMusicRow)), before) > 0.01; }))
        << "Music never opened, or its entry never showed";
    ASSERT_TRUE (run.click (row (userTreeFirstInMusicRow).getCentre()));
    ASSERT_TRUE (run.waitUntil (
        [&] { return rowLookOnScreen (run, row (userTreeFirstInMusicRow)) != RowLook::unselected; }))
        << "the entry in Music never showed selected";
}

/** Moves the mouse where it lights up nothing, so that a capture shows a control as it is. */
inline StepResult restMouse (ProgramRun& run, WindowLayout& layout)
{
    return run.moveMouse (run.mainWindow().bounds.getPosition() + layout.restingPoint())
        .within ("mouse rested");
}

/** Rests the mouse and waits until the area shows something else than before and has stopped
    changing (a control the mouse has just left is repainted once more), and returns that;
    invalid when it never does. */
inline juce::Image waitUntilAreaChanged (ProgramRun& run, WindowLayout& layout,
                                         const std::function<juce::Image()>& captureNow,
                                         const juce::Image& before)
{
    if (!restMouse (run, layout))
        return {};

    return waitForSteadyCapture (
        run, captureNow, [&before] (const juce::Image& now) { return differingShare (now, before) > 0.0; });
}

/** File > Preferences, picked with the mouse; done once the overlay's panel shows. */
inline StepResult openPreferences (ProgramRun& run, WindowLayout& layout)
{
    const juce::String step ("File > Preferences");
    const auto panel = layout.preferencesPanel();

    if (auto rested = restMouse (run, layout); !rested)
        return rested.within (step);

    const auto closed = captureInMainWindow (run, panel);

    if (auto picked = pickMenuItem (run, fileMenu, fileItemCount, preferencesItem); !picked)
        return picked.within (step);

    return StepResult::check (waitUntilAreaChanged (
                                  run, layout, [&] { return captureInMainWindow (run, panel); }, closed)
                                  .isValid(),
                              step + ": the overlay's panel never showed");
}

/** A click on the overlay's close button; done once its panel has gone. */
inline StepResult closePreferences (ProgramRun& run, WindowLayout& layout)
{
    const juce::String step ("preferences closed with their close button");
    const auto panel = layout.preferencesPanel();
    const auto open = captureInMainWindow (run, panel);

    if (auto clicked = run.click (layout.preferencesCloseCentre()); !clicked)
        return clicked.within (step);

    return StepResult::check (waitUntilAreaChanged (
                                  run, layout, [&] { return captureInMainWindow (run, panel); }, open)
                                  .isValid(),
                              step + ": the overlay's panel never went");
}

/** Renames a BANK as a user does: selects its row, F2, types the name, Return. */
inline StepResult renameBank (ProgramRun& run, juce::Point<int> nameCell, const juce::String& name)
{
    const auto step = "BANK at " + nameCell.toString() + " renamed to '" + name + "' with F2";

    auto result = run.click (nameCell);

    if (result)
        result = run.activate();

    if (result)
        result = run.key ("F2");

    if (result)
        result = run.typeText (name);

    if (result)
        result = run.key ("Return");

    return result.within (step);
}

/** Waits until the program has handled the keys sent to the BANK table so far. X hands the window
    its keys in order, so a Down key sent behind them moves the selection down only once they are
    handled, and a row below then shows selected. A quit that does not come through X (a signal)
    needs this first: it can overtake keys still on their way.
    Down is sent again when no row below has changed a while later. JUCE handles at once every X
    event that has come in, whereas a name editor's Return reaches the editor's owner later, as a
    posted message: a Down that came in with the Return went to the editor, still open, which takes
    it. Each Down moves the selection one row at most, so the rows watched are as many as the Downs
    that can be sent. */
inline StepResult waitForBankKeysHandled (ProgramRun& run, WindowLayout& layout, int selectedRow)
{
    const auto step = "keys handled by the BANK table (a Down shows a row below " +
                      juce::String (selectedRow + 1) + " selected)";
    const auto window = run.mainWindow();

    if (!window.isValid())
        return StepResult::failed (step + ": the main window is not shown");

    const auto rowsToWatch = ProgramRun::inputRepeats + 1;
    std::vector<juce::Rectangle<int>> rows; // in the captured area

    const auto area = layout.bankRowBounds (selectedRow + 1)
                          .getUnion (layout.bankRowBounds (selectedRow + rowsToWatch))
                          .translated (window.bounds.getX(), window.bounds.getY());

    for (int row = selectedRow + 1; row <= selectedRow + rowsToWatch; ++row)
        rows.push_back (layout.bankRowBounds (row).translated (window.bounds.getX() - area.getX(),
                                                               window.bounds.getY() - area.getY()));

    const auto unselected = capture (area);
    const auto aRowBelowShowsSelected = [&]
    {
        // A failed capture compares as wholly different; only a real image of the rows counts.
        const auto now = quickCapture (area);

        if (!now.isValid() || now.getBounds() != unselected.getBounds())
            return false;

        return std::any_of (
            rows.begin(), rows.end(),
            [&] (juce::Rectangle<int> row)
            { return differingShare (now.getClippedImage (row), unselected.getClippedImage (row)) > 0.3; });
    };

    if (!unselected.isValid())
        return StepResult::failed (step + ": the rows below could not be captured");

    return run.keyUntil ("Down", aRowBelowShowsSelected).within (step);
}

/** Types into the name editor open in a row's name cell (main window coordinates) and waits until
    the program has handled every key typed, so that a quit that does not come through X (a
    signal), which can overtake keys still on their way, finds the whole text in the editor.
    The proof is a key sent behind them: shift+Home selects the whole text, and the selection
    darkens the row's selected colour behind it (glyphs and the caret draw lighter), so it can
    show only once every key before it is in. The editor opens with the old name selected, and
    the row may not show selected yet: both look dark, and both are gone once the first typed key
    is in, which is waited for before shift+Home goes. The editor stays open. */
inline StepResult typeIntoOpenNameEditor (ProgramRun& run, juce::Rectangle<int> nameCell,
                                          const juce::String& text)
{
    const auto step = "'" + text + "' typed into the name editor at " + nameCell.toString();
    const auto window = run.mainWindow();

    if (!window.isValid())
        return StepResult::failed (step + ": the main window is not shown");

    // A band across the text's middle, clear of the cell's edges.
    const auto band = nameCell.reduced (4, 0).withSizeKeepingCentre (nameCell.getWidth() - 8, 9) +
                      window.bounds.getPosition();
    static const auto selectedRowBrightness = vantor::LookAndFeel()
                                                  .findColour (juce::TreeView::selectedItemBackgroundColourId)
                                                  .getPerceivedBrightness();

    const auto selectionShows = [&] (bool wanted)
    {
        const auto now = quickCapture (band);
        int darker = 0;

        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                if (now.getPixelAt (x, y).getPerceivedBrightness() < selectedRowBrightness * 0.9f)
                    ++darker;

        constexpr int selectedAtLeast = 100; // a few letters' width; a caret is a line of 9
        return now.isValid() && (darker >= selectedAtLeast) == wanted;
    };

    if (auto typed = run.typeText (text); !typed)
        return typed.within (step);

    if (auto in = run.waitUntil ([&] { return selectionShows (false); }); !in)
        return in.within (step + " (the old name's selection never went: no typed key came in)");

    if (auto selecting = run.key ("shift+Home"); !selecting)
        return selecting.within (step);

    return run.waitUntil ([&] { return selectionShows (true); })
        .within (step + " (shift+Home behind the typed keys never showed the text selected)");
}

/** Closes the main window with alt+F4, as a user at the keyboard does. Right after typing this is
    the way to close: the key reaches the window manager in order behind the keys typed before it,
    whereas closeAsUser's request comes over another X connection, and openbox was seen to drop
    it (about one time in four) when it overtook keys still on their way. */
inline StepResult closeWithKeyboard (ProgramRun& run)
{
    const auto activated = run.activate();
    return (activated ? run.key ("alt+F4") : activated).within ("closed with alt+F4");
}

enum class Closing
{
    withWindowManager, // closeAsUser
    withKeyboard       // closeWithKeyboard
};

/** The lines of the program's output that it does not write itself, in order: a JUCE assertion,
    a sanitizer's report, anything else a library complains with. The program writes only JUCE's
    banner ("JUCE v7.0.5") and nothing else; empty lines count as nothing. */
inline juce::StringArray strayOutputLines (const ProgramRun& run)
{
    juce::StringArray stray;

    for (const auto& line : juce::StringArray::fromLines (run.output()))
        if (line.trim().isNotEmpty() && !line.startsWith ("JUCE v"))
            stray.add (line);

    return stray;
}

/** Closes the window as a user does; the program ends with 0 and nothing reported by the
    sanitizers or JUCE's leak detector. */
inline void expectCleanEnd (ProgramRun& run, Closing closing = Closing::withWindowManager)
{
    ASSERT_TRUE (closing == Closing::withKeyboard ? closeWithKeyboard (run) : run.closeAsUser());
    ASSERT_TRUE (run.waitForExitAfterClose()) << run.output();
    EXPECT_EQ (run.exitCode(), 0) << run.output();
    EXPECT_FALSE (run.hasSanitizerReport()) << run.output();
}

//==============================================================================
/** The inside of the message bar as the program draws an error message in a window of this size,
    without the bar's rounded corners, where the view beneath shows: posted in a main component
    laid out here by the program's own code. */
inline juce::Image messageBarInsideShowing (juce::Rectangle<int> windowBounds, const juce::String& text)
{
    WindowLayout layout (windowBounds);
    auto& view = layout.view();
    view.getMessageManager().post (text, vantor::ui::MessageManager::errorKind);
    auto& bar = view.getMessageLayer();
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    return image.getClippedImage (image.getBounds().reduced (3));
}

/** An error message that an input is to bring to the message bar, drawn here before that input:
    its bubble is up for 3 s only, and drawing the expected look (a whole main component laid out
    twice) can take longer than that on a loaded machine, so that a look begun only after the
    input may find the bubble gone. */
class MessageBarExpectation
{
public:
    MessageBarExpectation (const ProgramRun& run, const juce::String& messageText)
        : text (messageText)
    {
        const auto window = run.mainWindow();
        WindowLayout layout (window.bounds);
        expected = messageBarInsideShowing (window.bounds, text);
        other = messageBarInsideShowing (window.bounds, TRANS ("The required file is missing."));
        inside = layout.boundsOf (layout.view().getMessageLayer()).reduced (3) + window.bounds.getPosition();
    }

    /** Waits until the message bar shows the message while its bubble is up: compared with the
        text drawn here, and told apart from another message of the same kind. */
    StepResult waitUntilShown (ProgramRun& run) const
    {
        double shareOffExpected = 1.0, shareOffOther = 1.0;
        const auto shown = run.waitUntil (
            [&]
            {
                const auto now = quickCapture (inside);
                shareOffExpected = differingShare (now, expected);
                shareOffOther = differingShare (now, other);
                return shareOffExpected < 0.02 && shareOffExpected < shareOffOther;
            });
        return shown ? shown
                     : StepResult::failed ("the message bar never showed \"" + text +
                                           "\": it differs from it in " + juce::String (shareOffExpected) +
                                           " of its pixels (from another message in " +
                                           juce::String (shareOffOther) + ")");
    }

private:
    juce::String text;
    juce::Image expected, other;
    juce::Rectangle<int> inside;
};

/** A test of the real program: skipped where it cannot run; one user's folders. */
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = whyProgramCannotRun(); reason.isNotEmpty())
            GTEST_SKIP() << reason;
    }

    ProgramUser user;
};
//==============================================================================
/** The pads of a BANK's SLOTs, A to D. */
inline constexpr int padCount = 4;

/** The index of the pad with these bounds in the layout; -1 for none. */
inline int padIndexOf (WindowLayout& layout, juce::Rectangle<int> pad)
{
    for (int i = 0; i < padCount; ++i)
        if (layout.pad (i) == pad)
            return i;

    return -1;
}

/** A file manager's part in a drag: another X program (tests/harness/drag-files.py, a GTK window
    beside the program's window) from which files are dragged onto a pad. Its window is ended
    with it. */
class FileManagerStandIn
{
public:
    ~FileManagerStandIn() { stop(); }

    void stop()
    {
        if (source != nullptr)
            source->kill();

        source.reset();
    }

    /** Drags the files onto the pad, moving in small steps as a hand does, and lets go once the
        pad shows that it would take them. */
    void dropOnPad (ProgramRun& run, WindowLayout& layout, const juce::StringArray& files, int padIndex)
    {
        ASSERT_GE (padIndex, 0);
        ASSERT_LT (padIndex, padCount);
        const auto window = run.mainWindow().bounds;
        const auto captureInWindow = [&] (juce::Rectangle<int> area)
        { return capture (area.translated (window.getX(), window.getY())); };
        const auto pad = layout.pad (padIndex);
        ASSERT_TRUE (pumpMessagesUntil (
            [&] { return captureInWindow (pad).getPixelAt (1, pad.getHeight() / 2).getBrightness() < 0.1f; }))
            << "the pad's outer ring is dark before the drag";
        const auto script =
            juce::File (GLORVAK_TEST_DATA_DIR).getSiblingFile ("harness").getChildFile ("drag-files.py");
        const auto sourceAt = juce::Point<int> (window.getRight() + 80, window.getY() + 200);
        juce::StringArray arguments{"/usr/bin/python3", script.getFullPathName(), juce::String (sourceAt.x),
                                    juce::String (sourceAt.y)};
        arguments.addArray (files);
        // Both programs have agreed on the drop once the pad lights up; a release before that
        // would end the drag with nothing dropped, or with the files on another pad.
        // (A pad's outer ring, black otherwise, takes the accent colour while files are over it.)
        const auto padsLit = [&]
        {
            std::vector<bool> lit;
            const auto first = layout.pad (0);
            const auto row = first.getUnion (layout.pad (padCount - 1));
            const auto image = captureInWindow (row);

            for (int i = 0; i < padCount; ++i)
            {
                const auto ring = layout.pad (i).getPosition() - row.getPosition();
                lit.push_back (image.isValid() &&
                               image.getPixelAt (ring.x + 1, ring.y + first.getHeight() / 2).getBrightness() >
                                   0.25f);
            }

            return lit;
        };

        // On a loaded machine the two programs' drag now and then never starts: no pad ever lights
        // up. Such a drag drops nothing, so it is let go and made again with a fresh source. A drag
        // that has started only lags: the source tells the program where the pointer is only once
        // the program has answered its previous message, and never while the hand is still, so the
        // pad the files are over can be one the hand passed long ago. The hand then trembles on
        // the target until the target lights up, and is never let go before that.
        constexpr int attempts = 3;
        constexpr int notStartedAfterMs = 30000;
        // Bounds only a wait that would otherwise never end.
        constexpr int slowStepMs = 120000;

        for (int attempt = 1; attempt <= attempts; ++attempt)
        {
            // The previous source has done its part by now; a busy machine may not have let it
            // see the end of its drag yet.
            stop();
            source = std::make_unique<juce::ChildProcess>();
            ASSERT_TRUE (source->start (arguments, 0));

            juce::Point<int> from;
            ASSERT_TRUE (pumpMessagesUntil ([&from] { return findWindowCentre (title, from); }, slowStepMs))
                << "the drag source's window";
            const auto to = window.getPosition() + pad.getCentre();
            ASSERT_TRUE (run.moveMouse (from));
            ASSERT_TRUE (runProgram ({"xdotool", "mousedown", "1"}));

            // At a hand's pace: the two programs exchange several X messages for each move, and a
            // release that overtakes them ends the drag without a drop.
            for (int step = 1; step <= 12; ++step)
            {
                ASSERT_TRUE (run.moveMouse (from + (to - from) * step / 12));
                juce::Thread::sleep (60);
            }

            bool started = false, lit = false;
            int tremble = 0;
            const auto startedBy = juce::Time::getMillisecondCounter() + (juce::uint32)notStartedAfterMs;
            pumpMessagesUntil (
                [&]
                {
                    const auto now = padsLit();
                    lit = now[(size_t)padIndex];
                    started = started || lit || std::find (now.begin(), now.end(), true) != now.end();

                    if (lit ||
                        (!started && attempt < attempts && juce::Time::getMillisecondCounter() > startedBy))
                        return true;

                    // A pixel aside and back: a move for the source to tell, and the pointer still
                    // on the target.
                    return !run.moveMouse (to + juce::Point<int> (++tremble % 2, 0));
                },
                slowStepMs);

            ASSERT_TRUE (runProgram ({"xdotool", "mouseup", "1"}));
            ASSERT_TRUE (run.moveMouse (window.getPosition() + layout.restingPoint()));

            if (lit)
                return;

            ASSERT_FALSE (started) << "the files were over another pad when the drag was let go";
        }

        FAIL() << "the pad never showed the files over it";
    }

private:
    // The title of tests/harness/drag-files.py's window.
    static constexpr const char* title = "glorvak-drag-source";

    std::unique_ptr<juce::ChildProcess> source;
};

//==============================================================================
/** How the SLOT rows A to D show on the screen, for a failure message. */
inline juce::String describeSlotRows (const ProgramRun& run, WindowLayout& layout)
{
    juce::String text;

    for (int row = 0; row < 4; ++row)
        text << "row " << juce::String::charToString ((juce::juce_wchar) ('A' + row)) << ": "
             << describeRowLook (rowLookOnScreen (run, layout.slotRowBounds (row))) << "; ";

    return text;
}

/** Waits until a SLOT row shows so on the screen; false when it never does. */
inline bool waitForSlotRowLook (ProgramRun& run, WindowLayout& layout, int row, RowLook look)
{
    const auto window = run.mainWindow();
    return run.waitUntil (
        [&] {
            return rowLookOf (quickCapture (layout.slotRowBounds (row) + window.bounds.getPosition())) ==
                   look;
        });
}

} // namespace glorvak::test
