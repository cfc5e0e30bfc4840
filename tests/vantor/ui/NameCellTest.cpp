// The name cell of the tables while its editor is open, without a window: what the table's
// refreshes and the keys do to the edit.

#include "vantor/ui/NameCell.h"
#include "vantor/ui/TableRows.h"

#include <gtest/gtest.h>

namespace
{
using vantor::ui::NameCell;

constexpr int nameColumnOfCellTest = 1;

// A table of five rows whose one column is a name cell, as the program's tables make it.
struct NameTable : public juce::TableListBoxModel
{
    NameTable()
    {
        table.setModel (this);
        table.getHeader().addColumn ({}, nameColumnOfCellTest, 200);
        table.setHeaderHeight (0);
        table.setRowHeight (28);
        table.setSize (220, 5 * 28);
        table.setVisible (true);
        table.updateContent();
    }

    ~NameTable() override
    {
        table.setModel (nullptr);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }

    int getNumRows() override { return (int)names.size(); }
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}

    juce::Component* refreshComponentForCell (int row, int, bool isRowSelected,
                                              juce::Component* existing) override
    {
        auto* cell = NameCell::reuse (existing, table,
                                      [this] (NameCell& edited, const juce::String& text)
                                      { edits.add (juce::String (edited.getRow()) + ":" + text); });
        cell->showRow (row, names[(size_t)row], isRowSelected);
        return cell;
    }

    NameCell& cell (int row)
    {
        return *dynamic_cast<NameCell*> (table.getCellComponent (nameColumnOfCellTest, row));
    }

    /** Opens the editor of the row's name, as F2 and the row menu's Rename do, and types into it. */
    juce::TextEditor& editRow (int row, const juce::String& typed)
    {
        table.selectRow (row);
        vantor::ui::TableRows::showNameEditor (table, nameColumnOfCellTest, row);
        auto* editor = cell (row).getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        editor->setText (typed, false);
        return *editor;
    }

    std::vector<juce::String> names{"Kick", "Snare", "Hat", "Clap", "Tom"};
    juce::StringArray edits;
    juce::TableListBox table;
};

// What refreshes the cells of the row being edited: the table's focus coming or going (by a
// click, by Tab, directly) and the model sending the list again. None of them ends the edit:
// the editor stays with its typed text (a refresh that deleted it during the editor's own mouse
// press made JUCE call the deleted editor), and nothing is sent until the edit ends.
struct RowRefresh
{
    const char* name;
    void (*refresh) (juce::TableListBox&);
};

const RowRefresh rowRefreshes[] = {
    {"focus moved by a click", [] (juce::TableListBox& t)
     { vantor::ui::TableRows::refreshSelectedRowForFocus (t, juce::Component::focusChangedByMouseClick); }},
    {"focus moved by Tab", [] (juce::TableListBox& t)
     { vantor::ui::TableRows::refreshSelectedRowForFocus (t, juce::Component::focusChangedByTabKey); }},
    {"focus moved directly", [] (juce::TableListBox& t)
     { vantor::ui::TableRows::refreshSelectedRowForFocus (t, juce::Component::focusChangedDirectly); }},
    {"the list sent again", [] (juce::TableListBox& t) { t.updateContent(); }},
};

TEST (NameCellEditing, ARefreshOfTheRowBeingEditedKeepsItsEditorAndTypedText)
{
    for (const auto& refresh : rowRefreshes)
    {
        SCOPED_TRACE (refresh.name);
        NameTable t;
        auto& editor = t.editRow (1, "Typed");
        const juce::Component::SafePointer<juce::TextEditor> safeEditor (&editor);

        refresh.refresh (t.table);

        ASSERT_NE (safeEditor.getComponent(), nullptr) << "the editor is still there";
        EXPECT_EQ (t.cell (1).getCurrentTextEditor(), safeEditor.getComponent());
        EXPECT_EQ (safeEditor->getText(), "Typed");
        EXPECT_TRUE (t.edits.isEmpty()) << t.edits.joinIntoString (", ");
    }
}

// A cell shown for another row (the table reuses it when the rows scroll) drops its edit, as a
// label whose text is set does: nothing is sent for either row, and it shows its new row's name.
TEST (NameCellEditing, ACellShownForAnotherRowDropsItsEdit)
{
    NameTable t;
    t.editRow (1, "Typed");
    auto& cell = t.cell (1);

    cell.showRow (3, t.names[3], false);

    EXPECT_FALSE (cell.isBeingEdited());
    EXPECT_EQ (cell.getText(), "Clap");
    EXPECT_EQ (cell.getRow(), 3);
    EXPECT_TRUE (t.edits.isEmpty()) << t.edits.joinIntoString (", ");
}

// Keys that reach the cell while its editor is open but has not the focus (the window gave it
// to the table) go to the editor; once the editor has the focus, the cell leaves the keys it
// does not use to the row and the table.
TEST (NameCellEditing, KeysReachingTheCellWhileItsEditorIsOpenGoToTheEditor)
{
    NameTable t;
    auto& editor = t.editRow (2, "");

    EXPECT_TRUE (t.cell (2).keyPressed (juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (t.cell (2).keyPressed (juce::KeyPress ('b', {}, 'b')));
    EXPECT_EQ (editor.getText(), "ab");

    NameTable closed;
    EXPECT_FALSE (closed.cell (2).keyPressed (juce::KeyPress ('a', {}, 'a'))) << "no editor, no key taken";
}
} // namespace
