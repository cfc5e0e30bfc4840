/*
 * Accepts drags with the bank and bank-collection prefixes and hands foreign drops to
 * onBankDropped with the dropped index, name and target row.
 */
#include "vantor/bank/DraggableTableListBox.h"

namespace vantor::bank
{
DraggableTableListBox::DraggableTableListBox()
    : ui::RowDragTableListBox (ui::dragprefix::bank, ui::dragprefix::bankCollection)
{
}

void DraggableTableListBox::foreignRowDropped (const ui::RowDragDescription& dropped)
{
    // With no callback set, the drop is ignored.
    if (onBankDropped)
        onBankDropped (dropped.row, dropped.name, getDropRow());
}
} // namespace vantor::bank
