// The BANK table and the browser pane in a real window over a real service, driven with real
// mouse and keys (xdotool) under Xvfb with openbox. Screenshots go to $GLORVAK_SHOTS_DIR.

#include "vantor/browse/BankBrowseHarness.h"

#include "support/ScreenCapture.h"
#include "support/TestAudioOutput.h"
#include "support/XdoTool.h"

#include "common/player/AudioPlayer.h"
#include "vantor/browse/FactorySamplePage.h"
#include "vantor/browse/FileListTreeItem.h"
#include "vantor/browse/UserSamplePage.h"
#include "vantor/dataset/WyxBankCollection.h"
#include "vantor/slot/SlotView.h"
#include "vantor/ui/NameCell.h"
#include "vantor/ui/TimeBar.h"
#include "vantor/ui/TimeCell.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;
using vantor::bank::BankView;
using vantor::browse::BankCollectionPage;

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty() &&
           juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

#define SKIP_WITHOUT_DISPLAY()                                                                               \
    if (!hasDisplay())                                                                                       \
    GTEST_SKIP() << "needs an X display (run under Xvfb with openbox)"

constexpr int rate = 96000;

// BANK 1 12.5 s, BANK 2 17.25 s, BANK 3 16.0 s; the rest empty but named.
std::vector<SlotFixture> timedBanks()
{
    return {{0, 0, "a.wav", rate * 25 / 2}, {1, 0, "b.wav", rate * 69 / 4}, {2, 0, "c.wav", rate * 16}};
}

juce::Point<int> rowPoint (BankView& view, int row, int x = 150)
{
    auto& table = view.getTable();
    const auto r = table.getRowPosition (row, true);
    return BankBrowseHarness::onScreen (table, {x, r.getCentreY()});
}

juce::Point<int> collectionRowPoint (BankCollectionPage& page, int row)
{
    auto& table = page.getTable();
    const auto r = table.getRowPosition (row, true);
    return BankBrowseHarness::onScreen (table, {100, r.getCentreY()});
}

int numModals()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

juce::AlertWindow* topAlert()
{
    return numModals() > 0 ? dynamic_cast<juce::AlertWindow*> (
                                 juce::ModalComponentManager::getInstance()->getModalComponent (0))
                           : nullptr;
}

TEST (BankBrowseWindow, ScreensOfTheBankTableThePaneAndThePages)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks(), 3);
    h.volumes.set ({h.scratch.child ("Stick")});
    h.scratch.child ("Stick/Drums").createDirectory();
    h.scratch.child ("Stick/loop.wav").replaceWithText ("x");
    h.scratch.child ("Stick/LOUD.WAV").replaceWithText ("x");
    h.volumes.change();

    // The pane starts closed: tab 0..24, the sample page at 44.
    auto& pane = *h.browseView;
    EXPECT_FALSE (pane.isCollectionOpen());
    EXPECT_EQ (pane.getOpenCloseButton().getBounds(), juce::Rectangle<int> (0, 0, 24, pane.getHeight()));
    EXPECT_EQ (pane.getSamplePage().getX(), 44);
    EXPECT_EQ (h.bankView->getExportButton().getBounds(), juce::Rectangle<int> (115, 297, 270, 40));
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return pane.getSamplePage().getUserPage().getSourceNames().size() == 4; }));
    BankBrowseHarness::screenshot ("01-bank-view-and-pane-closed");

    // A click on the tab slides the collection in.
    BankBrowseHarness::click (BankBrowseHarness::onScreen (pane.getOpenCloseButton(), {12, 100}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pane.isCollectionOpen() && !pane.isSliding(); }, 60000));
    EXPECT_EQ (pane.getOpenCloseButton().getBounds(), juce::Rectangle<int> (384, 0, 24, pane.getHeight()));
    EXPECT_EQ (pane.getSamplePage().getX(), 428);
    EXPECT_TRUE (pane.getBankCollectionPage()->isVisible());
    EXPECT_EQ (pane.getBankCollectionPage()->getCapacityLabel().getText(), "0/100");
    EXPECT_TRUE ((bool)common::AppSettingsSingleton::getInstance()->getValue (
        common::SettingsKey::BankCollectionOpen, false));
    BankBrowseHarness::screenshot ("02-pane-open-collection-empty");

    // BANK 2 is over the limit: the service keeps it out.
    for (int bank : {0, 1, 2, 3})
        h.service->saveBankToCollection (bank, -1, {});
    EXPECT_EQ (pane.getBankCollectionPage()->getCapacityLabel().getText(), "3/100");
    BankBrowseHarness::screenshot ("03-collection-filled");

    // The user tree with the volume's folder open.
    auto& user = pane.getSamplePage().getUserPage();
    auto& tree = user.getTreeView();
    juce::TreeViewItem* stick = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            auto* root = tree.getRootItem();
            for (int i = 0; i < root->getNumSubItems(); ++i)
                if (root->getSubItem (i)->getUniqueName() == h.scratch.child ("Stick").getFullPathName() &&
                    root->getSubItem (i)->mightContainSubItems())
                    stick = root->getSubItem (i);
            return stick != nullptr;
        }));
    stick->setOpen (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return stick->getNumSubItems() == 3; }, 60000));
    BankBrowseHarness::screenshot ("04-user-tree");

    // The factory page through the USER / FACTORY toggle.
    auto& toggle = pane.getSamplePage().getUserFactoryButton();
    BankBrowseHarness::click (BankBrowseHarness::onScreen (toggle, {100, 12}));
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return pane.getSamplePage().getFactoryPage().isVisible(); }, 60000));
    EXPECT_FALSE (user.isVisible());
    EXPECT_EQ (toggle.getTooltip(), "Click to view files on your computer.");
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return pane.getSamplePage().getFactoryPage().getList().hasBeenRead(); }, 60000));
    BankBrowseHarness::screenshot ("05-factory-page");
}

TEST (BankBrowseWindow, AStoredBankDroppedOnARowIsLoadedAfterTheOverwriteQuestion)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks(), 0, 2, true);
    common::AppSettingsSingleton::getInstance()->setWarnOverwriting (true);
    auto& page = *h.browseView->getBankCollectionPage();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getCount() == 2 && page.isShowing(); }));
    h.service->renameCollectionBank (1, "Stored Kit");

    // Row 5 holds "BANK 6": the drop asks before it overwrites; Yes (Return) loads.
    ASSERT_TRUE (BankBrowseHarness::drag (collectionRowPoint (page, 1), rowPoint (*h.bankView, 5), page,
                                          [&] { return h.bankView->getTable().getDropRow() == 5; }));
    ASSERT_TRUE (
        pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }, 60000));
    EXPECT_EQ (vantor::ui::DialogHelper::getDialogMessage (*vantor::ui::DialogHelper::getCurrentDialog()),
               "Are you sure you want to overwrite?");
    EXPECT_EQ (h.banks->getRow (5).name, "BANK 6") << "nothing before the answer";
    BankBrowseHarness::screenshot ("11-load-overwrite-question");
    ASSERT_TRUE (
        BankBrowseHarness::pressKeyInWindow (*vantor::ui::DialogHelper::getCurrentDialog(), "Return"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return h.banks->getRow (5).name == "Stored Kit"; }, 60000));
    EXPECT_EQ (h.banks->getCurrentBank(), 5);
}

TEST (BankBrowseWindow, CollectionRowsReorderWithAnInsertionLine)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h ({}, 0, 4, true);
    auto& page = *h.browseView->getBankCollectionPage();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getCount() == 4 && page.isShowing(); }));
    for (int i = 0; i < 4; ++i)
        h.service->renameCollectionBank (i, juce::String::charToString ((juce::juce_wchar) ('A' + i)));

    auto& table = page.getTable();
    const auto from = collectionRowPoint (page, 0);
    const auto boundary =
        BankBrowseHarness::onScreen (table, {100, table.getRowPosition (3, true).getY() + 2});

    // Pressed and moved, not released: the line shows where the row would go.
    ASSERT_TRUE (BankBrowseHarness::press (from));
    ASSERT_TRUE (BankBrowseHarness::moveInSteps (boundary, 10));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return table.getInsertionRow() == 3; }, 60000));
    BankBrowseHarness::screenshot ("07-collection-insertion-line");
    ASSERT_TRUE (BankBrowseHarness::release());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getItemName (2) == "A"; }, 60000));
    EXPECT_EQ (page.getItemName (0), "B");
    EXPECT_EQ (page.getItemName (1), "C");
    EXPECT_EQ (page.getItemName (3), "D");
}

TEST (BankBrowseWindow, RightClicksOpenTheRowMenuUnlessTheMouseMovedSixPixels)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks());
    const auto at = rowPoint (*h.bankView, 1);

    ASSERT_TRUE (BankBrowseHarness::press (at, 3));
    ASSERT_TRUE (BankBrowseHarness::release (3));
    ASSERT_TRUE (pumpMessagesUntil ([] { return numModals() > 0; }, 60000));
    BankBrowseHarness::screenshot ("08-bank-row-menu");
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE (pumpMessagesUntil ([] { return numModals() == 0; }, 60000));

    // Each step seen before the next, so the release has been handled when the menus are looked at.
    ASSERT_TRUE (BankBrowseHarness::press (at, 3));
    ASSERT_TRUE (BankBrowseHarness::moveTo (at + juce::Point<int> (6, 0)));
    ASSERT_TRUE (BankBrowseHarness::release (3));
    EXPECT_EQ (numModals(), 0) << "a right click that moved 6 pixels opens no menu";
}

TEST (BankBrowseWindow, ClicksAfterScrollingToTheBottomReachOnlyLiveCells)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks());
    auto& table = h.bankView->getTable();

    table.scrollToEnsureRowIsOnscreen (14);
    pumpMessagesUntil ([&] { return table.getCellComponent (BankView::nameColumn, 14) != nullptr; });
    for (int row : {14, 10, 8, 12, 6})
    {
        SCOPED_TRACE (row);
        ASSERT_TRUE (BankBrowseHarness::clickUntil (rowPoint (*h.bankView, row),
                                                    [&] { return table.getSelectedRow() == row; }));
    }

    // Shrinking the table deletes more cells; clicks still reach only live ones.
    h.bankView->setSize (500, 200);
    table.scrollToEnsureRowIsOnscreen (0);
    for (int row : {0, 2})
    {
        ASSERT_TRUE (BankBrowseHarness::clickUntil (rowPoint (*h.bankView, row),
                                                    [&] { return table.getSelectedRow() == row; }));
    }
}
bool isHoveredByABank (BankCollectionPage& page)
{
    return page.getTable().findColour (juce::ListBox::outlineColourId) !=
           juce::Colour (vantor::browse::DraggableTableListBox::idleOutlineColour);
}

// The press of the drag selects row 2 (which loads its SLOTs) and the drag goes on from there.
TEST (BankBrowseWindow, RowTwoDraggedOntoRowSevenSwapsAndTheFavouriteFollows)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks(), 2);
    ASSERT_EQ (h.banks->getRow (2).name, "BANK 3");
    auto& table = h.bankView->getTable();

    ASSERT_TRUE (BankBrowseHarness::drag (rowPoint (*h.bankView, 2), rowPoint (*h.bankView, 7), *h.bankView,
                                          [&] { return table.getDropRow() == 7; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return h.banks->getRow (7).name == "BANK 3"; }, 60000));
    EXPECT_EQ (h.banks->getRow (2).name, "BANK 8");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return h.banks->getFavoriteBank() == 7; }, 60000));
    EXPECT_EQ (table.getDropRow(), -1) << "the drop outline is gone";
}

TEST (BankBrowseWindow, ABankOverTheClosedTabOpensItAndDroppedInTheCollectionIsStored)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks());
    auto& pane = *h.browseView;
    auto& page = *pane.getBankCollectionPage();
    auto& tab = pane.getOpenCloseButton();
    ASSERT_FALSE (pane.isCollectionOpen());
    auto* settings = common::AppSettingsSingleton::getInstance();
    settings->setWarnOverwriting (true);

    // Row 0 (BANK 1; BANK 2 is over the limit, which the service refuses to store) onto the tab:
    // the collection slides open. The pointer follows the moving
    // tab while it slides, entering it again and again: the tab only ever opens.
    const auto from = rowPoint (*h.bankView, 0);
    ASSERT_TRUE (BankBrowseHarness::press (from));
    ASSERT_TRUE (BankBrowseHarness::moveInSteps (from + juce::Point<int> (0, 12), 2));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return h.bankView->isDragAndDropActive(); }, 60000));
    ASSERT_TRUE (BankBrowseHarness::moveInSteps (BankBrowseHarness::onScreen (tab, {12, 200})));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pane.isCollectionOpen(); }, 60000));
    for (int i = 0; pane.isSliding() && i < 40; ++i)
    {
        BankBrowseHarness::moveTo (BankBrowseHarness::onScreen (tab, {4 + 16 * (i % 2), 200}));
        EXPECT_TRUE (pane.isCollectionOpen());
    }
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !pane.isSliding(); }, 60000));
    EXPECT_TRUE (pane.isCollectionOpen());

    // On into the collection, whose outline lights up, and dropped: stored.
    ASSERT_TRUE (BankBrowseHarness::moveInSteps (BankBrowseHarness::onScreen (page.getTable(), {150, 100})));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return isHoveredByABank (page); }, 60000));
    ASSERT_TRUE (BankBrowseHarness::release());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getCount() == 1; }, 60000));
    EXPECT_EQ (page.getItemName (0), "BANK 1");
    EXPECT_FALSE (isHoveredByABank (page));

    // The same BANK again: Overwrite, Save As or Cancel; Cancel stores nothing.
    ASSERT_TRUE (BankBrowseHarness::drag (rowPoint (*h.bankView, 0), collectionRowPoint (page, 0),
                                          *h.bankView, [&] { return isHoveredByABank (page); }));
    ASSERT_TRUE (pumpMessagesUntil ([] { return topAlert() != nullptr; }, 60000));
    auto* question = topAlert();
    EXPECT_EQ (question->getNumButtons(), 3);
    juce::StringArray buttons;
    for (auto* child : question->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ({"Overwrite", "Save As", "Cancel"}));
    BankBrowseHarness::screenshot ("06-same-name-question");
    ASSERT_TRUE (BankBrowseHarness::pressKeyInWindow (*topAlert(), "Escape"));
    ASSERT_TRUE (pumpMessagesUntil ([] { return numModals() == 0; }, 60000));
    EXPECT_EQ (page.getCount(), 1);

    // A BANK without a name is offered Save As with "Untitled BANK"; OK stores it so.
    h.service->renameBank (2, {});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return h.banks->getRow (2).name.isEmpty(); }));
    ASSERT_TRUE (BankBrowseHarness::drag (rowPoint (*h.bankView, 2), collectionRowPoint (page, 0),
                                          *h.bankView, [&] { return isHoveredByABank (page); }));
    ASSERT_TRUE (
        pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }, 60000));
    auto* saveAs = vantor::ui::DialogHelper::getCurrentDialog();
    EXPECT_EQ (saveAs->getTextEditorContents ("text"), "Untitled BANK");
    BankBrowseHarness::screenshot ("09-save-as-untitled-bank");
    ASSERT_TRUE (
        BankBrowseHarness::pressKeyInWindow (*vantor::ui::DialogHelper::getCurrentDialog(), "Return"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getCount() == 2; }, 60000));
    EXPECT_GE (page.findRowByName ("Untitled BANK"), 0);
}

// F2 opens the name editor of the selected row; Ctrl+F2 does not.
TEST (BankBrowseWindow, FTwoRenamesTheSelectedRowAndCtrlFTwoDoesNot)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks());
    ASSERT_TRUE (BankBrowseHarness::clickUntil (rowPoint (*h.bankView, 4),
                                                [&] { return h.banks->getCurrentBank() == 4; }));
    ASSERT_TRUE (BankBrowseHarness::waitForKeyboardFocus (h.bankView->getTable()));
    const auto editing = [&] (int row)
    {
        auto* cell =
            dynamic_cast<juce::Label*> (h.bankView->getTable().getCellComponent (BankView::nameColumn, row));
        return cell != nullptr && cell->isBeingEdited();
    };

    // Down after Ctrl+F2 moves the selection once both keys are handled, in their order.
    BankBrowseHarness::xdotool ({"key", "ctrl+F2", "key", "Down"});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return h.banks->getCurrentBank() == 5; }, 60000));
    EXPECT_FALSE (editing (4));
    EXPECT_FALSE (editing (5));

    ASSERT_TRUE (BankBrowseHarness::pressKeyUntil ("F2", [&] { return editing (5); }));
    BankBrowseHarness::xdotool ({"key", "ctrl+a", "type", "Renamed"});
    BankBrowseHarness::xdotool ({"key", "Return"});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return h.banks->getRow (5).name == "Renamed"; }, 60000));
}

namespace
{
// The name cell of a row and its editor, while it is open.
juce::TextEditor* nameEditorOf (juce::TableListBox& table, int nameColumn, int row)
{
    auto* cell = dynamic_cast<juce::Label*> (table.getCellComponent (nameColumn, row));
    return cell != nullptr ? cell->getCurrentTextEditor() : nullptr;
}

// Opens the row's menu with a right click and picks its last item, "Rename", as a user does.
// (JUCE's menu lets a click pass when it comes too soon after the menu was made; the item is then
// clicked again, until the editor is open.)
bool renameFromTheRowMenu (juce::Point<int> row, const std::function<bool()>& editorIsOpen)
{
    if (!BankBrowseHarness::press (row, 3) || !BankBrowseHarness::release (3) ||
        !pumpMessagesUntil ([] { return numModals() > 0; }, 60000))
        return false;

    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);

    if (menu == nullptr || menu->getNumChildComponents() == 0)
        return false;

    const auto rename =
        menu->getChildComponent (menu->getNumChildComponents() - 1)->getScreenBounds().getCentre();
    return BankBrowseHarness::clickUntil (rename, editorIsOpen);
}

struct MenuRenamedTable
{
    const char* name;
    int storedBanks;
    juce::TableListBox& (*table) (BankBrowseHarness&);
    int nameColumn;
    juce::String (*storedName) (BankBrowseHarness&, int row);
};

const MenuRenamedTable menuRenamedTables[] = {
    {"BANK table", 0, [] (BankBrowseHarness& h) -> juce::TableListBox& { return h.bankView->getTable(); },
     BankView::nameColumn, [] (BankBrowseHarness& h, int row) { return h.banks->getRow (row).name; }},
    {"bank collection", 4,
     [] (BankBrowseHarness& h) -> juce::TableListBox&
     { return h.browseView->getBankCollectionPage()->getTable(); },
     BankCollectionPage::nameColumn,
     [] (BankBrowseHarness& h, int row) { return h.browseView->getBankCollectionPage()->getItemName (row); }},
};
} // namespace

// The row menu's Rename opens the name editor as F2 does: it has the keyboard focus, with the
// whole name selected, so that what is typed replaces the name and Return stores it. Opened so
// again, a click into the row's name while the editor is open is the editor's: the edit goes on
// and Return stores it. (The window took its focus back from the menu only after the editor had
// opened, and gave it to the table; the click into the editor then refreshed the row, which
// deleted the editor in the middle of its mouse press.)
TEST (BankBrowseWindow, RenameFromTheRowMenuOpensAFocusedEditorThatAClickKeeps)
{
    SKIP_WITHOUT_DISPLAY();

    for (const auto& renamed : menuRenamedTables)
    {
        SCOPED_TRACE (renamed.name);
        BankBrowseHarness h (timedBanks(), 0, renamed.storedBanks, renamed.storedBanks > 0);
        auto& table = renamed.table (h);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return table.isShowing() && table.getNumRows() > 2; }, 60000));
        constexpr int row = 1;
        const auto at = BankBrowseHarness::onScreen (table, table.getRowPosition (row, true).getCentre());
        const auto editor = [&] { return nameEditorOf (table, renamed.nameColumn, row); };
        const auto editorIsOpen = [&] { return editor() != nullptr; };

        for (const juce::String typed : {"Menu name", "Clicked name"})
        {
            SCOPED_TRACE (typed);
            const auto before = renamed.storedName (h, row);
            ASSERT_TRUE (renameFromTheRowMenu (at, editorIsOpen));
            ASSERT_TRUE (pumpMessagesUntil (
                [&]
                {
                    auto* e = editor();
                    auto* peer = table.getPeer();
                    return e != nullptr && e->hasKeyboardFocus (false) && peer != nullptr &&
                           peer->isFocused();
                },
                60000))
                << "the editor has the keyboard focus; focused: "
                << (juce::Component::getCurrentlyFocusedComponent() == &table ? "the table"
                                                                              : "another component");
            EXPECT_EQ (editor()->getHighlightedRegion(), juce::Range<int> (0, before.length()))
                << "the whole name is selected";

            BankBrowseHarness::xdotool ({"type", typed});
            ASSERT_TRUE (
                pumpMessagesUntil ([&] { return editorIsOpen() && editor()->getText() == typed; }, 60000));

            if (typed == "Clicked name")
            {
                ASSERT_TRUE (BankBrowseHarness::click (at));
                EXPECT_TRUE (editorIsOpen()) << "a click into the editor keeps it open";
            }

            BankBrowseHarness::xdotool ({"key", "Return"});
            EXPECT_TRUE (pumpMessagesUntil ([&] { return renamed.storedName (h, row) == typed; }, 60000))
                << renamed.storedName (h, row);
        }
    }
}

// Two renames in a row, one by F2 and one by the row menu, each on a row scrolled out of view by
// the mouse wheel over its open editor. The table reuses the cells of rows out of view for other
// rows, which drops their edit as a label whose text is set drops it; an edit still open out of
// view is committed by the Return that follows. Nothing ends the program, each name is the old
// or the typed one, and the table goes on renaming by F2.
TEST (BankBrowseWindow, RenamesOfRowsScrolledOutOfViewWhileEditingEndTheEdit)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks());
    auto& table = h.bankView->getTable();
    const auto editorOf = [&] (int row) { return nameEditorOf (table, BankView::nameColumn, row); };
    const auto hasFocusedEditor = [&] (int row)
    {
        auto* editor = editorOf (row);
        return editor != nullptr && editor->hasKeyboardFocus (false);
    };
    const auto shownPartOf = [&] (juce::Component* editor)
    { return editor->getScreenBounds().getIntersection (table.getScreenBounds()); };

    // The wheel over the open editor of the row (the only place where the open edit lets it act),
    // until the editor has gone or is out of view.
    const auto scrollAway = [&] (int row, const char* wheelButton)
    {
        const auto done = [&]
        {
            auto* editor = editorOf (row);
            return editor == nullptr || shownPartOf (editor).isEmpty();
        };
        return pumpMessagesUntil (
            [&]
            {
                if (done())
                    return true;

                BankBrowseHarness::moveTo (shownPartOf (editorOf (row)).getCentre());
                BankBrowseHarness::xdotool ({"click", wheelButton});
                return done();
            },
            60000);
    };

    constexpr int lowRow = 13;
    const juce::StringArray firstNames{h.banks->getRow (0).name, "By F2"};
    const juce::StringArray lowNames{h.banks->getRow (lowRow).name, "By menu"};

    ASSERT_TRUE (
        BankBrowseHarness::clickUntil (rowPoint (*h.bankView, 0), [&] { return table.isRowSelected (0); }));
    ASSERT_TRUE (BankBrowseHarness::waitForKeyboardFocus (table));
    ASSERT_TRUE (BankBrowseHarness::pressKeyUntil ("F2", [&] { return hasFocusedEditor (0); }));
    BankBrowseHarness::xdotool ({"type", "By F2"});
    ASSERT_TRUE (scrollAway (0, "5")) << "the wheel scrolls row 1 out of view";
    BankBrowseHarness::xdotool ({"key", "Return"});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editorOf (0) == nullptr && numModals() == 0; }, 60000));

    table.scrollToEnsureRowIsOnscreen (lowRow);
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return table.getLocalBounds().contains (table.getRowPosition (lowRow, true)); }, 60000));
    const auto low = BankBrowseHarness::onScreen (table, table.getRowPosition (lowRow, true).getCentre());
    ASSERT_TRUE (renameFromTheRowMenu (low, [&] { return editorOf (lowRow) != nullptr; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return hasFocusedEditor (lowRow); }, 60000));
    BankBrowseHarness::xdotool ({"type", "By menu"});
    ASSERT_TRUE (scrollAway (lowRow, "4")) << "the wheel scrolls row 14 out of view";
    BankBrowseHarness::xdotool ({"key", "Return"});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editorOf (lowRow) == nullptr && numModals() == 0; }, 60000));

    EXPECT_TRUE (pumpMessagesUntil ([&] { return firstNames.contains (h.banks->getRow (0).name); }, 60000))
        << h.banks->getRow (0).name;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return lowNames.contains (h.banks->getRow (lowRow).name); }, 60000))
        << h.banks->getRow (lowRow).name;

    constexpr int lastRow = 5;
    table.scrollToEnsureRowIsOnscreen (lastRow);
    ASSERT_TRUE (BankBrowseHarness::clickUntil (
        rowPoint (*h.bankView, lastRow),
        [&] { return table.isRowSelected (lastRow) && table.hasKeyboardFocus (true); }));
    ASSERT_TRUE (BankBrowseHarness::pressKeyUntil ("F2", [&] { return hasFocusedEditor (lastRow); }));
    BankBrowseHarness::xdotool ({"key", "ctrl+a", "type", "Still renames"});
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return editorOf (lastRow) != nullptr && editorOf (lastRow)->getText() == "Still renames"; },
        60000));
    BankBrowseHarness::xdotool ({"key", "Return"});
    EXPECT_TRUE (
        pumpMessagesUntil ([&] { return h.banks->getRow (lastRow).name == "Still renames"; }, 60000));
}

// Space held down on a file: the key repeats, the preview toggles once.
TEST (BankBrowseWindow, SpaceHeldOnAFileTogglesThePreviewOnce)
{
    SKIP_WITHOUT_DISPLAY();
    // A sound card to play on, at its pace: without one no preview runs.
    glorvak::test::useAlsaOutput (glorvak::test::AlsaOutput::null);
    BankBrowseHarness h ({});
    glorvak::test::RealTimePacer pacer (common::player::AudioPlayer::getInstance()->getDeviceManager());
    // Long enough to be still playing when the held key has repeated: on a busy machine the
    // repeats can reach the tree seconds after the first press started the preview.
    const auto kick = writeSeededWav (h.factoryFolder.getChildFile ("Kick 01.wav"), 30 * rate, 7);
    auto& samples = h.browseView->getSamplePage();
    BankBrowseHarness::click (BankBrowseHarness::onScreen (samples.getUserFactoryButton(), {100, 12}));
    auto& factory = samples.getFactoryPage();
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return factory.isVisible() && factory.getList().hasBeenRead(); }, 60000));

    auto& tree = factory.getTree();
    juce::TreeViewItem* item = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            if (auto* root = tree.getRootItem())
                for (int i = 0; i < root->getNumSubItems(); ++i)
                    if (root->getSubItem (i)->getUniqueName() == kick.getFullPathName())
                        item = root->getSubItem (i);
            return item != nullptr;
        },
        60000));
    ASSERT_TRUE (BankBrowseHarness::clickUntil (
        BankBrowseHarness::onScreen (tree, item->getItemPosition (true).getCentre()),
        [&] { return item->isSelected(); }));
    ASSERT_TRUE (BankBrowseHarness::waitForKeyboardFocus (tree));

    using common::player::AudioPlayer;
    const auto playingKick = [&kick]
    {
        auto* player = AudioPlayer::getInstanceWithoutCreating();
        return player != nullptr && player->getCurrentUrl() == juce::URL (kick) && player->isPlaying();
    };
    ASSERT_FALSE (playingKick());

    // What happened while the key was held, in order, for the failure messages: each press and
    // key-state change the tree was told of (with Space's state as JUCE reads it then), each
    // change of the preview, the keyboard focus and the sound card seen between messages, and
    // each failure the player reports; in milliseconds since the key went down.
    juce::String events;
    const auto keyDownAt = juce::Time::getMillisecondCounter();
    const auto note = [&] (const juce::String& what)
    { events << juce::String (juce::Time::getMillisecondCounter() - keyDownAt) << " ms " << what << "; "; };

    // Counts the key's presses (auto-repeat included) as they reach the tree. Added after the
    // page's own listener, it hears each key before the page does.
    struct KeyWatcher : juce::KeyListener
    {
        explicit KeyWatcher (std::function<void (const juce::String&)> noteToCall)
            : note (std::move (noteToCall))
        {
        }

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            if (key.getKeyCode() == juce::KeyPress::spaceKey)
                note ("press " + juce::String (++presses));
            return false;
        }

        bool keyStateChanged (bool isKeyDown, juce::Component*) override
        {
            note (juce::String (isKeyDown ? "key down" : "key up") + ", Space " +
                  (juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey) ? "down" : "up"));
            return false;
        }

        std::function<void (const juce::String&)> note;
        int presses = 0;
    } watcher (note);
    tree.addKeyListener (&watcher);

    auto* player = AudioPlayer::getInstance();
    player->setFailureCallback ([&] (AudioPlayer::Failure failure)
                                { note ("player failure " + juce::String ((int)failure)); });
    const auto noteChange = [&note] (auto& seen, auto now, const juce::String& what)
    {
        if (now != seen)
            note (what);
        seen = now;
    };
    bool playing = false, focused = true;
    auto deviceStarts = pacer.deviceStarts();
    const auto noteChanges = [&]
    {
        const auto playsNow = playingKick();
        noteChange (playing, playsNow, playsNow ? "preview plays" : "preview stopped");
        const auto focusedNow = tree.hasKeyboardFocus (true);
        noteChange (focused, focusedNow, focusedNow ? "tree has the focus" : "tree lost the focus");
        noteChange (deviceStarts, pacer.deviceStarts(), "sound card started again");
    };

    BankBrowseHarness::xdotool ({"keydown", "space"});
    bool stoppedWhileHeld = false;
    const auto repeated = pumpMessagesUntil (
        [&]
        {
            noteChanges();
            if (watcher.presses > 0 && !playingKick())
                stoppedWhileHeld = stoppedWhileHeld || watcher.presses > 1;
            return watcher.presses >= 4;
        },
        60000);
    note ("key let go");
    BankBrowseHarness::xdotool ({"keyup", "space"});
    noteChanges();
    tree.removeKeyListener (&watcher);
    player->setFailureCallback (nullptr);
    if (!repeated)
        GTEST_SKIP() << "the X server does not repeat a held key here (" << watcher.presses << " presses)";

    EXPECT_FALSE (stoppedWhileHeld) << events;
    EXPECT_TRUE (playingKick()) << "one toggle: the preview plays; " << events;
    if (player->isPlaying())
        player->startOrStop (false); // stops, as restart is false
}

// A selected row scrolled out of view has no cells; Delete still names it in the question.
TEST (BankBrowseWindow, TheDeleteQuestionOfARowScrolledOutOfViewNamesIt)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks(), 0, 30, true);
    common::AppSettingsSingleton::getInstance()->setWarnDeleting (true);
    auto& page = *h.browseView->getBankCollectionPage();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getCount() == 30 && page.isShowing(); }, 60000));

    struct Case
    {
        const char* table;
        juce::TableListBox* list;
        int nameColumn;
        std::function<juce::String()> name;
        std::function<int()> count;
    };
    const Case cases[] = {
        {"BANK", &h.bankView->getTable(), BankView::nameColumn, [&] { return h.banks->getRow (0).name; },
         [&] { return (int)h.banks->getRow (0).name.isNotEmpty(); }},
        {"collection", &page.getTable(), BankCollectionPage::nameColumn, [&] { return page.getItemName (0); },
         [&] { return page.getCount(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.table);
        auto& table = *c.list;
        const auto name = c.name();
        const auto countBefore = c.count();
        ASSERT_TRUE (name.isNotEmpty());
        table.scrollToEnsureRowIsOnscreen (0);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return table.getCellComponent (c.nameColumn, 0) != nullptr; }));
        ASSERT_TRUE (BankBrowseHarness::clickUntil (
            BankBrowseHarness::onScreen (table, table.getRowPosition (0, true).getCentre()),
            [&] { return table.isRowSelected (0); }));
        ASSERT_TRUE (BankBrowseHarness::waitForKeyboardFocus (table));

        table.scrollToEnsureRowIsOnscreen (table.getNumRows() - 1);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return table.getCellComponent (c.nameColumn, 0) == nullptr; }));
        ASSERT_TRUE (BankBrowseHarness::pressKeyUntil (
            "Delete", [] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }));
        EXPECT_EQ (vantor::ui::DialogHelper::getDialogMessage (*vantor::ui::DialogHelper::getCurrentDialog()),
                   "Are you sure you want to delete '" + name + "'?");
        BankBrowseHarness::screenshot (juce::String ("10-delete-question-") + c.table);
        ASSERT_TRUE (
            BankBrowseHarness::pressKeyInWindow (*vantor::ui::DialogHelper::getCurrentDialog(), "Escape"));
        // The helper lets go of its dialog before JUCE ends the modal state: a click in between
        // would be swallowed by the dialog's modality.
        ASSERT_TRUE (pumpMessagesUntil (
            [] { return vantor::ui::DialogHelper::getCurrentDialog() == nullptr && numModals() == 0; },
            60000));
        EXPECT_EQ (c.count(), countBefore) << "cancelled";
    }
}
// BANK 1: four SLOTs of exactly 16 s of frames at 96 kHz, whose seconds add up to
// 16.000000000000004; BANK 2: the same and one frame more.
std::vector<SlotFixture> sixteenSecondBanks()
{
    std::vector<SlotFixture> slots;
    for (int bank : {0, 1})
        for (int slot = 0; slot < 4; ++slot)
            slots.push_back ({bank, slot, "s" + juce::String (bank) + juce::String (slot) + ".wav",
                              (slot == 0 ? 151545 : 461485) + (bank == 1 && slot == 0 ? 1 : 0)});
    return slots;
}

// The colour in the middle of a bar: white within the limit, red beyond it.
juce::Colour colourAt (juce::Component& component, juce::Point<int> local)
{
    return component.createComponentSnapshot (component.getLocalBounds()).getPixelAt (local.x, local.y);
}

// A time cell's bar colour and tooltip, as the table shows them.
std::pair<juce::Colour, juce::String> timeCellLook (juce::TableListBox& table, int column, int row)
{
    auto* cell = dynamic_cast<vantor::ui::TimeCell*> (table.getCellComponent (column, row));
    if (cell == nullptr)
        return {};
    return {colourAt (*cell, cell->getLocalBounds().getCentre()), cell->getContent().getTooltip()};
}

TEST (BankBrowseWindow, ExactlySixteenSecondsOfFramesIsWhiteAndOneFrameMoreRedInEveryView)
{
    SKIP_WITHOUT_DISPLAY();
    const auto slots = sixteenSecondBanks();
    BankBrowseHarness h (slots, 0, 2, true, slots);
    auto& page = *h.browseView->getBankCollectionPage();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getCount() == 2 && page.isShowing(); }));

    // The SLOT table over the sample page, showing the current BANK's total.
    vantor::slot::SlotView slotView (*h.slots, *h.pads,
                                     [s = h.service.get()] (vantor::service::ClipboardObserver* o, bool on)
                                     { on ? s->addClipboardObserver (o) : s->removeClipboardObserver (o); });
    h.content->addAndMakeVisible (slotView);
    slotView.setBounds (960, 10, 413, 350);
    auto& total = slotView.getTotalTimeComp();

    const juce::Colour white (0xffffffff), red (0xffff0000);
    const struct
    {
        int row;
        juce::Colour colour;
        const char* tooltip;
    } cases[] = {{0, white, "Remaining: 0.000 seconds"}, {1, red, "Exceeded: 0.000 seconds"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        ASSERT_TRUE (BankBrowseHarness::clickUntil (rowPoint (*h.bankView, c.row),
                                                    [&] { return h.banks->getCurrentBank() == c.row; }));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return total.getTotalSeconds() > 16.0 - 1.0e-6; }, 60000));
        BankBrowseHarness::screenshot ("16-sixteen-seconds-bank-" + juce::String (c.row + 1));

        const std::pair<juce::Colour, juce::String> look{c.colour, c.tooltip};
        EXPECT_EQ (timeCellLook (h.bankView->getTable(), BankView::timeColumn, c.row), look) << "BANK table";
        EXPECT_EQ (timeCellLook (page.getTable(), BankCollectionPage::timeColumn, c.row), look)
            << "collection table";
        EXPECT_EQ (colourAt (total, {total.getWidth() - 100, total.getHeight() / 2}), c.colour)
            << "SLOT table total";
        total.setTotalSeconds (0.0); // the next BANK's total is waited for
    }
}

// The sub-item of parent with the unique name, optionally only a file-tree item (not a
// placeholder); null when there is none.
juce::TreeViewItem* subItemNamed (juce::TreeViewItem& parent, const juce::String& uniqueName,
                                  bool fileTreeItemOnly = false)
{
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* item = parent.getSubItem (i);
        if (item->getUniqueName() == uniqueName &&
            (!fileTreeItemOnly || dynamic_cast<vantor::browse::FileListTreeItem*> (item) != nullptr))
            return item;
    }
    return nullptr;
}

juce::String namesUnder (juce::TreeViewItem& item)
{
    juce::StringArray names;
    for (int i = 0; i < item.getNumSubItems(); ++i)
        names.add (juce::File (item.getSubItem (i)->getUniqueName()).getFileName());
    return names.joinIntoString ("|");
}

// The item's own row in the tree view, found where the tree view finds the item: a source's
// root item is also the root of its hidden file tree, whose layout may have set its y.
juce::Rectangle<int> rowOf (juce::TreeView& tree, juce::TreeViewItem& item)
{
    for (int y = 0; y < tree.getHeight(); ++y)
        if (tree.getItemAt (y) == &item)
            return {item.getItemPosition (true).getX(), y, tree.getWidth(), item.getItemHeight()};
    return {};
}

// Rows are laid out some time after items come or go: waits until the item has its row.
bool waitForRow (juce::TreeView& tree, juce::TreeViewItem& item)
{
    return pumpMessagesUntil ([&] { return !rowOf (tree, item).isEmpty(); }, 60000);
}

// A click on the item's open / close button, as a hand opens or closes a folder.
bool clickOpenButton (juce::TreeView& tree, juce::TreeViewItem& item)
{
    if (!waitForRow (tree, item))
        return false;

    const bool wasOpen = item.isOpen();
    const auto row = rowOf (tree, item);
    const juce::Point<int> button (row.getX() - tree.getIndentSize() / 2, row.getCentreY());
    return BankBrowseHarness::click (BankBrowseHarness::onScreen (tree, button)) &&
           pumpMessagesUntil ([&] { return item.isOpen() != wasOpen; }, 60000);
}

TEST (BankBrowseWindow, TheUserTreeShowsWhatWasMadeWhileItsFolderWasClosedAndFoldersThatAppear)
{
    SKIP_WITHOUT_DISPLAY();
    const auto music =
        juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("Music");
    music.deleteRecursively();
    BankBrowseHarness h ({});
    const auto stick = h.scratch.child ("Stick");
    h.scratch.child ("Stick/Drums").createDirectory();
    h.scratch.child ("Stick/Drums/kick.wav").replaceWithText ("x");
    h.volumes.set ({stick});
    h.volumes.change();

    auto& samples = h.browseView->getSamplePage();
    auto& user = samples.getUserPage();
    auto& tree = user.getTreeView();
    auto& top = *tree.getRootItem();
    juce::TreeViewItem* stickItem = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return (stickItem = subItemNamed (top, stick.getFullPathName(), true)) != nullptr; }, 60000));
    EXPECT_NE (subItemNamed (top, "Placeholder_Music"), nullptr) << "no Music folder yet";

    ASSERT_TRUE (clickOpenButton (tree, *stickItem));
    juce::TreeViewItem* drums = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] {
            return (drums = subItemNamed (*stickItem, stick.getChildFile ("Drums").getFullPathName())) !=
                   nullptr;
        },
        60000));
    ASSERT_TRUE (clickOpenButton (tree, *drums));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return namesUnder (*drums) == "kick.wav"; }, 60000));

    // Made while the program runs: seen once their folder is closed and opened again.
    h.scratch.child ("Stick/Drums/snare.wav").replaceWithText ("x");
    h.scratch.child ("Stick/Drums/Fills").createDirectory();
    h.scratch.child ("Stick/loop.wav").replaceWithText ("x");
    ASSERT_TRUE (clickOpenButton (tree, *drums));
    ASSERT_TRUE (clickOpenButton (tree, *drums));
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return namesUnder (*drums) == "Fills|kick.wav|snare.wav"; }, 60000));
    ASSERT_TRUE (clickOpenButton (tree, *stickItem));
    ASSERT_TRUE (clickOpenButton (tree, *stickItem));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return namesUnder (*stickItem) == "Drums|loop.wav"; }, 60000));
    EXPECT_EQ (subItemNamed (*stickItem, drums->getUniqueName()), drums) << "the folder that stayed";
    BankBrowseHarness::screenshot ("17-user-tree-read-again");

    // A pinned folder that is missing, then made: a click on its row finds it.
    const auto later = h.scratch.child ("Later");
    user.pin (later.getFullPathName());
    auto& pinnedItem = user.getPinnedFoldersItem();
    juce::TreeViewItem* laterItem = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return (laterItem = subItemNamed (pinnedItem, later.getFullPathName(), true)) != nullptr; },
        60000));
    EXPECT_FALSE (laterItem->mightContainSubItems());
    later.createDirectory();
    later.getChildFile ("pad.wav").replaceWithText ("x");
    ASSERT_TRUE (waitForRow (tree, *laterItem));
    ASSERT_TRUE (BankBrowseHarness::clickUntil (
        BankBrowseHarness::onScreen (tree, rowOf (tree, *laterItem).getCentre()),
        [&] { return laterItem->isSelected() && laterItem->mightContainSubItems(); }));
    ASSERT_TRUE (clickOpenButton (tree, *laterItem));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return namesUnder (*laterItem) == "pad.wav"; }, 60000));

    // A Music folder made after the start: found when the page is shown again.
    music.createDirectory();
    music.getChildFile ("song.wav").replaceWithText ("x");
    auto& toggle = samples.getUserFactoryButton();
    BankBrowseHarness::click (BankBrowseHarness::onScreen (toggle, {100, 12}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return samples.getFactoryPage().isVisible(); }, 60000));
    BankBrowseHarness::click (BankBrowseHarness::onScreen (toggle, {100, 12}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return user.isVisible(); }, 60000));
    juce::TreeViewItem* musicItem = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return (musicItem = subItemNamed (top, music.getFullPathName(), true)) != nullptr; }, 60000));
    EXPECT_EQ (subItemNamed (top, "Placeholder_Music"), nullptr);
    ASSERT_TRUE (clickOpenButton (tree, *musicItem));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return namesUnder (*musicItem) == "song.wav"; }, 60000));
    BankBrowseHarness::screenshot ("18-user-tree-found-folders");
    music.deleteRecursively();
}
} // namespace

namespace
{
struct RenameEnding
{
    const char* name;
    const char* typed;
    const char* key;   // that ends the edit, or null: a click on row 2 of the table ends it
    bool kept;         // the typed name is stored
    int selectedAfter; // the row selected once the edit has ended
};

const RenameEnding renameEndings[] = {
    {"Return", "Renamed", "Return", true, 0},
    {"Escape", "Not kept", "Escape", false, 0},
    {"click on another row", "Clicked away", nullptr, true, 2},
};

juce::String focusedComponentName()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr ? juce::String (typeid (*focused).name()) : juce::String ("nothing");
}

// F2, a name typed, then the edit ends; afterwards the table has the keyboard focus again with
// a row selected, and the next key acts on that row.
void renameRowZeroAndEnd (juce::TableListBox& table, int nameColumn, const RenameEnding& ending,
                          const std::function<juce::String()>& rowZeroName)
{
    const auto before = rowZeroName();
    const auto editing = [&]
    {
        auto* cell = dynamic_cast<juce::Label*> (table.getCellComponent (nameColumn, 0));
        return cell != nullptr && cell->isBeingEdited();
    };

    table.scrollToEnsureRowIsOnscreen (0);
    ASSERT_TRUE (BankBrowseHarness::clickUntil (
        BankBrowseHarness::onScreen (table, table.getRowPosition (0, true).getCentre()),
        [&] { return table.isRowSelected (0); }));
    ASSERT_TRUE (BankBrowseHarness::waitForKeyboardFocus (table));
    ASSERT_TRUE (BankBrowseHarness::pressKeyUntil ("F2", editing));
    BankBrowseHarness::xdotool ({"key", "ctrl+a", "type", ending.typed});
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            auto* cell = dynamic_cast<juce::Label*> (table.getCellComponent (nameColumn, 0));
            auto* editor = cell != nullptr ? cell->getCurrentTextEditor() : nullptr;
            return editor != nullptr && editor->getText() == ending.typed;
        },
        60000));

    if (ending.key != nullptr)
        BankBrowseHarness::xdotool ({"key", ending.key});
    else
        BankBrowseHarness::click (
            BankBrowseHarness::onScreen (table, table.getRowPosition (2, true).getCentre()));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return !editing(); }, 60000));
    const auto expectedName = ending.kept ? juce::String (ending.typed) : before;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return rowZeroName() == expectedName; }, 60000)) << rowZeroName();
    EXPECT_TRUE (pumpMessagesUntil (
        [&]
        {
            auto* peer = table.getPeer();
            return table.hasKeyboardFocus (true) && peer != nullptr && peer->isFocused() &&
                   table.getSelectedRow() == ending.selectedAfter && table.getNumSelectedRows() == 1;
        },
        60000))
        << "focused: " << focusedComponentName() << ", selected row " << table.getSelectedRow();
}
} // namespace

// The selected row's fill is the full orange while the table has the focus, however the focus
// came back. A window taking its focus back from another one gets it from the window manager,
// which hands it to the table directly; a tooltip opened over the row by the resting pointer and
// closed again must then leave the row in that one orange, not patches of two.
TEST (BankBrowseWindow, ASelectedRowShowsOneOrangeAfterAnotherWindowAndATooltip)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks());
    juce::TooltipWindow tooltips (nullptr, 300);
    auto& table = h.bankView->getTable();
    constexpr int row = 4;
    ASSERT_TRUE (BankBrowseHarness::clickUntil (
        rowPoint (*h.bankView, row),
        [&] { return table.getSelectedRow() == row && table.hasKeyboardFocus (true); }));

    // Another window takes the X focus and gives it back, as when the user switches to another
    // program and back: the window manager hands the focus to the table directly.
    juce::DocumentWindow other ("Other window", juce::Colours::grey, 0);
    other.setUsingNativeTitleBar (true);
    other.setWantsKeyboardFocus (false); // the table keeps the focus until its own window loses it
    other.setBounds (700, 700, 200, 100);
    other.setVisible (true);
    const auto focusWindow = [] (juce::Component& window, const std::function<bool()>& focused)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (BankBrowseHarness::xdotool (
                    {"windowfocus", "--sync",
                     juce::String ((juce::pointer_sized_int)window.getWindowHandle())}) &&
                pumpMessagesUntil (focused, 20000))
                return true;

        return false;
    };
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return other.isShowing() && glorvak::test::isViewable (other); }, 60000));
    ASSERT_TRUE (focusWindow (other, [&] { return !table.hasKeyboardFocus (true); }));
    ASSERT_TRUE (focusWindow (*h.window, [&] { return table.hasKeyboardFocus (true); }));

    const auto star = table.getHeader().getColumnPosition (0).getCentreX();
    ASSERT_TRUE (BankBrowseHarness::moveTo (rowPoint (*h.bankView, row, star)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tooltips.isShowing(); }, 60000)) << "the star's tooltip";
    ASSERT_TRUE (BankBrowseHarness::moveTo (BankBrowseHarness::onScreen (*h.content, {200, 600})));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !tooltips.isShowing(); }, 60000));

    // The row's own ground at the right end of the name column, past its short name and clear of
    // the tooltip's place: a row left in the dimmed orange shows it there.
    const auto name = table.getHeader().getColumnPosition (2);
    const auto rowArea = table.getRowPosition (row, true);
    const auto ground =
        juce::Rectangle<int> (name.getRight() - 60, rowArea.getY() + 2, 55, rowArea.getHeight() - 4)
            .translated (table.getScreenX(), table.getScreenY());
    const auto accent = juce::Colour (vantor::LookAndFeel::accentColour);
    juce::Image shown;
    const auto allAccent = [&]
    {
        shown = quickCapture (ground);

        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (shown.getPixelAt (x, y).getARGB() != accent.getARGB())
                    return false;

        return shown.isValid();
    };
    const auto oneOrange = pumpMessagesUntil (allAccent, 20000);
    BankBrowseHarness::screenshot ("bank-row-after-another-window-and-tooltip");
    EXPECT_TRUE (oneOrange)
        << "at the row's left " << shown.getPixelAt (0, shown.getHeight() / 2).toDisplayString (false)
        << ", at its right "
        << shown.getPixelAt (shown.getWidth() - 1, shown.getHeight() / 2).toDisplayString (false);
}

// BANK table: after the edit Ctrl+C copies the selected BANK and Ctrl+V reaches it (a BANK with
// SLOTs asks before it is overwritten).
TEST (BankBrowseWindow, ARenameOfABankRowEndsWithTheTableFocusedForCopyAndPaste)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h (timedBanks());
    common::AppSettingsSingleton::getInstance()->setWarnOverwriting (true);
    auto& table = h.bankView->getTable();

    for (const auto& ending : renameEndings)
    {
        SCOPED_TRACE (ending.name);
        renameRowZeroAndEnd (table, BankView::nameColumn, ending, [&] { return h.banks->getRow (0).name; });

        const auto selected = h.banks->getRow (ending.selectedAfter).name;
        ASSERT_TRUE (BankBrowseHarness::pressKeyUntil ("ctrl+c",
                                                       [&]
                                                       {
                                                           const auto info = h.service->getClipboardInfo();
                                                           return info.kind ==
                                                                      vantor::service::ClipboardInfo::bank &&
                                                                  info.name == selected;
                                                       }))
            << "Ctrl+C copies the selected BANK";
        ASSERT_TRUE (BankBrowseHarness::pressKeyUntil (
            "ctrl+v", [] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }))
            << "Ctrl+V asks before it overwrites";
        EXPECT_EQ (vantor::ui::DialogHelper::getCurrentDialog()->getName(), "Overwrite BANK");
        ASSERT_TRUE (
            BankBrowseHarness::pressKeyInWindow (*vantor::ui::DialogHelper::getCurrentDialog(), "Escape"));
        ASSERT_TRUE (pumpMessagesUntil (
            [] { return vantor::ui::DialogHelper::getCurrentDialog() == nullptr && numModals() == 0; },
            60000));
        h.service->renameBank (0, "BANK 1");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return h.banks->getRow (0).name == "BANK 1"; }, 60000));
    }
}

// Collection table: it has no clipboard keys; after the edit Delete reaches the selected row.
TEST (BankBrowseWindow, ARenameOfACollectionRowEndsWithTheTableFocused)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h ({}, 0, 4, true);
    common::AppSettingsSingleton::getInstance()->setWarnDeleting (true);
    auto& page = *h.browseView->getBankCollectionPage();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getCount() == 4 && page.isShowing(); }, 60000));
    auto& table = page.getTable();

    for (const auto& ending : renameEndings)
    {
        SCOPED_TRACE (ending.name);
        h.service->renameCollectionBank (0, "Stored");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getItemName (0) == "Stored"; }, 60000));
        renameRowZeroAndEnd (table, BankCollectionPage::nameColumn, ending,
                             [&] { return page.getItemName (0); });

        const auto selected = page.getItemName (ending.selectedAfter);
        ASSERT_TRUE (BankBrowseHarness::pressKeyUntil (
            "Delete", [] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }))
            << "Delete asks about the selected row";
        EXPECT_EQ (vantor::ui::DialogHelper::getDialogMessage (*vantor::ui::DialogHelper::getCurrentDialog()),
                   "Are you sure you want to delete '" + selected + "'?");
        ASSERT_TRUE (
            BankBrowseHarness::pressKeyInWindow (*vantor::ui::DialogHelper::getCurrentDialog(), "Escape"));
        ASSERT_TRUE (pumpMessagesUntil (
            [] { return vantor::ui::DialogHelper::getCurrentDialog() == nullptr && numModals() == 0; },
            60000));
    }
}

namespace
{
// The tree's rows from the top, each with its place as the tree view laid it out.
juce::String rowsOfTree (juce::TreeView& tree)
{
    juce::StringArray rows;
    for (int row = 0; row < tree.getNumRowsInTree(); ++row)
        if (auto* item = tree.getItemOnRow (row))
            rows.add (item->getUniqueName().fromLastOccurrenceOf ("/", false, false) + " y " +
                      juce::String (item->getItemPosition (false).getY()));
    return rows.joinIntoString ("|");
}

// Waits until the item's row is where the item reports its place: a row found while the tree
// view's layout after a change is still pending can be the place of another item by then.
bool waitForSettledRow (juce::TreeView& tree, juce::TreeViewItem& item)
{
    return pumpMessagesUntil (
        [&]
        {
            const auto row = rowOf (tree, item);
            return !row.isEmpty() && row.getY() == item.getItemPosition (true).getY();
        },
        60000);
}

// A folder pinned while the tree shows a long open folder: its new row reports its own place,
// and a Page Down from it moves the selection by the tree's height less one row, as from any
// other row.
TEST (BankBrowseWindow, APageDownFromANewlyPinnedFolderMovesAWholePage)
{
    SKIP_WITHOUT_DISPLAY();
    BankBrowseHarness h ({});
    const auto stick = h.scratch.child ("LongStick");
    stick.createDirectory();
    for (int i = 0; i < 80; ++i)
        stick.getChildFile ("take " + juce::String (i).paddedLeft ('0', 2) + ".wav").replaceWithText ("x");
    h.volumes.set ({stick});
    h.volumes.change();

    auto& user = h.browseView->getSamplePage().getUserPage();
    auto& tree = user.getTreeView();
    auto& top = *tree.getRootItem();
    juce::TreeViewItem* stickItem = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return (stickItem = subItemNamed (top, stick.getFullPathName(), true)) != nullptr; }, 60000));
    ASSERT_TRUE (waitForSettledRow (tree, *stickItem)) << rowsOfTree (tree);
    ASSERT_TRUE (clickOpenButton (tree, *stickItem));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return stickItem->getNumSubItems() == 80; }, 60000));

    const auto pinnedFolder = h.scratch.child ("PinnedLater");
    pinnedFolder.createDirectory();
    user.pin (pinnedFolder.getFullPathName());
    auto& pinnedFolders = user.getPinnedFoldersItem();
    juce::TreeViewItem* pinnedItem = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] {
            return (pinnedItem = subItemNamed (pinnedFolders, pinnedFolder.getFullPathName(), true)) !=
                   nullptr;
        },
        60000));
    ASSERT_TRUE (waitForSettledRow (tree, *pinnedItem)) << rowsOfTree (tree);
    const auto row = rowOf (tree, *pinnedItem);

    ASSERT_TRUE (BankBrowseHarness::clickUntil (BankBrowseHarness::onScreen (tree, row.getCentre()),
                                                [&] { return pinnedItem->isSelected(); }));
    const int startRow = pinnedItem->getRowNumberInTree();
    const int rowHeight = pinnedItem->getItemHeight();
    const int rowsPerPage = (tree.getHeight() - rowHeight + rowHeight - 1) / rowHeight;
    ASSERT_LT (startRow + rowsPerPage, tree.getNumRowsInTree()) << "the page needs rows below it";
    ASSERT_TRUE (BankBrowseHarness::pressKeyUntil ("Next", [&] { return !pinnedItem->isSelected(); }));
    auto* selected = tree.getSelectedItem (0);
    ASSERT_NE (selected, nullptr);
    EXPECT_EQ (selected->getRowNumberInTree(), startRow + rowsPerPage) << rowsOfTree (tree);
    BankBrowseHarness::screenshot ("19-user-tree-page-down-from-a-new-pin");
}
} // namespace

namespace
{
// Shows the factory page and then the user page again, as a hand does with the toggle.
bool showTheUserPageAgain (BankBrowseHarness& h)
{
    auto& samples = h.browseView->getSamplePage();
    auto& toggle = samples.getUserFactoryButton();
    return BankBrowseHarness::clickUntil (BankBrowseHarness::onScreen (toggle, {100, 12}),
                                          [&] { return samples.getFactoryPage().isVisible(); }) &&
           BankBrowseHarness::clickUntil (BankBrowseHarness::onScreen (toggle, {100, 12}),
                                          [&] { return samples.getUserPage().isVisible(); });
}

// A pinned folder that is missing, opened by a click on its open button's place, then made:
// once it is found (the page shown again, or its row clicked) the open row shows its files.
TEST (BankBrowseWindow, AMissingPinnedFolderOpenedBeforeItExistsShowsItsFilesOnceFound)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        const char* howFound;
        std::function<bool (BankBrowseHarness&, juce::TreeView&, juce::TreeViewItem&)> find;
    };
    const Case cases[] = {
        {"the page shown again", [] (BankBrowseHarness& h, juce::TreeView&, juce::TreeViewItem&)
         { return showTheUserPageAgain (h); }},
        {"its row clicked",
         [] (BankBrowseHarness&, juce::TreeView& tree, juce::TreeViewItem& item)
         {
             return BankBrowseHarness::clickUntil (
                 BankBrowseHarness::onScreen (tree, rowOf (tree, item).getCentre()),
                 [&] { return item.isSelected(); });
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.howFound);
        BankBrowseHarness h ({});
        auto& user = h.browseView->getSamplePage().getUserPage();
        auto& tree = user.getTreeView();
        const auto later = h.scratch.child ("NotYetThere");
        user.pin (later.getFullPathName());
        juce::TreeViewItem* item = nullptr;
        ASSERT_TRUE (pumpMessagesUntil (
            [&] {
                return (item = subItemNamed (user.getPinnedFoldersItem(), later.getFullPathName(), true)) !=
                       nullptr;
            },
            60000));
        ASSERT_TRUE (waitForSettledRow (tree, *item));
        ASSERT_TRUE (clickOpenButton (tree, *item));
        ASSERT_TRUE (item->isOpen());

        later.createDirectory();
        later.getChildFile ("pad.wav").replaceWithText ("x");
        ASSERT_TRUE (c.find (h, tree, *item));
        EXPECT_TRUE (
            pumpMessagesUntil ([&] { return item->isOpen() && namesUnder (*item) == "pad.wav"; }, 60000))
            << "open " << (int)item->isOpen() << ", holding \"" << namesUnder (*item) << "\"";
        BankBrowseHarness::screenshot ("20-missing-pin-found-" +
                                       juce::String (c.howFound).replaceCharacter (' ', '-'));
        later.deleteRecursively();
    }
}

// The Music placeholder: clicks on its open button's place look for the folder again, and the
// folder found there can be opened to show its files.
TEST (BankBrowseWindow, AClickOnTheOpenButtonOfTheMusicPlaceholderFindsTheFolderMadeMeanwhile)
{
    SKIP_WITHOUT_DISPLAY();
    const auto music =
        juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("Music");
    music.deleteRecursively();
    BankBrowseHarness h ({});
    auto& user = h.browseView->getSamplePage().getUserPage();
    auto& tree = user.getTreeView();
    auto& top = *tree.getRootItem();
    juce::TreeViewItem* placeholder = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return (placeholder = subItemNamed (top, "Placeholder_Music")) != nullptr; }, 60000));
    ASSERT_TRUE (waitForSettledRow (tree, *placeholder));
    ASSERT_TRUE (clickOpenButton (tree, *placeholder)); // while there is no folder: nothing to find

    music.createDirectory();
    music.getChildFile ("song.wav").replaceWithText ("x");
    ASSERT_TRUE (clickOpenButton (tree, *placeholder));
    juce::TreeViewItem* musicItem = nullptr;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return (musicItem = subItemNamed (top, music.getFullPathName(), true)) != nullptr; }, 60000));
    EXPECT_TRUE (waitForSettledRow (tree, *musicItem)) << "the placeholder's row has gone";
    if (!musicItem->isOpen())
    {
        ASSERT_TRUE (clickOpenButton (tree, *musicItem));
    }
    EXPECT_TRUE (pumpMessagesUntil ([&] { return namesUnder (*musicItem) == "song.wav"; }, 60000));
    BankBrowseHarness::screenshot ("21-music-found-by-its-open-button");
    music.deleteRecursively();
}
} // namespace
