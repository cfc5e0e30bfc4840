/*
 * Checks SlotPadViewModel in two roles: as the ISlotPadCommandDispatcher that forwards pad actions
 * to a strict mock mediator, and as a store of four pad states that tells SlotPadObserver
 * instances about changes. The fixture hooks say that each observer joining through addListener
 * must get four padChanged calls, one per pad. Slots come from StubWyxSlot. Their sample range
 * divided by the rate gives the pad's seconds, and indices outside 0..3 must cause no call at all
 * on the strict observer.
 */
#include "vantor/slot/viewmodel/SlotPadViewModel.h"
#include "vantor/dataset/WyxSlotList.h"

#include "support/MockVantorDataMediator.h"
#include "support/StubWyxSlot.h"
#include "support/ViewModelFixture.h"

#include <gmock/gmock.h>

using glorvak::test::MockVantorDataMediator;
using glorvak::test::StubWyxSlot;
using testing::_;
using testing::Field;
using testing::InSequence;
using testing::Return;
using testing::StrictMock;
using vantor::slot::ISlotPadCommandDispatcher;
using vantor::slot::SlotIndex;
using vantor::slot::SlotPadObserver;
using vantor::slot::SlotPadState;
using vantor::slot::SlotPadViewModel;

namespace
{
// Mocks every SlotPadObserver callback, so a StrictMock fails on any notification the test did not
// expect.
class MockSlotPadObserver : public SlotPadObserver
{
public:
    MOCK_METHOD (void, padChanged, (int, const SlotPadState&), (override));
    MOCK_METHOD (void, padStartTimeChanged, (int, double), (override));
    MOCK_METHOD (void, padEndTimeChanged, (int, double), (override));
    MOCK_METHOD (void, padLoopModeChanged, (int, bool), (override));
    MOCK_METHOD (void, padGainDbChanged, (int, float), (override));
};

// A pad drop and a fader move each reach the service as one call for that SLOT.
TEST (SlotPadViewModel, PadActionsRunOneServiceOperationEach)
{
    StrictMock<MockVantorDataMediator> service;
    SlotPadViewModel viewModel (&service);
    ISlotPadCommandDispatcher& dispatcher = viewModel;
    // The mixed-case extension checks that the file reaches the service unchanged, since the
    // expectation matches by equality.
    const juce::File file ("/music/x.FlAc");

    // The first call returns false, and the later fader calls must still follow in this order.
    InSequence order;
    EXPECT_CALL (service, assignAudio (3, file)).WillOnce (Return (false));
    EXPECT_CALL (service, setSlotGainDb (1, -18.0f)).WillOnce (Return (true));
    EXPECT_CALL (service, setSlotGainDb (0, 0.0f)).WillOnce (Return (true));

    dispatcher.assignAudio (3, file);
    dispatcher.changeGainDb (1, -18.0f);
    dispatcher.changeGainDb (0, 0.0f);
}

class SlotPadUpdates : public glorvak::test::ViewModelFixture<SlotPadViewModel, MockSlotPadObserver>
{
    void expectJoiningState (StrictMock<MockSlotPadObserver>& o) override
    {
        // Four pads, so four padChanged calls are replayed to every observer that joins.
        EXPECT_CALL (o, padChanged (_, _)).Times (4);
    }

    void join (MockSlotPadObserver& o) override { viewModel.addListener (&o); }
};

TEST_F (SlotPadUpdates, NewPadHearsAllFourStatesInOrder)
{
    vantor::dataset::WyxSlotList list;

    for (int i = 0; i < 4; ++i)
    {
        // Rate 96000 turns the range into seconds; for i = 2 that is 96000/96000 = 1.0 to
        // 192000/96000 = 2.0.
        auto slot =
            StubWyxSlot::withAudio ("S" + juce::String (i), 192000, 96000.0, 48000 * i, 96000 + 48000 * i);
        slot->gainDb = (float)i;
        slot->loop = i >= 2;
        list.slots.set (i, slot.get());
    }

    // No observer is registered yet, so these states are only stored until addListener replays
    // them.
    viewModel.updateFromSlotList (list, false);

    InSequence order;

    for (int i = 0; i < 4; ++i)
        EXPECT_CALL (observer,
                     padChanged (i, testing::AllOf (Field (&SlotPadState::startSeconds, 0.5 * i),
                                                    Field (&SlotPadState::endSeconds, 1.0 + 0.5 * i),
                                                    Field (&SlotPadState::gainDb, (float)i),
                                                    Field (&SlotPadState::loop, i >= 2))));

    // Joining replays the four stored pads in index order, which the sequence above enforces.
    viewModel.addListener (&observer);

    // Registered pads get nothing when another joins.
    StrictMock<MockSlotPadObserver> second;
    EXPECT_CALL (second, padChanged (_, _)).Times (4);
    viewModel.addListener (&second);
}

TEST_F (SlotPadUpdates, ListRefillNotifiesEachPadAndStopsAtAGap)
{
    listen();
    vantor::dataset::WyxSlotList list;

    for (int i = 0; i < 4; ++i)
        list.slots.set (i, StubWyxSlot::withAudio ("S", 96000, 96000.0, 0, 96000).get());

    // Each range 0..96000 at rate 96000 gives endSeconds 1.0 on every pad.
    EXPECT_CALL (observer, padChanged (_, Field (&SlotPadState::endSeconds, 1.0))).Times (4);
    viewModel.updateFromSlotList (list, true);

    // The gap at 1 ends the pass, but pad 0 is written first: 48000/96000 gives 0.5. The strict
    // observer would fail on a fifth padChanged, so the whole pass stays silent.
    list.slots.set (1, nullptr);
    list.slots.set (0, StubWyxSlot::withAudio ("T", 96000, 96000.0, 0, 48000).get());
    viewModel.updateFromSlotList (list, true); // pad 0 refilled, nobody told
    EXPECT_DOUBLE_EQ (viewModel.getPad (0).endSeconds, 0.5);
}

TEST_F (SlotPadUpdates, UpdateSlotRefillsOnePad)
{
    listen();

    auto slot = StubWyxSlot::withAudio ("Hit", 96000, 0.0, 100, 200); // no rate: no times
    slot->gainDb = 2.5f;
    // A zero rate still copies gain and file, and the end time falls back to 0.0.
    EXPECT_CALL (observer, padChanged (2, testing::AllOf (Field (&SlotPadState::endSeconds, 0.0),
                                                          Field (&SlotPadState::gainDb, 2.5f),
                                                          Field (&SlotPadState::audioFile, slot->file))));
    viewModel.updateSlot (slot.get(), 2);

    // Indices 4 and -1 are out of range, and the strict observer proves that they are dropped
    // silently.
    viewModel.updateSlot (slot.get(), 4);
    viewModel.updateSlot (slot.get(), -1);
}

TEST_F (SlotPadUpdates, EdgesDragEachOtherButNotifyAlone)
{
    listen();
    InSequence order;

    EXPECT_CALL (observer, padEndTimeChanged (1, 2.0));
    // Pad 1 starts empty, so only the end moves to 2.0.
    viewModel.setEndTime (2.0, SlotIndex (1));
    EXPECT_CALL (observer, padStartTimeChanged (1, 3.0));
    // A start of 3.0 lies past the end of 2.0, so the end is dragged to 3.0, yet only
    // padStartTimeChanged fires.
    viewModel.setStartTime (3.0, SlotIndex (1));
    EXPECT_DOUBLE_EQ (viewModel.getPad (1).endSeconds, 3.0);

    EXPECT_CALL (observer, padEndTimeChanged (1, 0.5));
    // An end of 0.5 lies before the start of 3.0, so the start is dragged down to 0.5 without its
    // own notification.
    viewModel.setEndTime (0.5, SlotIndex (1));
    EXPECT_DOUBLE_EQ (viewModel.getPad (1).startSeconds, 0.5);

    EXPECT_CALL (observer, padLoopModeChanged (3, true));
    viewModel.setLoopMode (true, SlotIndex (3));
    EXPECT_CALL (observer, padGainDbChanged (0, -17.5f));
    viewModel.setGainDb (-17.5f, SlotIndex (0));

    // The out-of-range setters neither store nor notify, as the checks below and the strict
    // observer show.
    viewModel.setStartTime (1.0, SlotIndex (4));
    viewModel.setEndTime (1.0, SlotIndex (-1));
    viewModel.setLoopMode (true, SlotIndex (4));
    viewModel.setGainDb (1.0f, SlotIndex (-1));

    EXPECT_TRUE (viewModel.getPad (3).loop);
    EXPECT_FLOAT_EQ (viewModel.getPad (0).gainDb, -17.5f);
}
} // namespace
