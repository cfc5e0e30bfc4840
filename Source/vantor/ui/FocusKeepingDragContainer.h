#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::ui
{
/** The drag-and-drop container of the program's views (the BANK, SLOT and bank-collection
    tables, the sample trees): a drag leaves the keyboard focus where the press that began it put
    it, on the component dragged from.

    JUCE's drag image is a window of its own, and it takes the input focus as it first shows, to
    hear Escape. When the drag ends it hides and gives the focus to nobody: the X focus falls back
    to the root window, and the program's window gets it back only when and if the window manager
    hands it back. The window's peer then gives it to the component that had it when the window
    last lost the focus, else to the first that wants it (the BANK table); until then keys reach
    no table. Which of these happened depended on the timing of X's focus events, and the row
    selected by the drop was drawn as without focus in any case.

    So the focus goes back to the drag's source in the very call in which the image took it:
    before any X event is read, so the window never sees that it had lost the focus. Escape,
    which the image no longer hears, reaches it through a key listener on the source for as long
    as the drag lasts. A drop that a table takes moves the focus on to that table
    (RowDragTableListBox::takeFocusAfterDrop).

    And while a drag lasts, JUCE's question whether a mouse button is down "now"
    (ComponentPeer::getCurrentModifiersRealtime) is answered from the events JUCE has read, not
    from the X server. JUCE asks it on the drag's first move: with the image's window under the
    pointer it finds none of the program's windows there and checks for a drag out to another
    program. Its X11 code then takes the server's buttons of that moment for the next motion event
    it reads, however old. On a busy machine the hand has often let go by then (the drag's start
    takes a snapshot and shows the help overlay), so a move still queued from the start of the
    drag became its release, and the drop landed there, short of the pad it was let go over.
    Threads: message thread. */
class FocusKeepingDragContainer : public juce::DragAndDropContainer
{
public:
    FocusKeepingDragContainer() = default;
    ~FocusKeepingDragContainer() override;

protected:
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    /** Hands Escape on to the drag image, which cancels the drag. A member rather than a base:
        the views that are containers may be key listeners of their own. */
    struct EscapeToImage : public juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

        juce::WeakReference<juce::Component> dragImage;
    };

    void stopListening();

    /** Puts JUCE's question of the buttons held "now" on the buttons of the events read so far,
        or back on the X server. */
    static void answerButtonsFromEvents (bool fromEvents);

    juce::WeakReference<juce::Component> source;
    EscapeToImage escape;

    JUCE_DECLARE_NON_COPYABLE (FocusKeepingDragContainer)
};
} // namespace vantor::ui
