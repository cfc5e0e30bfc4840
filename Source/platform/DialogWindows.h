#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// An AlertWindow is on the desktop from the moment it is made, and it resizes itself for each
// part it is given: its message, each button, each custom component. On X11 each of those sizes
// is a separate request for a window that already exists, and now and then the window manager
// left the window at one of them: a "Completed." box showed only its title at its first size,
// with no OK button, and a drive dialog stayed short of its last part. The program's dialogs are
// therefore put together off the desktop, and their window is made once, at its final size.
//
// A dialog is a window of its own, and the keyboard focus leaves the main window for it. Left to
// JUCE and the window manager, it did not always come back to where it was: JUCE gives a window
// that gets the focus back the component it had when the window last lost it, as JUCE saw the
// loss. When the dialog took the focus before the main window's focus-out was read (the window
// manager had mapped it in time), JUCE saw no loss and kept an older component (another table),
// or none, and then gave the focus to the window's first focusable child (the browser tree).
// Keys typed after the answer then acted on that list: a Delete after a paste cleared the BANK
// instead of the SLOT. So every dialog enters its modal state here, and the focus goes back here;
// the windows whose modal state JUCE enters itself (a progress window, the file chooser) take a
// note of the focus here instead (noteFocusForModalWindow).

namespace platform
{
/** The window the user works in now: the front one of the program's modal windows (JUCE's file
    chooser, another dialog), else the one the keys are in, as JUCE has it; a window other than
    `except`, on the desktop. Null when there is none. Message thread. */
juce::Component* windowUserWorksIn (const juce::Component* except = nullptr);

/** Takes a window that was just made off the desktop, for its parts to be added.
    Message thread. */
void holdOffDesktop (juce::TopLevelWindow& window);

/** What every dialog window of the program does as it opens, before it first shows: an open menu
    closes (a dialog that comes by itself, the update offer, found the File menu open and usable
    beneath it, and took the menu's window for its owner, which went with the menu), and the keys
    held now press nothing in the window until they are released (ignoreKeysHeldAtOpening).
    putOnDesktopAsBuilt, showMessageBox and noteFocusForModalWindow (window) do it; a window shown
    otherwise (JUCE's file chooser) calls it itself. Message thread. */
void openingDialog (juce::Component& window);

/** Puts a window held off the desktop back on it, at the size its parts gave it. Called before
    the window enters its modal state, which gives it the keyboard focus: only a window on the
    desktop can take that. A window already on the desktop (one shown again) stays as it is. The
    window stays where it was put while the window manager takes it in (keepBuiltPlace).

    The window the user works in (the front one of the program's modal windows, else the one with
    the keys) becomes the owner of a window not shown yet, for the window manager: the dialog then
    shows above it and stays there, and may take the keys from it. Without an owner, openbox left a
    dialog beneath the window the user had just clicked, while JUCE gave the dialog the keys.
    A window not shown yet is opened as a dialog first (openingDialog). Message thread. */
void putOnDesktopAsBuilt (juce::TopLevelWindow& window);

/** Shows a dialog as built (putOnDesktopAsBuilt) and enters its modal state with the keyboard
    focus. onAnswer gets the result later, from JUCE's modal manager (0 when the window was
    deleted while modal); it may delete the window, open another dialog or enter this one's modal
    state again.

    The component that has the keyboard focus when the dialog opens is noted; a dialog opened
    while another is still open or answering (one answer opening the next, a dialog replacing
    another, a refused value asked again) keeps the note of the first one.

    When the answer comes with the pointer on the dialog, before onAnswer runs, the program's
    other windows take no mouse press until the buttons are up and a double click's time has
    passed: neither the release nor a second click of the press that answered reaches a row
    beneath once the dialog's window has gone. The covers go into every window of the program's
    (JUCE's file chooser too) and leave a window that is deleted meanwhile by themselves, before
    JUCE's ResizableWindow checks that it has no child but its own.

    After onAnswer, once no dialog is left open, the noted component gets the keyboard focus
    back (FocusHandBack::give): now when its window has the focus, otherwise when the window next
    gets it (the component was also recorded as the window's last focused one when the dialog
    opened), so that a dialog closed while its window is minimised, or while another program is
    in front, takes the focus from nobody. An answer that put the focus into the noted component
    (an editor of its own) keeps it there. Message thread. */
void enterModalState (juce::TopLevelWindow& window, std::function<void (int)> onAnswer);

/** JUCE's own asynchronous message box (AlertWindow::showAsync), opened and answered as
    enterModalState does, and kept at its place as putOnDesktopAsBuilt keeps a dialog: the box is
    JUCE's, made and deleted by it. Message thread. */
void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer);

/** For a window whose modal state JUCE enters itself (the progress window of a long job, the file
    chooser): notes the component that has the keyboard focus as enterModalState does, before the
    window takes it. The focus goes back as after enterModalState's answer once the last copy of
    the note is dropped: keep it until the window's answer has been handled (a dialog opened by
    the answer keeps the note of the first). Message thread, also for the drop. */
std::shared_ptr<void> noteFocusForModalWindow();

/** The same for a window on the desktop that is about to be shown: it is opened as a dialog
    (openingDialog) and gets the owner a dialog gets in putOnDesktopAsBuilt. Message thread. */
std::shared_ptr<void> noteFocusForModalWindow (juce::TopLevelWindow& window);
} // namespace platform
