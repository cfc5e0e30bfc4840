#pragma once

#include "common/LocaleObserver.h"
#include "preferences/PreferencesSectionFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace preferences
{
/** The preferences overlay: dims the whole of its parent and shows a 500 x 469 panel with the
    title, a close button and the sections in a scrolling list. It follows its parent's bounds by
    itself. Only the close button hides it; clicks on the dimmed area and keys do nothing, and its
    controls never take the keyboard focus.

    While it shows, the keys are its own: a key acting on a row that the overlay hides would
    change data out of the user's sight (a rename, the FAVORITE star, a deletion). So the overlay
    is modal while it shows, and JUCE hands it every key meant for a component of the view it
    dims. The keyboard focus itself stays where it was, so the keys act there again, on the same
    selection, from the moment the overlay has gone. Modal only over what it dims: the menu bar
    and the program's other windows go on taking the mouse. JUCE ends a modal state whenever its
    component stops showing (the window minimised, say), so the overlay takes it again each time
    it shows.
    Threads: message thread only. */
class PreferencesComponent : public juce::Component,
                             private juce::ComponentListener,
                             private juce::Button::Listener,
                             public common::LocaleObserver
{
public:
    /** The scrolled list of sections. */
    class Content : public juce::Component
    {
    public:
        Content() = default;
        ~Content() override;

        /** Takes ownership of the sections, sizes itself and translates them; empties the array. */
        void addSections (juce::Array<juce::Component*>& newSections);
        void translateTexts();
        void resized() override;

        static constexpr int sectionMargin = 20;

    private:
        juce::OwnedArray<juce::Component> sections;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    PreferencesComponent();
    ~PreferencesComponent() override;

    void addSections (PreferencesSectionFactory& factory);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void localeChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    juce::Button& getCloseButton() noexcept { return *closeButton; }
    juce::Viewport& getViewport() noexcept { return *viewport; }
    Content& getContent() noexcept { return *content; }

    /** The panel inside the overlay's bounds: centred, overhanging when the overlay is smaller. */
    juce::Rectangle<int> getPanelBounds() const;

    static constexpr int panelWidth = 500;
    static constexpr int panelHeight = 469;
    static constexpr int headerHeight = 60;

private:
    class ShowingWatcher;

    /** Modal exactly while it shows (see the class note). */
    void holdKeysWhileShowing();

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void buttonClicked (juce::Button* button) override;

    std::unique_ptr<juce::DrawableButton> closeButton;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<Content> content;
    juce::Component::SafePointer<juce::Component> parentRef;
    std::unique_ptr<ShowingWatcher> showingWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesComponent)
};
} // namespace preferences
