#pragma once

#include "platform/DesktopFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace platform
{
/** The file chooser as a dialog like the program's others, whichever chooser shows: the
    desktop's own (DesktopFileChooser) where the desktop has one, else JUCE's chooser window, a
    modal window of the program's (put together here as juce::FileChooser would, so that its
    folder reader's thread is ended without the deadline JUCE's browser gives it).

    While the desktop's chooser is open, the window the user worked in is blocked as a modal dialog
    blocks it: a component of ours holds JUCE's modal state in it, so no window of the program
    takes a click or a key, and each click or key there brings the chooser to the front instead.
    That request is what keeps zenity's chooser in front: its --file-selection takes no owner from
    --attach, so to the window manager it is a window of its own (kdialog's is the window's
    dialog). A chooser the desktop has that fails (it cannot show a window, ends without ever
    having shown one, writes more than a path, or is no longer the program's to wait for) gives
    way to JUCE's: Backup and Restore always show a chooser.

    In save mode a file chosen that exists is replaced only once a question of the program's says
    so ("File already exists", JUCE's own texts), asked alike after either chooser, as a dialog of
    the program's: a key held as it opens answers nothing (zenity's own question, GTK's, was
    beyond that, and JUCE's chooser asks in a window that never opened as a dialog). Cancel goes
    back to the chooser with the name chosen: JUCE's stays open beneath the question, the desktop's
    opens anew on it. kdialog asks by itself and is not asked after.

    The keyboard focus goes back as after a dialog (noteFocusForModalWindow), once onFile, and a
    dialog or job it starts, have taken it over. Threads: message thread only. */
class FileChooserDialog
{
public:
    /** Gets the chosen file; not called when the chooser is cancelled or this object goes first.
        It may delete this object. */
    using OnFile = std::function<void (const juce::File&)>;

    /** Opens the chooser at once; onFile is called later, never from within the constructor. */
    FileChooserDialog (const FileChooserRequest& request, OnFile onFile);

    /** A chooser still open is closed without calling onFile; the window it blocked takes input
        again. */
    ~FileChooserDialog();

    /** True until the chooser has been answered. */
    bool isOpen() const { return open; }

    /** Brings an open chooser to the front with the keys, as a click on the window it blocks
        does. */
    void toFront();

    /** The X window of the desktop's chooser when it is the front one of the program's modal
        windows, else 0: a dialog that opens over it belongs to it. */
    static unsigned long windowOfFrontDesktopChooser();

    /** The question asked before the chosen file, which exists, is replaced: JUCE's own, with its
        texts (Overwrite 1 on Return, Cancel 0 on Escape), held off the desktop. */
    static std::unique_ptr<juce::AlertWindow> makeReplaceQuestion (const juce::File& chosen);

private:
    class Blocker;
    class BuiltInChooser;

    void openChooser();
    bool openDesktopChooser (DesktopFileChooser::Program program);
    void openBuiltInChooser();
    void desktopChooserEnded (const DesktopFileChooser::Outcome& outcome);
    bool needsQuestion (const juce::File& chosen) const;
    void askBeforeReplacing (const juce::File& chosen, std::function<void()> onCancel);
    void finish (const juce::File& chosen);

    FileChooserRequest request; // starts at the name chosen once a question about it was cancelled
    OnFile onFile;
    std::shared_ptr<void> focusNote;
    bool open = true;

    std::optional<DesktopFileChooser::Program> desktopProgram; // of the chooser shown last, if the desktop's
    std::unique_ptr<DesktopFileChooser> desktopChooser;
    std::unique_ptr<Blocker> blocker; // while the desktop's chooser is open
    std::unique_ptr<BuiltInChooser> builtInChooser;
    std::unique_ptr<juce::AlertWindow> question; // before a file that exists is replaced

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChooserDialog)
};
} // namespace platform
