/*
 * Tests the SLOT detail editor view against a strict mock dispatcher. Each fixture writes a 2-s
 * WAV into a scratch folder, builds a view of fixed size and feeds it the state of SLOT 2, then
 * clears the mock so traffic from setup does not count. The tests drive the widgets directly:
 * label text, button clicks, synthetic mouse events on the waveform thumbnail and raw key presses.
 * They check that each user action yields exactly the expected command or none at all. They also
 * check that view-model callbacks set the shown text, the enablement and the tooltips.
 */
#include "vantor/slot_detail/SlotDetailView.h"

#include "harness/SlotViewsHarness.h"
#include "support/ScratchFolder.h"
#include "vantor/slot/SlotViewTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace glorvak::test;
using ::testing::_;
using ::testing::DoubleNear;
using vantor::slot_detail::SlotDetailState;
using vantor::slot_detail::SlotDetailView;

// The editor showing SLOT C (loop allowed) of a 2-s file: range 0.5..1.5 s, 120 BPM, 2 beats.
class SlotDetailViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = SlotViewsHarness::writeWav (folder.child ("c.wav"), 2.0, 2, 48000.0);
        view = std::make_unique<SlotDetailView> (&dispatcher);
        view->setSize (413, 350);
        view->localeChanged();
        // The first state is applied before the expectations are cleared, so whatever the view
        // sends while taking it never reaches a test's expectations.
        view->slotDetailChanged (makeState (2), false);
        ::testing::Mock::VerifyAndClearExpectations (&dispatcher);
    }

    void TearDown() override
    {
        // The view is destroyed first, before the shared view singletons are released.
        view.reset();
        releaseViewSingletons();
    }

    // Only the SLOT index varies. The range of 1 s at 120 BPM makes exactly the 2 beats the state
    // carries, so the fields agree with one another.
    SlotDetailState makeState (int slotIndex) const
    {
        SlotDetailState state;
        state.slotIndex = slotIndex;
        state.audioFile = file;
        state.startSeconds = 0.5;
        state.endSeconds = 1.5;
        state.fileLengthSeconds = 2.0;
        state.bpm = 120.0;
        state.beats = 2.0;
        return state;
    }

    // Presses at fromX, drags through the midpoint to toX and releases there, all at y 40 inside
    // the thumbnail. The last flag of mouseAt is set on both drags, but on release only when the
    // position changed, so an unmoved drag ends flagged as not moved.
    void dragStartMarker (float fromX, float toX)
    {
        auto& thumbnail = view->getThumbnail();
        const juce::Point<float> down (fromX, 40.0f);
        thumbnail.mouseDown (mouseAt (thumbnail, down, down));
        thumbnail.mouseDrag (mouseAt (thumbnail, {(fromX + toX) / 2.0f, 40.0f}, down, {}, true));
        thumbnail.mouseDrag (mouseAt (thumbnail, {toX, 40.0f}, down, {}, true));
        thumbnail.mouseUp (mouseAt (thumbnail, {toX, 40.0f}, down, {}, fromX != toX));
    }

    ScratchFolder folder;
    juce::File file;
    ::testing::StrictMock<MockSlotDetailDispatcher> dispatcher;
    std::unique_ptr<SlotDetailView> view;
};

// expect runs before act because gmock expectations must exist before the calls they match. An
// expect that sets nothing makes the row require that no command is sent at all.
struct ActionCase
{
    const char* name;
    std::function<void (SlotDetailView&)> act;
    std::function<void (MockSlotDetailDispatcher&)> expect;
};

TEST_F (SlotDetailViewTest, EachUserActionSendsItsOneCommand)
{
    // Typed values reach the dispatcher in hundredths: 40.05 gives 4005 and 8.20 gives 820, and an
    // emptied label gives 0. The halving and doubling rows send the shown count unchanged, because
    // the arithmetic belongs to the view model.
    const ActionCase cases[] = {
        {"typed BPM 40.05 keeps its last hundredth",
         [] (SlotDetailView& v) { v.getBpmLabel().setText ("40.05", juce::sendNotificationSync); },
         [] (auto& d) { EXPECT_CALL (d, changeBpm (4005)); }},
        {"emptied BPM sends 0",
         [] (SlotDetailView& v) { v.getBpmLabel().setText ("", juce::sendNotificationSync); },
         [] (auto& d) { EXPECT_CALL (d, changeBpm (0)); }},
        {"typed beats 8.20",
         [] (SlotDetailView& v) { v.getBeatComboBox().setText ("8.20", juce::sendNotificationSync); },
         [] (auto& d) { EXPECT_CALL (d, changeBeats (820)); }},
        {"1/2x on 8.20 sends 820 (the view model halves to 410)",
         [] (SlotDetailView& v)
         {
             // Sets the shown beats as the view model would, so the 1/2x button reads 8.20 and
             // sends 820.
             v.beatsChanged (8.2);
             click (v.getHalfBeatButton());
         },
         [] (auto& d) { EXPECT_CALL (d, halveBeats (820)); }},
        {"1/2x on 0.00 asks the service for beats",
         [] (SlotDetailView& v)
         {
             v.beatsChanged (0.0);
             click (v.getHalfBeatButton());
         },
         [] (auto& d) { EXPECT_CALL (d, halveBeats (0)); }},
        {"1/2x on 0.01 does nothing",
         [] (SlotDetailView& v)
         {
             // 0.01 is the smallest positive count, and halving it sends nothing, while 0.00 is
             // still sent.
             v.beatsChanged (0.01);
             click (v.getHalfBeatButton());
         },
         [] (auto&) {}},
        {"1/2x below 0 does nothing",
         [] (SlotDetailView& v)
         {
             v.beatsChanged (-1.0);
             click (v.getHalfBeatButton());
         },
         [] (auto&) {}},
        {"2x on 4.00",
         [] (SlotDetailView& v)
         {
             v.beatsChanged (4.0);
             click (v.getDoubleBeatButton());
         },
         [] (auto& d) { EXPECT_CALL (d, doubleBeats (400)); }},
        {"1Shot", [] (SlotDetailView& v) { click (v.getOneShotButton()); },
         [] (auto& d) { EXPECT_CALL (d, changeLoopMode (false)); }},
        {"Loop with a BPM", [] (SlotDetailView& v) { click (v.getLoopButton()); },
         [] (auto& d) { EXPECT_CALL (d, changeLoopMode (true)); }},
        {"switch on", [] (SlotDetailView& v) { click (v.getBpmCalcButton()); },
         [] (auto& d) { EXPECT_CALL (d, changeCalcBpmMode (true)); }},
        {"switch on, then Calculate with 4 beats",
         [] (SlotDetailView& v)
         {
             // Switching on sends true first, and Calculate then sends 400 for the 4.00 beats set
             // between the clicks. InSequence rejects the reverse order.
             click (v.getBpmCalcButton());
             v.beatsChanged (4.0);
             click (v.getCalcBpmButton());
         },
         [] (auto& d)
         {
             ::testing::InSequence order;
             EXPECT_CALL (d, changeCalcBpmMode (true));
             EXPECT_CALL (d, calcBpm (400));
         }},
        {"another SLOT while the switch is on leaves the mode once",
         [this] (SlotDetailView& v)
         {
             // Changing to SLOT 3 leaves the mode with one false. Coming back to SLOT 2 sends
             // nothing more because the switch is already off, and the strict mock would fail on a
             // second false.
             click (v.getBpmCalcButton());
             v.slotDetailChanged (makeState (3), false);
             v.slotDetailChanged (makeState (2), false);
         },
         [] (auto& d)
         {
             ::testing::InSequence order;
             EXPECT_CALL (d, changeCalcBpmMode (true));
             EXPECT_CALL (d, changeCalcBpmMode (false));
         }},
        {"another SLOT with the switch off sends nothing",
         [this] (SlotDetailView& v) { v.slotDetailChanged (makeState (1), true); }, [] (auto&) {}},
        {"typed start 1:05.25 is limited to the file",
         [] (SlotDetailView& v)
         {
             // "1:05.25" reads as 1 minute 5.25 s, that is 65.25 s, far past the 2-s file, so the
             // sent start is held at the file length of 2.0.
             v.getStartTime().getSlider()->setValue (
                 v.getStartTime().getSlider()->getValueFromText ("1:05.25"), juce::sendNotificationSync);
         },
         [] (auto& d) { EXPECT_CALL (d, changeStartTime (DoubleNear (2.0, 1e-9))); }},
        {"start +", [] (SlotDetailView& v) { click (v.getStartTime().getIncreaseButton()); },
         [] (auto& d) { EXPECT_CALL (d, changeStartTime (DoubleNear (0.51, 1e-9))); }},
        {"end -", [] (SlotDetailView& v) { click (v.getEndTime().getDecreaseButton()); },
         [] (auto& d) { EXPECT_CALL (d, changeEndTime (DoubleNear (1.49, 1e-9))); }},
        {"gain +", [] (SlotDetailView& v) { click (v.getGainSlider().getIncreaseButton()); },
         [] (auto& d) { EXPECT_CALL (d, changeGainDb (::testing::FloatNear (0.1f, 1e-5f))); }},
        {"gain - at -18 dB changes nothing",
         [] (SlotDetailView& v)
         {
             // At the gain limits of -18 and +9 dB a step sends nothing. From 8.95, a step of 0.1
             // would give 9.05, so the next row sends +9 instead.
             v.gainDbChanged (-18.0f);
             click (v.getGainSlider().getDecreaseButton());
         },
         [] (auto&) {}},
        {"gain + at +9 dB changes nothing",
         [] (SlotDetailView& v)
         {
             v.gainDbChanged (9.0f);
             click (v.getGainSlider().getIncreaseButton());
         },
         [] (auto&) {}},
        {"gain + just below +9 dB stops at +9",
         [] (SlotDetailView& v)
         {
             v.gainDbChanged (8.95f);
             click (v.getGainSlider().getIncreaseButton());
         },
         [] (auto& d) { EXPECT_CALL (d, changeGainDb (::testing::FloatNear (9.0f, 1e-5f))); }},
        {"zoom buttons only zoom",
         [] (SlotDetailView& v)
         {
             // Zooming only changes the thumbnail's view. The strict mock fails on any command
             // they might send.
             click (v.getZoomInButton());
             click (v.getZoomOutButton());
             click (v.getZoomResetButton());
         },
         [] (auto&) {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row starts from a fresh SLOT 2 state, so beats, gain or times changed by an earlier
        // row do not leak into it.
        view->slotDetailChanged (makeState (2), false);
        c.expect (dispatcher);
        c.act (*view);
        flushMessages();
        ::testing::Mock::VerifyAndClearExpectations (&dispatcher);
        // Leaves the mode a row may have entered, outside the row's expectations.
        EXPECT_CALL (dispatcher, changeCalcBpmMode (false)).Times (::testing::AtMost (1));
        view->slotDetailChanged (makeState (2), false);
        ::testing::Mock::VerifyAndClearExpectations (&dispatcher);
    }
}

TEST_F (SlotDetailViewTest, MarkerDragSendsOneCommandOnReleaseAlsoWhenUnchanged)
{
    auto& thumbnail = view->getThumbnail();
    // The start marker's pixel is taken from the thumbnail's own mapping of 0.5 s, so the press
    // lands on the marker.
    const auto startX = (float)thumbnail.timeToX (0.5);

    {
        SCOPED_TRACE ("moved");
        // The expected time takes 393 pixels across the 2-s file: 150 / 393 × 2 ≈ 0.763 s. The
        // tolerance is well under one pixel's worth of time.
        EXPECT_CALL (dispatcher, changeStartTime (DoubleNear (150.0 / 393.0 * 2.0, 0.0006)));
        dragStartMarker (startX, 150.0f);
        ::testing::Mock::VerifyAndClearExpectations (&dispatcher);
        // The box and the marker follow the drag; the service's answer sets them afterwards.
        EXPECT_NEAR (view->getStartTime().getValue(), 150.0 / 393.0 * 2.0, 0.0006);
    }
    {
        SCOPED_TRACE ("released where the box already stands");
        // Echoes the current start back as the service's answer, so the box and the marker agree
        // before a drag that neither starts nor ends anywhere new.
        view->startTimeChanged (view->getStartTime().getValue());
        const auto x = (float)thumbnail.timeToX (view->getStartTime().getValue());
        EXPECT_CALL (dispatcher, changeStartTime (DoubleNear (view->getStartTime().getValue(), 0.0006)));
        dragStartMarker (x, x);
        ::testing::Mock::VerifyAndClearExpectations (&dispatcher);
    }
    {
        SCOPED_TRACE ("past the end marker: stops a millisecond before it");
        EXPECT_CALL (dispatcher, changeStartTime (DoubleNear (1.499, 1e-9)));
        // Dragging to 390 px goes past the end marker at 1.5 s, so the start is held at 1.5 −
        // 0.001 = 1.499.
        dragStartMarker ((float)thumbnail.timeToX (view->getStartTime().getValue()), 390.0f);
        ::testing::Mock::VerifyAndClearExpectations (&dispatcher);
    }
}

TEST_F (SlotDetailViewTest, NeverSendsTheRangeInOneCommand)
{
    // Single start and end commands may come any number of times. The one thing checked is that
    // the combined range command is never used, even when both markers and both step buttons move.
    EXPECT_CALL (dispatcher, changeTimeRange (_, _)).Times (0);
    EXPECT_CALL (dispatcher, changeStartTime (_)).Times (::testing::AnyNumber());
    EXPECT_CALL (dispatcher, changeEndTime (_)).Times (::testing::AnyNumber());
    auto& thumbnail = view->getThumbnail();
    dragStartMarker ((float)thumbnail.timeToX (0.5), 20.0f);
    const juce::Point<float> endDown ((float)thumbnail.timeToX (1.5), 40.0f);
    // The end marker is pressed and released at 380 px with the moved flag but no drag events in
    // between.
    thumbnail.mouseDown (mouseAt (thumbnail, endDown, endDown));
    thumbnail.mouseUp (mouseAt (thumbnail, {380.0f, 40.0f}, endDown, {}, true));
    click (view->getStartTime().getIncreaseButton());
    click (view->getEndTime().getDecreaseButton());
}

// The editor's values move by the mouse or by a typed entry only: a key that reaches a slider or
// the BEAT box itself (it holds the keys after a click or a Tab, drawn nowhere) goes on to the
// parents and changes nothing, so the arrows meant for the SLOT rows never nudge a value unseen.
TEST_F (SlotDetailViewTest, KeysReachingAValueWidgetChangeNothingAndGoOn)
{
    view->getBeatComboBox().setEnabled (true); // as with BPM Calculation on
    const std::pair<const char*, juce::Component*> widgets[] = {
        {"Start", view->getStartTime().getSlider()},
        {"End", view->getEndTime().getSlider()},
        {"gain", view->getGainSlider().getSlider()},
        {"BEAT", &view->getBeatComboBox()},
    };
    // Two a line, as they pair.
    // clang-format off
    const juce::KeyPress keys[] = {
        juce::KeyPress (juce::KeyPress::upKey),       juce::KeyPress (juce::KeyPress::downKey),
        juce::KeyPress (juce::KeyPress::leftKey),     juce::KeyPress (juce::KeyPress::rightKey),
        juce::KeyPress (juce::KeyPress::pageUpKey),   juce::KeyPress (juce::KeyPress::pageDownKey),
        juce::KeyPress (juce::KeyPress::homeKey),     juce::KeyPress (juce::KeyPress::endKey),
        juce::KeyPress (juce::KeyPress::returnKey),   juce::KeyPress (juce::KeyPress::spaceKey),
        juce::KeyPress ('+'),                         juce::KeyPress ('-'),
    };
    // clang-format on

    // The dispatcher is strict: any command fails the test.
    for (const auto& [name, widget] : widgets)
        for (const auto& key : keys)
            EXPECT_FALSE (widget->keyPressed (key)) << name << " took " << key.getTextDescription();

    // After all 48 presses (4 widgets × 12 keys), the values are still those of makeState.
    EXPECT_DOUBLE_EQ (view->getStartTime().getSlider()->getValue(), 0.5);
    EXPECT_DOUBLE_EQ (view->getEndTime().getSlider()->getValue(), 1.5);
    EXPECT_EQ (view->getBeatComboBox().getText(), "2.00");
}

TEST_F (SlotDetailViewTest, ShowsTheSlotAsTheViewModelTellsIt)
{
    EXPECT_TRUE (view->isEnabled());
    // 1.5 − 0.5 = 1 s, shown as minutes, seconds and milliseconds.
    EXPECT_EQ (view->getTimeLabel().getText(), "0:01.000");
    EXPECT_EQ (view->getBpmLabel().getText(), "120.00");
    EXPECT_EQ (view->getBeatComboBox().getText(), "2.00");
    EXPECT_TRUE (view->getLoopButton().isEnabled());
    EXPECT_EQ (view->getLoopButton().getTooltip(), "Loop playback in sync with BPM");

    // An end equal to the start gives zero length. An end of 0.25 before the start of 0.5 also
    // shows zero rather than -0.25.
    view->endTimeChanged (0.5);
    EXPECT_EQ (view->getTimeLabel().getText(), "0:00.000") << "equal start and end";
    view->endTimeChanged (0.25);
    EXPECT_EQ (view->getTimeLabel().getText(), "0:00.000") << "never a negative length";

    auto first = makeState (0);
    // SLOT 0 is the one case here where loop playback is off, with its own tooltip.
    view->slotDetailChanged (first, false);
    EXPECT_FALSE (view->getLoopButton().isEnabled());
    EXPECT_EQ (view->getLoopButton().getTooltip(), "This SLOT does not support loop playback.");

    SlotDetailState empty;
    // A default state, with no file, disables the whole view, clears both mode toggles and leaves
    // the URL empty.
    view->slotDetailChanged (empty, false);
    EXPECT_FALSE (view->isEnabled());
    EXPECT_FALSE (view->getOneShotButton().getToggleState());
    EXPECT_FALSE (view->getLoopButton().getToggleState());
    EXPECT_TRUE (view->getUrl().isEmpty());
}

TEST_F (SlotDetailViewTest, CalculateFollowsTheSwitchAgainAfterAnAbandonedTour)
{
    // The hint button starts the tour, which shows Calculate even though the switch is off.
    click (view->getHintButton());
    EXPECT_TRUE (view->getCalcBpmButton().isVisible()) << "the tour shows Calculate";

    // The tour is left half-way: its end never restores Calculate. The next SLOT puts it back
    // in step with the switch, which is off.
    view->slotDetailChanged (makeState (3), false);
    // After the SLOT change the widgets match the switch being off: Calculate hidden, the BEAT box
    // locked and the BPM label editable.
    EXPECT_FALSE (view->getCalcBpmButton().isVisible());
    EXPECT_FALSE (view->getBeatComboBox().isEnabled());
    EXPECT_TRUE (view->getBpmLabel().isEnabled());
}

TEST_F (SlotDetailViewTest, BpmResultIsAskedOnlyInTheCalculationMode)
{
    // The fixture never switched the calculation mode on, so a computed BPM opens no dialog.
    view->bpmCalculated (128.0);
    EXPECT_EQ (vantor::ui::DialogHelper::getCurrentDialog(), nullptr);
}
} // namespace
