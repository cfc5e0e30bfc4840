/*
 * Checks one SLOT pad panel, built for pad index 1 over a strict mock dispatcher. Updates for its
 * pad must show in the gain label, fader and URL, while updates for other pads must leave it
 * untouched. Fader moves, file drops and sample tree drops must each send exactly the expected
 * command; StrictMock fails any other call. Overwrite warnings are switched off in SetUp so drops
 * assign without asking.
 */
#include "vantor/slot/SlotPadPanel.h"

#include "common/AppSettingsSingleton.h"
#include "vantor/slot/SlotViewTestSupport.h"
#include "vantor/ui/RowDragDescription.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;
using ::testing::_;
using ::testing::FloatEq;
using vantor::slot::SlotPadPanel;
using vantor::slot::SlotPadState;

class SlotPadPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        common::AppSettingsSingleton::getInstance()->setWarnOverwriting (false);
        // Pad index 1, so the updates for pads 0 and 2 below are the ones it must ignore.
        panel = std::make_unique<SlotPadPanel> (&pads, 1);
        // Lays out the children so the bounds checks see real sizes.
        panel->resized();
    }

    void TearDown() override
    {
        // The panel is destroyed before the shared view singletons are released.
        panel.reset();
        releaseViewSingletons();
    }

    ::testing::StrictMock<MockSlotPadDispatcher> pads;
    std::unique_ptr<SlotPadPanel> panel;
};

TEST_F (SlotPadPanelTest, GainShowsStoredValueAndFaderSnapsToWholeDecibels)
{
    const struct
    {
        float gain;
        const char* label;
        double fader;
    } cases[] = {
        {0.0f, "+0.00dB", 0.0},      {2.5f, "+2.50dB", 3.0}, {-17.5f, "-17.50dB", -17.0},
        {-18.0f, "-18.00dB", -18.0}, {9.0f, "+9.00dB", 9.0}, {-3.49f, "-3.49dB", -3.0},
    };

    // The label keeps the exact gain with a sign and two decimals, while the fader snaps to whole
    // decibels with halves going up: 2.5 gives 3, -17.5 gives -17, -3.49 gives -3.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        panel->padGainDbChanged (1, c.gain);
        EXPECT_EQ (panel->getGainLabel().getText(), c.label);
        EXPECT_DOUBLE_EQ (panel->getGainSlider().getValue(), c.fader);
    }

    // The label still shows the last case, -3.49 dB; pad 2's update must not change it.
    panel->padGainDbChanged (2, 5.0f);
    EXPECT_EQ (panel->getGainLabel().getText(), "-3.49dB") << "another pad's gain is not ours";
}

TEST_F (SlotPadPanelTest, UserChangesOfTheFaderSendTheWholeDecibels)
{
    EXPECT_CALL (pads, changeGainDb (1, FloatEq (-6.0f)));
    panel->getGainSlider().setValue (-6.0, juce::sendNotificationSync);
    ::testing::Mock::VerifyAndClearExpectations (&pads);

    EXPECT_CALL (pads, changeGainDb (1, FloatEq (0.0f)));
    // The fader's double-click return value sends 0 dB.
    panel->getGainSlider().setValue (panel->getGainSlider().getDoubleClickReturnValue(),
                                     juce::sendNotificationSync);
}

// The fader spans the gain a SLOT keeps, no more and no less: its ends send -18 and +9 dB.
TEST_F (SlotPadPanelTest, TheFadersEndsSendTheEndsOfTheGainASlotKeeps)
{
    const struct
    {
        double moved;
        float sent;
    } cases[] = {{-100.0, -18.0f}, {-18.0, -18.0f}, {100.0, 9.0f}, {9.0, 9.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.moved);
        // Resetting to 0 first makes every move a real change; setting a slider to its current
        // value sends no notification, so the second case (-18 again) would send nothing.
        panel->padGainDbChanged (1, 0.0f);
        EXPECT_CALL (pads, changeGainDb (1, FloatEq (c.sent)));
        // Moves past either end clamp: -100 sends -18, 100 sends +9.
        panel->getGainSlider().setValue (c.moved, juce::sendNotificationSync);
        ::testing::Mock::VerifyAndClearExpectations (&pads);
    }
}

TEST_F (SlotPadPanelTest, DropsAssignAtOnceAlsoWhileDisabled)
{
    const struct
    {
        const char* name;
        bool enabled;
    } cases[] = {{"empty SLOT (disabled pad)", false}, {"SLOT with audio, overwriting not asked", true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A drop assigns whether the panel is enabled or not.
        panel->setEnabled (c.enabled);
        const auto name = juce::String (juce::CharPointer_UTF8 ("/music/Kick, soft \xc3\xa9.wav"));
        // Only the first dropped file is assigned, and its name, with a comma and a non-ASCII
        // letter, must arrive unchanged.
        EXPECT_CALL (pads, assignAudio (1, juce::File (name)));
        panel->getPadButton().filesDropped ({name, "/music/second.wav"}, 5, 5);
        ::testing::Mock::VerifyAndClearExpectations (&pads);
        EXPECT_FALSE (panel->getPadButton().isDragOver());
    }
}

TEST_F (SlotPadPanelTest, SampleTreeDropsNeedExactlyOneSelectedItem)
{
    struct Item : juce::TreeViewItem
    {
        explicit Item (juce::String nameToUse)
            : name (std::move (nameToUse))
        {
        }
        bool mightContainSubItems() override { return getNumSubItems() > 0; }
        // The panel takes the selected item's unique name as the file path.
        juce::String getUniqueName() const override { return name; }
        juce::String name;
    };

    juce::TreeView tree;
    auto root = std::make_unique<Item> ("/samples");
    // Plain new: addSubItem hands ownership to the root.
    auto* first = new Item ("/samples/kick.wav");
    auto* second = new Item ("/samples/snare.wav");
    root->addSubItem (first);
    root->addSubItem (second);
    tree.setRootItem (root.get());
    root->setOpen (true);

    auto& button = panel->getPadButton();
    // A description with the factorySample prefix from the tree is taken; a SLOT row description
    // is refused.
    const juce::DragAndDropTarget::SourceDetails details (juce::var (vantor::ui::dragprefix::factorySample),
                                                          &tree, {5, 5});
    EXPECT_TRUE (button.isInterestedInDragSource (details));
    EXPECT_FALSE (button.isInterestedInDragSource ({juce::var ("Slot_0,Kick"), &tree, {5, 5}}));

    first->setSelected (true, true);
    EXPECT_CALL (pads, assignAudio (1, juce::File ("/samples/kick.wav")));
    button.itemDragEnter (details);
    EXPECT_TRUE (button.isDragOver());
    button.itemDropped (details);
    EXPECT_FALSE (button.isDragOver());
    ::testing::Mock::VerifyAndClearExpectations (&pads);

    // With a second item selected, the drop must send nothing, which StrictMock enforces.
    second->setSelected (true, false);
    button.itemDropped (details); // two selected: nothing

    // `root` is destroyed before `tree`, so the tree is detached from it first.
    tree.setRootItem (nullptr);
}

TEST_F (SlotPadPanelTest, KeysZXCVPlayPadsAToD)
{
    const char keys[] = {'z', 'x', 'c', 'v'};

    // Pads 0 to 3 map to z, x, c, v; this panel, pad 1, registers x.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (SlotPadPanel::shortcutFor (i), juce::KeyPress (keys[i]));

    EXPECT_TRUE (panel->getPadButton().isRegisteredForShortcut (juce::KeyPress ('x')));
}

TEST_F (SlotPadPanelTest, PadStateIsKeptOnlyByItsOwnPad)
{
    SlotPadState state;
    state.audioFile = juce::File ("/data/b.wav");
    state.gainDb = 2.5f;
    // Pad 0's state is ignored: the URL stays empty until pad 1's state arrives.
    panel->padChanged (0, state);
    EXPECT_TRUE (panel->getUrl().isEmpty());
    panel->padChanged (1, state);
    EXPECT_EQ (panel->getUrl(), juce::URL (state.audioFile));
    EXPECT_EQ (panel->getGainLabel().getText(), "+2.50dB");
    // The panel is 87 wide, with a 70-pixel pad button and the gain slider below it.
    EXPECT_EQ (panel->getBounds().getWidth(), 87);
    EXPECT_EQ (panel->getPadButton().getBounds(), juce::Rectangle<int> (8, 11, 70, 70));
    EXPECT_EQ (panel->getGainSlider().getBounds(), juce::Rectangle<int> (0, 93, 87, 23));
}
} // namespace
