/*
 * Unit tests for the BANK collection page: its counter and rows, reads past the list, proposed
 * names, BANKs dropped from the BANK table, moves of its own rows, the drop-geometry arithmetic,
 * drag descriptions, renames, the row menu and the hover outline. Each test builds a PageFixture,
 * which sets the look-and-feel, makes the page over a strict mock dispatcher and gives it a list.
 * The expectations set on the mock are how a test checks which command the page sends. Drops are
 * played by calling the table's drag-and-drop target methods in the order JUCE uses: interest,
 * enter, move, then dropped.
 */
#include "vantor/browse/BankCollectionPage.h"

#include "common/AppSettingsSingleton.h"
#include "vantor/ui/LookAndFeel.h"
#include "vantor/ui/NameCell.h"
#include "vantor/ui/RowDragDescription.h"
#include "vantor/ui/RowDropGeometry.h"

#include "vantor/browse/MockBrowseDispatcher.h"

#include <gmock/gmock.h>

namespace
{
using namespace vantor;
using browse::BankCollectionItem;
using browse::BankCollectionPage;
using glorvak::test::MockBrowseDispatcher;
using ::testing::StrictMock;
using ui::RowDragDescription;
using ui::RowDropGeometry;
using DragDetails = juce::DragAndDropTarget::SourceDetails;

// The page 384 x 600 over a mocked dispatcher, with the confirmations switched off.
struct PageFixture
{
    explicit PageFixture (std::vector<BankCollectionItem> items = {})
    {
        // Set before the page is made and cleared only after the page is gone (see the
        // destructor), so the page never holds a look-and-feel that is no longer the default.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        page = std::make_unique<BankCollectionPage> (&dispatcher);
        page->setBounds (0, 0, 384, 600);
        // The starting list arrives through bankCollectionChanged, the same call the tests use
        // later to replace the whole list.
        page->bankCollectionChanged (items);
        auto* settings = common::AppSettingsSingleton::getInstance();
        // With both warnings off, an overwrite or a delete goes straight to the dispatcher instead
        // of opening a confirmation box that a unit test could not answer.
        settings->setWarnOverwriting (false);
        settings->setWarnDeleting (false);
    }

    ~PageFixture()
    {
        // The page goes first, while the look-and-feel it was built with is still alive.
        page.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Drag details at x 40 and the given y: the source is the page's own table for a move of its
    // rows, or an unrelated component for a drop from elsewhere.
    DragDetails drop (const juce::String& description, int y, bool own)
    {
        auto& table = page->getTable();
        return DragDetails (description, own ? static_cast<juce::Component*> (&table) : &other, {40, y});
    }

    static std::vector<BankCollectionItem> named (std::initializer_list<const char*> names)
    {
        std::vector<BankCollectionItem> items;
        // Every item gets 1.0 seconds; only the names matter to the tests that use this.
        for (auto* n : names)
            items.push_back ({juce::String::fromUTF8 (n), 1.0});
        return items;
    }

    vantor::LookAndFeel lookAndFeel;
    // Any dispatcher call the test has not expected fails it, so an absent EXPECT_CALL asserts
    // that nothing is sent.
    StrictMock<MockBrowseDispatcher> dispatcher;
    std::unique_ptr<BankCollectionPage> page;
    // A component outside the page, used as the source of drops that come from elsewhere.
    juce::Component other;
};

TEST (BankCollectionPageList, CounterBackgroundAndRowsFollowTheList)
{
    PageFixture f;
    EXPECT_EQ (f.page->getCapacityLabel().getText(), "0/100");
    // An empty list leaves the table's background transparent; the first row makes it opaque.
    EXPECT_FALSE (f.page->getTable().findColour (juce::ListBox::backgroundColourId).isOpaque());

    f.page->bankCollectionChanged (PageFixture::named ({"Kit"}));
    EXPECT_EQ (f.page->getCapacityLabel().getText(), "1/100");
    EXPECT_TRUE (f.page->getTable().findColour (juce::ListBox::backgroundColourId).isOpaque());
    EXPECT_EQ (f.page->getTable().getNumRows(), 1);

    // Single-row updates outside the list are ignored; inside they replace the row.
    f.page->bankCollectionItemChanged (1, "X", 2.0);
    f.page->bankCollectionItemRenamed (-1, "X");
    // Changed replaces both the name and the seconds, Renamed then only the name; the counter
    // stays at 1/100 because no row was added.
    f.page->bankCollectionItemChanged (0, "Bass", 16.5);
    f.page->bankCollectionItemRenamed (0, "Bass 2");
    EXPECT_EQ (f.page->getItemName (0), "Bass 2");
    EXPECT_EQ (f.page->getItemSeconds (0), 16.5);
    EXPECT_EQ (f.page->getCapacityLabel().getText(), "1/100");
}

TEST (BankCollectionPageList, ReadingOutsideTheListGivesNothingInsteadOfThrowing)
{
    // Declared first, so it is destroyed last: its look-and-feel stays the default while the bare
    // page below exists.
    PageFixture before;
    StrictMock<MockBrowseDispatcher> dispatcher;
    BankCollectionPage empty (&dispatcher);
    EXPECT_EQ (empty.getItemName (0), "");
    EXPECT_EQ (empty.findRowByName (""), -1);

    PageFixture f (PageFixture::named ({"A", "B"}));
    // Before the list, one past its end, and far past it.
    for (int row : {-1, 2, 100})
    {
        SCOPED_TRACE (row);
        EXPECT_NO_THROW (EXPECT_EQ (f.page->getItemName (row), ""));
        EXPECT_NO_THROW (EXPECT_EQ (f.page->getItemSeconds (row), 0.0));
    }
}

TEST (BankCollectionPageNames, ProposalsKeepFortySixCharactersAndStartWithTheFreeBase)
{
    const auto sixty = juce::String::repeatedString ("k", 60);
    struct Case
    {
        std::vector<BankCollectionItem> items;
        juce::String name;
        juce::String expected;
    };
    // Worked cases: an empty name starts from "Untitled BANK"; a taken name gets "(2)", or "(3)"
    // when "(2)" is taken too; a 60-character name is cut to 46, and when that cut is taken the
    // suffix follows it, giving 49 characters.
    const Case cases[] = {
        {{}, "", "Untitled BANK"},
        {PageFixture::named ({"Untitled BANK"}), "", "Untitled BANK(2)"},
        {PageFixture::named ({"Kit"}), "Kit", "Kit(2)"},
        {PageFixture::named ({"Kit", "Kit(2)"}), "Kit", "Kit(3)"},
        {{{sixty, 1.0}}, sixty, sixty.substring (0, 46)},
        {{{sixty, 1.0}, {sixty.substring (0, 46), 1.0}}, sixty, sixty.substring (0, 46) + "(2)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " -> " + c.expected);
        PageFixture f (c.items);
        EXPECT_EQ (f.page->makeUniqueName (c.name), c.expected);
    }
}

TEST (BankCollectionPageStore, ADroppedBankIsStoredByItsName)
{
    // "Kit" is row 5, so a dropped BANK named Kit targets that row.
    PageFixture f (PageFixture::named ({"A", "B", "C", "D", "E", "Kit"}));
    auto& table = f.page->getTable();

    struct Case
    {
        juce::String description;
        std::function<void (MockBrowseDispatcher&)> expect;
    };
    // "Bank_3,Kit" matches row 5 and becomes overwriteBank (3, 5). "Bank_" has no row and "Slot_"
    // is not a BANK, so neither may reach the dispatcher.
    const Case cases[] = {
        {"Bank_3,Fresh", [] (MockBrowseDispatcher& d) { EXPECT_CALL (d, saveBank (3)); }},
        // Same name, no overwrite warning: overwritten at once.
        {"Bank_3,Kit", [] (MockBrowseDispatcher& d) { EXPECT_CALL (d, overwriteBank (3, 5)); }},
        // A name with commas arrives whole.
        {"Bank_4,a,b", [] (MockBrowseDispatcher& d) { EXPECT_CALL (d, saveBank (4)); }},
        {"Bank_", [] (MockBrowseDispatcher&) {}},
        {"Slot_1,Snare", [] (MockBrowseDispatcher&) {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        c.expect (f.dispatcher);
        const auto details = f.drop (c.description, 60, false);
        // Enter and drop are sent only when the table accepts the source, as JUCE's container
        // does.
        if (table.isInterestedInDragSource (details))
        {
            table.itemDragEnter (details);
            table.itemDropped (details);
        }
        ::testing::Mock::VerifyAndClearExpectations (&f.dispatcher);
    }
}

TEST (BankCollectionPageMove, OwnRowsMoveToTheNearestBoundary)
{
    PageFixture f (PageFixture::named ({"A", "B", "C", "D"}));
    auto& table = f.page->getTable();
    // Rows are 28 pixels high and counted from the top of the table's viewport.
    const int top = table.getViewport()->getY();

    struct Case
    {
        const char* what;
        int y;
        int insertion;
        bool moves;
    };
    // Worked cases: top + 82 is 2 pixels above boundary 3, giving 3; top + 59 is 3 pixels below
    // row 2's top, giving boundary 2, where row 2 already sits, so nothing is sent; far below the
    // last row gives 4, the end; top + 1 gives 0.
    const Case cases[] = {
        {"row 2 onto the boundary of rows 2 and 3", top + 3 * 28 - 2, 3, true},
        {"row 2 onto its own top boundary", top + 2 * 28 + 3, 2, false},
        {"below the last row", top + 4 * 28 + 40, 4, true},
        {"onto the very top", top + 1, 0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // With no expectation set, the strict mock fails the case if a move is sent anyway.
        if (c.moves)
            EXPECT_CALL (f.dispatcher, moveBank (2, c.insertion));

        const auto details = f.drop ("BankCollection_2,C", c.y, true);
        table.itemDragEnter (details);
        table.itemDragMove (details);
        EXPECT_EQ (table.getInsertionRow(), c.insertion);
        table.itemDropped (details);
        // The drop clears the insertion marker, so no line stays drawn afterwards.
        EXPECT_EQ (table.getInsertionRow(), -1);
        ::testing::Mock::VerifyAndClearExpectations (&f.dispatcher);
    }
}

TEST (BankCollectionPageMove, RowArithmeticOfTheDropGeometry)
{
    struct Case
    {
        int x, y, scroll, rows;
        int under, boundary;
        bool inner;
    };
    // A table 300 x 200, rows of 28 starting at the top, 5 rows unless said otherwise.
    const Case cases[] = {
        {10, 0, 0, 5, 0, 0, false},    {10, 13, 0, 5, 0, 0, false},   {10, 14, 0, 5, 0, 1, true},
        {10, 55, 0, 5, 1, 2, true},    {10, 139, 0, 5, 4, 5, true},   {10, 150, 0, 5, -1, 5, true},
        {10, 190, 0, 5, -1, 5, false}, {-1, 50, 0, 5, -1, -1, false}, {300, 50, 0, 5, -1, -1, false},
        {10, 10, 56, 9, 2, 2, false},  {10, 20, 56, 9, 2, 3, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y) + " scrolled " + juce::String (c.scroll));
        // Worked: y 55 is row 1 (55 / 28 is about 1.96) and nearer boundary 2. y 150 is past the
        // five rows (140 pixels), so no row is under it but the boundary is 5. Scrolled 56, y 20
        // is content 76, row 2, nearer boundary 3. x -1 and x 300 fall outside the width and give
        // -1 for both. y 13 and y 190 lie outside the inner band; y 14 and y 150 lie inside it.
        RowDropGeometry g;
        g.x = c.x;
        g.y = c.y;
        g.width = 300;
        g.height = 200;
        g.scrollY = c.scroll;
        g.rowHeight = 28;
        g.numRows = c.rows;
        EXPECT_EQ (g.rowUnderPointer(), c.under);
        EXPECT_EQ (g.nearestBoundary(), c.boundary);
        EXPECT_EQ (g.isInInnerBand(), c.inner);
    }
}

TEST (BankCollectionPageMove, DescriptionsSplitAtTheFirstCommaOnly)
{
    struct Case
    {
        juce::var description;
        const char* prefix;
        bool read;
        int row;
        const char* name;
    };
    // The row is what comes between the prefix and the first comma, the name is everything after
    // it. "Bank_x,Odd" still reads, with row 0; without a comma, with another prefix or with a
    // non-string value, the read fails.
    const Case cases[] = {
        {"Bank_3,Kit", "Bank_", true, 3, "Kit"},
        {"Bank_3,a,b", "Bank_", true, 3, "a,b"},
        {"Bank_3,", "Bank_", true, 3, ""},
        {"Bank_x,Odd", "Bank_", true, 0, "Odd"},
        {"Bank_", "Bank_", false, -1, ""},
        {"Bank_3", "Bank_", false, -1, ""},
        {"BankCollection_12,Bass", "Bank_", false, -1, ""}, // not a BANK row of the BANK table
        {"BankCollection_12,Bass", "BankCollection_", true, 12, "Bass"},
        {"Slot_1,a", "Bank_", false, -1, ""},
        {juce::var (12), "Bank_", false, -1, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description.toString());
        RowDragDescription d;
        EXPECT_EQ (RowDragDescription::read (c.description, c.prefix, d), c.read);
        if (c.read)
        {
            EXPECT_EQ (d.row, c.row);
            EXPECT_EQ (d.name, c.name);
        }
    }
    // The name is joined unescaped; a negative row gives the bare prefix, which read then refuses.
    EXPECT_EQ (RowDragDescription::make ("BankCollection_", 4, "a,b"), "BankCollection_4,a,b");
    EXPECT_EQ (RowDragDescription::make ("BankCollection_", -1, "x"), "BankCollection_");
}

TEST (BankCollectionPageRename, EmptyAndTakenNamesSnapBack)
{
    const auto sixty = juce::String::repeatedString ("z", 60);
    struct Case
    {
        const char* what;
        juce::String text;
        bool sent;
    };
    // The name check is case-sensitive ("bass" passes, "Bass" is taken). A 60-character name is
    // cut to 50 and then equals row 2's name.
    const Case cases[] = {
        {"another row's name", "Bass", false},
        {"empty", "", false},
        {"other letter case", "bass", true},
        {"its own name", "Kit", true},
        {"cut to 50, then another row's name", sixty, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh page for each case, so a rename or a restored text cannot leak into the next.
        PageFixture f ({{"Kit", 1.0}, {"Bass", 2.0}, {sixty.substring (0, 50), 3.0}});
        auto* cell = dynamic_cast<ui::NameCell*> (
            f.page->getTable().getCellComponent (BankCollectionPage::nameColumn, 0));
        ASSERT_NE (cell, nullptr);

        if (c.sent)
            EXPECT_CALL (f.dispatcher, renameBank (0, c.text));
        // The text is set silently and nameEdited is called directly, so the rename command is the
        // only dispatcher call; a refused name must put "Kit" back into the cell.
        cell->setText (c.text, juce::dontSendNotification);
        f.page->nameEdited (*cell, c.text);

        if (!c.sent)
        {
            EXPECT_EQ (cell->getText(), "Kit");
        }
    }
}

TEST (BankCollectionPageMenu, TheMenuOffersDeleteAndRenameForARowOnly)
{
    PageFixture f (PageFixture::named ({"Kit"}));
    // Row -1, a click on no row, gets an empty menu.
    EXPECT_EQ (f.page->makeRowMenu (-1).getNumItems(), 0);
    const auto menu = f.page->makeRowMenu (0);
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::String texts;
    while (items.next())
        texts << items.getItem().text << "|";
    EXPECT_EQ (texts, "Delete|Rename|");

    EXPECT_CALL (f.dispatcher, deleteBank (0));
    f.page->deleteRow (0);
    // If this reached the dispatcher, the strict mock would fail the test.
    f.page->deleteRow (1); // outside the list: nothing
}

TEST (BankCollectionPageDrag, TheDescriptionCarriesTheSelectedRowAndItsName)
{
    PageFixture f (PageFixture::named ({"A", "Kick, Snare"}));
    auto* model = f.page->getTable().getModel();
    juce::SparseSet<int> rows;
    // An empty selection gives the bare prefix; a name containing a comma is kept whole, since
    // read splits only at the first comma.
    EXPECT_EQ (model->getDragSourceDescription (rows).toString(), "BankCollection_");
    rows.addRange ({1, 2});
    EXPECT_EQ (model->getDragSourceDescription (rows).toString(), "BankCollection_1,Kick, Snare");
}

TEST (BankCollectionPageDrag, ABankHoveringLightsTheOutlineUntilItLeaves)
{
    PageFixture f;
    auto& table = f.page->getTable();
    const auto details = f.drop ("Bank_1,Kit", 60, false);
    table.itemDragEnter (details);
    EXPECT_EQ (table.findColour (juce::ListBox::outlineColourId),
               f.lookAndFeel.findColour (juce::TreeView::selectedItemBackgroundColourId));
    // Dropping a BANK is not a move, so no insertion row is shown while it hovers.
    EXPECT_EQ (table.getInsertionRow(), -1);
    table.itemDragExit (details);
    // Leaving restores the fixed outline colour.
    EXPECT_EQ (table.findColour (juce::ListBox::outlineColourId), juce::Colour (0xff333333));
}
} // namespace
