#pragma once

#include "vantor/browse/FileTreeComponent.h"
#include "vantor/browse/FolderContentsList.h"
#include "vantor/browse/SampleTreePage.h"
#include "vantor/ui/AudioFileFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vantor::browse
{
/** The sound sources installed with the program, as one file tree (ui::dragprefix::factorySample
    drags), previewed with Space or "Preview play".
    Threads: message thread; the folder is read on a thread named like the drags, which is stopped
    and joined (never killed) when the page goes. */
class FactorySamplePage : public SampleTreePage, private juce::FileBrowserListener, private juce::KeyListener
{
public:
    /** The empty folder: the factory samples folder beside the program. */
    explicit FactorySamplePage (const juce::File& folder = {});
    ~FactorySamplePage() override;

    void selectionChanged() override;

    /** "Preview play" for a file; no menu for a folder. */
    juce::PopupMenu makeMenuFor (juce::TreeViewItem* item) override;

    void focusOfChildComponentChanged (juce::Component::FocusChangeType) override;

    FileTreeComponent& getTree() noexcept { return *tree; }
    FolderContentsList& getList() noexcept { return *list; }

    /** The Space state at the last key-state change seen by any factory page. */
    static bool lastSpaceDown;

private:
    juce::TreeView& getShownTree() noexcept override { return *tree; }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    std::unique_ptr<juce::TimeSliceThread> thread;
    std::unique_ptr<ui::AudioFileFilter> filter;
    std::unique_ptr<FolderContentsList> list;
    std::unique_ptr<FileTreeComponent> tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactorySamplePage)
};
} // namespace vantor::browse
