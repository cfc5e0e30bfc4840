/*
 * Shows the stored BANK collection as a two-column table and turns the user's actions into
 * dispatcher calls. The view model pushes whole lists and single-row changes into the
 * BrowseObserver overrides, which keep the page's own copy of the items and a row count. The
 * nested table model reads only that copy to draw name and time cells. Drops from the BANK table,
 * key presses, row moves and menu requests arrive through callbacks set on the
 * DraggableTableListBox in the constructor. Renames, saves, overwrites, moves and deletions leave
 * through the dispatcher and change the table only when the view model reports back.
 */
#include "vantor/browse/BankCollectionPage.h"

#include "vantor/dataset/BankNames.h"
#include "vantor/ui/DialogHelper.h"
#include "vantor/ui/IconSvgs.h"
#include "vantor/ui/NameCell.h"
#include "vantor/ui/TableRows.h"

namespace vantor::browse
{
using dataset::BankNames;

//==============================================================================
class BankCollectionPage::TableListBoxModel : public juce::TableListBoxModel
{
public:
    explicit TableListBoxModel (BankCollectionPage& ownerPage)
        : page (ownerPage)
    {
    }

    // count is set only by bankCollectionChanged; single-item updates never change the number of
    // rows.
    int getNumRows() override { return page.count; }

    // Draws the striped background, then a one-pixel insertion line in the selection colour. The
    // line goes at the top of the row whose index equals the insertion row. When the insertion row
    // equals the row count, meaning a drop after the last row, it goes at the bottom of the last
    // row instead. Example: with 3 rows and insertion row 3, only row 2 gets a line, at y = height
    // - 1.
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool isSelected) override
    {
        auto& laf = page.getLookAndFeel();
        const auto selected = laf.findColour (juce::TreeView::selectedItemBackgroundColourId);
        // Falls back to a fixed colour when the look and feel specifies no odd-row colour.
        const auto odd = laf.isColourSpecified (juce::TreeView::oddItemsColourId)
                             ? laf.findColour (juce::TreeView::oddItemsColourId)
                             : juce::Colour (0xff000000);

        ui::TableRows::fillRowBackground (g, *page.table, row, isSelected, selected, odd);

        const auto insertionRow = page.table->getInsertionRow();
        g.setColour (selected);

        if (row == insertionRow && width > 0)
            g.fillRect (0, 0, width, 1);
        else if (insertionRow == getNumRows() && row == getNumRows() - 1 && width > 0)
            g.fillRect (0, height - 1, width, 1);
    }

    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}

    // Cells are built as components. The time column gets a TimeColumnCustomComponent and the name
    // column a NameCell wired to nameEdited. Each refresh points the cell at its current row.
    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                              juce::Component* existing) override
    {
        if (columnId == timeColumn)
        {
            auto* cell = ui::TableRows::reuseCell<TimeColumnCustomComponent> (
                existing, [this] { return new TimeColumnCustomComponent (page, page.table.get()); });
            cell->setRow (row);
            return cell;
        }

        if (columnId == nameColumn)
        {
            auto* cell = ui::NameCell::reuse (existing, *page.table,
                                              [p = &page] (ui::NameCell& n, const juce::String& t)
                                              { p->nameEdited (n, t); });
            // The name and selection state are pushed on every refresh, so a scrolled or
            // reselected cell shows the current copy.
            cell->showRow (row, page.getItemName (row), isRowSelected);
            return cell;
        }

        // An unknown column must not keep a component, so any existing one is deleted before
        // returning none.
        delete existing;
        return nullptr;
    }

    // The name column fills the table width minus both outlines, the scrollbar and the 80-pixel
    // time column. Example: width 300, outline 1, scrollbar 8 gives 300 - 2 - 8 - 80 = 210. Every
    // other column answers 0, which means no auto size.
    int getColumnAutoSizeWidth (int columnId) override
    {
        if (columnId != nameColumn)
            return 0;

        return page.table->getWidth() - 2 * page.table->getOutlineThickness() -
               page.getLookAndFeel().getDefaultScrollbarWidth() - 80;
    }

    // deleteRow asks for confirmation before anything is sent to the dispatcher.
    void deleteKeyPressed (int row) override { page.deleteRow (row); }

    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override
    {
        // Marked with the collection prefix and the name column, so the table tells its own rows
        // apart from dropped BANK rows.
        return ui::TableRows::dragDescription (*page.table, ui::dragprefix::bankCollection, nameColumn,
                                               selectedRows);
    }

private:
    BankCollectionPage& page;
};

//==============================================================================
BankCollectionPage::TimeColumnCustomComponent::TimeColumnCustomComponent (BankCollectionPage& page,
                                                                          juce::Component* tableToUse)
    : ui::TimeCell (
          tableToUse, [&page] (int row) { return page.getItemSeconds (row); }, true)
{
}

//==============================================================================
BankCollectionPage::BankCollectionPage (IBrowseCommandDispatcher* dispatcherToUse)
    : dispatcher (dispatcherToUse)
{
    // Shows "count/maxBanks" and is rewritten on every full list.
    capacityLabel = std::make_unique<juce::Label> ("capacityLabel", "");
    addAndMakeVisible (*capacityLabel);
    capacityLabel->setJustificationType (juce::Justification::centredLeft);
    capacityLabel->setColour (juce::Label::textColourId, juce::Colour (0xff999999));
    capacityLabel->setFont (juce::Font (12.0f, juce::Font::plain));

    table = std::make_unique<DraggableTableListBox>();
    addAndMakeVisible (*table);

    tableModel = std::make_unique<TableListBoxModel> (*this);
    table->setModel (tableModel.get());

    auto& header = table->getHeader();
    // The header is hidden below; the name column's real width is set in resized() from
    // getColumnAutoSizeWidth.
    header.addColumn ({}, nameColumn, 30, 30, -1,
                      juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable);
    header.addColumn ({}, timeColumn, 80, 80, -1, juce::TableHeaderComponent::visible);
    table->setHeaderHeight (0);
    table->setRowHeight (28);
    table->updateContent();

    // A reorder is only requested here; the rows move when the view model sends the new list.
    table->onRowMoved = [this] (int from, int to) { dispatcher->moveBank (from, to); };
    // A BANK row dropped from the BANK table, with its index and name, is stored through
    // saveDroppedBank.
    table->onBankDropped = [this] (const int& bankIndex, const juce::String& name)
    { saveDroppedBank (bankIndex, name); };
    table->onKeyPressed = [this] (int row, const juce::KeyPress& key) { handleKey (row, key); };
    table->onRowMenuRequested = [this] (int row) { showRowMenu (row); };

    // Starts transparent so paint() shows the drop hint until a non-empty list arrives.
    table->setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));

    titleImage = ui::IconSvgs::createDrawable (ui::IconSvgs::Id::bankCollectionTitle);
    // Shows 0 of maxBanks before the first list.
    capacityLabel->setText (juce::String::formatted ("%d/%d", 0, maxBanks), juce::dontSendNotification);
}

BankCollectionPage::~BankCollectionPage()
{
    // tableModel is destroyed before table, so the table is detached from the model first and
    // never calls into a destroyed model.
    table->setModel (nullptr);
}

//==============================================================================
void BankCollectionPage::applyBackgroundRule()
{
    // Uses an opaque look-and-feel background when rows exist and a colour with zero alpha when
    // empty. paint() tests that opacity to decide whether to draw "Drop BANK here".
    table->setColour (juce::ListBox::backgroundColourId,
                      table->getNumRows() > 0
                          ? getLookAndFeel().findColour (juce::ListBox::backgroundColourId)
                          : juce::Colour (0x00000000));
    repaint();
}

void BankCollectionPage::bankCollectionChanged (const std::vector<BankCollectionItem>& newItems)
{
    JUCE_ASSERT_MESSAGE_THREAD
    count = (int)newItems.size();
    // Replaces the copy wholesale; the reported vector is copied and not kept.
    items = std::make_unique<std::vector<BankCollectionItem>> (newItems);
    table->updateContent();
    applyBackgroundRule();
    capacityLabel->setText (juce::String::formatted ("%d/%d", count, maxBanks), juce::dontSendNotification);
}

void BankCollectionPage::bankCollectionItemChanged (int index, const juce::String& name, double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (items == nullptr || (size_t)index >= items->size())
        return;

    (*items)[(size_t)index] = {name, seconds};
    table->updateContent();
    table->repaint();
    applyBackgroundRule();
}

void BankCollectionPage::bankCollectionItemRenamed (int index, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (items == nullptr || (size_t)index >= items->size())
        return;

    (*items)[(size_t)index].name = name;
    // Only the name changes; the time and count stay as they were.
    table->updateContent();
}

void BankCollectionPage::bankCollectionItemSelected (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    table->selectRow (index);
}

//==============================================================================
juce::String BankCollectionPage::getItemName (int row) const
{
    // Same range guard as the updates, so a negative row also gives the empty name.
    if (items == nullptr || (size_t)row >= items->size())
        return {};

    return (*items)[(size_t)row].name;
}

double BankCollectionPage::getItemSeconds (int row) const
{
    if (items == nullptr || (size_t)row >= items->size())
        return 0.0;

    return (*items)[(size_t)row].seconds;
}

// Exact comparison, first match wins; -1 when nothing matches or before the first list.
int BankCollectionPage::findRowByName (const juce::String& name) const
{
    if (items == nullptr)
        return -1;

    for (size_t i = 0; i < items->size(); ++i)
        if ((*items)[i].name == name)
            return (int)i;

    return -1;
}

bool BankCollectionPage::isNameUsedByOtherRow (int row, const juce::String& name) const
{
    if (items == nullptr)
        return false;

    // The row's own entry is skipped, so keeping a name unchanged is never a clash.
    for (size_t i = 0; i < items->size(); ++i)
        if ((int)i != row && (*items)[i].name == name)
            return true;

    return false;
}

juce::String BankCollectionPage::makeUniqueName (const juce::String& name) const
{
    // An empty name starts from "Untitled BANK". The predicate marks any candidate already present
    // in the copy as taken.
    return BankNames::makeUnique (
        name.isEmpty() ? TRANS ("Untitled BANK") : name,
        [this] (const juce::String& candidate) { return findRowByName (candidate) >= 0; }, true);
}

//==============================================================================
void BankCollectionPage::renameRow (int row, const juce::String& name)
{
    // No local change; the new name shows only after bankCollectionItemRenamed.
    dispatcher->renameBank (row, name);
}

void BankCollectionPage::nameEdited (ui::NameCell& cell, const juce::String& text)
{
    const auto row = cell.getRow();

    // The service keeps the first 50 code points: a name that becomes another row's name once
    // cut is refused here like an exact match.
    if (text.isEmpty() || isNameUsedByOtherRow (row, BankNames::asStored (text)))
    {
        cell.setText (getItemName (row), juce::dontSendNotification);
        return;
    }

    renameRow (row, text);
}

// Takes one of three paths. A nameless BANK opens Save As with a unique untitled name. An unused
// name is saved directly. A name already stored offers overwriting that row or choosing another
// name.
void BankCollectionPage::saveDroppedBank (int bankIndex, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Component::SafePointer<BankCollectionPage> self (this);
    auto onNewName = [self, bankIndex] (const juce::String& newName)
    {
        if (self == nullptr)
            return true;

        if (self->findRowByName (newName) >= 0)
            return false;

        self->dispatcher->saveBankAs (bankIndex, newName);
        return true;
    };

    if (name.isEmpty())
    {
        ui::DialogHelper::showSaveAsDialog (makeUniqueName ({}), onNewName);
        return;
    }

    const auto found = findRowByName (name);

    if (found < 0)
    {
        dispatcher->saveBank (bankIndex);
        return;
    }

    // found is the row index captured now, and the overwrite request targets it.
    ui::DialogHelper::resolveSameNameBank (
        ui::TableRows::whileAlive<BankCollectionPage> (*this, [bankIndex, found] (BankCollectionPage& p)
                                                       { p.dispatcher->overwriteBank (bankIndex, found); }),
        makeUniqueName (name), onNewName);
}

void BankCollectionPage::deleteRow (int row)
{
    // Checked against count, so an out-of-range row opens no dialog.
    if (row < 0 || row >= count)
        return;

    ui::DialogHelper::confirmDeleteCollectionBank (
        getItemName (row), ui::TableRows::whileAlive<BankCollectionPage> (
                               *this, [row] (BankCollectionPage& p) { p.dispatcher->deleteBank (row); }));
}

void BankCollectionPage::editRowName (int row)
{
    ui::TableRows::showNameEditor (*table, nameColumn, row);
}

void BankCollectionPage::handleKey (int row, const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only a plain F2 on a real row starts editing; F2 with Shift, Ctrl or Alt is ignored.
    if (key.getKeyCode() == juce::KeyPress::F2Key && !mods.isShiftDown() && !mods.isCtrlDown() &&
        !mods.isAltDown() && row >= 0)
        editRowName (row);
}

juce::PopupMenu BankCollectionPage::makeRowMenu (int row)
{
    juce::PopupMenu menu;

    // A click outside the rows gives an empty menu.
    if (row < 0)
        return menu;

    ui::TableRows::addItem<BankCollectionPage> (menu, TRANS ("Delete"), true, *this,
                                                [row] (BankCollectionPage& p) { p.deleteRow (row); });
    // Rename is enabled only when canEditName allows it for the row; Delete is always enabled.
    ui::TableRows::addItem<BankCollectionPage> (menu, TRANS ("Rename"),
                                                ui::TableRows::canEditName (*table, nameColumn, row), *this,
                                                [row] (BankCollectionPage& p) { p.editRowName (row); });
    return menu;
}

void BankCollectionPage::showRowMenu (int row)
{
    ui::TableRows::showMenu (makeRowMenu (row));
}

//==============================================================================
void BankCollectionPage::resized()
{
    // The label starts 142 pixels in, beside the title image, and the table fills everything below
    // a 30-pixel band. jmax keeps sizes from going negative on a tiny page.
    capacityLabel->setBounds (142, 0, juce::jmax (0, getWidth() - 142), 24);
    table->setBounds (0, 30, getWidth(), juce::jmax (0, getHeight() - 30));

    // The name column is re-fitted after every resize; a width of 0 or less leaves it as it is.
    if (const auto width = tableModel->getColumnAutoSizeWidth (nameColumn); width > 0)
        table->getHeader().setColumnWidth (nameColumn, width);
}

void BankCollectionPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));

    // A background that is not opaque means the collection is empty, which is when the hint is
    // drawn.
    if (!table->findColour (juce::ListBox::backgroundColourId).isOpaque())
    {
        g.setColour (juce::Colour (0xff555555));
        g.drawText (TRANS ("Drop BANK here"), table->getBounds(), juce::Justification::centred, true);
    }

    if (titleImage != nullptr)
        titleImage->drawAt (g, 0.0f, 5.0f, 1.0f);
}
} // namespace vantor::browse
