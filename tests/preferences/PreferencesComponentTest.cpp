/*
 * Tests the preferences overlay built from the sections of both factories over one settings store
 * in a scratch folder. It checks the overlay's layout in pixels, which keys it swallows, that its
 * toggles and language box take no focus, and that each control and the settings file follow one
 * another both ways. The fixture waits for the store's start-up announcement before a test begins,
 * so the changes a test makes are not mixed with it. Settings changes reach the controls through
 * the message loop, so every check of them pumps messages until it holds.
 */
#include "preferences/PreferencesComponent.h"
#include "MainPreferences.h"
#include "common/AppSettings.h"
#include "preferences/PreferencesSection.h"
#include "preferences/VantorPreferences.h"

#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScratchFolder.h"
#include "support/UpdateAddressCases.h"

#include <gtest/gtest.h>

#include <map>

using glorvak::test::pumpMessagesUntil;
using glorvak::test::ScopedEnvironmentVariable;
using glorvak::test::ScratchFolder;

namespace
{
juce::File translationsFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Translations");
}

/** A settings store of its own and the overlay filled by both factories, as the program builds it. */
struct PreferencesFixture : public ::testing::Test
{
    PreferencesFixture()
        : settings (scratch.child ("settings.json"), translationsFolder())
        , vantorPreferences (&settings)
        , mainPreferences (&settings)
    {
        overlay.addSections (vantorPreferences);
        overlay.addSections (mainPreferences);
        host.setSize (1280, 776);
        host.addChildComponent (overlay);
        overlay.setBounds (host.getLocalBounds());

        // The store announces its start-up values once; a user acts only after that.
        struct Probe : common::AppSettings::Listener
        {
            void settingChanged (common::AppSettings*, const juce::Identifier& key) override
            {
                heard = heard || key.toString() == "GuiLangId";
            }
            bool heard = false;
        } probe;
        // The probe is a local, so it listens only for the length of the wait and must be removed
        // before it goes out of scope.
        settings.addListener (&probe);
        pumpMessagesUntil ([&] { return probe.heard; });
        settings.removeListener (&probe);
    }

    // host is declared after overlay and so is destroyed first; detaching the overlay here leaves
    // it with no parent that has already gone.
    ~PreferencesFixture() override { host.removeChildComponent (&overlay); }

    template <typename ComponentType>
    std::vector<ComponentType*> controls()
    {
        std::vector<ComponentType*> found;
        // The walk goes depth-first, in child order, from the scrolled content only. The found
        // controls therefore come in the order the sections build them, which the toggle test's
        // list of keys relies on.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* c = dynamic_cast<ComponentType*> (child))
                    found.push_back (c);
                walk (*child);
            }
        };
        walk (overlay.getContent());
        return found;
    }

    juce::String savedValue (const char* key)
    {
        // Reads the file itself rather than the store, so it shows what has reached disk.
        return juce::JSON::parse (scratch.child ("settings.json")).getProperty (key, {}).toString();
    }

    ScratchFolder scratch;
    common::AppSettings settings;
    vantor::VantorPreferences vantorPreferences;
    MainPreferences mainPreferences;
    preferences::PreferencesComponent overlay;
    juce::Component host;
};
} // namespace

TEST_F (PreferencesFixture, TheThreeSectionsFillThePanelExactlyWithoutAScrollBar)
{
    EXPECT_EQ (overlay.getContent().getWidth(), 500);
    EXPECT_EQ (overlay.getContent().getHeight(), 409);
    // The panel is 500 by 469 and centred in 1280 by 776: x = (1280 - 500) / 2 = 390 and y = (776
    // - 469) / 2 = 153 with the half dropped. The viewport starts 60 px below the panel's top, and
    // the close button sits 20 px in from its corner.
    EXPECT_EQ (overlay.getViewport().getBounds(), juce::Rectangle<int> (390, 153 + 60, 500, 409));
    EXPECT_EQ (overlay.getCloseButton().getBounds(), juce::Rectangle<int> (410, 173, 24, 24));
    EXPECT_FALSE (overlay.getViewport().getVerticalScrollBar().isVisible());

    // Sections stand 20 px in and 40 px apart, in the order added.
    const auto sections = overlay.getContent().getChildren();
    ASSERT_EQ (sections.size(), 3);
    // With y starting at 20, the sections begin at 20, then 20 + 91 + 40 = 151, then 151 + 56 + 40
    // = 247. The last ends at 389, and 20 more at the bottom give the content's 409.
    const int heights[] = {91, 56, 142};
    int y = 20;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (sections[i]->getBounds(), juce::Rectangle<int> (20, y, 460, heights[i]));
        y += heights[i] + 40;
    }
    EXPECT_EQ (sections[0]->getName(), "List Item Operation Settings");
    EXPECT_EQ (sections[2]->getName(), "Application Settings");
}

TEST_F (PreferencesFixture, OneMoreControlMakesTheListScroll)
{
    struct OneMore : preferences::PreferencesSectionFactory
    {
        juce::Array<juce::Component*> createSections() override
        {
            auto* section = new preferences::PreferencesSection ("More");
            section->setSize (460, 0); // 40 px of margins alone pass the panel
            return {section};
        }
    } more;

    preferences::PreferencesComponent bigger;
    bigger.addSections (vantorPreferences);
    bigger.addSections (mainPreferences);
    bigger.addSections (more);
    // A fourth, empty section brings the content to 389 + 40 + 0 + 20 = 449, more than the 409 the
    // view holds, and the content is then expected 8 px narrower than the 500 it has without
    // scrolling.
    EXPECT_EQ (bigger.getContent().getWidth(), 492);
    EXPECT_GE (bigger.getContent().getHeight(), 410);
}

TEST_F (PreferencesFixture, OnlyTheCloseButtonHidesTheOverlay)
{
    overlay.setVisible (true);
    // Keys do nothing but end with the overlay: none goes on to the view it dims, whose focused
    // table would act on it (a click on the dimmed area lands on the overlay itself, which
    // ignores it).
    for (const auto& key :
         {juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::tabKey),
          juce::KeyPress (juce::KeyPress::F2Key), juce::KeyPress (juce::KeyPress::deleteKey),
          juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::downKey)})
    {
        SCOPED_TRACE (key.getTextDescription());
        // true means the overlay consumed the key, so none goes on to the components behind it.
        EXPECT_TRUE (overlay.keyPressed (key));
        EXPECT_TRUE (overlay.isVisible());
    }

    overlay.getCloseButton().triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return !overlay.isVisible(); }));
}

TEST_F (PreferencesFixture, ControlsTakeNoKeyboardFocus)
{
    for (auto* button : controls<juce::ToggleButton>())
        EXPECT_FALSE (button->getWantsKeyboardFocus());
    for (auto* box : controls<juce::ComboBox>())
        EXPECT_FALSE (box->getWantsKeyboardFocus());
    EXPECT_EQ (controls<juce::ToggleButton>().size(), 4u);
    EXPECT_EQ (controls<juce::ComboBox>().size(), 1u);
}

TEST_F (PreferencesFixture, EachToggleRoundTripsThroughTheSettingsFile)
{
    const auto toggles = controls<juce::ToggleButton>();
    ASSERT_EQ (toggles.size(), 4u);
    const char* keys[] = {"WarnOverwriting", "WarnDeleting", "ShowTooltips", "AutoUpdate"};

    for (size_t i = 0; i < toggles.size(); ++i)
    {
        SCOPED_TRACE (keys[i]);
        ASSERT_TRUE (toggles[i]->getToggleState()); // every one is on when never set
        toggles[i]->setToggleState (false, juce::sendNotificationSync);
        // Synchronous notification updates the control at once. The store and then the file are
        // each waited for on their own, and either spelling of false in the file is accepted.
        EXPECT_TRUE (
            pumpMessagesUntil ([&] { return settings.getValue (keys[i], true) == juce::var (false); }));
        EXPECT_TRUE (pumpMessagesUntil (
            [&] { return savedValue (keys[i]) == "0" || savedValue (keys[i]) == "false"; }));

        // A change made elsewhere reaches the control.
        settings.setValue (keys[i], true);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return toggles[i]->getToggleState(); }));
    }
}

TEST_F (PreferencesFixture, TheUpdateSwitchIsOfferedOnlyWithAnAddressToAsk)
{
    for (const auto& c : glorvak::test::updateAddressCases())
    {
        SCOPED_TRACE (c.address);
        ScopedEnvironmentVariable address ("GLORVAK_UPDATE_INFO_URL", c.address);
        MainPreferences preferences (&settings);
        juce::OwnedArray<juce::Component> sections; // bound to the factory's values: goes first
        sections.addArray (preferences.createSections());

        std::map<juce::String, bool> enabled;
        for (auto* section : sections)
            for (auto* child : section->getChildren())
                if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                    enabled[toggle->getButtonText()] = toggle->isEnabled();

        // MainPreferences's sections hold exactly these two toggles, and the update toggle is
        // enabled only when the case offers an address.
        EXPECT_EQ (enabled, (std::map<juce::String, bool>{{"Show tooltips", true},
                                                          {"Check for updates automatically", c.offered}}));
    }
}

TEST_F (PreferencesFixture, ChoosingJapaneseStoresItAndEveryTextFollows)
{
    const auto boxes = controls<juce::ComboBox>();
    ASSERT_EQ (boxes.size(), 1u);
    auto& languages = *boxes[0];
    ASSERT_EQ (languages.getNumItems(), 9);
    // Ids run one above the item index: the last of the nine entries is index 8 and id 9, as
    // setSelectedId (9) below and setGuiLangIndex (8) in the next test show.
    EXPECT_EQ (languages.getItemText (8), juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"));

    languages.setSelectedId (9, juce::sendNotificationSync);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return settings.getGuiLangId() == "ja"; }));
    overlay.localeChanged();

    // The test calls localeChanged itself before reading texts. toggles[0] is read again after the
    // second call, so the buttons are expected to be relabelled, not replaced.
    const auto toggles = controls<juce::ToggleButton>();
    EXPECT_EQ (toggles[0]->getButtonText(), TRANS ("Confirm when overwriting"));
    // Without this check, a TRANS that translated nothing would let the check above pass with the
    // English text.
    EXPECT_NE (toggles[0]->getButtonText(), "Confirm when overwriting");
    EXPECT_EQ (overlay.getCloseButton().getTooltip(), TRANS ("Close"));

    // Back to English through a change made elsewhere: the box follows.
    settings.setGuiLangIndex (0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return languages.getSelectedId() == 1; }));
    overlay.localeChanged();
    EXPECT_EQ (toggles[0]->getButtonText(), "Confirm when overwriting");
}

TEST_F (PreferencesFixture, AnIdOutsideTheTableChoosesEnglish)
{
    settings.setGuiLangIndex (8);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (int)mainPreferences.language.getValue() == 9; }));
    // 42 is none of the nine ids, so the store falls back to English.
    mainPreferences.language = 42;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return settings.getGuiLangId() == "en"; }));
}

TEST_F (PreferencesFixture, ANarrowMainViewCentresThePanelOverhanging)
{
    overlay.setBounds (0, 0, 400, 300);
    // (400 - 500) / 2 = -50 and (300 - 469) / 2 = -84.5, which becomes -84 with the half dropped:
    // the panel keeps its size and hangs over every edge.
    EXPECT_EQ (overlay.getPanelBounds(), juce::Rectangle<int> (-50, -84, 500, 469));
    host.setSize (900, 700);
    overlay.setVisible (true);
    // It follows its parent's size by itself.
    host.setSize (1000, 800);
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1000, 800));
}
