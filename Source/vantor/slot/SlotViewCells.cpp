// The SLOT table's model, its cells and the total-time bar.

#include "vantor/dataset/BankBudget.h"
#include "vantor/slot/SlotView.h"
#include "vantor/ui/IconSvgs.h"
#include "vantor/ui/NameCell.h"
#include "vantor/ui/TableRows.h"
#include "vantor/ui/TimeText.h"

namespace vantor::slot
{
using vantor::ui::IconSvgs;

namespace
{
const juce::Colour unselectedRow{0xff424242};
const juce::Colour dividerColour{0xff232323};
} // namespace

//==============================================================================
SlotView::TableListBoxModel::TableListBoxModel (SlotView& owner)
    : view (owner)
{
}

// Background of every row that is not selected; dividerColour draws the side lines of the loop
// column.
void SlotView::TableListBoxModel::paintRowBackground (juce::Graphics& g, int row, int width, int height,
                                                      bool isSelected)
{
    const auto accent = view.getLookAndFeel().findColour (juce::TreeView::selectedItemBackgroundColourId);
    auto fill = unselectedRow;

    // A selected row keeps a dimmed accent (brightness 0.47) while the table lacks focus, so the
    // selection stays visible when focus moves elsewhere.
    if (isSelected)
        fill = view.tableHasFocus() ? accent : accent.withBrightness (0.47f);

    const juce::Rectangle<float> area (4.0f, 2.0f, (float)juce::jmax (0, width - 8),
                                       (float)juce::jmax (0, height - 4));
    g.setColour (fill);
    g.fillRoundedRectangle (area, 3.0f);

    // The row under the pointer while something is dragged over the table.
    if (row == view.getTable().getDropRow())
    {
        g.setColour (accent);
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
    }
}

// Each column reuses the existing cell when it is already of the right type, and otherwise creates
// a new one through the lambda; the cell is then pointed at the row, because the table hands the
// same cell to different rows as it refreshes.
juce::Component* SlotView::TableListBoxModel::refreshComponentForCell (int row, int columnId, bool isSelected,
                                                                       juce::Component* existing)
{
    auto* table = &view.getTable();

    switch (columnId)
    {
        case letterColumn:
        {
            auto* cell = ui::TableRows::reuseCell<NumberColumnCustomComponent> (
                existing, [&] { return new NumberColumnCustomComponent (table); });

            // Number cells keep no value of their own, so only the base row index is set; paint
            // reads it to pick the letter.
            cell->ColumnCustomComponent::setRow (row);
            return cell;
        }
        case loopColumn:
        {
            auto* cell = ui::TableRows::reuseCell<LoopColumnCustomComponent> (
                existing, [&] { return new LoopColumnCustomComponent (view, table); });

            cell->setRow (row);
            return cell;
        }
        case nameColumn:
        {
            // The commit callback reads the row from the edited cell when the edit ends, not from
            // this call, because by then the cell may show another row.
            auto* cell = ui::NameCell::reuse (existing, *table,
                                              [v = &view] (ui::NameCell& edited, const juce::String& text)
                                              { v->getDispatcher().changeSlotName (edited.getRow(), text); });

            // Only the selected row of a focused table scrolls its long name.
            cell->showRow (row, view.getRowName (row), isSelected);
            return cell;
        }
        case timeColumn:
        {
            auto* cell = ui::TableRows::reuseCell<TimeColumnCustomComponent> (
                existing, [&] { return new TimeColumnCustomComponent (view, table); });

            cell->setRow (row);
            return cell;
        }
        // Under the JUCE contract, a column with no custom cell must delete any component it is
        // given and return nullptr.
        default:
            delete existing;
            return nullptr;
    }
}

// Only the name column auto-sizes: it gets the table width minus the outline on both sides, the
// scroll bar if visible, and the 150 px of fixed columns, e.g. 400 - 2*1 - 0 - 150 = 248.
int SlotView::TableListBoxModel::getColumnAutoSizeWidth (int columnId)
{
    if (columnId != nameColumn)
        return 0;

    auto& table = view.getTable();
    const auto scrollBarWidth =
        table.getVerticalScrollBar().isVisible() ? view.getLookAndFeel().getDefaultScrollbarWidth() : 0;
    return table.getWidth() - 2 * table.getOutlineThickness() - scrollBarWidth - SlotView::fixedColumnsWidth;
}

juce::var SlotView::TableListBoxModel::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    return ui::TableRows::dragDescription (view.getTable(), ui::dragprefix::slot, nameColumn, selectedRows);
}

// lastRowSelected can be -1 when nothing is selected; it is passed on unchanged, and the service
// checks the index.
void SlotView::TableListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    view.getDispatcher().selectSlot (lastRowSelected);
}

void SlotView::TableListBoxModel::deleteKeyPressed (int row)
{
    view.deleteRow (row);
}

//==============================================================================
SlotView::NumberColumnCustomComponent::NumberColumnCustomComponent (juce::Component* table)
    : ColumnCustomComponent (table)
{
}

// The badge spans x = 9 to w - 1, and the text box is shifted 4 px, so both are centred on w/2 +
// 4. The letter is 'A' plus the row, clamped to 0..25, so row 2 shows 'C'.
void SlotView::NumberColumnCustomComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (9.0f, 7.0f, (float)juce::jmax (0, w - 10), (float)juce::jmax (0, h - 14), 2.0f);
    g.setFont (font);
    g.setColour (juce::Colour (0xffa5a5a5));
    g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 25, row))), 4, 0, w, h,
                juce::Justification::centred, true);
}

//==============================================================================
SlotView::LoopColumnCustomComponent::LoopColumnCustomComponent (SlotView& owner, juce::Component* table)
    : ColumnCustomComponent (table)
    , view (owner)
    , oneShotIcon (IconSvgs::createDrawable (IconSvgs::Id::oneShotColumn))
    , loopIcon (IconSvgs::createDrawable (IconSvgs::Id::loopColumn))
{
}

// The rectangle starts one pixel above the cell and ends one pixel below it, so its top and bottom
// edges fall outside the cell and only the two vertical dividers show.
void SlotView::LoopColumnCustomComponent::paint (juce::Graphics& g)
{
    g.setColour (dividerColour);
    g.drawRect (0, -1, juce::jmax (0, getWidth()), juce::jmax (0, getHeight() + 2), 1);
}

void SlotView::LoopColumnCustomComponent::resized()
{
    // A 16x10 box is centred for the icon, e.g. at (12, 12) in a 40x34 cell.
    content.setBounds ((getWidth() - 16) / 2, (getHeight() - 10) / 2, 16, 10);
}

// Content and tooltips are shown only when the cell is enabled and has a parent that is also
// enabled.
static bool cellShowsContent (const juce::Component& cell)
{
    return cell.isEnabled() && cell.getParentComponent() != nullptr && cell.getParentComponent()->isEnabled();
}

// The cell repaints only when the loop flag changes, but the tooltip is rebuilt on every call
// because the enabled state may have changed while the flag did not.
void SlotView::LoopColumnCustomComponent::setRow (int newRow)
{
    ColumnCustomComponent::setRow (newRow);
    const auto value = view.isRowLoop (newRow);

    if (value != loop)
    {
        loop = value;
        repaint();
        content.repaint();
    }

    setTooltip (cellShowsContent (*this) ? (loop ? TRANS ("Loop") : TRANS ("1Shot")) : juce::String());
}

void SlotView::LoopColumnCustomComponent::paintContent (juce::Graphics& g, int width, int height)
{
    if (!cellShowsContent (*this))
        return;

    // The icon pointer may be null, in which case nothing is drawn.
    if (auto* icon = loop ? loopIcon.get() : oneShotIcon.get())
        icon->drawWithin (g, juce::Rectangle<float> (0.0f, 0.0f, (float)width, (float)height),
                          juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
SlotView::TimeColumnCustomComponent::TimeColumnCustomComponent (SlotView& owner, juce::Component* table)
    : ColumnCustomComponent (table)
    , view (owner)
{
}

void SlotView::TimeColumnCustomComponent::resized()
{
    // The 56 px box is placed from a 60 px centring, so it sits 2 px left of centre: in an 80 px
    // cell it spans x 10..66.
    content.setBounds ((getWidth() - 60) / 2, (getHeight() - 12) / 2, 56, 12);
}

void SlotView::TimeColumnCustomComponent::setRow (int newRow)
{
    ColumnCustomComponent::setRow (newRow);
    const auto value = view.getRowLength (newRow);

    // Any NaN compares unequal to everything, so a NaN length repaints on every call.
    if (value != lengthSeconds || std::isnan (value) || std::isnan (lengthSeconds))
    {
        lengthSeconds = value;
        repaint();
        content.repaint();
    }

    setTooltip (cellShowsContent (*this) ? TRANS ("Playback time range") : juce::String());
}

void SlotView::TimeColumnCustomComponent::paintContent (juce::Graphics& g, int width, int height)
{
    if (!cellShowsContent (*this))
        return;

    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.setColour (juce::Colours::white);
    g.drawFittedText (ui::formatPlaybackTime (lengthSeconds), 0, 0, width, height,
                      juce::Justification::centred, 1);
}

//==============================================================================
void SlotView::TotalTimeComp::setTotalSeconds (double seconds)
{
    // Every call repaints, even when the total is unchanged.
    totalSeconds = seconds;
    repaint();
}

bool SlotView::TotalTimeComp::isOverBudget() const
{
    // Red is decided by BankBudget and not by the bar's scale, so the two may disagree near the
    // limit.
    return vantor::dataset::BankBudget::isExceededBy (totalSeconds);
}

void SlotView::TotalTimeComp::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The 80 px bar ends 59 px from the right edge, leaving room for the right-aligned time text;
    // the "Total" label shares the last 168 px, aligned left.
    const juce::Rectangle<int> bar (w - 139, 0, 80, h);

    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.setColour (juce::Colour (0xffbdbdbd));
    g.drawText ("Total", w - 168, 0, 168, h, juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::black);
    g.fillRect (bar);
    g.setColour (juce::Colour (0xff333333));
    g.drawRect (bar, 1);

    // 0.0625 is 1/16, so the share is seconds over 16, clamped to 0..1 and filling up to 78 px
    // inside the 1 px border: 8 s fills 39 px, and 20 s is clamped to 78 px.
    const auto share = juce::jlimit (0.0f, 1.0f, (float)totalSeconds * 0.0625f);
    g.setColour (isOverBudget() ? juce::Colour (0xffff0000) : juce::Colours::white);
    g.fillRect (w - 138, 1, juce::jmax (0, (int)(78.0f * share)), juce::jmax (0, h - 2));

    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (juce::Colours::white);
    g.drawText (ui::formatPlaybackTime (totalSeconds), w - 168, 0, 168, h, juce::Justification::centredRight,
                true);
}
} // namespace vantor::slot
