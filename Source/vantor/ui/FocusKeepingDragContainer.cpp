#include "vantor/ui/FocusKeepingDragContainer.h"

namespace vantor::ui
{
FocusKeepingDragContainer::~FocusKeepingDragContainer()
{
    stopListening();
}

void FocusKeepingDragContainer::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopListening();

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
