#include "vantor/ui/FocusKeepingDragContainer.h"

namespace vantor::ui
{
namespace
{
/** Reaches JUCE's hook for the question of the keys and buttons held "now", which JUCE's X11
    code sets to a question to the X server each time it makes a window. Never made. */
struct RealtimeModifiersHook : private juce::ComponentPeer
{
    static std::function<juce::ModifierKeys()>& get() { return getNativeRealtimeModifiers; }
};

std::function<juce::ModifierKeys()> askedOfX; // JUCE's hook while a drag answers in its place
} // namespace

FocusKeepingDragContainer::~FocusKeepingDragContainer()
{
    stopListening();
}

void FocusKeepingDragContainer::answerButtonsFromEvents (bool fromEvents)
{
    auto& hook = RealtimeModifiersHook::get();

    if (fromEvents && askedOfX == nullptr)
    {
        askedOfX = std::exchange (hook, [] { return juce::ModifierKeys::currentModifiers; });
    }
    else if (!fromEvents && askedOfX != nullptr)
    {
        hook = std::move (askedOfX);
        askedOfX = nullptr;
    }
}

void FocusKeepingDragContainer::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopListening();
    // After the image's window was made, whose making set the hook to ask X.
    answerButtonsFromEvents (true);

    auto* from = details.sourceComponent.get();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Within startDragging only the image can have taken the focus out of the source's window;
    // where its grab failed (its window not yet viewable) the focus never moved.
    if (from == nullptr || focused == nullptr ||
        focused->getTopLevelComponent() == from->getTopLevelComponent())
        return;

    escape.dragImage = focused;
    source = from;
    from->grabKeyboardFocus();
    from->addKeyListener (&escape);
}

void FocusKeepingDragContainer::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    stopListening();
    answerButtonsFromEvents (false);
}

bool FocusKeepingDragContainer::EscapeToImage::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    // The image cancels the drag as it would on its own Escape; it is gone afterwards.
    if (auto* image = dragImage.get())
        return image->keyPressed (key);

    return false;
}

void FocusKeepingDragContainer::stopListening()
{
    if (auto* from = source.get())
        from->removeKeyListener (&escape);

    source = nullptr;
    escape.dragImage = nullptr;
}
} // namespace vantor::ui
