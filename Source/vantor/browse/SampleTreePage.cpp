#include "vantor/browse/SampleTreePage.h"

#include "vantor/browse/SamplePreview.h"

namespace vantor::browse
{
void SampleTreePage::preview (const juce::File& file)
{
    SamplePreview::play (previewUrl, file);
}

void SampleTreePage::stopOwnPreview()
{
    SamplePreview::stopIfPlaying (previewUrl);
}

void SampleTreePage::toggleSelectedPreview()
{
    if (auto* item = getShownTree().getSelectedItem (0))
        if (!item->mightContainSubItems())
            SamplePreview::toggle (previewUrl, juce::File (item->getUniqueName()));
}

void SampleTreePage::mouseUp (const juce::MouseEvent& e)
{
    // The release of a drag from the tree, after the drop it made: JUCE ends the drag only when its
    // timer next finds the button up, and until then the overlay would still cover the main view
    // and take the next click, which a quick hand makes right after a drop.
    if (isDragAndDropActive())
        SamplePreview::pointAtSlotView (false);

    if (!e.mods.isRightButtonDown() || juce::roundToInt (e.getDistanceFromDragStart()) > 5)
        return;

    auto& tree = getShownTree();
    auto menu = makeMenuFor (tree.getItemAt (e.getEventRelativeTo (&tree).getPosition().y));

    if (menu.getNumItems() > 0)
        menu.showMenuAsync (juce::PopupMenu::Options());
}

void SampleTreePage::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    ui::FocusKeepingDragContainer::dragOperationStarted (details);
    SamplePreview::pointAtSlotView (true);
}

void SampleTreePage::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details)
{
    ui::FocusKeepingDragContainer::dragOperationEnded (details);
    SamplePreview::pointAtSlotView (false);
}

void SampleTreePage::resized()
{
    getShownTree().setBounds (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
}

void SampleTreePage::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (findColour (juce::ListBox::outlineColourId));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}
} // namespace vantor::browse
