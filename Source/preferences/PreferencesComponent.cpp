/*
 * Builds the preferences overlay: a dimming layer that follows its parent's size, a centred panel
 * with a close button, and a viewport scrolling a Content component that owns the sections a
 * factory makes. The overlay listens to its parent for bounds and to its button for closing.
 * Through a ShowingWatcher it hears of every change in whether it shows, and switches its modal
 * state to match. Content sizes itself once from its sections' heights and lays them out in a
 * FlexBox column; translation flows from localeChanged down to each PreferencesSection.
 */
#include "preferences/PreferencesComponent.h"

#include "preferences/PreferencesSection.h"

namespace preferences
{
namespace
{
// Builds the cross icon by recolouring the strokes of one SVG text; returns null when that text
// does not parse.
std::unique_ptr<juce::Drawable> makeCrossImage (const char* colour)
{
    const auto svg =
        juce::String (
            R"(<svg width="24" height="24" viewBox="0 0 24 24" fill="none" xmlns="http://www.w3.org/2000/svg">)"
            R"(<path d="M4 4L20.0001 20.0001" stroke="white" stroke-width="2"/>)"
            R"(<path d="M20 4L3.99988 20.0001" stroke="white" stroke-width="2"/></svg>)")
            .replace ("white", colour);
    if (auto xml = juce::parseXML (svg))
        return juce::Drawable::createFromSVG (*xml);
    return {};
}
} // namespace

//==============================================================================
PreferencesComponent::Content::~Content()
{
    // Sections go last to first, the reverse of their building order.
    while (!sections.isEmpty())
        sections.removeLast();
}

void PreferencesComponent::Content::addSections (juce::Array<juce::Component*>& newSections)
{
    for (auto* section : newSections)
    {
        sections.add (section);
        addAndMakeVisible (section);
    }
    // Emptied without deleting anything, since the sections now belong to the OwnedArray.
    newSections.clearQuick();

    int total = 0;
    // Each section counts with a margin above and below, just as resized lays them out.
    for (auto* section : sections)
        total += section->getHeight() + 2 * sectionMargin;

    const auto viewportHeight = panelHeight - headerHeight;
    // The list is narrower by a scrollbar only when it is taller than the 409 px viewport (469 −
    // 60). Two sections of 150 px give 2 × (150 + 40) = 380, so they keep the full 500 px.
    const auto width =
        total >= viewportHeight + 1 ? panelWidth - getLookAndFeel().getDefaultScrollbarWidth() : panelWidth;
    setSize (width, total);
    translateTexts();
}

void PreferencesComponent::Content::translateTexts()
{
    // Sections that are not a PreferencesSection are left untouched.
    for (auto* section : sections)
        if (auto* preferencesSection = dynamic_cast<PreferencesSection*> (section))
            preferencesSection->translateTexts();
}

void PreferencesComponent::Content::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // No section grows. A shrink factor of 1 lets a section give up height only when the column is
    // shorter than the sections' total.
    for (auto* section : sections)
        box.items.add (juce::FlexItem (*section)
                           .withWidth ((float)section->getWidth())
                           .withHeight ((float)section->getHeight())
                           .withFlex (0.0f, 1.0f)
                           .withMargin ((float)sectionMargin));

    box.performLayout (getLocalBounds());
}

//==============================================================================
/** Tells the overlay whenever it starts or stops showing: its own visibility, a parent's, the
    window's (minimised and back) or a new parent or window. */
class PreferencesComponent::ShowingWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit ShowingWatcher (PreferencesComponent& overlayToWatch)
        : juce::ComponentMovementWatcher (&overlayToWatch)
        , overlay (overlayToWatch)
    {
    }

    // Moves and resizes need nothing here: the overlay follows its parent through its own
    // component listener.
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { overlay.holdKeysWhileShowing(); }
    void componentVisibilityChanged() override { overlay.holdKeysWhileShowing(); }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    PreferencesComponent& overlay; // owns this watcher
};

//==============================================================================
PreferencesComponent::PreferencesComponent()
{
    closeButton = std::make_unique<juce::DrawableButton> ("closeButton", juce::DrawableButton::ImageRaw);
    addAndMakeVisible (*closeButton);
    closeButton->setButtonText ({});
    closeButton->setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00000000));
    closeButton->addListener (this);
    // A click on the button leaves the keyboard focus where it was, as the class note needs.
    closeButton->setWantsKeyboardFocus (false);
    const auto normal = makeCrossImage ("white");
    const auto over = makeCrossImage ("#F3F3F3");
    const auto down = makeCrossImage ("#D5D5D5");
    closeButton->setImages (normal.get(), over.get(), down.get());

    viewport = std::make_unique<juce::Viewport> (juce::String());
    addAndMakeVisible (*viewport);
    viewport->setWantsKeyboardFocus (false);

    content = std::make_unique<Content>();
    // false: the viewport does not delete the content; the unique_ptr does.
    viewport->setViewedComponent (content.get(), false);

    setVisible (false);
    // Made last, once the overlay is built and hidden, since the watcher's callbacks call
    // holdKeysWhileShowing.
    showingWatcher = std::make_unique<ShowingWatcher> (*this);
}

PreferencesComponent::~PreferencesComponent()
{
    // The watcher goes first, so that no callback reaches the overlay while it is torn down.
    showingWatcher.reset();
    if (auto* parent = parentRef.getComponent())
        parent->removeComponentListener (this);
    closeButton->removeListener (this);
    // Detached because content, declared after viewport, is destroyed before it, and the viewport
    // must not keep pointing at it.
    viewport->setViewedComponent (nullptr, false);
}

void PreferencesComponent::addSections (PreferencesSectionFactory& factory)
{
    auto sections = factory.createSections();
    content->addSections (sections);
}

juce::Rectangle<int> PreferencesComponent::getPanelBounds() const
{
    // Centred with integer halves: an 800 × 600 overlay puts the panel at (150, 65), and a 400 px
    // wide one at x = −50, overhanging both sides.
    return {(getWidth() - panelWidth) / 2, (getHeight() - panelHeight) / 2, panelWidth, panelHeight};
}

void PreferencesComponent::paint (juce::Graphics& g)
{
    // Half-transparent black over the whole parent is the dimming.
    g.fillAll (juce::Colour (0x80000000));

    const auto panel = getPanelBounds().toFloat();
    g.setColour (findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (panel, 3.0f);
    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (panel, 3.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    // The title fills the 60 px header strip, which the viewport leaves free.
    g.drawText (TRANS ("Preferences"), getPanelBounds().withHeight (headerHeight),
                juce::Justification::centred, true);
}

void PreferencesComponent::resized()
{
    const auto panel = getPanelBounds();
    closeButton->setBounds (panel.getX() + 20, panel.getY() + 20, 24, 24);
    viewport->setBounds (panel.getX(), panel.getY() + headerHeight, panelWidth, panelHeight - headerHeight);
}

void PreferencesComponent::parentHierarchyChanged()
{
    // Listening moves from the old parent to the new one; the early return keeps a repeated call
    // from adding this listener twice.
    auto* parent = getParentComponent();
    if (parent == parentRef.getComponent())
        return;

    if (auto* previous = parentRef.getComponent())
        previous->removeComponentListener (this);

    parentRef = parent;
    if (parent != nullptr)
        parent->addComponentListener (this);
}

void PreferencesComponent::componentMovedOrResized (juce::Component& component, bool, bool)
{
    // The overlay is the component's child, so it covers it exactly wherever the component sits.
    setBounds (component.getLocalBounds());
}

void PreferencesComponent::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        setVisible (false);
}

// Checks the modal state first, so repeated reports from the watcher never enter or leave it
// twice.
void PreferencesComponent::holdKeysWhileShowing()
{
    if (isShowing())
    {
        if (!isCurrentlyModal (false))
            enterModalState (false); // the focus stays behind, see the class note
    }
    else if (isCurrentlyModal (false))
    {
        exitModalState (0);
    }
}

bool PreferencesComponent::keyPressed (const juce::KeyPress&)
{
    return true; // no key goes on to the view it dims, nor closes it
}

// Events reach only components outside the dimmed parent; with no parent nothing is blocked.
bool PreferencesComponent::canModalEventBeSentToComponent (const juce::Component* target)
{
    const auto* dimmed = getParentComponent();
    return dimmed == nullptr || (target != dimmed && !dimmed->isParentOf (target));
}

void PreferencesComponent::localeChanged()
{
    // The title is painted rather than held in a label, so it needs a repaint; the content passes
    // the new language on to its sections.
    closeButton->setTooltip (TRANS ("Close"));
    repaint();
    if (auto* viewed = dynamic_cast<Content*> (viewport->getViewedComponent()))
        viewed->translateTexts();
}
} // namespace preferences
