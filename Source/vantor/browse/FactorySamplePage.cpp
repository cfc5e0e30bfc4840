/*
 * Shows one folder, by default the factory samples folder, as a FileTreeComponent over a
 * FolderContentsList that reads on a TimeSliceThread this page owns. The page hears the tree's
 * keys, mouse and file-browser events: selection and focus changes end in stopOwnPreview, and
 * Space ends in toggleSelectedPreview.
 */
#include "vantor/browse/FactorySamplePage.h"

#include "common/AppInfo.h"
#include "vantor/ui/RowDragDescription.h"

namespace vantor::browse
{
// One Space state for all factory pages; it starts released.
bool FactorySamplePage::lastSpaceDown = false;

FactorySamplePage::FactorySamplePage (const juce::File& folder)
    : thread (std::make_unique<juce::TimeSliceThread> (ui::dragprefix::factorySample))
    , filter (std::make_unique<ui::AudioFileFilter>())
    , list (std::make_unique<FolderContentsList> (filter.get(), *thread))
{
    // The default empty juce::File selects the factory folder.
    list->setDirectory (folder != juce::File() ? folder : common::AppInfo::getFactorySamplesFolder());

    tree = std::make_unique<FileTreeComponent> (*list);
    tree->setDragAndDropDescription (ui::dragprefix::factorySample);
    addAndMakeVisible (*tree);
    tree->setWantsKeyboardFocus (false);
    tree->addKeyListener (this);
    tree->addMouseListener (this, true);
    tree->addListener (this);

    if (!thread->isThreadRunning())
        thread->startThread();
}

FactorySamplePage::~FactorySamplePage()
{
    tree->removeListener (this);
    tree->removeMouseListener (this);
    tree->removeKeyListener (this);
    // Torn down in reverse order of building, because the tree refers to the list, and the list
    // refers to the filter and the thread.
    tree.reset();
    list.reset();
    filter.reset();
    // Joined without a time-out: the reading ends after its current batch.
    thread->stopThread (-1);
}

void FactorySamplePage::selectionChanged()
{
    stopOwnPreview();
}

void FactorySamplePage::focusOfChildComponentChanged (juce::Component::FocusChangeType)
{
    selectionChanged();
}

bool FactorySamplePage::keyStateChanged (bool, juce::Component*)
{
    return followSpaceKey (lastSpaceDown, [this] { toggleSelectedPreview(); });
}

juce::PopupMenu FactorySamplePage::makeMenuFor (juce::TreeViewItem* item)
{
    juce::PopupMenu menu;

    if (item != nullptr && !item->mightContainSubItems())
    {
        // The action may run after the page is gone; the SafePointer is then null and nothing
        // plays.
        juce::Component::SafePointer<FactorySamplePage> self (this);
        const juce::File file (item->getUniqueName());
        menu.addItem (juce::translate ("Preview play"),
                      [self, file]
                      {
                          if (self != nullptr)
                              self->preview (file);
                      });
    }

    return menu;
}
} // namespace vantor::browse
