#include "platform/DialogWindows.h"

#include "platform/BuiltPlaceKeeper.h"
#include "platform/DeletedBeforeDesktop.h"
#include "platform/FileChooserDialog.h"
#include "platform/FocusHandBack.h"
#include "platform/HeldKeys.h"
#include "platform/XInputFocus.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace platform
{
namespace
{
//==============================================================================
/** Where the keyboard focus goes back to once the dialogs are answered: the component that had
    it when the first of them opened, kept while one is open or answering. Message thread. */
struct DialogFocusOwner
{
    juce::WeakReference<juce::Component> owner;
    int openDialogs = 0;
};

DialogFocusOwner& dialogFocusOwner()
{
    static DialogFocusOwner state;
    return state;
}

void noteFocusOwner()
{
    auto& state = dialogFocusOwner();

    if (state.openDialogs++ == 0)
        state.owner = juce::Component::getCurrentlyFocusedComponent();

    // Recorded now, as the window would on reading its focus-out, which may come too late or not
    // at all (see the note in the header): JUCE gives that component the focus when the window
    // gets it back, whatever the window manager does in between.
    if (auto* owner = state.owner.get())
        FocusHandBack::recordAsLastFocused (*owner);
}

void handFocusBack()
{
    auto& state = dialogFocusOwner();

    if (--state.openDialogs > 0)
        return;

    state.openDialogs = 0;

    if (auto* owner = std::exchange (state.owner, nullptr).get())
        FocusHandBack::give (*owner);
}

//==============================================================================
/** Transparent covers over the program's windows that take the mouse presses following a
    dialog's answer by the mouse. Once the dialog's window has gone, X sends what follows the
    press that answered (its release, the second click of a double click) to the window under the
    pointer, and JUCE's mouse source hands it to whatever lies there: a row of the window beneath.
    The covers go once the buttons are up and no press has come for a double click's time.
    Message thread. */
class ClickShields : public DeletedBeforeDesktop<ClickShields>,
                     private juce::Timer,
                     private juce::ComponentListener
{
public:
    ~ClickShields() override { lower(); }

    /** Covers every window of the program but the dialog answered. */
    void raise (const juce::Component* dialog)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = dynamic_cast<juce::TopLevelWindow*> (desktop.getComponent (i));

            if (window == nullptr || window == dialog || !window->isShowing() || isCovered (*window))
                continue;

            auto* content = contentOf (*window);

            if (dynamic_cast<juce::ResizableWindow*> (window) != nullptr && content == nullptr)
                continue; // nothing would tell of its end in time, see contentOf

            auto& cover = covers.emplace_back (Cover{window, content, std::make_unique<Shield> (*this)});
            window->addAndMakeVisible (*cover.shield);
            cover.shield->setBounds (window->getLocalBounds());
            window->addComponentListener (this);

            if (content != nullptr)
                content->addComponentListener (this);
        }

        pressed();
        startTimer (checkIntervalMs);
    }

private:
    class Shield : public juce::Component
    {
    public:
        explicit Shield (ClickShields& ownerToUse)
            : owner (ownerToUse)
        {
            setAlwaysOnTop (true);
            setWantsKeyboardFocus (false);
            setMouseClickGrabsKeyboardFocus (false);
        }

        // Taken here, so that nothing beneath sees it.
        void mouseDown (const juce::MouseEvent&) override { owner.pressed(); }

    private:
        ClickShields& owner; // owns this shield
    };

    /** A window and the shield over it; the window and its content outlive the entry (see
        componentBeingDeleted). */
    struct Cover
    {
        juce::Component* window;
        juce::Component* content; // a ResizableWindow's, whose end tells of the window's
        std::unique_ptr<Shield> shield;
    };

    /** The content of a ResizableWindow: the program's main window's, JUCE's file chooser's. Such
        a window wants no child but its own left when its destructor checks, which runs before any
        listener of the window hears of the deletion; the same destructor deletes or takes out the
        content just before that check, and the content's listeners hear of it. */
    static juce::Component* contentOf (juce::TopLevelWindow& window)
    {
        auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window);
        return resizable != nullptr ? resizable->getContentComponent() : nullptr;
    }

    /** JUCE tells this for a window before it lets its children go, and for a ResizableWindow's
        content as the window's destructor clears it (see contentOf). */
    void componentBeingDeleted (juce::Component& windowOrContent) override { leave (windowOrContent); }

    /** A content taken out of its window: the window is being deleted, or given another content
        whose end the shield would not hear of. Also told when the window joins or leaves the
        desktop, which keeps the content in it. */
    void componentParentHierarchyChanged (juce::Component& windowOrContent) override
    {
        const auto found = find (windowOrContent);

        if (found != covers.end() && found->content == &windowOrContent &&
            windowOrContent.getParentComponent() != found->window)
            leave (windowOrContent);
    }

    std::vector<Cover>::iterator find (const juce::Component& windowOrContent)
    {
        return std::find_if (covers.begin(), covers.end(),
                             [&windowOrContent] (const Cover& cover) {
                                 return cover.window == &windowOrContent || cover.content == &windowOrContent;
                             });
    }

    bool isCovered (const juce::Component& window) { return find (window) != covers.end(); }

    /** Takes the shield out of a window, found by the window or its content. */
    void leave (juce::Component& windowOrContent)
    {
        const auto found = find (windowOrContent);

        if (found == covers.end())
            return;

        takeOut (*found);
        covers.erase (found);
    }

    void takeOut (Cover& cover)
    {
        cover.window->removeComponentListener (this);

        if (cover.content != nullptr)
            cover.content->removeComponentListener (this);

        cover.window->removeChildComponent (cover.shield.get());
    }

    void pressed() { lastPressMs = juce::Time::getMillisecondCounter(); }

    void timerCallback() override
    {
        const auto quietMs = juce::Time::getMillisecondCounter() - lastPressMs;

        if (quietMs < (juce::uint32)juce::MouseEvent::getDoubleClickTimeout() || isButtonHeld())
            return;

        stopTimer();
        lower();
    }

    /** Whether a button is held, as the X server has it. JUCE can hold one whose release it never
        got: a second press on the answering dialog just before its window went was taken there,
        and X sent its release to that window, which JUCE no longer knew when it read it. JUCE
        would then take every move as a drag and the user's next press as part of it (no click
        at all), and the covers would never go. Asked of X only once the covers are due to go: it
        is a round trip. */
    bool isButtonHeld()
    {
        if (!isClickInProgress())
            return false;

        // Also puts X's buttons into JUCE's modifiers.
        if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
            return true;

        endStaleDrag();
        return false;
    }

    /** Gives JUCE's mouse the release it missed, where the pointer is, through a covered window:
        the component pressed has gone, so nothing gets it, and the next press starts a click of
        its own again. */
    void endStaleDrag()
    {
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();

        if (!mouse.isDragging() || covers.empty())
            return;

        auto* peer = covers.front().window->getPeer();

        if (peer == nullptr)
            return;

        const auto position = mouse.getScreenPosition();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (position),
                                juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void lower()
    {
        for (auto& cover : covers)
            takeOut (cover);

        covers.clear();
    }

    static constexpr int checkIntervalMs = 50;

    std::vector<Cover> covers;
    juce::uint32 lastPressMs = 0;
};

/** True when the pointer rests on the dialog: the press that answered came there, and what
    follows it must end there too. */
bool isPointerOn (const juce::Component* dialog)
{
    if (dialog == nullptr)
        return false;

    const auto position = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    return dialog->isShowing() && dialog->getScreenBounds().contains (position.roundToInt());
}

/** Names the window the user works in as the owner of a dialog about to be shown: the desktop's
    file chooser when it is the front modal one (the dialog is modal for it, as JUCE cannot keep
    the chooser's keys itself), else windowUserWorksIn. The window manager reads
    it when it takes the dialog's window in, so only a window not shown yet is given one (see
    XInputFocus.h, makeTransientFor). */
void nameOwner (const juce::Component& dialog)
{
    auto* dialogPeer = dialog.getPeer();

    if (dialogPeer == nullptr || dialog.isVisible())
        return;

    if (const auto chooser = FileChooserDialog::windowOfFrontDesktopChooser(); chooser != 0)
    {
        makeModalFor (*dialogPeer, chooser);
        return;
    }

    if (auto* owner = windowUserWorksIn (&dialog))
        if (auto* peer = owner->getPeer())
            makeTransientFor (*dialogPeer, *peer);
}

std::function<void (int)> answering (std::shared_ptr<juce::Component::SafePointer<juce::Component>> dialog,
                                     std::function<void (int)> onAnswer)
{
    noteFocusOwner();

    return [dialog = std::move (dialog), onAnswer = std::move (onAnswer)] (int result)
    {
        if (isPointerOn (dialog->getComponent()))
            ClickShields::get().raise (dialog->getComponent());

        if (onAnswer)
            onAnswer (result);

        handFocusBack();
    };
}
} // namespace

//==============================================================================
juce::Component* windowUserWorksIn (const juce::Component* except)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* component :
         {juce::Component::getCurrentlyModalComponent (0), juce::Component::getCurrentlyFocusedComponent()})
    {
        if (component == nullptr || !component->isShowing())
            continue;

        if (auto* window = component->getTopLevelComponent();
            window != except && window->getPeer() != nullptr)
            return window;
    }

    return nullptr;
}

void holdOffDesktop (juce::TopLevelWindow& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    window.removeFromDesktop();
}

void openingDialog (juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The menu would stay open and usable under the dialog, in the modal state it holds, and be
    // taken for the window the user works in: the dialog's owner, which goes with the menu.
    juce::PopupMenu::dismissAllActiveMenus();
    ignoreKeysHeldAtOpening (window);
}

void putOnDesktopAsBuilt (juce::TopLevelWindow& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!window.isOnDesktop())
        window.addToDesktop(); // with the window's own style flags

    if (!window.isVisible())
        openingDialog (window);

    nameOwner (window);
    keepBuiltPlace (window);
}

void enterModalState (juce::TopLevelWindow& window, std::function<void (int)> onAnswer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto dialog = std::make_shared<juce::Component::SafePointer<juce::Component>> (&window);
    auto callback = answering (std::move (dialog), std::move (onAnswer));
    putOnDesktopAsBuilt (window);
    window.enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), false);
}

void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto dialog = std::make_shared<juce::Component::SafePointer<juce::Component>>();
    juce::PopupMenu::dismissAllActiveMenus(); // see openingDialog
    juce::AlertWindow::showAsync (options, answering (dialog, std::move (onAnswer)));

    // JUCE made the box and entered its modal state before returning: it is the front one.
    *dialog = juce::Component::getCurrentlyModalComponent (0);

    if (auto* box = dialog->getComponent())
    {
        ignoreKeysHeldAtOpening (*box);
        keepBuiltPlace (*box);
    }
}

std::shared_ptr<void> noteFocusForModalWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    noteFocusOwner();
    return std::shared_ptr<void> (nullptr, [] (void*) { handFocusBack(); });
}

std::shared_ptr<void> noteFocusForModalWindow (juce::TopLevelWindow& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!window.isVisible())
        openingDialog (window);

    nameOwner (window);
    return noteFocusForModalWindow();
}

} // namespace platform
