/*
 * Drives the application's main component in a real desktop window and checks its layout, its ten
 * commands and their enabled state, the preferences overlay, the About window's notice viewer,
 * retranslation and the tooltip window. The fixture sets the shared settings singleton's language
 * to index 0 before building the component and again after destroying it, so each test starts from
 * the same language. Settings changes reach the component through the message loop, so the tests
 * pump messages until the expected state appears instead of checking at once. A last test checks
 * that the user data folder lies in a folder private to the test run.
 */
#include "MainComponent.h"

#include "common/AppInfo.h"
#include "common/AppSettingsSingleton.h"
#include "common/LocaleNotifier.h"
#include "vantor/VantorComponent.h"

#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/Screenshot.h"
#include "support/UpdateAddressCases.h"

#include <gtest/gtest.h>

#include <cstdlib>

using glorvak::test::pumpMessagesUntil;
using glorvak::test::screenshot;

namespace
{
/** The main component in a window of its own, as the application shows it. */
class MainComponentGui : public ::testing::Test
{
protected:
    MainComponentGui()
    {
        // The settings singleton outlives each test, so the language is reset before the component
        // reads it at construction.
        settings().setGuiLangIndex (0);
        main = std::make_unique<MainComponent>();
        main->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main->setVisible (true);
        // The store's start-up announcement of the language reaches every observer at once; the
        // resolver, told first, has no texts before it.
        pumpMessagesUntil (
            [this] { return main->getVantorComponent().getMessageResolver().getMessage (2).isNotEmpty(); });
    }

    // The component is destroyed before the shared language is put back, then messages are pumped
    // until no modal component is left, so the next test does not start with one still registered.
    ~MainComponentGui() override
    {
        main.reset();
        settings().setGuiLangIndex (0);
        pumpMessagesUntil (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    static common::AppSettings& settings() { return *common::AppSettingsSingleton::getInstance(); }

    // getTargetForCommand fills info from the target that handles the command, so the flags, such
    // as isDisabled, and the short name are current, as a menu would show them; with no target,
    // only the id is set.
    juce::ApplicationCommandInfo infoOf (int id)
    {
        juce::ApplicationCommandInfo info (id);
        if (auto* target = main->getCommandManager().getTargetForCommand (id, info))
            juce::ignoreUnused (target);
        return info;
    }

    // false asks for a synchronous call; the result tells whether some target performed the
    // command.
    bool invoke (int id) { return main->getCommandManager().invokeDirectly (id, false); }

    juce::String calculateButtonText()
    {
        return main->getVantorComponent().getSlotDetailView().getCalcBpmButton().getButtonText();
    }

    std::unique_ptr<MainComponent> main;
};
} // namespace

// The menu bar takes the top 24 pixels and the viewport the remaining 776, and the main view fills
// the viewport exactly, so neither scroll bar shows.
TEST_F (MainComponentGui, StartsAtTheMinimumWindowSizeWithTheMenuBarOverTheMainView)
{
    EXPECT_EQ (main->getWidth(), 1280);
    EXPECT_EQ (main->getHeight(), 800);
    EXPECT_EQ (main->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 1280, 24));
    EXPECT_EQ (main->getViewport().getBounds(), juce::Rectangle<int> (0, 24, 1280, 776));
    EXPECT_EQ (main->getVantorComponent().getBounds(), juce::Rectangle<int> (0, 0, 1280, 776));
    EXPECT_FALSE (main->getViewport().getVerticalScrollBar().isVisible());
    EXPECT_FALSE (main->getViewport().getHorizontalScrollBar().isVisible());

    // Smaller than the main view's minimum: it scrolls instead of shrinking.
    main->setSize (1000, 500);
    // The window is 500 tall, but the main view keeps 613 minus the 24-pixel menu bar, that is
    // 589, and a width of 1174, larger than the 1000-wide window, so the viewport's scroll bars
    // take up the difference.
    EXPECT_EQ (main->getVantorComponent().getWidth(), 1174);
    EXPECT_EQ (main->getVantorComponent().getHeight(), 613 - 24);
}

TEST_F (MainComponentGui, TheTenCommandsAreRegisteredInOrderWithUntranslatedCategories)
{
    auto& manager = main->getCommandManager();
    // Command ids run 1 to 10 in registration order, so index i holds id i + 1; ids 1 to 6 are
    // File commands and 7 to 10 are Help commands.
    ASSERT_EQ (manager.getNumCommands(), 10);
    const char* categories[] = {"File", "File", "File", "File", "File",
                                "File", "Help", "Help", "Help", "Help"};
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        const auto* info = manager.getCommandForIndex (i);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->commandID, i + 1);
        EXPECT_EQ (info->categoryName, categories[i]);
        EXPECT_TRUE (info->defaultKeypresses.isEmpty());
        EXPECT_TRUE (info->description.isEmpty());
    }
    // Command 10 opens the About window, as the later tests use it.
    EXPECT_EQ (manager.getCommandForID (10)->shortName, "About GLORVAK Sample Manager");
    // The chain: the main target, then the File target, then none.
    auto* first = manager.getFirstCommandTarget (1);
    EXPECT_EQ (first, &main->getMainCommandTarget());
    ASSERT_NE (first->getNextCommandTarget(), nullptr);
    EXPECT_EQ (first->getNextCommandTarget()->getNextCommandTarget(), nullptr);
}

TEST_F (MainComponentGui, PreferencesAreGreyedWhileTheOverlayShows)
{
    auto& overlay = main->getMainCommandTarget().getPreferences();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), &main->getVantorComponent());
    EXPECT_EQ (overlay.getBounds(), main->getVantorComponent().getLocalBounds());
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    // Command 5 shows the preferences overlay; it stays enabled while the overlay is hidden and is
    // greyed only while it shows.
    EXPECT_EQ (infoOf (5).flags & juce::ApplicationCommandInfo::isDisabled, 0);

    ASSERT_TRUE (invoke (5));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_NE (infoOf (5).flags & juce::ApplicationCommandInfo::isDisabled, 0);
    screenshot ("main-preferences-open");

    // Closing goes through the message loop, so the test waits for the overlay to hide before
    // reading the flags again.
    overlay.getCloseButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !overlay.isVisible(); }));
    EXPECT_EQ (infoOf (5).flags & juce::ApplicationCommandInfo::isDisabled, 0);
}

TEST_F (MainComponentGui, CheckForUpdatesIsGreyedWithoutAnAddressToAsk)
{
    // Each case sets the update address variable only for its iteration; command 9 is enabled
    // exactly when the case says that address is offered, while command 7 stays enabled whatever
    // the address.
    for (const auto& c : glorvak::test::updateAddressCases())
    {
        SCOPED_TRACE (c.address);
        glorvak::test::ScopedEnvironmentVariable address ("GLORVAK_UPDATE_INFO_URL", c.address);
        EXPECT_EQ ((infoOf (9).flags & juce::ApplicationCommandInfo::isDisabled) == 0, c.offered);
        EXPECT_EQ (infoOf (7).flags & juce::ApplicationCommandInfo::isDisabled, 0);
    }
}

TEST_F (MainComponentGui, AboutOpenedTwiceHoldsOneFreshViewerWithTheNotices)
{
    auto& target = main->getMainCommandTarget();
    auto& about = target.getAboutWindow();
    EXPECT_EQ (about.getName(), "GLORVAK Sample Manager");

    ASSERT_TRUE (invoke (10));
    auto* first = target.getLicenseEditor();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParentComponent(), &about);
    EXPECT_TRUE (about.isCurrentlyModal());
    EXPECT_TRUE (first->getEditor().isReadOnly());
    EXPECT_TRUE (first->getDocument().getAllContent().contains ("JUCE"));
    EXPECT_EQ (first->getBounds().getWidth(), 480);
    screenshot ("main-about");

    // The viewer is dropped only after the modal state ends and its messages run, hence the wait
    // for a null editor.
    about.exitModalState (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return target.getLicenseEditor() == nullptr; }));
    EXPECT_FALSE (about.isVisible());

    // A second opening must build a new viewer in place of the old one, so exactly one
    // LicenseTextEditor child is found among the window's children.
    ASSERT_TRUE (invoke (10));
    ASSERT_NE (target.getLicenseEditor(), nullptr);
    int viewers = 0;
    for (auto* child : about.getChildren())
        viewers += dynamic_cast<MainCommandTarget::LicenseTextEditor*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (viewers, 1);
    about.exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return target.getLicenseEditor() == nullptr; }));
}

// The notices are shown whole: every line of the viewer ends left of its scroll bar, none cut off
// at its right edge, and every word of the notice file is there in its order.
TEST_F (MainComponentGui, AboutShowsEveryLineOfTheNoticesWithinItsWidth)
{
    auto& target = main->getMainCommandTarget();
    ASSERT_TRUE (invoke (10));
    auto* viewer = target.getLicenseEditor();
    ASSERT_NE (viewer, nullptr);
    auto& editor = viewer->getEditor();
    const auto& document = viewer->getDocument();
    // Text must end left of the vertical scroll bar, not merely inside the editor's full width.
    const auto textRight = editor.getWidth() - editor.getScrollbarThickness();

    for (int line = 0; line < document.getNumLines(); ++line)
    {
        // Trailing blanks are trimmed so that only visible characters decide where a line ends.
        const auto text = document.getLine (line).trimEnd();
        const juce::CodeDocument::Position end (document, line, text.length());
        EXPECT_LE (editor.getCharacterBounds (end).getX(), textRight) << text;
    }

    // Splitting on blanks and line ends makes the comparison ignore how lines are wrapped, while
    // still requiring every word in the same order.
    const auto words = [] (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, " \r\n", "");
        tokens.removeEmptyStrings();
        return tokens;
    };
    const auto written = words (common::AppInfo::getLicenseNoticeFile().loadFileAsString());
    // A near-empty notice file would make the word comparison pass trivially, so a size over 100
    // words is required first.
    EXPECT_GT (written.size(), 100) << "the notice file beside the test program";
    EXPECT_EQ (words (document.getAllContent()), written);
    screenshot ("main-about-notices");

    target.getAboutWindow().exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return target.getLicenseEditor() == nullptr; }));
}

TEST_F (MainComponentGui, JapaneseRetranslatesTheMenuBarAndEveryObserverAtOnce)
{
    juce::MenuBarModel* model = main->getMenuBar().getModel();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getMenuBarNames(), juce::StringArray ("File", "Help"));
    auto& views = main->getVantorComponent();

    // Index 8 is a language with its own translations, so TRANS gives texts that differ from the
    // English ones.
    settings().setGuiLangIndex (8);
    // The SLOT detail editor is the last observer told.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calculateButtonText() != "Calculate"; }));
    EXPECT_EQ (calculateButtonText(), TRANS ("Calculate"));
    EXPECT_NE (model->getMenuBarNames()[0], "File");
    EXPECT_EQ (model->getMenuBarNames()[0], TRANS ("File"));
    EXPECT_EQ (infoOf (2).shortName, TRANS ("Import"));
    // Categories stay untranslated while short names and menu bar names change.
    EXPECT_EQ (infoOf (2).categoryName, "File");
    EXPECT_EQ (views.getBrowseView().getOpenCloseButton().getTooltip(), TRANS ("Show BANK COLLECTION"));
    EXPECT_EQ (views.getBankView().getExportButton().getTooltip(),
               TRANS ("Write BANK information and sample audio sources for each SLOT to storage media."));
    // Pad 0 is SLOT A; the placeholder is filled after translation, so the translated text must
    // keep {slot}.
    EXPECT_EQ (views.getSlotView().getPadPanel (0)->getPadButton().getTooltip(),
               TRANS ("Play SLOT {slot} sample audio").replace ("{slot}", "A"));
    screenshot ("main-japanese");
}

TEST_F (MainComponentGui, TheTooltipWindowFollowsTheSetting)
{
    auto& handler = main->getTooltipHandler();
    // Turning tooltips off removes the window, and turning them on creates one, each after a pass
    // of the message loop.
    settings().setShowTooltips (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return handler.getTooltipWindow() == nullptr; }));
    settings().setShowTooltips (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return handler.getTooltipWindow() != nullptr; }));

    // Switched on again while on: a new window replaces the old one.
    const auto* before = handler.getTooltipWindow();
    settings().setShowTooltips (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return handler.getTooltipWindow() != before; }));
}

// The test main points XDG_DATA_HOME at a folder whose name holds glorvak-test-, so no test writes
// into the user's real data.
TEST (TestEnvironment, UserDataFolderIsPrivateToTheTest)
{
    const char* dataHome = std::getenv ("XDG_DATA_HOME");
    ASSERT_NE (dataHome, nullptr);
    EXPECT_NE (juce::String (dataHome).indexOf ("glorvak-test-"), -1);
}
