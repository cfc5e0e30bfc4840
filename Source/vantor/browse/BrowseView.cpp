/*
 * Lays out the browse area: a sliding BANK collection page on the left, a vertical tab button
 * beside it, and the sample page filling the rest. Opening or closing first flips isOpen and then
 * runs a ValueAnimator whose values move the page and the tab together. finishSlide then sets the
 * page's visibility, the tab's toggle state and tooltip, and stores the open state in the app
 * settings; the constructor restores it from there. The collection page gets the view model as its
 * dispatcher and is its observer for the view's whole lifetime.
 */
#include "vantor/browse/BrowseView.h"

#include "common/AppSettingsSingleton.h"
#include "common/SettingsKey.h"
#include "common/volumes/RemovableVolumeList.h"
#include "vantor/browse/BankCollectionPage.h"
#include "vantor/browse/SamplePage.h"
#include "vantor/browse/viewmodel/BrowseViewModel.h"
#include "vantor/ui/IconSvgs.h"
#include "vantor/ui/RowDragDescription.h"

namespace vantor::browse
{
using ui::IconSvgs;

/** The tab: takes BANK rows of the BANK table only to open the collection; drops do nothing. */
class BrowseView::DroppableDrawableButton : public juce::DrawableButton, public juce::DragAndDropTarget
{
public:
    DroppableDrawableButton (BrowseView& ownerView)
        : juce::DrawableButton ("openCloseButton", juce::DrawableButton::ImageRaw)
        , view (ownerView)
    {
    }

    bool isInterestedInDragSource (const SourceDetails& details) override
    {
        // Only rows carrying the BANK-table prefix are of interest; the collection's own rows are
        // ignored.
        return ui::RowDragDescription::startsWith (details.description, ui::dragprefix::bank);
    }

    // Only opens: a drag that enters again while the collection is still sliding in must not
    // turn the slide round.
    void itemDragEnter (const SourceDetails&) override
    {
        if (!view.isCollectionOpen())
            view.openCollection();
    }

    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override {}
    // Drops do nothing here; storing a BANK happens on the collection table itself.
    void itemDropped (const SourceDetails&) override {}

private:
    BrowseView& view;
};

namespace
{
// The tab's image at its own size, placed (24 - width) / 2 from the left and 10 from the top.
std::unique_ptr<juce::Drawable> placedTabImage (IconSvgs::Id id)
{
    auto image = IconSvgs::createDrawable (id);
    if (image == nullptr)
        return {};

    // Centres the image horizontally in the tab using integer division. Example: a 15-pixel-wide
    // image gives (24 - 15) / 2 = 4.
    const auto x = (BrowseView::tabWidth - juce::roundToInt (image->getDrawableBounds().getWidth())) / 2;
    image->setTransform (juce::AffineTransform::translation ((float)x, 10.0f));

    auto composite = std::make_unique<juce::DrawableComposite>();
    composite->addAndMakeVisible (image.release());
    // The composite's bounds are reset to the shifted image, so the offset travels with what the
    // button draws.
    composite->resetBoundingBoxToContentArea();
    return composite;
}
} // namespace

BrowseView::BrowseView (BrowseViewModel& model, std::unique_ptr<common::RemovableVolumeList> volumes,
                        const juce::File& factoryFolder)
    : viewModel (model)
    , updater (this)
{
    ui::ValueAnimator::Options options;
    options.durationMs = slideMs;
    options.easing = ui::ValueAnimator::cubicBezier (0.65, 0.0, 0.35, 1.0);
    // Each animated value moves the page and tab through applyProgress.
    options.onValue = [this] (double value) { applyProgress ((float)value); };
    animator = ui::ValueAnimator (options);

    // getInstance may create the settings; a missing value counts as closed.
    if (auto* settings = common::AppSettingsSingleton::getInstance())
        isOpen = (bool)settings->getValue (common::SettingsKey::BankCollectionOpen, false);

    samplePage = std::make_unique<SamplePage> (std::move (volumes), factoryFolder);
    collectionPage = std::make_unique<BankCollectionPage> (&viewModel);
    addAndMakeVisible (*samplePage);
    addAndMakeVisible (*collectionPage);

    openCloseButton = std::make_unique<DroppableDrawableButton> (*this);
    openCloseButton->setButtonText ({});
    openCloseButton->setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0xff000000));
    openCloseButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0xff000000));
    addAndMakeVisible (*openCloseButton);
    openCloseButton->addListener (this);
    openCloseButton->setWantsKeyboardFocus (false);

    closedImage = placedTabImage (IconSvgs::Id::bankCollectionVertical);
    openImage = placedTabImage (IconSvgs::Id::closeVertical);
    // The open image is the toggled-on image, and updateTooltip drives the toggle state.
    openCloseButton->setImages (closedImage.get(), nullptr, nullptr, nullptr, openImage.get());

    onAnimationComplete = [this] { finishSlide(); };

    // The first layout is static: resized() places everything from isOpen without any animation.
    collectionPage->setVisible (isOpen);
    updateTooltip();

    viewModel.addObserver (collectionPage.get());
}

BrowseView::~BrowseView()
{
    // Undone in reverse: the observer is removed while the page still exists, the animator is
    // detached and the completion callback is cleared.
    viewModel.removeObserver (collectionPage.get());
    updater.removeAnimator (animator);
    onAnimationComplete = nullptr;
    openCloseButton->removeListener (this);
}

juce::DrawableButton& BrowseView::getOpenCloseButton() noexcept
{
    return *openCloseButton;
}

void BrowseView::resized()
{
    // When closed the page gets width 0, so the tab sits at x 0.
    collectionPage->setBounds (0, 0, isOpen ? collectionWidth : 0, getHeight());
    openCloseButton->setBounds (collectionPage->getRight(), 0, tabWidth, getHeight());
    const auto right = openCloseButton->getRight();
    samplePage->setBounds (right + gap, 0, getWidth() - right - gap, getHeight());
}

void BrowseView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));

    if (getHeight() > 0)
    {
        g.setColour (juce::Colour (0xff333333));
        // A one-pixel divider just right of the tab.
        g.fillRect (openCloseButton->getRight() + 1, 0, 1, getHeight());
    }
}

void BrowseView::buttonClicked (juce::Button* button)
{
    if (button != openCloseButton.get())
        return;

    if (isOpen)
        closeCollection();
    else
        openCollection();
}

void BrowseView::openCollection()
{
    isOpen = true;
    startSlide();
}

void BrowseView::closeCollection()
{
    isOpen = false;
    startSlide();
}

void BrowseView::startSlide()
{
    // Without a window the display never ticks: the slide ends at once, so the visibility and
    // the setting never stay half-done.
    if (getPeer() == nullptr)
    {
        updater.removeAnimator (animator);
        applyProgress (1.0f);
        finishSlide();
        return;
    }

    juce::Component::SafePointer<BrowseView> self (this);
    // The completion callback checks the SafePointer, so a view deleted during the slide is never
    // touched.
    updater.addAnimator (animator,
                         [self]
                         {
                             if (self != nullptr && self->onAnimationComplete)
                                 self->onAnimationComplete();
                         });
    animator.start();
}

void BrowseView::applyProgress (float progress)
{
    // Closing runs the progress backwards. Example: opening, with a collection width of 200 and
    // progress 0.25, gives e = 0.25 and x = 50 - 200 = -150, so the page is three quarters hidden
    // on the left. At progress 1 it sits at x 0.
    const auto e = juce::jlimit (0.0f, 1.0f, isOpen ? progress : 1.0f - progress);
    const auto x = juce::roundToInt (e * (float)collectionWidth - (float)collectionWidth);

    collectionPage->setBounds (x, 0, collectionWidth, getHeight());
    openCloseButton->setBounds (x + collectionWidth, 0, tabWidth, getHeight());
    const auto right = openCloseButton->getRight();
    samplePage->setBounds (right + gap, 0, getWidth() - right - gap, getHeight());
    repaint();
}

void BrowseView::finishSlide()
{
    // Hiding happens only here, so a closing page stays visible while it slides out.
    collectionPage->setVisible (isOpen);
    updateTooltip();

    // Uses the instance without creating one, so settings are written only when they already
    // exist.
    if (auto* settings = common::AppSettingsSingleton::getInstanceWithoutCreating())
        settings->setValue (common::SettingsKey::BankCollectionOpen, isOpen);
}

void BrowseView::updateTooltip()
{
    openCloseButton->setToggleState (isOpen, juce::dontSendNotification);
    openCloseButton->setTooltip (isOpen ? TRANS ("Hide BANK COLLECTION") : TRANS ("Show BANK COLLECTION"));
}

void BrowseView::localeChanged()
{
    // The tooltip is re-translated from the current toggle state, and the collection table and
    // sample page tooltip are refreshed.
    openCloseButton->setTooltip (openCloseButton->getToggleState() ? TRANS ("Hide BANK COLLECTION")
                                                                   : TRANS ("Show BANK COLLECTION"));
    collectionPage->getTable().updateContent();
    samplePage->updateTooltip();
}
} // namespace vantor::browse
