/*
 * Drives the BANK table view through its public entry points against a strict mock dispatcher. It
 * checks layout and painted pixels, the time bar's fill and tooltip, name handling, and the
 * commands that paste, load, delete, rename, drops, star clicks and keys send. Most tests build a
 * ViewFixture, which installs the look and feel, creates the view, feeds it a list through
 * bankListChanged and switches the overwrite and delete questions off. Because the dispatcher is
 * strict, any command a test does not expect fails it, so a case without an EXPECT_CALL asserts
 * that nothing is sent.
 */
#include "vantor/bank/BankView.h"

#include "common/AppSettingsSingleton.h"
#include "vantor/ui/LookAndFeel.h"
#include "vantor/ui/NameCell.h"
#include "vantor/ui/TimeBar.h"

#include "support/MessagePump.h"
#include "vantor/bank/MockBankDispatcher.h"

#include <gmock/gmock.h>

namespace
{
using namespace vantor;
using bank::BankListState;
using bank::BankView;
using glorvak::test::MockBankDispatcher;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::StrictMock;
using ui::TimeBar;
using DragDetails = juce::DragAndDropTarget::SourceDetails;

// The view 500 pixels wide over a mocked dispatcher, fed a BANK list as the view model would.
struct ViewFixture
{
    // Rows fill from index 0, and favorite and current default to row 0. The look and feel becomes
    // the default before the view exists, so the view is built and laid out with it.
    explicit ViewFixture (std::vector<std::pair<juce::String, double>> rows = {}, int favorite = 0,
                          int current = 0)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // The selection of the first list reaches the dispatcher; tests look at what follows.
        EXPECT_CALL (dispatcher, selectBank (_)).Times (::testing::AnyNumber());
        view = std::make_unique<BankView> (&dispatcher);
        view->setBounds (0, 0, 500, 347);
        send (rows, favorite, current);
        // This writes the shared settings singleton, so the questions stay off for every later
        // test in the process. deleteRow and the paste paths then send at once instead of asking.
        setWarnings (false);
    }

    ~ViewFixture()
    {
        // The view goes before the default look and feel is cleared, while the lookAndFeel member
        // is still alive.
        view.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Builds a snapshot the way the view model would. Rows beyond the state's fixed row count are
    // dropped, and rows not given keep BankListState's defaults.
    void send (const std::vector<std::pair<juce::String, double>>& rows, int favorite, int current)
    {
        auto state = std::make_unique<BankListState>();
        state->favoriteBank = favorite;
        state->currentBank = current;
        for (size_t i = 0; i < rows.size() && i < state->rows.size(); ++i)
            state->rows[i] = {rows[i].first, rows[i].second};
        view->bankListChanged (state);
    }

    static void setWarnings (bool on)
    {
        auto* settings = common::AppSettingsSingleton::getInstance();
        settings->setWarnOverwriting (on);
        settings->setWarnDeleting (on);
    }

    // A drop from the table onto itself, at x = 40 and the vertical centre of the row. The drop
    // tests expect this to become a swap between rows.
    DragDetails ownDrop (const juce::String& description, int row)
    {
        auto& table = view->getTable();
        return DragDetails (description, &table, {40, table.getRowPosition (row, true).getCentreY()});
    }

    // The same point, but the source is an unrelated component. It is used for the stored-BANK
    // descriptions below.
    DragDetails foreignDrop (const juce::String& description, int row)
    {
        auto& table = view->getTable();
        return DragDetails (description, &other, {40, table.getRowPosition (row, true).getCentreY()});
    }

    vantor::LookAndFeel lookAndFeel;
    StrictMock<MockBankDispatcher> dispatcher;
    std::unique_ptr<BankView> view;
    // Only its address matters: it marks a drop as not coming from the table.
    juce::Component other;
};

TEST (BankViewLayout, FiveHundredPixelsWideMatchesTheDrawnLayout)
{
    ViewFixture f;
    auto& table = f.view->getTable();

    // The table is 10 pixels in from each side (480 = 500 - 2 x 10), 35 down from the top and 252
    // high, so its bottom is at 287.
    EXPECT_EQ (table.getBounds(), juce::Rectangle<int> (10, 35, 480, 252));
    // 15 rows of 28 pixels do not fit into 252, so the vertical bar takes its width from the name.
    EXPECT_TRUE (table.getVerticalScrollBar().isVisible());
    // The name column's 340 is what it gets before the bar; the scroll bar's width and the outline
    // on both sides come off it.
    EXPECT_EQ (table.getHeader().getColumnWidth (BankView::nameColumn),
               340 - f.lookAndFeel.getDefaultScrollbarWidth() - 2 * table.getOutlineThickness());
    // The export button is centred, with 115 + 270 / 2 = 250, half of 500. Its top at 297 is 10
    // below the table's bottom at 287.
    EXPECT_EQ (f.view->getExportButton().getBounds(), juce::Rectangle<int> (115, 297, 270, 40));
}

// The tab, the strip the view draws and the rule at the right make one top edge: an orange
// line along pixel row 11 from the tab's rising end to the right edge, black above it.
TEST (BankViewLayout, TheHeaderLineRunsUnbrokenAcrossTheTop)
{
    ViewFixture f;
    // The snapshot renders the whole view, so painted pixels can be read back.
    const auto image = f.view->createComponentSnapshot (f.view->getLocalBounds());

    // The last column checked is 494, past the table's right edge at 490, so the rule beside the
    // table is checked as well. ASSERT stops at the first bad column rather than flooding the
    // output.
    for (int x = 125; x < 495; ++x)
    {
        SCOPED_TRACE (x);
        const auto line = image.getPixelAt (x, 11);
        // Orange is checked loosely, as strong red with little blue, while rows 6 and 20 must
        // match exactly.
        ASSERT_GT (line.getRed(), 200);
        ASSERT_LT (line.getBlue(), 60);
        ASSERT_EQ (image.getPixelAt (x, 6), juce::Colour (0xff000000));
        ASSERT_EQ (image.getPixelAt (x, 20), juce::Colour (0xff232323)) << "the panel below the line";
    }
}

TEST (BankViewTimeBar, WidthColourAndTooltipFollowTheSixteenSecondLimit)
{
    struct Case
    {
        double seconds;
        int fill;
        const char* tooltip;
        bool red;
    };
    // 151545 + 3 x 461485 frames at 96 kHz: exactly 16 s of frames whose seconds add up to
    // 16.000000000000004, which the service stores and exports.
    const double sixteenOfFrames =
        151545.0 / 96000.0 + 461485.0 / 96000.0 + 461485.0 / 96000.0 + 461485.0 / 96000.0;
    // 12.5 s fills 78 x 12.5 / 16 = 60.9375, which is cut to 60. Anything at or above 16 fills all
    // 78. 0.1 s gives 0.4875, which is cut to 0. -1 s fills nothing yet reports 16 - (-1) = 17
    // remaining. The frame sum, a hair above 16, still counts as within the limit, while one more
    // frame counts as exceeded even though it prints 0.000.
    const Case cases[] = {
        {12.5, 60, "Remaining: 3.500 seconds", false},
        {17.25, 78, "Exceeded: 1.250 seconds", true},
        {16.0, 78, "Remaining: 0.000 seconds", false},
        {sixteenOfFrames, 78, "Remaining: 0.000 seconds", false},
        {sixteenOfFrames + 1.0 / 96000.0, 78, "Exceeded: 0.000 seconds", true},
        {0.0, 0, "Remaining: 16.000 seconds", false},
        {0.1, 0, "Remaining: 15.900 seconds", false},
        {-1.0, 0, "Remaining: 17.000 seconds", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        // The fill is measured against 78 while the image is 80 wide. The checks below read x =
        // fill as the last filled pixel and x = fill + 1 as the first black one.
        EXPECT_EQ (TimeBar::fillWidth (78, c.seconds), c.fill);
        EXPECT_EQ (TimeBar::tooltipFor (c.seconds), juce::String (c.tooltip));

        // The red of an exceeded BANK and the white below the limit, as drawn into the bar.
        juce::Image image (juce::Image::ARGB, 80, 10, true);
        {
            juce::Graphics g (image);
            TimeBar::paint (g, 80, 10, c.seconds, false);
        }
        // A fill of 0 has no filled pixel to read.
        if (c.fill > 0)
        {
            EXPECT_EQ (image.getPixelAt (c.fill, 5), juce::Colour (c.red ? 0xffff0000 : 0xffffffff));
        }
        // A full fill of 78 leaves no inside pixel beyond it.
        if (c.fill < 78)
        {
            EXPECT_EQ (image.getPixelAt (c.fill + 1, 5), juce::Colour (0xff000000))
                << "inside beyond the fill";
        }
    }
}

TEST (BankViewNames, OutsideTheListTheRowsAreEmpty)
{
    ViewFixture f ({{"Kit", 2.0}});

    // -1 and 15 lie just outside rows 0 to 14, and 1000 lies far outside. Each reads as an empty
    // row rather than failing.
    for (int row : {-1, 15, 1000})
    {
        SCOPED_TRACE (row);
        EXPECT_EQ (f.view->getBankName (row), "");
        EXPECT_EQ (f.view->getBankSeconds (row), 0.0);
        EXPECT_TRUE (f.view->isBankEmpty (row));
    }
    EXPECT_EQ (f.view->getBankName (0), "Kit");
    EXPECT_FALSE (f.view->isBankEmpty (0));
}

TEST (BankViewNames, UniqueNamesKeepFortySixCharactersAndCountFromTwo)
{
    const auto sixty = juce::String::repeatedString ("n", 60);
    struct Case
    {
        std::vector<std::pair<juce::String, double>> rows;
        juce::String name;
        juce::String expected;
    };
    // A sixty-character name keeps its first 46 characters, and with (2) added that gives 49,
    // within the 50 the check allows. With (2) taken the count goes on to (3). The empty name is
    // taken by the empty row 0, so it becomes (2). The name given as UTF-8 bytes gets its suffix
    // appended unchanged.
    const Case cases[] = {
        {{{"Drums", 1.0}}, "Drums", "Drums(2)"},
        {{{"Drums", 1.0}, {"Drums(2)", 1.0}}, "Drums", "Drums(3)"},
        {{{sixty, 1.0}}, sixty, sixty.substring (0, 46) + "(2)"},
        {{{"", 0.0}}, "", "(2)"},
        {{{juce::String::fromUTF8 ("\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0"), 1.0}},
         juce::String::fromUTF8 ("\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0"),
         juce::String::fromUTF8 ("\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0(2)")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh fixture per case, since which names count as taken depends on the list.
        ViewFixture f (c.rows);
        EXPECT_EQ (f.view->makeUniqueName (c.name), c.expected);
        EXPECT_LE (f.view->makeUniqueName (c.name).length(), 50);
    }
}

// What pasting and loading a stored BANK send, with the overwrite question switched off.
TEST (BankViewPasteAndLoad, EmptyRowsTakeTheBankAtOnceAndTakenNamesBecomeUnique)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, double>> rows;
        juce::String clipName;
        int row;
        juce::String sentName; // empty: the name the BANK brings along
    };
    // Pasting onto the row that already bears the name sends no name, because that row is the one
    // being replaced. Pasting onto a row holding audio under another name does not send one
    // either. In the third case, Drums(2) sits on row 9.
    const Case cases[] = {
        {"free name onto an empty row", {{"A", 1.0}}, "Kit", 6, ""},
        {"name of another row", {{"", 0.0}, {"Drums", 1.0}}, "Drums", 6, "Drums(2)"},
        {"name of another row, (2) taken too",
         {{"", 0},
          {"Drums", 1},
          {"", 0},
          {"", 0},
          {"", 0},
          {"", 0},
          {"", 0},
          {"", 0},
          {"", 0},
          {"Drums(2)", 1}},
         "Drums",
         6,
         "Drums(3)"},
        {"onto the row that bears the name", {{"", 0}, {"", 0}, {"Kit", 3.0}}, "Kit", 2, ""},
        {"no name while row 0 has none", {{"", 0.0}}, "", 3, "(2)"},
        {"onto a row with audio", {{"", 0}, {"", 0}, {"", 0}, {"Old", 4.0}}, "Kit", 3, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        {
            // Each path gets its own fixture in a block, so the strict mock verifies its
            // expectations when the block ends, before the next path starts. Paste sends pasteBank
            // with a name only when the name had to change.
            ViewFixture f (c.rows);
            if (c.sentName.isEmpty())
                EXPECT_CALL (f.dispatcher, pasteBank (c.row));
            else
                EXPECT_CALL (f.dispatcher, pasteBank (c.row, c.sentName));
            // A first field of 1 gives a clipboard that Ctrl+V pastes, unlike the 2 in
            // AClipboardWithoutABankPastesNothing.
            f.view->clipboardChanged ({1, c.clipName});
            f.view->handleKey (c.row, juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 0));
        }
        {
            ViewFixture f (c.rows);
            // Loading always sends a name: the clip's own name if it is free, otherwise the unique
            // one.
            EXPECT_CALL (f.dispatcher,
                         assignBank (12, c.row, c.sentName.isEmpty() ? c.clipName : c.sentName));
            f.view->loadCollectionBank (12, c.clipName, c.row);
        }
    }
}

TEST (BankViewPasteAndLoad, AClipboardWithoutABankPastesNothing)
{
    ViewFixture f ({{"A", 1.0}});
    // With a first field of 2, Ctrl+V sends nothing, and the strict mock enforces that.
    f.view->clipboardChanged ({2, "Snare"});
    f.view->handleKey (0, juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 0));

    // Copy comes first, then Paste, which is disabled until the clipboard holds a BANK. Only then
    // does its label quote the name.
    const auto menu = f.view->makeRowMenu (0);
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Copy");
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Paste");
    EXPECT_FALSE (items.getItem().isEnabled);

    f.view->clipboardChanged ({1, "Kit"});
    const auto menuWithBank = f.view->makeRowMenu (0);
    juce::PopupMenu::MenuItemIterator withBank (menuWithBank);
    // The first next lands on Copy, the second on Paste.
    withBank.next();
    withBank.next();
    EXPECT_EQ (withBank.getItem().text, "Paste 'Kit'");
    EXPECT_TRUE (withBank.getItem().isEnabled);
}

TEST (BankViewMenu, DeleteIsOfferedOnlyForARowWithANameOrAudio)
{
    // Row 0 has neither a name nor audio, row 1 has a name only and row 2 has audio only.
    ViewFixture f ({{"", 0.0}, {"Kit", 0.0}, {"", 2.0}});

    for (auto [row, enabled] : {std::pair{0, false}, {1, true}, {2, true}})
    {
        SCOPED_TRACE (row);
        const auto menu = f.view->makeRowMenu (row);
        juce::PopupMenu::MenuItemIterator items (menu);
        juce::String texts;
        bool deleteEnabled = false;
        while (items.next())
        {
            texts << items.getItem().text << "|";
            if (items.getItem().text == "Delete")
                deleteEnabled = items.getItem().isEnabled;
        }
        // The empty text between Paste and Delete is the separator, which the iterator reports as
        // an item without text.
        EXPECT_EQ (texts, "Copy|Paste||Delete|Rename|");
        EXPECT_EQ (deleteEnabled, enabled);
    }

    // No dialog and no command for the empty row; the others after the (here silent) question.
    f.view->deleteRow (0);
    EXPECT_CALL (f.dispatcher, deleteBank (2));
    f.view->deleteRow (2);
    // A row outside the list gets an empty menu.
    EXPECT_TRUE (f.view->makeRowMenu (-1).getNumItems() == 0);
}

TEST (BankViewRename, ATakenNameIsRevertedAndEverythingElseIsSent)
{
    const auto sixty = juce::String::repeatedString ("x", 60);
    struct Case
    {
        const char* what;
        juce::String text;
        bool sent;
    };
    // The comparison is case-sensitive, so 'seven' differs from 'Seven' and is sent. Sixty x's are
    // cut to 50, which collide with row 7 once row 7 has been renamed to those 50 x's, so the edit
    // is reverted.
    const Case cases[] = {
        {"name of row 7", "Seven", false},
        {"its own name", "Three", true},
        {"empty", "", true},
        {"other letter case", "seven", true},
        {"cut to 50, then row 7's name", sixty, false},
        {"a new name", "Fresh", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ViewFixture f ({{"", 0}, {"", 0}, {"", 0}, {"Three", 1}, {"", 0}, {"", 0}, {"", 0}, {"Seven", 1}});
        if (juce::String (c.what).startsWith ("cut"))
            f.view->bankNameChanged (7, sixty.substring (0, 50));

        auto* cell =
            dynamic_cast<ui::NameCell*> (f.view->getTable().getCellComponent (BankView::nameColumn, 3));
        ASSERT_NE (cell, nullptr);

        if (c.sent)
            EXPECT_CALL (f.dispatcher, changeBankName (3, c.text));
        // The cell text is set first, as the editor would leave it. nameEdited then either sends
        // the text or restores 'Three'.
        cell->setText (c.text, juce::dontSendNotification);
        f.view->nameEdited (*cell, c.text);

        if (!c.sent)
        {
            EXPECT_EQ (cell->getText(), "Three");
        }
    }
}

TEST (BankViewDrops, OwnRowsSwapAndTheFavouriteFollowsTheDraggedBank)
{
    struct Case
    {
        const char* what;
        juce::String description;
        int onRow;
        int favorite;
        int expectSwapFrom; // -1: nothing sent
        bool favoriteFollows;
    };
    // A description reads 'Bank_', then the source row, a comma and the name, and only the number
    // before the first comma is read. A name with commas therefore still swaps from row 3.
    // Dropping on the source row, or with no number at all, sends nothing. The favourite moves
    // only when the dragged row was the favourite, not when the target is.
    const Case cases[] = {
        {"row 2 onto row 7", "Bank_2,B", 7, 0, 2, false},
        {"the favourite onto row 7", "Bank_2,B", 7, 2, 2, true},
        {"onto the favourite", "Bank_2,B", 7, 7, 2, false},
        {"onto itself", "Bank_2,B", 2, 0, -1, false},
        {"a name with commas", "Bank_3,a,b", 5, 0, 3, false},
        {"no row part", "Bank_", 5, 0, -1, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ViewFixture f ({{"A", 1}, {"B", 1}, {"C", 1}, {"a,b", 1}}, c.favorite);
        auto& table = f.view->getTable();
        // Scrolled to the top, so the row positions used for the drop point line up.
        table.scrollToEnsureRowIsOnscreen (0);

        if (c.expectSwapFrom >= 0)
            EXPECT_CALL (f.dispatcher, swapBank (c.expectSwapFrom, c.onRow));
        if (c.favoriteFollows)
            EXPECT_CALL (f.dispatcher, setFavorite (c.onRow));

        const auto details = f.ownDrop (c.description, c.onRow);
        ASSERT_TRUE (table.isInterestedInDragSource (details));
        table.itemDragEnter (details);
        // While hovering, the table marks the target row, and the drop clears the mark back to -1.
        EXPECT_EQ (table.getDropRow(), c.onRow);
        table.itemDropped (details);
        EXPECT_EQ (table.getDropRow(), -1);
    }
}

TEST (BankViewDrops, StoredBanksLoadByTheirDescriptionAndOthersAreRefused)
{
    struct Case
    {
        juce::String description;
        bool interested;
        int collectionIndex; // -1: nothing sent
        juce::String name;
    };
    // After 'BankCollection_' come the index and a comma, and everything after the first comma is
    // the name. A non-numeric index reads as 0, and a bare prefix is accepted but sends nothing.
    // Any other prefix is refused outright.
    const Case cases[] = {
        {"BankCollection_12,Bass", true, 12, "Bass"},
        {"BankCollection_12,Bass,Live", true, 12, "Bass,Live"},
        {"BankCollection_x,Odd", true, 0, "Odd"},
        {"BankCollection_", true, -1, ""},
        {"Slot_1,Snare", false, -1, ""},
        {"FactorySample", false, -1, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        ViewFixture f;
        auto& table = f.view->getTable();
        const auto details = f.foreignDrop (c.description, 0);
        EXPECT_EQ (table.isInterestedInDragSource (details), c.interested);

        if (!c.interested)
            continue;

        if (c.collectionIndex >= 0)
            EXPECT_CALL (f.dispatcher, assignBank (c.collectionIndex, 0, c.name));
        table.itemDragEnter (details);
        table.itemDropped (details);
    }
}

TEST (BankViewDrops, TheDescriptionCarriesTheSelectedRowAndItsName)
{
    ViewFixture f ({{"A", 1}, {"Kick, Snare", 1}}, 0, 1);
    auto* model = f.view->getTable().getModel();
    juce::SparseSet<int> rows;
    // With no rows selected the description is the bare prefix, the form the drop tests treat as
    // carrying no row.
    EXPECT_EQ (model->getDragSourceDescription (rows).toString(), "Bank_");
    rows.addRange ({1, 2});
    // The name is appended as it stands, commas included, which is why the drop side splits only
    // at the first comma.
    EXPECT_EQ (model->getDragSourceDescription (rows).toString(), "Bank_1,Kick, Snare");
}

TEST (BankViewStar, ClickingTheStarOfAnotherRowAsksOnlyForThatRow)
{
    ViewFixture f ({{"A", 1}}, 2);
    auto* starOfTwo =
        dynamic_cast<juce::Button*> (f.view->getTable().getCellComponent (BankView::favoriteColumn, 2));
    auto* starOfFive =
        dynamic_cast<juce::Button*> (f.view->getTable().getCellComponent (BankView::favoriteColumn, 5));
    ASSERT_NE (starOfTwo, nullptr);
    ASSERT_NE (starOfFive, nullptr);
    EXPECT_TRUE (starOfTwo->getToggleState());
    EXPECT_FALSE (starOfFive->getToggleState());

    // The clicks arrive in order: had the favourite's own star sent anything, the strict mock
    // would fail before the second click's command arrives.
    bool sent = false;
    // The click arrives through the message loop, so the callback flags the send and
    // pumpMessagesUntil waits for it.
    EXPECT_CALL (f.dispatcher, setFavorite (5)).WillOnce ([&sent] (const int&) { sent = true; });
    starOfTwo->triggerClick();
    starOfFive->triggerClick();
    EXPECT_TRUE (glorvak::test::pumpMessagesUntil ([&sent] { return sent; }));
    EXPECT_FALSE (starOfFive->getToggleState()) << "on only when the view model says so";

    // The star turns on only after the view model confirms the new favourite.
    f.view->favoriteBankChanged (5);
    EXPECT_TRUE (starOfFive->getToggleState());
}

TEST (BankViewKeys, CopyRenameAndStarKeysReachTheirRow)
{
    ViewFixture f ({{"A", 1}, {"B", 1}});
    EXPECT_CALL (f.dispatcher, copyBank (1));
    // Ctrl+C copies the row. The Ctrl+Shift+C below must send nothing, as the single copyBank
    // expectation shows.
    f.view->handleKey (1, juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0));
    f.view->handleKey (
        1, juce::KeyPress ('C', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));

    f.view->handleKey (1, juce::KeyPress (juce::KeyPress::F2Key, juce::ModifierKeys::ctrlModifier, 0));
    auto* cell = dynamic_cast<juce::Label*> (f.view->getTable().getCellComponent (BankView::nameColumn, 1));
    ASSERT_NE (cell, nullptr);
    EXPECT_FALSE (cell->isBeingEdited()) << "Ctrl+F2 opens no editor";
    f.view->handleKey (1, juce::KeyPress (juce::KeyPress::F2Key));
    EXPECT_TRUE (cell->isBeingEdited());
    // Closes the editor, discarding its text, so no editor is left open when the fixture is torn
    // down.
    cell->hideEditor (true);
}

TEST (BankViewUpdates, RowUpdatesOutsideTheListAndBeforeTheFirstListChangeNothing)
{
    StrictMock<MockBankDispatcher> dispatcher;
    // This view has no list yet and no fixture, so it gets no look and feel and the question
    // settings are not touched. Row updates are ignored until the first bankListChanged.
    BankView view (&dispatcher);
    view.setBounds (0, 0, 500, 347);
    view.bankChanged (1, "Early", 3.0);
    view.bankNameChanged (1, "Early");
    EXPECT_EQ (view.getBankName (1), "");

    ViewFixture f ({{"A", 1}});
    // Out-of-range indices change no row, so no row ends up named X.
    for (int index : {-1, 15})
    {
        f.view->bankChanged (index, "X", 1.0);
        f.view->bankNameChanged (index, "X");
        f.view->bankTotalTimeChanged (index, 9.0);
    }
    EXPECT_EQ (f.view->findBankByName ("X"), -1);
    f.view->bankTotalTimeChanged (0, 12.5);
    // An in-range total update is stored at once.
    EXPECT_EQ (f.view->getBankSeconds (0), 12.5);
}
} // namespace
