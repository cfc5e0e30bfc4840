/*
 * Shows the bank list as a four-column table (favorite star, number, name, total time) with an
 * EXPORT button below. The view keeps its own copy of the view model's BankListState, replaced
 * whole by bankListChanged and patched row by row by the other listener calls; the table model and
 * its cells read only that copy. Every user action, whether select, rename, favorite, copy, paste,
 * move, delete, load from the collection or export, goes out through the dispatcher instead of
 * changing the copy. Paste and collection loads ask before overwriting a non-empty bank and make a
 * unique name when another row already has it.
 */
#include "vantor/bank/BankView.h"

#include "vantor/bank/viewmodel/BankViewModel.h"
#include "vantor/dataset/BankNames.h"
#include "vantor/ui/DialogHelper.h"
#include "vantor/ui/IconSvgs.h"
#include "vantor/ui/NameCell.h"
#include "vantor/ui/PadLook.h"
#include "vantor/ui/TableRows.h"
#include "vantor/ui/TimeCell.h"

namespace vantor::bank
{
using dataset::BankNames;
using ui::IconSvgs;
using ui::NameCell;

namespace
{
// Casting to unsigned folds the negative check into one compare: -1 becomes a huge value, so only
// 0 to numRows - 1 pass.
bool isRowIndex (int row)
{
    return (unsigned)row < (unsigned)BankView::numRows;
}

std::unique_ptr<juce::Drawable> starWithOutline (const char* colour)
{
    // Recolours the off star by replacing its #555555 text with the given colour; if the result
    // does not parse, that button state gets no image.
    const auto svg = IconSvgs::get (IconSvgs::Id::favoriteOff).replace ("#555555", colour);

    if (auto xml = juce::XmlDocument::parse (svg))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}
} // namespace

//==============================================================================
class BankView::FavoriteColumnCustomComponent : public juce::DrawableButton
{
public:
    // Shows the off star plain, lighter when hovered and when pressed, and the on star when
    // toggled; it takes no keyboard focus, so keys stay with the table.
    explicit FavoriteColumnCustomComponent (BankView& ownerView)
        : juce::DrawableButton ({}, juce::DrawableButton::ImageOnButtonBackgroundOriginalSize)
        , view (ownerView)
        , offImage (IconSvgs::createDrawable (IconSvgs::Id::favoriteOff))
        , offOverImage (starWithOutline ("#5D5D5D"))
        , offDownImage (starWithOutline ("#717171"))
        , onImage (IconSvgs::createDrawable (IconSvgs::Id::favoriteOn))
    {
        setImages (offImage.get(), offOverImage.get(), offDownImage.get(), nullptr, onImage.get());
        setWantsKeyboardFocus (false);
    }

    void clicked() override
    {
        // Clicking the current favorite does nothing; the star turns on only when the table
        // refreshes after favoriteBankChanged reports the new favorite.
        if (!getToggleState())
            view.dispatcher->setFavorite (row);
    }

    // Set on every refresh, because the table hands the same cell to other rows.
    int row = -1;

private:
    BankView& view;
    std::unique_ptr<juce::Drawable> offImage, offOverImage, offDownImage, onImage;
};

class BankView::NumberColumnCustomComponent : public ui::ColumnCustomComponent
{
public:
    NumberColumnCustomComponent (BankView& ownerView, juce::Component* tableToUse)
        : ui::ColumnCustomComponent (tableToUse)
        , view (ownerView)
        , font (14.0f, juce::Font::plain)
    {
    }

    void resized() override { getContent().setBounds (getLocalBounds()); }

    void paint (juce::Graphics& g) override
    {
        g.setFont (font);
        g.setColour (juce::Colour (0xff232323));
        // The rectangle starts at y -1 and is 2 pixels taller than the cell, so only its side
        // lines show and stacked rows never draw a doubled horizontal line.
        g.drawRect (juce::Rectangle<int> (0, -1, juce::jmax (0, getWidth()), juce::jmax (0, getHeight() + 2)),
                    1);
        g.setColour (view.getLookAndFeel().findColour (juce::ListBox::textColourId));
        // Rows are shown numbered from 1.
        g.drawText (juce::String (getRow() + 1), getLocalBounds(), juce::Justification::centred, true);
    }

private:
    BankView& view;
    juce::Font font;
};

class BankView::TimeColumnCustomComponent : public ui::TimeCell
{
public:
    // The cell asks the view for each row's seconds; the view owns the table and so outlives the
    // cell.
    TimeColumnCustomComponent (BankView& view, juce::Component* tableToUse)
        : ui::TimeCell (
              tableToUse, [&view] (int row) { return view.getBankSeconds (row); }, false)
    {
    }
};

class BankView::ExportButton : public juce::Button
{
public:
    ExportButton()
        : juce::Button ("exportButton")
        , image (IconSvgs::createDrawable (IconSvgs::Id::exportButton))
    {
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto w = getWidth(), h = getHeight();
        const auto adjust = [&] (juce::Colour c)
        { return ui::PadLook::adjust (c, *this, highlighted, down); };

        // Dark outer ring, a lighter inner ring, then a vertical gradient fill; adjust shifts each
        // colour for hover and press.
        g.setColour (juce::Colour (0xff000000));
        g.drawRoundedRectangle (1.0f, 1.0f, (float)juce::jmax (0, w - 2), (float)juce::jmax (0, h - 2), 5.0f,
                                2.0f);

        const juce::Rectangle<float> inner (2.0f, 2.0f, (float)juce::jmax (0, w - 4),
                                            (float)juce::jmax (0, h - 4));
        g.setColour (adjust (juce::Colour (0xff4b4b4b)));
        g.drawRoundedRectangle (inner, 4.0f, 2.0f);

        g.setGradientFill (juce::ColourGradient::vertical (adjust (juce::Colour (0xff424242)), 0.0f,
                                                           adjust (juce::Colour (0xff232323)), (float)h));
        g.fillRoundedRectangle (inner, 4.0f);

        // The image is centred for a 96 by 24 size, so in a 270 by 40 button it is drawn at 87, 8,
        // and at half opacity when disabled.
        if (image != nullptr)
            image->drawAt (g, (float)((w - 96) / 2), (float)((h - 24) / 2), isEnabled() ? 1.0f : 0.5f);
    }

private:
    std::unique_ptr<juce::Drawable> image;
};

//==============================================================================
class BankView::TableListBoxModel : public juce::TableListBoxModel
{
public:
    explicit TableListBoxModel (BankView& ownerView)
        : view (ownerView)
    {
    }

    int getNumRows() override { return numRows; }

    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool isSelected) override
    {
        auto& laf = view.getLookAndFeel();
        const auto selected = laf.findColour (juce::TreeView::selectedItemBackgroundColourId);

        ui::TableRows::fillRowBackground (g, *view.table, row, isSelected, selected,
                                          laf.findColour (juce::TreeView::oddItemsColourId));

        // The row a drag would land on gets a one-pixel outline in the selection colour.
        if (row == view.table->getDropRow())
        {
            g.setColour (selected);
            g.drawRect (0, 0, width, height, 1);
        }
    }

    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}

    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                              juce::Component* existing) override
    {
        switch (columnId)
        {
            case favoriteColumn:
            {
                auto* cell = ui::TableRows::reuseCell<FavoriteColumnCustomComponent> (
                    existing, [this] { return new FavoriteColumnCustomComponent (view); });
                // Row and star state are set on every call, since a reused cell may come from
                // another row.
                cell->row = row;
                cell->setToggleState (view.isFavorite (row), juce::dontSendNotification);
                cell->setTooltip (TRANS ("Set as FAVORITE BANK"));
                return cell;
            }
            case numberColumn:
            {
                auto* cell = ui::TableRows::reuseCell<NumberColumnCustomComponent> (
                    existing, [this] { return new NumberColumnCustomComponent (view, view.table.get()); });
                cell->setRow (row);
                cell->repaint();
                return cell;
            }
            case nameColumn:
            {
                auto* cell = NameCell::reuse (existing, *view.table,
                                              [v = &view] (NameCell& n, const juce::String& t)
                                              { v->nameEdited (n, t); });
                cell->setEmptyText (TRANS ("Click to enter name"));
                cell->showRow (row, view.getBankName (row), isRowSelected);
                return cell;
            }
            case timeColumn:
            {
                auto* cell = ui::TableRows::reuseCell<TimeColumnCustomComponent> (
                    existing, [this] { return new TimeColumnCustomComponent (view, view.table.get()); });
                cell->setRow (row);
                return cell;
            }
            default:
                // Unknown columns get no component, and the one passed in is deleted here because
                // the table expects that when none is returned.
                delete existing;
                return nullptr;
        }
    }

    int getColumnAutoSizeWidth (int columnId) override
    {
        if (columnId != nameColumn)
            return 0;

        auto& t = *view.table;
        const auto scrollBar =
            t.getVerticalScrollBar().isVisible() ? view.getLookAndFeel().getDefaultScrollbarWidth() : 0;
        // The name column takes what the fixed columns (24 + 26 + 90 = 140 pixels), the outline on
        // both sides and a visible scroll bar leave: a 400-pixel table with a 1-pixel outline and
        // no scroll bar gives 258.
        return t.getWidth() - 2 * t.getOutlineThickness() - 140 - scrollBar;
    }

    // The selection only goes to the dispatcher; the view's own state changes when
    // currentBankChanged comes back.
    void selectedRowsChanged (int lastRowSelected) override { view.dispatcher->selectBank (lastRowSelected); }

    void deleteKeyPressed (int row) override { view.deleteRow (row); }

    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override
    {
        return ui::TableRows::dragDescription (*view.table, ui::dragprefix::bank, nameColumn, selectedRows);
    }

private:
    BankView& view;
};

//==============================================================================
BankView::BankView (BankViewModel& viewModel, ClipboardLink link)
    : BankView (static_cast<IBankCommandDispatcher*> (&viewModel))
{
    // Runs after the delegated constructor has built the table; registeredWith lets the destructor
    // leave the listener list only when the view joined one, which the dispatcher-only constructor
    // never does.
    registeredWith = &viewModel;
    clipboardLink = std::move (link);
    viewModel.addListener (this);

    if (clipboardLink)
        clipboardLink (this, true);
}

BankView::BankView (IBankCommandDispatcher* dispatcherToUse)
    : dispatcher (dispatcherToUse)
{
    table = std::make_unique<DraggableTableListBox>();
    addAndMakeVisible (*table);

    tableModel = std::make_unique<TableListBoxModel> (*this);
    table->setModel (tableModel.get());

    auto& header = table->getHeader();
    // Minimum and maximum equal the width for every column but the name, which resized sizes; the
    // header height of 0 below hides the header.
    header.addColumn ({}, favoriteColumn, 24, 24, -1, juce::TableHeaderComponent::visible);
    header.addColumn ({}, numberColumn, 26, 26, -1, juce::TableHeaderComponent::visible);
    header.addColumn ({}, nameColumn, 30, 30, -1,
                      juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable);
    header.addColumn ({}, timeColumn, 90, 90, -1, juce::TableHeaderComponent::visible);
    table->setHeaderHeight (0);
    table->setRowHeight (28);
    table->updateContent();

    // Drag, drop, key and menu events from the table are forwarded to the view's own handlers.
    table->onRowMoved = [this] (int from, int to) { moveBank (from, to); };
    table->onBankDropped = [this] (int collectionIndex, juce::String name, int row)
    { loadCollectionBank (collectionIndex, name, row); };
    table->onKeyPressed = [this] (int row, const juce::KeyPress& key) { handleKey (row, key); };
    table->onRowMenuRequested = [this] (int row) { showRowMenu (row); };

    exportButton = std::make_unique<ExportButton>();
    addAndMakeVisible (*exportButton);
    exportButton->setButtonText ("EXPORT");
    exportButton->addListener (this);
    exportButton->setWantsKeyboardFocus (false);

    headerLeftImage = IconSvgs::createDrawable (IconSvgs::Id::bankTitle);
    headerRightImage = IconSvgs::createDrawable (IconSvgs::Id::banksTitleRule);
}

BankView::~BankView()
{
    // Leaves the view model's and the clipboard lists before its members go, then detaches the
    // table model so the table keeps no pointer to it.
    if (registeredWith != nullptr)
        registeredWith->removeListener (this);

    if (clipboardLink)
        clipboardLink (this, false);

    exportButton->removeListener (this);
    table->setModel (nullptr);
}

juce::Button& BankView::getExportButton() noexcept
{
    return *exportButton;
}

//==============================================================================
void BankView::bankListChanged (const std::unique_ptr<BankListState>& newState)
{
    // A null state is ignored; otherwise the whole state is copied, so later patches change only
    // the view's copy.
    JUCE_ASSERT_MESSAGE_THREAD
    if (newState == nullptr)
        return;

    state = std::make_unique<BankListState> (*newState);
    table->updateContent();
    table->selectRow (state->currentBank);
}

void BankView::bankChanged (int bankIndex, const juce::String& name, double totalSeconds)
{
    // Ignored before the first full state arrives and for indexes outside the rows; the name and
    // time changes below keep the same rule.
    JUCE_ASSERT_MESSAGE_THREAD
    if (state == nullptr || !isRowIndex (bankIndex))
        return;

    state->rows[(size_t)bankIndex] = {name, totalSeconds};
    table->updateContent();
    table->repaint();
}

void BankView::bankNameChanged (int bankIndex, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (state == nullptr || !isRowIndex (bankIndex))
        return;

    state->rows[(size_t)bankIndex].name = name;
    table->updateContent();
}

void BankView::bankTotalTimeChanged (int bankIndex, double totalSeconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (state == nullptr || !isRowIndex (bankIndex))
        return;

    state->rows[(size_t)bankIndex].totalSeconds = totalSeconds;
    table->updateContent();
}

void BankView::favoriteBankChanged (int bankIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (state == nullptr)
        return;

    // Stored without a range check; isFavorite compares it with each row, so an index outside the
    // rows leaves no star on.
    state->favoriteBank = bankIndex;
    table->updateContent();
}

void BankView::currentBankChanged (int bankIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (state != nullptr)
        state->currentBank = bankIndex;

    table->selectRow (bankIndex);
}

void BankView::clipboardChanged (const service::ClipboardInfo& info)
{
    // Kept for the paste key and the row menu, which both offer paste only for a bank.
    clipboard = info;
}

void BankView::localeChanged()
{
    // Refreshing the cells re-reads their translated texts; the export tooltip is set only here.
    table->updateContent();
    table->repaint();
    exportButton->setTooltip (
        TRANS ("Write BANK information and sample audio sources for each SLOT to storage media."));
}

void BankView::buttonClicked (juce::Button* button)
{
    if (button == exportButton.get())
        dispatcher->showExportDialog();
}

//==============================================================================
juce::String BankView::getBankName (int row) const
{
    if (state == nullptr || !isRowIndex (row))
        return {};

    return state->rows[(size_t)row].name;
}

double BankView::getBankSeconds (int row) const
{
    if (state == nullptr || !isRowIndex (row))
        return 0.0;

    return state->rows[(size_t)row].totalSeconds;
}

int BankView::findBankByName (const juce::String& name) const
{
    if (state == nullptr)
        return -1;

    // The first row with exactly that name wins; -1 when none matches or no state has arrived.
    for (int i = 0; i < numRows; ++i)
        if (state->rows[(size_t)i].name == name)
            return i;

    return -1;
}

bool BankView::isBankEmpty (int row) const
{
    if (state == nullptr || !isRowIndex (row))
        return true;

    const auto& r = state->rows[(size_t)row];
    // Empty means no name and no positive time; the negated test also counts a time that is not a
    // number as none. Rows outside the range and a missing state count as empty.
    return r.name.isEmpty() && !(r.totalSeconds > 0.0);
}

bool BankView::isFavorite (int row) const
{
    return state != nullptr && row == state->favoriteBank;
}

juce::String BankView::makeUniqueName (const juce::String& name) const
{
    // Candidate names are tested against the current rows through findBankByName.
    return BankNames::makeUnique (
        name, [this] (const juce::String& candidate) { return findBankByName (candidate) >= 0; }, false);
}

void BankView::placeBank (int row, const juce::String& name, std::function<void (const juce::String&)> place)
{
    const auto other = findBankByName (name);
    // An empty newName tells the placer to keep the name as it is: pasting "Drums" onto row 3
    // while row 5 is called "Drums" makes a unique name, but onto row 5 itself, or with no clash,
    // the name stays.
    const auto newName = (other < 0 || other == row) ? juce::String() : makeUniqueName (name);

    if (isBankEmpty (row))
    {
        place (newName);
        return;
    }

    // A bank that holds anything is only overwritten after the user confirms, with the placer
    // passed through whileAlive with this view.
    ui::DialogHelper::confirmOverwriteBank (
        ui::TableRows::whileAlive<BankView> (*this, [place, newName] (BankView&) { place (newName); }));
}

void BankView::pasteBankAt (int row, const juce::String& name)
{
    placeBank (row, name,
               [d = dispatcher, row] (const juce::String& newName)
               {
                   // Without a new name the pasted bank keeps the clipboard's name.
                   if (newName.isEmpty())
                       d->pasteBank (row);
                   else
                       d->pasteBank (row, newName);
               });
}

void BankView::loadCollectionBank (int collectionIndex, const juce::String& name, int row)
{
    // A collection bank keeps the name it was dropped with unless placeBank made a unique one.
    placeBank (row, name,
               [d = dispatcher, collectionIndex, row, name] (const juce::String& newName)
               { d->assignBank (collectionIndex, row, newName.isEmpty() ? name : newName); });
}

void BankView::moveBank (int from, int to)
{
    // Checked before the swap, so the star moves with the bank: moving the favorite from row 2 to
    // row 5 swaps them and then makes 5 the favorite.
    const bool favoriteMoves = state != nullptr && state->favoriteBank == from;
    dispatcher->swapBank (from, to);

    if (favoriteMoves)
        dispatcher->setFavorite (to);
}

void BankView::deleteRow (int row)
{
    // Negative rows and empty banks are ignored; the confirmation shows the bank's name before
    // deleteBank is sent.
    if (row < 0 || isBankEmpty (row))
        return;

    ui::DialogHelper::confirmDeleteBank (
        getBankName (row),
        ui::TableRows::whileAlive<BankView> (*this, [row] (BankView& v) { v.dispatcher->deleteBank (row); }));
}

void BankView::editRowName (int row)
{
    ui::TableRows::showNameEditor (*table, nameColumn, row);
}

void BankView::nameEdited (NameCell& cell, const juce::String& text)
{
    const auto row = cell.getRow();

    // Compared as the service will store it (first 50 code points), so a cut name never
    // duplicates another row.
    const auto stored = BankNames::asStored (text);
    const auto other = findBankByName (stored);

    // An empty name is always passed on; on a clash the cell is set back to the row's current name
    // and nothing is sent.
    if (text.isNotEmpty() && other >= 0 && other != row)
    {
        cell.setText (getBankName (row), juce::dontSendNotification);
        return;
    }

    dispatcher->changeBankName (row, text);
}

void BankView::handleKey (int row, const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    // ctrlOnly demands exactly Ctrl among the modifiers, ignoring mouse buttons; the key code is
    // lower-cased so C and V match in either case.
    const bool ctrlOnly = mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto character = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)key.getKeyCode());

    if (ctrlOnly && character == 'c')
    {
        dispatcher->copyBank (row);
        return;
    }

    if (ctrlOnly && character == 'v')
    {
        // Ctrl+V is taken even when the clipboard holds no bank, and then does nothing.
        if (clipboard.kind == service::ClipboardInfo::bank)
            pasteBankAt (row, clipboard.name);
        return;
    }

    if (key.getKeyCode() == juce::KeyPress::F2Key && plain)
    {
        editRowName (row);
        return;
    }

    // Space presses the row's star cell, taking the same path as a mouse click, so it does nothing
    // on the favorite row.
    if (key.getKeyCode() == juce::KeyPress::spaceKey && plain)
        if (auto* star = dynamic_cast<juce::Button*> (table->getCellComponent (favoriteColumn, row)))
            star->triggerClick();
}

juce::PopupMenu BankView::makeRowMenu (int row)
{
    juce::PopupMenu menu;

    // A click outside any row gives an empty menu.
    if (row < 0)
        return menu;

    using ui::TableRows;
    const bool canPaste = clipboard.kind == service::ClipboardInfo::bank;
    const auto clipName = clipboard.name;

    TableRows::addItem<BankView> (menu, TRANS ("Copy"), true, *this,
                                  [row] (BankView& v) { v.dispatcher->copyBank (row); });
    // With a bank on the clipboard the paste item names it; otherwise it reads plain Paste and is
    // disabled. Each item's action gets the view through addItem.
    TableRows::addItem<BankView> (
        menu, canPaste ? TRANS ("Paste '{name}'").replace ("{name}", clipName) : TRANS ("Paste"), canPaste,
        *this, [row, clipName] (BankView& v) { v.pasteBankAt (row, clipName); });
    menu.addSeparator();
    TableRows::addItem<BankView> (menu, TRANS ("Delete"), !isBankEmpty (row), *this,
                                  [row] (BankView& v) { v.deleteRow (row); });
    TableRows::addItem<BankView> (menu, TRANS ("Rename"), TableRows::canEditName (*table, nameColumn, row),
                                  *this, [row] (BankView& v) { v.editRowName (row); });
    return menu;
}

void BankView::showRowMenu (int row)
{
    ui::TableRows::showMenu (makeRowMenu (row));
}

//==============================================================================
void BankView::resized()
{
    const auto w = getWidth();
    // The table sits 10 pixels in from each side and 35 down, below the header strip; the name
    // column is sized after the table, since its width depends on the table's.
    table->setBounds (10, 35, juce::jmax (0, w - 20), 252);

    if (const auto width = tableModel->getColumnAutoSizeWidth (nameColumn); width > 0)
        table->getHeader().setColumnWidth (nameColumn, width);

    // The 270 by 40 button is centred under the table, 10 pixels below it.
    exportButton->setBounds (table->getX() + (table->getWidth() - 270) / 2, table->getBottom() + 10, 270, 40);
}

void BankView::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.setColour (juce::Colour (0xff232323));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    // The same header as the SLOT views': tab, strip and rule meet in one line at y 11.5.
    ui::PadLook::drawHeader (g, headerLeftImage.get(), headerRightImage.get(), w);

    // The shadow keeps the panel colour's hue and saturation at 60 percent of its lightness.
    const auto shadowColour = juce::Colour::fromHSL (juce::Colour (0xff232323).getHue(),
                                                     juce::Colour (0xff232323).getSaturationHSL(),
                                                     juce::Colour (0xff232323).getLightness() * 0.6f, 1.0f);
    const auto button = exportButton->getBounds();
    // Shifted 5 pixels down so the shadow shows mostly under the button, which as a child is drawn
    // on top of it.
    juce::DropShadow (shadowColour, 10, {0, 0}).drawForRectangle (g, button.withY (button.getY() + 5));
}
} // namespace vantor::bank
