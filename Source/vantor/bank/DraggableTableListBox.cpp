#include "vantor/bank/DraggableTableListBox.h"

namespace vantor::bank
{
DraggableTableListBox::DraggableTableListBox()
    : ui::RowDragTableListBox ("Bank_", "BankCollection_")
{
}

void DraggableTableListBox::foreignRowDropped (const ui::RowDragDescription& dropped)
{
    if (onBankDropped)
        onBankDropped (dropped.row, dropped.name, getDropRow());
}
} // namespace vantor::bank
