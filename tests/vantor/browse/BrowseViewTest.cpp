/*
 * Tests the browse pane, which places a sliding bank collection to the left of an open/close tab
 * and then the sample pages. Each test builds the pane through PaneFixture, which installs the app
 * look-and-feel and writes the stored open setting before construction, so the first layout comes
 * from that setting. No test gives the pane a window, so every slide ends the moment it starts and
 * the layout is read straight from bounds. The slide itself is stepped by hand through
 * applyProgress. Further tests cover which drags open the collection, the collection page leaving
 * the view model when the pane dies, and the help overlay during sample drags.
 */
#include "vantor/browse/BrowseView.h"

#include "common/AppSettingsSingleton.h"
#include "common/SettingsKey.h"
#include "vantor/browse/BankCollectionPage.h"
#include "vantor/browse/FactorySamplePage.h"
#include "vantor/browse/SamplePage.h"
#include "vantor/browse/SamplePreview.h"
#include "vantor/browse/UserSamplePage.h"
#include "vantor/browse/viewmodel/BrowseViewModel.h"
#include "vantor/ui/LookAndFeel.h"
#include "vantor/ui/RowDragDescription.h"
#include "vantor/ui/Spotlight.h"

#include "support/FakeVolumes.h"
#include "support/MessagePump.h"
#include "support/MockVantorDataMediator.h"
#include "support/ScratchFolder.h"

#include <gmock/gmock.h>

namespace
{
using namespace vantor::browse;
using glorvak::test::FakeVolumes;
using glorvak::test::ScratchFolder;
using DragDetails = juce::DragAndDropTarget::SourceDetails;

// The pane 900 x 600 without a window, its collection open or closed by the setting.
struct PaneFixture
{
    // The setting must be written before the pane is made, because the constructor reads it to
    // choose its starting layout; a case with var() stands for a setting that was never written.
    explicit PaneFixture (juce::var open)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        common::AppSettingsSingleton::getInstance()->setValue (common::SettingsKey::BankCollectionOpen, open);
        pane = std::make_unique<BrowseView> (viewModel, volumes.makeList(), scratch.get());
        pane->setBounds (0, 0, 900, 600);
    }

    // The pane is destroyed first and the default look-and-feel cleared after, so the member
    // lookAndFeel is no longer the default when it is destroyed after this body.
    ~PaneFixture()
    {
        pane.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Reads back what the pane stored, giving false when the key is missing.
    bool storedOpen() const
    {
        return (bool)common::AppSettingsSingleton::getInstance()->getValue (
            common::SettingsKey::BankCollectionOpen, false);
    }

    vantor::LookAndFeel lookAndFeel;
    ::testing::NiceMock<glorvak::test::MockVantorDataMediator> service;
    // viewModel is built from service, so service must be declared above it: members are
    // constructed in declaration order.
    BrowseViewModel viewModel{&service};
    FakeVolumes volumes;
    ScratchFolder scratch;
    std::unique_ptr<BrowseView> pane;
};

TEST (BrowseView, TheSettingGivesTheStartingLayout)
{
    struct Case
    {
        juce::var setting;
        int tabX, samplePageX;
        bool collectionVisible;
        const char* tooltip;
    };
    // Closed (unset or false): the tab is at x 0 and 24 wide, and the sample page starts at 24
    // plus a gap of 20, which is 44. Open: the collection is 384 wide, the tab sits at 384, and
    // the page starts at 384 + 24 + 20 = 428. The page always reaches the right edge at 900.
    const Case cases[] = {
        {juce::var(), 0, 44, false, "Show BANK COLLECTION"},
        {false, 0, 44, false, "Show BANK COLLECTION"},
        {true, 384, 428, true, "Hide BANK COLLECTION"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting.toString());
        PaneFixture f (c.setting);
        auto& tab = f.pane->getOpenCloseButton();
        EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (c.tabX, 0, 24, 600));
        EXPECT_EQ (f.pane->getSamplePage().getX(), c.samplePageX);
        EXPECT_EQ (f.pane->getSamplePage().getRight(), 900);
        EXPECT_EQ (f.pane->getBankCollectionPage()->isVisible(), c.collectionVisible);
        EXPECT_EQ (tab.getToggleState(), c.collectionVisible);
        EXPECT_EQ (tab.getTooltip(), c.tooltip);

        // The line in the gap, one pixel right of the tab.
        juce::Image image (juce::Image::RGB, 900, 600, true);
        juce::Graphics g (image);
        f.pane->paintEntireComponent (g, false);
        EXPECT_EQ (image.getPixelAt (c.tabX + 25, 300), juce::Colour (0xff333333));
    }
}

TEST (BrowseView, TheSlideMovesTheCollectionAndTheTabByTheEasedValue)
{
    PaneFixture f (false);
    f.pane->openCollection(); // no window: ends at once
    struct Case
    {
        bool opening;
        float value;
        int collectionX;
    };
    // Opening places the collection at -384 + 384 × value and closing at -384 × value. Opening at
    // 0.25 gives -288, so the tab sits at 96 and the sample page at 96 + 24 + 20 = 140. Opening at
    // 1.5 ends at 0, the same as 1.0.
    const Case cases[] = {
        {true, 0.0f, -384},  {true, 0.5f, -192},  {true, 1.0f, 0}, {false, 0.0f, 0},
        {false, 0.5f, -192}, {false, 1.0f, -384}, {true, 1.5f, 0}, {true, 0.25f, -288},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.opening ? "opening " : "closing ") + juce::String (c.value));
        // Each case sets the direction first, even when the pane is already open, since the same
        // value maps to different places for opening and closing; without a window the slide has
        // already ended, so only applyProgress moves anything.
        if (c.opening)
            f.pane->openCollection();
        else
            f.pane->closeCollection();

        f.pane->applyProgress (c.value);
        EXPECT_EQ (f.pane->getBankCollectionPage()->getBounds(),
                   juce::Rectangle<int> (c.collectionX, 0, 384, 600));
        EXPECT_EQ (f.pane->getOpenCloseButton().getX(), c.collectionX + 384);
        EXPECT_EQ (f.pane->getSamplePage().getX(), c.collectionX + 384 + 24 + 20);
    }

    // The easing of the slide: ease-in-out, half way at half the time.
    auto easing = vantor::ui::ValueAnimator::cubicBezier (0.65, 0.0, 0.35, 1.0);
    // The control points (0.65, 0) and (0.35, 1) are symmetric about the centre, so the curve
    // passes through (0.5, 0.5).
    EXPECT_NEAR (easing (0.5), 0.5, 1e-6);
}

TEST (BrowseView, WithoutAWindowASlideEndsAtOnceAndTheSettingFollows)
{
    PaneFixture f (false);
    f.pane->openCollection();
    EXPECT_FALSE (f.pane->isSliding());
    EXPECT_TRUE (f.pane->getBankCollectionPage()->isVisible());
    EXPECT_EQ (f.pane->getOpenCloseButton().getX(), 384);
    EXPECT_TRUE (f.storedOpen());
    EXPECT_EQ (f.pane->getOpenCloseButton().getTooltip(), "Hide BANK COLLECTION");

    f.pane->closeCollection();
    EXPECT_FALSE (f.pane->getBankCollectionPage()->isVisible());
    EXPECT_FALSE (f.storedOpen());
}

// Only descriptions beginning "Bank_" interest the tab, even with nothing after the prefix;
// bank-collection, slot and factory-sample drags are ignored.
TEST (BrowseView, ABankDragOverTheTabOnlyOpens)
{
    PaneFixture f (false);
    auto* tab = dynamic_cast<juce::DragAndDropTarget*> (&f.pane->getOpenCloseButton());
    ASSERT_NE (tab, nullptr);
    juce::Component source;

    struct Case
    {
        const char* description;
        bool interested;
    };
    for (const auto& c : {Case{"Bank_1,Kit", true}, Case{"Bank_", true}, Case{"BankCollection_1,Kit", false},
                          Case{"Slot_0,Kick", false}, Case{"FactorySample", false}})
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (tab->isInterestedInDragSource (DragDetails (c.description, &source, {5, 5})),
                   c.interested);
    }

    const DragDetails bank ("Bank_1,Kit", &source, {5, 5});
    tab->itemDragEnter (bank);
    EXPECT_TRUE (f.pane->isCollectionOpen());
    // Leaving the tab does not close the collection, and neither a second enter nor the drop
    // closes it.
    tab->itemDragExit (bank);
    tab->itemDragEnter (bank); // again, as while a slide still runs: stays open
    EXPECT_TRUE (f.pane->isCollectionOpen());
    tab->itemDropped (bank);
    EXPECT_TRUE (f.pane->isCollectionOpen());
}

// Builds its own parts rather than using PaneFixture, so the pane can die in an inner scope while
// the view model lives on.
TEST (BrowseView, ThePaneRegistersItsCollectionPageAndLeavesWithIt)
{
    ::testing::NiceMock<glorvak::test::MockVantorDataMediator> service;
    BrowseViewModel viewModel (&service);
    vantor::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        FakeVolumes volumes;
        ScratchFolder scratch;
        BrowseView pane (viewModel, volumes.makeList(), scratch.get());
        viewModel.updateBankCollectionItem (nullptr, 0); // nothing to remove: no call
        // The page shows the view model's empty collection: no items, and a capacity label reading
        // "0/100".
        EXPECT_EQ (pane.getBankCollectionPage()->getCount(), 0);
        EXPECT_EQ (pane.getBankCollectionPage()->getCapacityLabel().getText(), "0/100");
        // A notification sent while the page is still registered, to contrast with the one sent
        // below after it is gone.
        viewModel.selectBankCollectionItem (0);
    }
    // The page is gone: a notification now must reach nobody (AddressSanitizer would see it).
    viewModel.selectBankCollectionItem (0);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
// A drag from either sample page shows the help overlay pointing at the SLOT view, the drop
// target, until the drag ends; without the overlay (a pane shown without the main view) a drag
// creates none.
TEST (BrowseView, DraggingASampleFromEitherPagePointsTheHelpAtTheSlotView)
{
    PaneFixture f (false);
    auto& samples = f.pane->getSamplePage();
    const DragDetails drag (vantor::ui::dragprefix::userSample + juce::String ("Test"), &samples, {10, 10});

    // No overlay exists yet; this first drag checks that a page only uses an overlay that
    // something else has made.
    ASSERT_EQ (vantor::ui::Spotlight::getInstanceWithoutCreating(), nullptr);
    samples.getUserPage().dragOperationStarted (drag);
    samples.getUserPage().dragOperationEnded (drag);
    EXPECT_EQ (vantor::ui::Spotlight::getInstanceWithoutCreating(), nullptr) << "a page never creates it";

    // The main view's arrangement: the overlay covers it, the SLOT view registered by name.
    juce::Component mainView, slotView, other;
    mainView.setBounds (0, 0, 1200, 800);
    for (auto* c : {&slotView, &other})
        mainView.addAndMakeVisible (c);
    slotView.setBounds (20, 400, 500, 300);
    // getInstance creates the singleton; at the end of the test it must be taken out of mainView
    // and deleted, or it outlives the test.
    auto* spotlight = vantor::ui::Spotlight::getInstance();
    ASSERT_NE (spotlight, nullptr);
    mainView.addChildComponent (spotlight);
    // The SLOT view is registered under SamplePreview::slotViewTarget, the name a sample drag asks
    // for; "other" provides a second walk for each case to replace.
    spotlight->addTarget (SamplePreview::slotViewTarget, &slotView, false, {}, 15);
    spotlight->addTarget ("other", &other, false, "Another walk", 15);

    struct Case
    {
        const char* page;
        std::function<void (bool started)> drag;
    };
    auto& user = samples.getUserPage();
    auto& factory = samples.getFactoryPage();
    const Case cases[] = {
        {"user",
         [&] (bool started) { started ? user.dragOperationStarted (drag) : user.dragOperationEnded (drag); }},
        {"factory", [&] (bool started)
         { started ? factory.dragOperationStarted (drag) : factory.dragOperationEnded (drag); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.page);
        spotlight->start ({"other"}, nullptr); // a walk of another kind is replaced
        c.drag (true);
        EXPECT_TRUE (spotlight->isVisible());
        // The drag's walk has one step, the SLOT view, and its area is that view's bounds within
        // mainView, the overlay's parent.
        EXPECT_EQ (spotlight->getSteps(), juce::StringArray ("slotView"));
        EXPECT_EQ (spotlight->getCurrentStep(), 0);
        EXPECT_EQ (spotlight->getTargetArea(), slotView.getBounds());

        c.drag (false);
        // Ending the drag hides the overlay without deleting it, so the next case reuses the same
        // instance.
        EXPECT_FALSE (spotlight->isVisible());
    }

    // Removed from mainView before deletion, because mainView is a stack object that still lists
    // it as a child.
    mainView.removeChildComponent (spotlight);
    vantor::ui::Spotlight::deleteInstance();
}
} // namespace
