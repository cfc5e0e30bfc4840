#pragma once

#include "vantor/ui/MarqueeLabel.h"
#include "vantor/ui/RowMouseFollower.h"

#include <functional>

namespace vantor::ui
{
/** The editable name cell of the program's tables (BANK, bank collection, SLOT): a scrolling
    label that edits on a double click on the name and lets clicks fall through to its row, whose
    mouse events it follows as a listener to select the row and to pass right clicks on to the
    table. When its editor closes, the table takes the keyboard focus back (TableEditFocus).

    Its RowMouseFollower leaves the row on every re-parenting and when the cell is destroyed: a
    table deletes the cells of reused rows (scrolling, shrinking), and a row must never call a
    cell that is gone.

    Its editor opens the same way on every road (F2, a double click, the row menu's Rename) and
    keeps the keyboard focus while it is open. A row menu's action runs before the window has its
    focus back from the menu's own window; when it comes back, JUCE hands it to the component
    that had it before the menu, the table, without telling the editor opened meanwhile: the
    cell then gives it on to the editor. Keys that come before that (they reach the label, the
    modal component while the editor is open) go to the editor, which takes the focus then.
    A refresh of the row being edited (the table's focus coming or going, the model sending the
    row again) leaves the editor as it is: the label's setText would delete it, also while the
    editor is in the middle of its own mouse press, which JUCE 7.0.5 then goes on to call. Only a
    cell shown for another row drops its edit, as a label whose text is set does; so does a cell
    whose row is disabled while its name is edited (its SLOT cleared, or swapped away for an empty
    one): a disabled editor cannot take the keys, and the name typed belonged to a SLOT that has
    left the row. Its editor opens only while the cell is enabled: the one rule of
    TableRows::editableNameCell, which F2 and the row menus ask, and the label's own double click.
    Threads: message thread. */
class NameCell : public MarqueeLabel, private juce::FocusChangeListener
{
public:
    /** The table is the list box whose row holds the cell; it outlives its cells. */
    explicit NameCell (juce::TableListBox& table);
    ~NameCell() override;

    using EditHandler = std::function<void (NameCell& cell, const juce::String& text)>;

    /** A model's name cell made again: existing when it is a NameCell, else (deleting it) a new
        one reporting its edits to onEdited. */
    static NameCell* reuse (juce::Component* existing, juce::TableListBox& table,
                            const EditHandler& onEdited);

    void setRow (int newRow) noexcept { row = newRow; }
    int getRow() const noexcept { return row; }

    /** Sets the text silently, bold for a selected row, and restarts the scrolling pause when the
        row is selected in a focused table (other names rest). While the row's name is being
        edited only the font follows; shown for another row, the cell drops its edit. */
    void showRow (int newRow, const juce::String& name, bool isRowSelected);

    /** Called with the committed text of an edit; the cell restarts its pause afterwards. */
    EditHandler onTextEdited;

    /** The text shown greyed while the name is empty and no editor is open (none when empty). */
    void setEmptyText (const juce::String& text) { emptyText = text; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;

protected:
    void textWasEdited() override;
    void editorShown (juce::TextEditor* editor) override;
    void editorAboutToBeHidden (juce::TextEditor* editor) override;

private:
    bool isInsideCell (const juce::MouseEvent& e) const;
    void globalFocusChanged (juce::Component* focused) override;

    juce::TableListBox& table;
    int row = -1;
    RowMouseFollower rowFollower;
    juce::String emptyText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameCell)
};
} // namespace vantor::ui
