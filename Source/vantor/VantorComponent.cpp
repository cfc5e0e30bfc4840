/*
 * Builds, lays out and tears down the editing side of the app. build links the service to the
 * message bubbles, the resolver and the five view models, then creates the four views on those
 * view models and links the BANK and SLOT views to the service's clipboard list. The destructor
 * undoes this in reverse, clearing every link held by the service before the object it names is
 * deleted and deleting the service last. resized places the views on a grid and derives the two
 * arrow boxes and the bubble layer's bounds from the result, and paint draws from the stored
 * boxes, so it relies on resized having run.
 */
#include "vantor/VantorComponent.h"

#include "common/LocaleNotifier.h"
#include "common/player/AudioPlayer.h"
#include "vantor/FileOperations.h"
#include "vantor/VantorCommandTarget.h"
#include "vantor/service/MessageCode.h"
#include "vantor/ui/DialogHelper.h"
#include "vantor/ui/IconSvgs.h"
#include "vantor/ui/Spotlight.h"

namespace vantor
{
namespace
{
// Pixels around the grid area; bottomReserve is taken off the grid's height as well, below the
// margin.
constexpr int outerMargin = 10;
constexpr int bottomReserve = 24;
constexpr int columnGap = 10;
constexpr int rowGap = 30;
// Height of each arrow box, centred on the height of the view to its left.
constexpr int arrowHeight = 26;
} // namespace

VantorComponent::VantorComponent()
    : VantorComponent (std::make_unique<service::VantorService>())
{
}

VantorComponent::VantorComponent (std::unique_ptr<service::VantorService> serviceToUse)
    : service (std::move (serviceToUse))
{
    JUCE_ASSERT_MESSAGE_THREAD
    build();
}

void VantorComponent::build()
{
    // The bubble's host stays above the views, which are added after it.
    messageLayer.setInterceptsMouseClicks (false, true);
    // The layer, set just above to let its own clicks through to the views beneath while its
    // bubbles still take theirs, is added hidden and then shown.
    addChildComponent (messageLayer);
    messageLayer.setVisible (true);
    messageLayer.setAlwaysOnTop (true);

    messageManager = std::make_unique<ui::MessageManager> (&messageLayer);
    messageResolver = std::make_unique<service::MessageResolver>();
    service->setMessageManager (messageManager.get());
    service->setMessageResolver (messageResolver.get());

    // The player outlives neither: this destructor deletes it first.
    if (auto* player = common::player::AudioPlayer::getInstance())
        player->setFailureCallback (
            [manager = messageManager.get(), resolver = messageResolver.get()] (auto failure)
            {
                using Failure = common::player::AudioPlayer::Failure;
                // Maps noOutput to noAudioOutput, fileUnreadable to unsupportedFormat and any
                // other failure to fileMissing, and posts the text as an error bubble.
                const auto code = failure == Failure::noOutput ? service::MessageCode::noAudioOutput
                                  : failure == Failure::fileUnreadable
                                      ? service::MessageCode::unsupportedFormat
                                      : service::MessageCode::fileMissing;
                manager->post (resolver->getMessage (code), ui::MessageManager::errorKind);
            });

    // The view models take the mediator interface of the service rather than the service itself.
    auto* mediator = static_cast<service::IVantorDataMediator*> (service.get());
    browseViewModel = std::make_unique<browse::BrowseViewModel> (mediator);
    bankViewModel = std::make_unique<bank::BankViewModel> (mediator);
    slotViewModel = std::make_unique<slot::SlotViewModel> (mediator);
    slotPadViewModel = std::make_unique<slot::SlotPadViewModel> (mediator);
    slotDetailViewModel = std::make_unique<slot_detail::SlotDetailViewModel> (mediator);

    // Each of these links is cleared again in the destructor before the view model it names is
    // deleted.
    service->setBrowseViewModel (browseViewModel.get());
    service->setBankViewModel (bankViewModel.get());
    service->setSlotViewModel (slotViewModel.get());
    service->setSlotPadViewModel (slotPadViewModel.get());
    service->setSlotDetailViewModel (slotDetailViewModel.get());

    // Each view joins its lists in its constructor and leaves them in its destructor; the service
    // outlives every view, so the link may hold it.
    auto clipboardLink = [serviceForLink = service.get()] (service::ClipboardObserver* observer, bool attach)
    {
        if (attach)
            serviceForLink->addClipboardObserver (observer);
        else
            serviceForLink->removeClipboardObserver (observer);
    };

    // The views take their view models by reference, so the view models are built first and, in
    // the destructor, deleted after the views.
    browseView = std::make_unique<BrowseView> (*browseViewModel);
    addAndMakeVisible (*browseView);
    bankView = std::make_unique<BankView> (*bankViewModel, clipboardLink);
    addAndMakeVisible (*bankView);
    slotView = std::make_unique<SlotView> (*slotViewModel, *slotPadViewModel, clipboardLink);
    addAndMakeVisible (*slotView);
    slotDetailView = std::make_unique<SlotDetailView> (*slotDetailViewModel);
    addAndMakeVisible (*slotDetailView);
    // SLOT EDIT edits the SLOT selected in the SLOT table: an entry that closes gives the keys
    // back there.
    slotDetailView->setKeysHome (slotView->getTable());

    // The BANK view's EXPORT button reaches the drive dialog through the service.
    service->setExportDriveDialog ([] (service::IVantorDataMediator* mediator)
                                   { showExportDriveDialog (mediator); });

    if (auto* spotlight = ui::Spotlight::getInstance())
    {
        addChildComponent (*spotlight);
        spotlight->addTarget ("slotView", slotView.get(), false, {}, 15);
    }

    // The logo is made only when the text parses and its root is an svg element; otherwise logo
    // stays null, paint skips it and hasLogo reports false.
    if (auto xml = juce::parseXML (ui::IconSvgs::get (ui::IconSvgs::Id::logotype));
        xml != nullptr && xml->hasTagName ("svg"))
        logo = juce::Drawable::createFromSVG (*xml);
}

VantorComponent::~VantorComponent()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* spotlight = ui::Spotlight::getInstanceWithoutCreating())
    {
        // The overlay leaves this component's children before its instance is deleted, so no
        // deleted child stays listed here.
        removeChildComponent (spotlight);
        ui::Spotlight::deleteInstance();
    }

    common::player::AudioPlayer::deleteInstance();

    // Choosers, dialogs and the worker go before anything their completions or jobs use; a
    // running job is waited for, never killed.
    ui::DialogHelper::releaseResources();

    // The views leave the view models' lists and the clipboard list as they go.
    slotDetailView.reset();
    slotView.reset();
    bankView.reset();
    browseView.reset();

    // Nothing may reach a view model, the bubbles or the resolver through the service once they
    // are gone (the service is the last to go, and saves on its way).
    service->setExportDriveDialog (nullptr);
    service->setSlotDetailViewModel (nullptr);
    service->setSlotPadViewModel (nullptr);
    service->setSlotViewModel (nullptr);
    service->setBankViewModel (nullptr);
    service->setBrowseViewModel (nullptr);
    service->setMessageResolver (nullptr);
    service->setMessagePoster (nullptr);

    // With every link cleared, the rest goes in reverse order of building.
    logo.reset();
    slotDetailViewModel.reset();
    slotPadViewModel.reset();
    slotViewModel.reset();
    bankViewModel.reset();
    browseViewModel.reset();
    messageResolver.reset();
    messageManager.reset();
    // The layer is removed only after the message manager that posts into it is gone.
    removeChildComponent (&messageLayer);
    service.reset();
}

std::unique_ptr<VantorCommandTarget>
VantorComponent::createCommandTarget (juce::ApplicationCommandManager& manager)
{
    // The target gets a raw pointer to the service, so it must not outlive this component.
    return std::make_unique<VantorCommandTarget> (manager, service.get());
}

void VantorComponent::addLocaleObservers (common::LocaleNotifier& notifier)
{
    notifier.addObserver (messageResolver.get());
    notifier.addObserver (browseView.get());
    notifier.addObserver (bankView.get());
    notifier.addObserver (slotView.get());
    notifier.addObserver (slotDetailView.get());
}

void VantorComponent::resized()
{
    // Grid area inside the margins, with bottomReserve more taken off the height: a 1000 by 800
    // component gives x 10, y 10, width 980 and height 756; jmax keeps both at zero or above in
    // tiny windows.
    const auto area =
        juce::Rectangle<int> (outerMargin, outerMargin, juce::jmax (0, getWidth() - 2 * outerMargin),
                              juce::jmax (0, juce::jmax (0, getHeight() - 2 * outerMargin) - bottomReserve));

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;
    using Px = juce::Grid::Px;
    juce::Grid grid;
    // Row one is firstRowHeight pixels, row two takes the rest, and the three columns share the
    // width equally.
    grid.templateRows = {Track (Px (firstRowHeight)), Track (Fr (1))};
    grid.templateColumns = {Track (Fr (1)), Track (Fr (1)), Track (Fr (1))};
    grid.columnGap = Px (columnGap);
    grid.rowGap = Px (rowGap);
    grid.autoRows = Track (Fr (1));
    grid.autoColumns = Track (Fr (1));
    grid.autoFlow = juce::Grid::AutoFlow::column;
    // The browse view is fixed to row two across all three columns, which leaves the first row's
    // three cells to the BANK, SLOT and SLOT detail views in that order.
    grid.items = {juce::GridItem (*bankView), juce::GridItem (*slotView), juce::GridItem (*slotDetailView),
                  juce::GridItem (*browseView).withRow ({2}).withColumn ({juce::GridItem::Span (3)})};
    grid.performLayout (area);

    auto arrowBetween = [] (const juce::Component& left, const juce::Component& right)
    {
        // The box fills the gap between the two views and is centred on the left one: with a
        // 350-pixel-high BANK view and columnGap 10 it is 10 wide and starts 162 pixels below that
        // view's top.
        return juce::Rectangle<int> (left.getRight(), left.getY() + (left.getHeight() - arrowHeight) / 2,
                                     right.getX() - left.getRight(), arrowHeight)
            .toFloat();
    };
    bankToSlotArrow = arrowBetween (*bankView, *slotView);
    slotToDetailArrow = arrowBetween (*slotView, *slotDetailView);

    // The layer is centred across the width and within the bottom strip, which is clamped to the
    // component height: at height 800 the strip starts at 766 and the layer at 773.
    const auto strip = juce::jmin (messageStripHeight, getHeight());
    messageLayer.setBounds ((getWidth() - messageLayerWidth) / 2,
                            getHeight() - strip + (strip - messageLayerHeight) / 2, messageLayerWidth,
                            messageLayerHeight);
}

void VantorComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));

    // Each arrow is a triangle with its flat side on the box's left edge and its tip at the middle
    // of the right edge.
    juce::Path arrows;
    for (const auto& box : {bankToSlotArrow, slotToDetailArrow})
        arrows.addTriangle (box.getX(), box.getY(), box.getX(), box.getBottom(), box.getRight(),
                            box.getY() + box.getHeight() / 2.0f);
    g.setColour (juce::Colour (0xff232323));
    g.fillPath (arrows);

    // A black band runs from 10 pixels above the browse view to the bottom edge, behind that view.
    const auto bandTop = browseView->getY() - 10;
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (0, bandTop, getWidth(), juce::jmax (0, getHeight() - bandTop));

    // The logo sits at a fixed offset from the bottom-right corner, 110 pixels in and 23 up.
    if (logo != nullptr)
        logo->draw (
            g, 1.0f,
            juce::AffineTransform::translation ((float)getWidth() - 110.0f, (float)getHeight() - 23.0f));
}
} // namespace vantor
