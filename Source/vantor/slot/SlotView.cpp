/*
 * Lays out the SLOT editor: a total-time line, the table with one row per SLOT, and a row of pad
 * panels below it, and connects them to the view models. The public constructor registers the view
 * with the slot view model, each pad panel with the pad view model, and the view with the
 * clipboard through clipboardLink; the destructor undoes each registration. Slot notifications
 * update a cached SlotListState and refresh the table. Table callbacks for row moves, file drops,
 * keys and the context menu become dispatcher commands, and overwrites and deletes are confirmed
 * through dialogs first. A pad click selects its row through the change message the pad
 * broadcasts.
 */
#include "vantor/slot/SlotView.h"

#include "vantor/slot/viewmodel/SlotPadViewModel.h"
#include "vantor/slot/viewmodel/SlotViewModel.h"
#include "vantor/ui/DialogHelper.h"
#include "vantor/ui/IconSvgs.h"
#include "vantor/ui/PadLook.h"
#include "vantor/ui/TableRows.h"

namespace vantor::slot
{
using vantor::ui::DialogHelper;
using vantor::ui::IconSvgs;

namespace
{
// The view's rounded background and the table's list background use this same colour.
const juce::Colour background{0xff232323};
} // namespace

// The delegated constructor builds the table and pad panels first, so the panels exist when they
// are registered below.
SlotView::SlotView (SlotViewModel& slots, SlotPadViewModel& pads, ClipboardLink link)
    : SlotView (static_cast<ISlotCommandDispatcher*> (&slots),
                static_cast<ISlotPadCommandDispatcher*> (&pads))
{
    // The destructor unregisters only what is stored here; views built through the pointer
    // constructor register nothing.
    registeredSlots = &slots;
    registeredPads = &pads;
    clipboardLink = std::move (link);

    slots.addListener (this);

    for (auto& panel : padPanels)
        pads.addListener (panel.get());

    // clipboardLink is called with true here and with false in the destructor.
    if (clipboardLink)
        clipboardLink (this, true);
}

SlotView::SlotView (ISlotCommandDispatcher* dispatcherToUse, ISlotPadCommandDispatcher* padDispatcher)
    : dispatcher (dispatcherToUse)
{
    table = std::make_unique<DraggableTableListBox>();
    addAndMakeVisible (*table);
    tableModel = std::make_unique<TableListBoxModel> (*this);
    table->setModel (tableModel.get());

    auto& header = table->getHeader();
    // Only the name column is resizable; resized() sets its width from the model's auto-size
    // width. The header height of 0 hides the column titles.
    header.addColumn ({}, letterColumn, 30, 30, -1, juce::TableHeaderComponent::visible);
    header.addColumn ({}, nameColumn, 30, 30, -1,
                      juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable);
    header.addColumn ({}, loopColumn, 40, 40, -1, juce::TableHeaderComponent::visible);
    header.addColumn ({}, timeColumn, 80, 80, -1, juce::TableHeaderComponent::visible);
    table->setHeaderHeight (0);
    table->setRowHeight (rowHeight);
    // The vertical scroll step is one row.
    table->getViewport()->setSingleStepSizes (20, rowHeight);
    table->setColour (juce::ListBox::backgroundColourId, background);

    // A row moved from one place to another swaps the two SLOTs.
    table->onRowMoved = [this] (int from, int to) { dispatcher->swapSlot (from, to); };
    table->onFileDropped = [this] (int row, const juce::String& path) { assignToRow (row, path); };
    table->onKeyPressed = [this] (int row, const juce::KeyPress& key) { handleKey (row, key); };
    table->onRowMenuRequested = [this] (int row) { showRowMenu (row); };

    totalTimeComp = std::make_unique<TotalTimeComp>();
    addAndMakeVisible (*totalTimeComp);

    for (int i = 0; i < rowCount; ++i)
    {
        padPanels[(size_t)i] = std::make_unique<SlotPadPanel> (padDispatcher, i);
        addAndMakeVisible (*padPanels[(size_t)i]);
        padPanels[(size_t)i]->addChangeListener (this);
        // A drop on a pad moves the keyboard focus to the table, whose selection shows the SLOT
        // that received the drop.
        padPanels[(size_t)i]->onDropTaken = [this] { table->takeFocusAfterDrop(); };
    }

    headerLeft = IconSvgs::createDrawable (IconSvgs::Id::bankEditTitle);
    headerRight = IconSvgs::createDrawable (IconSvgs::Id::bankEditTitleRule);
}

SlotView::~SlotView()
{
    // The view and panels stop listening before any child is destroyed, so no notification reaches
    // a component that is partly torn down.
    if (registeredSlots != nullptr)
        registeredSlots->removeListener (this);

    if (registeredPads != nullptr)
        for (auto& panel : padPanels)
            registeredPads->removeListener (panel.get());

    if (clipboardLink)
        clipboardLink (this, false);

    for (auto& panel : padPanels)
        panel->removeChangeListener (this);

    // The table goes before its model, which it calls while it is torn down.
    table.reset();
    headerRight.reset();
    headerLeft.reset();

    // The panels are destroyed in the reverse order of their creation.
    for (auto it = padPanels.rbegin(); it != padPanels.rend(); ++it)
        it->reset();

    totalTimeComp.reset();
    tableModel.reset();
}

SlotPadPanel* SlotView::getPadPanel (int index)
{
    // The unsigned cast rejects negative indices with the same comparison, because -1 becomes a
    // very large value.
    return (unsigned)index < (unsigned)rowCount ? padPanels[(size_t)index].get() : nullptr;
}

//==============================================================================
void SlotView::enableRow (int row, bool hasAudio)
{
    // The table may not have a component for the row yet; the pad panel is updated regardless.
    if (auto* rowComponent = table->getComponentForRowNumber (row))
    {
        rowComponent->setEnabled (hasAudio);
        rowComponent->repaint();
    }

    if (auto* panel = getPadPanel (row))
        panel->setEnabled (hasAudio);
}

void SlotView::slotListChanged (const std::unique_ptr<SlotListState>& snapshot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    state = std::make_unique<SlotListState>();

    if (snapshot != nullptr)
    {
        state->selectedSlot = snapshot->selectedSlot;
        state->rows = snapshot->rows;
    }

    for (int i = 0; i < rowCount; ++i)
        enableRow (i, state->rows[(size_t)i].hasAudio);

    // updateTotalTime reads the time cells, so it runs after updateContent has refreshed them.
    table->selectRow (state->selectedSlot);
    table->updateContent();
    updateTotalTime();
}

void SlotView::slotChanged (int row, bool hasAudio, const juce::String& name, double lengthSeconds, bool loop)
{
    // The cache is skipped when there is no state or the row is out of range. enableRow still
    // runs, and getPadPanel does its own bounds check.
    if (state != nullptr && (unsigned)row < (unsigned)rowCount)
        state->rows[(size_t)row] = {hasAudio, name, lengthSeconds, loop};

    enableRow (row, hasAudio);
    table->updateContent();
    table->repaint();
    updateTotalTime();
}

void SlotView::slotNameChanged (int row, const juce::String& name)
{
    if (state == nullptr || (unsigned)row >= (unsigned)rowCount)
        return;

    state->rows[(size_t)row].name = name;
    table->updateContent();
}

void SlotView::slotLengthChanged (int row, double lengthSeconds)
{
    if (state != nullptr && (unsigned)row < (unsigned)rowCount)
    {
        state->rows[(size_t)row].lengthSeconds = lengthSeconds;
        table->updateContent();
    }

    // The total is recomputed even when the cache was skipped, because it is summed from the cells
    // rather than from state.
    updateTotalTime();
}

void SlotView::slotLoopModeChanged (int row, bool loop)
{
    if (state == nullptr || (unsigned)row >= (unsigned)rowCount)
        return;

    state->rows[(size_t)row].loop = loop;
    table->updateContent();
}

void SlotView::selectedSlotChanged (int row)
{
    table->selectRow (row);
}

void SlotView::clipboardChanged (const vantor::service::ClipboardInfo& info)
{
    // These values are cached for Ctrl+V and for the Paste item in the row menu.
    clipboardKind = info.kind;
    clipboardName = info.name;
}

void SlotView::localeChanged()
{
    // The cell texts and the pad tooltips are rebuilt so they use the new translations.
    table->updateContent();

    for (auto& panel : padPanels)
        panel->updateTooltips();
}

void SlotView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Maps the broadcasting pad to its row index; messages from any other source are ignored.
    for (int i = 0; i < rowCount; ++i)
    {
        if (source == padPanels[(size_t)i].get())
        {
            table->selectRow (i);
            return;
        }
    }
}

//==============================================================================
ui::NameCell* SlotView::getNameCell (int row) const
{
    return dynamic_cast<ui::NameCell*> (table->getCellComponent (nameColumn, row));
}

bool SlotView::isRowEnabled (int row) const
{
    // A row holds audio exactly when its name can be edited: one rule for the menu, F2 and the
    // double click.
    return ui::TableRows::canEditName (*table, nameColumn, row);
}

bool SlotView::isRowLoop (int row) const
{
    return state != nullptr && (unsigned)row < (unsigned)rowCount && state->rows[(size_t)row].loop;
}

double SlotView::getRowLength (int row) const
{
    // Out-of-range rows and a missing state give 0.0, just as getRowName gives an empty string.
    return state != nullptr && (unsigned)row < (unsigned)rowCount ? state->rows[(size_t)row].lengthSeconds
                                                                  : 0.0;
}

juce::String SlotView::getRowName (int row) const
{
    return state != nullptr && (unsigned)row < (unsigned)rowCount ? state->rows[(size_t)row].name
                                                                  : juce::String();
}

juce::String SlotView::getNameText (int row) const
{
    auto* cell = getNameCell (row);
    return cell != nullptr ? cell->getText() : juce::String();
}

bool SlotView::tableHasFocus() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus in any descendant, such as an open name editor, also counts as the table having focus.
    return focused != nullptr && (focused == table.get() || table->isParentOf (focused));
}

void SlotView::updateTotalTime()
{
    double total = 0.0;

    // Rows without a time cell add nothing. For example, cells of 1.5, 0, 2.25 and 0 seconds give
    // a total of 3.75.
    for (int row = 0; row < table->getNumRows(); ++row)
        if (auto* cell = dynamic_cast<TimeColumnCustomComponent*> (table->getCellComponent (timeColumn, row)))
            total += cell->getLengthSeconds();

    totalTimeComp->setTotalSeconds (total);
}

//==============================================================================
void SlotView::pasteIntoRow (int row)
{
    // An empty row is pasted into at once; a row with audio asks first, and the weak reference
    // drops the paste if the view is gone.
    if (!isRowEnabled (row))
    {
        dispatcher->pasteSlot (row);
        return;
    }

    juce::WeakReference<SlotView> self (this);
    DialogHelper::confirmOverwriteSlot (
        [self, row]
        {
            if (auto* view = self.get())
                view->dispatcher->pasteSlot (row);
        });
}

void SlotView::assignToRow (int row, const juce::String& path)
{
    const juce::File file (path);

    // The same rule applies to drops: empty rows take the file at once, while filled rows need
    // confirmation.
    if (!isRowEnabled (row))
    {
        dispatcher->assignAudio (row, file);
        return;
    }

    juce::WeakReference<SlotView> self (this);
    DialogHelper::confirmOverwriteSlot (
        [self, row, file]
        {
            if (auto* view = self.get())
                view->dispatcher->assignAudio (row, file);
        });
}

void SlotView::deleteRow (int row)
{
    // -1 means no row is selected. An empty row has nothing to delete, so neither case opens the
    // dialog.
    if (row == -1 || !isRowEnabled (row))
        return;

    juce::WeakReference<SlotView> self (this);
    DialogHelper::confirmDeleteSlot (getNameText (row),
                                     [self, row]
                                     {
                                         if (auto* view = self.get())
                                             view->dispatcher->deleteSlot (row);
                                     });
}

void SlotView::renameRow (int row)
{
    ui::TableRows::showNameEditor (*table, nameColumn, row);
}

void SlotView::handleKey (int row, const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Matches the letter in either case with Ctrl as the only modifier, ignoring mouse buttons.
    // Ctrl+Shift+C therefore does not copy.
    const auto isCtrl = [&key, &mods] (int letter)
    {
        const auto code = key.getKeyCode();
        return (code == letter || code == juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)letter)) &&
               mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    };

    if (isCtrl ('x'))
    {
        if (isRowEnabled (row))
            dispatcher->cutSlot (row);
    }
    else if (isCtrl ('c'))
    {
        if (isRowEnabled (row))
            dispatcher->copySlot (row);
    }
    else if (isCtrl ('v'))
    {
        // Paste is allowed only when clipboardKind is 2, the same test the menu uses to enable
        // Paste.
        if (clipboardKind == 2)
            pasteIntoRow (row);
    }
    else if (key.getKeyCode() == juce::KeyPress::F2Key && !mods.isShiftDown() && !mods.isCtrlDown() &&
             !mods.isAltDown())
    {
        // F2 renames the row only when none of Shift, Ctrl or Alt is held.
        renameRow (row);
    }
}

void SlotView::showRowMenu (int row)
{
    // A negative row, as when the click is outside any row, shows no menu.
    if (row < 0)
        return;

    const auto enabled = isRowEnabled (row);
    const auto slotOnClipboard = clipboardKind == 2;
    juce::WeakReference<SlotView> self (this);
    // The actions are captureless lambdas that convert to function pointers. Each is wrapped so
    // that a menu choice made after the view is deleted does nothing.
    const auto onRow = [self, row] (void (*action) (SlotView&, int))
    {
        return [self, row, action]
        {
            if (auto* view = self.get())
                action (*view, row);
        };
    };

    juce::PopupMenu menu;
    menu.addItem (TRANS ("Cut"), enabled, false,
                  onRow ([] (SlotView& view, int r) { view.dispatcher->cutSlot (r); }));
    menu.addItem (TRANS ("Copy"), enabled, false,
                  onRow ([] (SlotView& view, int r) { view.dispatcher->copySlot (r); }));
    // Paste is enabled only when the clipboard test passes, and then shows the name of the
    // clipboard item. Whether an overwrite is confirmed is left to pasteIntoRow.
    menu.addItem (slotOnClipboard ? TRANS ("Paste '{name}'").replace ("{name}", clipboardName)
                                  : TRANS ("Paste"),
                  slotOnClipboard, false, onRow ([] (SlotView& view, int r) { view.pasteIntoRow (r); }));
    menu.addSeparator();
    menu.addItem (TRANS ("Delete"), enabled, false,
                  onRow ([] (SlotView& view, int r) { view.deleteRow (r); }));
    menu.addItem (TRANS ("Rename"), enabled, false,
                  onRow ([] (SlotView& view, int r) { view.renameRow (r); }));
    menu.showMenuAsync (juce::PopupMenu::Options());
}

//==============================================================================
void SlotView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    totalTimeComp->setBounds (10, 29, juce::jmax (0, w - 20), 10);
    // The table is exactly tall enough for all its rows plus 4 px, so it never scrolls inside this
    // layout.
    table->setBounds (0, totalTimeComp->getBottom() + 18, juce::jmax (0, w),
                      juce::jmax (0, table->getNumRows() * rowHeight) + 4);

    // An auto-size width of zero or less leaves the name column at its current width.
    if (const auto nameWidth = tableModel->getColumnAutoSizeWidth (nameColumn); nameWidth > 0)
        table->getHeader().setColumnWidth (nameColumn, nameWidth);

    juce::FlexBox pads;
    pads.flexDirection = juce::FlexBox::Direction::row;
    pads.flexWrap = juce::FlexBox::Wrap::noWrap;
    pads.justifyContent = juce::FlexBox::JustifyContent::center;
    pads.alignContent = juce::FlexBox::AlignContent::center;
    pads.alignItems = juce::FlexBox::AlignItems::stretch;

    for (auto& panel : padPanels)
        pads.items.add (juce::FlexItem (*panel)
                            .withMinWidth ((float)SlotPadPanel::panelWidth)
                            .withMinHeight ((float)SlotPadPanel::panelHeight));

    // The pads are centred in a row across the space below the table; jmax keeps that space from
    // having a negative height.
    pads.performLayout (
        juce::Rectangle<int> (0, table->getBottom(), w, juce::jmax (0, h - table->getBottom())));
}

void SlotView::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    ui::PadLook::drawHeader (g, headerLeft.get(), headerRight.get(), w);
}
} // namespace vantor::slot
