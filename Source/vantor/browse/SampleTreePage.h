#pragma once

#include "vantor/ui/FocusKeepingDragContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::browse
{
/** What the two sample pages share: one tree of audio files inside a one-pixel frame, whose files
    drag onto the SLOT views, preview with Space or from a right click's menu, and stop their
    preview when the selection or the focus moves. A page adds its tree and its menu.
    Threads: message thread. */
class SampleTreePage : public juce::Component, public ui::FocusKeepingDragContainer
{
public:
    /** Plays the file from the start as this page's preview. */
    void preview (const juce::File& file);

    /** Stops the preview player when it plays this page's preview (another page's goes on). */
    void stopOwnPreview();

    /** The context menu of the item (what a right click shows); empty for no menu. */
    virtual juce::PopupMenu makeMenuFor (juce::TreeViewItem* item) = 0;

    void mouseUp (const juce::MouseEvent& e) override;
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    SampleTreePage() = default;

    /** The tree view the page shows; it lives as long as the page shows it. */
    virtual juce::TreeView& getShownTree() noexcept = 0;

    /** The Space key's press: the selected file's preview starts, or stops when it plays; a
        selected folder does nothing. */
    void toggleSelectedPreview();

    /** Follows the Space key from the keyboard's state, not from the key event, so that a held
        key's auto-repeat does not toggle the preview again: when Space differs from lastSpaceDown,
        calls onPress if it went down, stores the new state and returns true; otherwise false. */
    template <typename OnPress>
    static bool followSpaceKey (bool& lastSpaceDown, OnPress&& onPress)
    {
        const bool down = juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey);

        if (down == lastSpaceDown)
            return false;

        if (down)
            onPress();

        lastSpaceDown = down;
        return true;
    }

private:
    juce::URL previewUrl; // what this page last handed to the preview player

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleTreePage)
};
} // namespace vantor::browse
