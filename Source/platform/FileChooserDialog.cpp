#include "platform/FileChooserDialog.h"

#include "platform/DialogWindows.h"
#include "platform/ProcessWindows.h"
#include "platform/XInputFocus.h"

namespace platform
{
/** Holds JUCE's modal state in the window the desktop's chooser belongs to, while the chooser is
    open. JUCE then keeps every click and key from the program's windows, as for any of its modal
    windows, and hands them here instead: each brings the chooser to the front.

    JUCE also gives the blocked window X's input focus itself, bypassing the window manager: on
    each click into it, and whenever a modal window above this one goes (an update offer answered
    over the chooser). Keys would then reach the window, which only passes them here, while the
    user looks at the chooser. So while this is the front modal component, a window of ours that
    holds X's focus hands it back to the chooser, and while a dialog of ours lies above this one,
    the chooser is kept above the window.

    It lies in the window's content where there is one, at no size: what it blocks needs no cover,
    and JUCE's ResizableWindow wants no child of ours left when its own destructor checks, after it
    has let its content go (the quit deletes the content first, and this with it). */
class FileChooserDialog::Blocker : public juce::Component, private juce::Timer
{
public:
    Blocker (juce::Component& window, FileChooserDialog& ownerToUse)
        : owner (ownerToUse)
    {
        setWantsKeyboardFocus (false);
        auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window);
        auto* content = resizable != nullptr ? resizable->getContentComponent() : nullptr;
        (content != nullptr ? *content : window).addChildComponent (this);

        // The keys stay where they were, for when the chooser has gone; JUCE hands the keys typed
        // into the window here meanwhile.
        enterModalState (false);
        startTimer (focusCheckIntervalMs);
    }

    ~Blocker() override
    {
        stopTimer();

        if (isCurrentlyModal (false))
            exitModalState (0);
    }

    void inputAttemptWhenModal() override { owner.toFront(); }

    bool keyPressed (const juce::KeyPress&) override
    {
        owner.toFront();
        return true;
    }

    const FileChooserDialog& getOwner() const { return owner; }

private:
    void timerCallback() override
    {
        if (auto* front = getCurrentlyModalComponent (0); front != this)
        {
            keepChooserBeneath (front);
            return;
        }

        if (auto* peer = getPeer(); peer != nullptr && holdsInputFocus (*peer))
            owner.toFront();
    }

    /** A dialog over the chooser (an update offer): JUCE puts the blocked window directly behind
        it each time it brings its modal windows to the front (as the dialog opens, on a click
        into the blocked window, as the window gains the focus), and so over the chooser, which
        it does not know. The chooser goes back above the window, beneath its dialog, where it is
        still seen; the dialog keeps the keys (makeModalFor). */
    void keepChooserBeneath (const juce::Component* front)
    {
        auto* frontPeer = front != nullptr ? front->getPeer() : nullptr;
        auto* peer = getPeer();

        if (frontPeer == nullptr || peer == nullptr || frontPeer == peer || owner.desktopChooser == nullptr)
            return;

        keepWindowBetween (owner.desktopChooser->getWindow(), windowOf (*peer), windowOf (*frontPeer));
    }

    static unsigned long windowOf (const juce::ComponentPeer& peer)
    {
        return (unsigned long)(juce::pointer_sized_uint)peer.getNativeHandle();
    }

    // A round trip to X each time, only while a chooser is open; soon enough that keys typed
    // right after a click still reach the chooser.
    static constexpr int focusCheckIntervalMs = 100;

    FileChooserDialog& owner; // owns this blocker
};

//==============================================================================
/** JUCE's own chooser window, made as juce::FileChooser makes it where the desktop has no chooser
    of its own. JUCE's file browser stops the thread that reads its folders with a deadline of 10 s
    and kills it when the deadline passes, which aborts the program: the thread is ended here
    first, without one. */
class FileChooserDialog::BuiltInChooser
{
public:
    BuiltInChooser (const FileChooserRequest& request, std::function<void (int)> onAnswerToUse)
        : onAnswer (std::move (onAnswerToUse))
        , filter (request.pattern.isEmpty() ? juce::String ("*") : request.pattern, {}, {})
        , browser (flagsFor (request), request.startingFile, &filter, nullptr)
        , box (request.title, {}, browser, false, // JUCE's question before replacing: see flagsFor
               browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
    {
        box.centreWithDefaultSize (nullptr);
        enterModalState();
    }

    ~BuiltInChooser()
    {
        *alive = false;

        // Nothing waits for a slice of it any more once it has ended; the browser's own stop then
        // finds it ended.
        if (auto* display = browser.getDisplayComponent())
            display->directoryContentsList.getTimeSliceThread().stopThread (-1);

        box.exitModalState (0);
    }

    /** Opens the window as a dialog and waits for its answer; again, with the window still showing,
        after a question about the file chosen was cancelled. */
    void enterModalState()
    {
        openingDialog (box);

        // JUCE answers a window deleted while modal with 0, later, when its owner may have gone.
        box.enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [alive = alive, onAnswer = onAnswer] (int result)
                                 {
                                     if (*alive)
                                         onAnswer (result);
                                 }),
                             false);
    }

    juce::File getChosenFile() const { return browser.getSelectedFile (0); }

private:
    /** JUCE's own question before an existing file is replaced is left out, here and in the box:
        asked in a window that never opened as a dialog, a held Return answered it. The dialog asks
        it instead (FileChooserDialog::askBeforeReplacing), as for the desktop's chooser. */
    static int flagsFor (const FileChooserRequest& request)
    {
        using Browser = juce::FileBrowserComponent;
        return request.saving ? Browser::saveMode | Browser::canSelectFiles
                              : Browser::openMode | Browser::canSelectFiles;
    }

    const std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    const std::function<void (int)> onAnswer;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

//==============================================================================
namespace
{
/** The window the chooser belongs to: where the user works, else the program's active window or
    its first one (the keys may rest nowhere when a menu was picked). */
juce::Component* windowToBlock()
{
    if (auto* window = windowUserWorksIn())
        return window;

    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
        return active;

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->isShowing())
            return window;

    return nullptr;
}
} // namespace

//==============================================================================
FileChooserDialog::FileChooserDialog (const FileChooserRequest& requestToUse, OnFile onFileToUse)
    : request (requestToUse)
    , onFile (std::move (onFileToUse))
    , focusNote (noteFocusForModalWindow()) // before a chooser takes the focus
{
    JUCE_ASSERT_MESSAGE_THREAD
    openChooser();
}

FileChooserDialog::~FileChooserDialog()
{
    JUCE_ASSERT_MESSAGE_THREAD
    question.reset();
    blocker.reset();
    desktopChooser.reset(); // kills and reaps a chooser still open
    builtInChooser.reset();
}

void FileChooserDialog::toFront()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (desktopChooser != nullptr && desktopChooser->isRunning())
        desktopChooser->bringToFront();
    else if (builtInChooser != nullptr || question != nullptr)
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
}

unsigned long FileChooserDialog::windowOfFrontDesktopChooser()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* blocker = dynamic_cast<const Blocker*> (juce::Component::getCurrentlyModalComponent (0));
    const auto* chooser = blocker != nullptr ? blocker->getOwner().desktopChooser.get() : nullptr;
    return chooser != nullptr ? chooser->getWindow() : 0;
}

void FileChooserDialog::openChooser()
{
    if (const auto program = DesktopFileChooser::findProgram(); program && openDesktopChooser (*program))
        return;

    openBuiltInChooser();
}

bool FileChooserDialog::openDesktopChooser (DesktopFileChooser::Program program)
{
    desktopProgram = program;

    auto* window = windowToBlock();
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    const auto windowId =
        peer != nullptr ? (juce::uint64) (juce::pointer_sized_uint)peer->getNativeHandle() : 0;

    // Owned here and never calling back once deleted, so `this` outlives every call.
    desktopChooser = std::make_unique<DesktopFileChooser> ([this] (const DesktopFileChooser::Outcome& outcome)
                                                           { desktopChooserEnded (outcome); });

    if (!desktopChooser->start (DesktopFileChooser::commandLine (program, request, windowId)))
    {
        desktopChooser.reset();
        return false;
    }

    if (window != nullptr)
        blocker = std::make_unique<Blocker> (*window, *this);

    return true;
}

void FileChooserDialog::openBuiltInChooser()
{
    desktopProgram.reset();

    // Called only while the chooser, owned here, exists.
    auto answered = [this] (int result)
    {
        const auto chosen = result != 0 ? builtInChooser->getChosenFile() : juce::File();

        // As JUCE's own chooser asks: over the chooser, which stays, and takes the keys again on
        // Cancel with the name still in it.
        if (needsQuestion (chosen))
        {
            askBeforeReplacing (chosen, [this] { builtInChooser->enterModalState(); });
            return;
        }

        builtInChooser.reset(); // its window goes, as the desktop's does
        finish (chosen);
    };
    builtInChooser = std::make_unique<BuiltInChooser> (request, std::move (answered));
}

void FileChooserDialog::desktopChooserEnded (const DesktopFileChooser::Outcome& outcome)
{
    blocker.reset();

    if (outcome.kind == DesktopFileChooser::Outcome::Kind::failed)
    {
        openBuiltInChooser();
        return;
    }

    const auto chosen =
        outcome.kind == DesktopFileChooser::Outcome::Kind::chosen ? outcome.file : juce::File();

    // The chooser has ended: on Cancel it opens anew on the name chosen, as GTK's own question
    // goes back to its chooser.
    if (needsQuestion (chosen))
    {
        askBeforeReplacing (chosen,
                            [this, chosen]
                            {
                                request.startingFile = chosen;
                                desktopChooser.reset();
                                openChooser();
                            });
        return;
    }

    finish (chosen);
}

std::unique_ptr<juce::AlertWindow> FileChooserDialog::makeReplaceQuestion (const juce::File& chosen)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto window = std::make_unique<juce::AlertWindow> (TRANS ("File already exists"), juce::String(),
                                                       juce::MessageBoxIconType::WarningIcon, nullptr);
    holdOffDesktop (*window);
    window->setMessage (
        TRANS ("There's already a file called: FLNM").replace ("FLNM", chosen.getFullPathName()) + "\n\n" +
        TRANS ("Are you sure you want to overwrite it?"));
    window->addButton (TRANS ("Overwrite"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

bool FileChooserDialog::needsQuestion (const juce::File& chosen) const
{
    // kdialog's save dialog asks by itself.
    return request.saving && chosen != juce::File() && chosen.exists() &&
           desktopProgram != DesktopFileChooser::Program::kdialog;
}

void FileChooserDialog::askBeforeReplacing (const juce::File& chosen, std::function<void()> onCancel)
{
    // Asked as the program's other questions are: held keys answer nothing in it, and it belongs
    // to the window it shows over.
    question = makeReplaceQuestion (chosen);

    // Called only while the question, owned here, exists: `this` then does too.
    enterModalState (*question,
                     [this, safe = juce::Component::SafePointer<juce::Component> (question.get()), chosen,
                      onCancel = std::move (onCancel)] (int result)
                     {
                         if (safe == nullptr)
                             return;

                         question.reset();

                         if (result == 0)
                         {
                             onCancel();
                             return;
                         }

                         builtInChooser.reset();
                         finish (chosen);
                     });
}

void FileChooserDialog::finish (const juce::File& chosen)
{
    open = false;

    // Both dropped after the call, which may delete this object: a dialog or job it starts takes
    // the focus note over.
    const auto note = std::move (focusNote);
    const auto callback = std::move (onFile);

    if (callback && chosen != juce::File())
        callback (chosen);
}
} // namespace platform
