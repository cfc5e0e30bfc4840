/*
 * Checks SlotViewModel from three sides: compile-time tests of which calls its interface allows,
 * tests that each dispatcher call and each command object reaches the mocked mediator exactly
 * once, and tests of how the stored rows and selection notify SlotObserver instances. An observer
 * that joins through addListener gets a single slotListChanged snapshot. After that, list refills,
 * single-row updates, selection changes and value setters each send one targeted callback.
 * Out-of-range indices and malformed lists leave observers untold.
 */
#include "vantor/slot/viewmodel/SlotViewModel.h"
#include "vantor/dataset/WyxSlotList.h"
#include "vantor/slot/viewmodel/AssignAudioCmd.h"
#include "vantor/slot/viewmodel/ChangeGainDbCmd.h"
#include "vantor/slot/viewmodel/ChangeSlotNameCmd.h"
#include "vantor/slot/viewmodel/CopySlotCmd.h"
#include "vantor/slot/viewmodel/CutSlotCmd.h"
#include "vantor/slot/viewmodel/DeleteSlotCmd.h"
#include "vantor/slot/viewmodel/PasteSlotCmd.h"
#include "vantor/slot/viewmodel/SelectSlotCmd.h"
#include "vantor/slot/viewmodel/SwapSlotCmd.h"

#include "support/DispatchCases.h"
#include "support/MockVantorDataMediator.h"
#include "support/StubWyxSlot.h"
#include "support/ViewModelFixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <type_traits>

using glorvak::test::MockVantorDataMediator;
using glorvak::test::StubWyxSlot;
using testing::_;
using testing::Return;
using testing::StrictMock;
using vantor::slot::ISlotCommandDispatcher;
using vantor::slot::SlotIndex;
using vantor::slot::SlotListState;
using vantor::slot::SlotObserver;
using vantor::slot::SlotViewModel;

namespace
{
// What the service may call on the view model: the setters, with the value first and a spelled
// out index second; never the dispatcher (a SelectSlotCmd would run back into the service).
template <typename, typename = void>
struct CanCallSelectSlot : std::false_type
{
};
// Detection idiom: void_t makes this specialization valid only when selectSlot(0) is a well-formed
// call on a T lvalue.
template <typename T>
struct CanCallSelectSlot<T, std::void_t<decltype (std::declval<T&>().selectSlot (0))>> : std::true_type
{
};
template <typename, typename, typename, typename = void>
struct CanSetLength : std::false_type
{
};
// The same idiom for setSlotLength, with the argument types given so that the order and the type
// of the index can be probed.
template <typename T, typename A, typename B>
struct CanSetLength<
    T, A, B, std::void_t<decltype (std::declval<T&>().setSlotLength (std::declval<A>(), std::declval<B>()))>>
    : std::true_type
{
};

// The view model itself has no reachable selectSlot, while the dispatcher interface does.
static_assert (!CanCallSelectSlot<SlotViewModel>::value);
static_assert (CanCallSelectSlot<ISlotCommandDispatcher>::value);
// The value-first, SlotIndex-second form is the one that compiles.
static_assert (CanSetLength<SlotViewModel, double, SlotIndex>::value);
static_assert (!CanSetLength<SlotViewModel, int, double>::value, "index and value swapped");
static_assert (!CanSetLength<SlotViewModel, double, int>::value, "a bare int is no index");

class MockSlotObserver : public SlotObserver
{
public:
    MOCK_METHOD (void, slotListChanged, (const std::unique_ptr<SlotListState>&), (override));
    MOCK_METHOD (void, slotChanged, (int, bool, const juce::String&, double, bool), (override));
    MOCK_METHOD (void, slotNameChanged, (int, const juce::String&), (override));
    MOCK_METHOD (void, slotLengthChanged, (int, double), (override));
    MOCK_METHOD (void, slotLoopModeChanged, (int, bool), (override));
    MOCK_METHOD (void, selectedSlotChanged, (int), (override));
};

// Null-safe check of the selection carried in the snapshot passed to slotListChanged.
MATCHER_P (SelectsSlot, index, "")
{
    return arg != nullptr && arg->selectedSlot == index;
}
// Compares the name of one row in the snapshot; the test must pass a row that exists.
MATCHER_P2 (RowNamed, row, name, "")
{
    return arg != nullptr && arg->rows[(size_t)row].name == name;
}

TEST (SlotViewModel, EachDispatcherCallRunsOneServiceOperation)
{
    const juce::File file ("/music/Loop.WAV");
    // Each case pairs a label, a call on the dispatcher and the one mediator call it must produce.
    // The calls map deleteSlot to clearSlot and changeSlotName to renameSlot, and swapSlot keeps
    // its argument order.
    glorvak::test::runDispatchCases<SlotViewModel, ISlotCommandDispatcher> ({
        {"assignAudio", [&] (auto& d) { d.assignAudio (2, file); },
         [&] (auto& m) { EXPECT_CALL (m, assignAudio (2, file)).WillOnce (Return (true)); }},
        {"selectSlot", [] (auto& d) { d.selectSlot (1); },
         [] (auto& m) { EXPECT_CALL (m, selectSlot (1)).WillOnce (Return (true)); }},
        {"swapSlot keeps the order", [] (auto& d) { d.swapSlot (3, 0); },
         [] (auto& m) { EXPECT_CALL (m, swapSlots (3, 0)).WillOnce (Return (true)); }},
        {"deleteSlot clears", [] (auto& d) { d.deleteSlot (2); },
         [] (auto& m) { EXPECT_CALL (m, clearSlot (2)).WillOnce (Return (true)); }},
        {"cutSlot", [] (auto& d) { d.cutSlot (0); },
         [] (auto& m) { EXPECT_CALL (m, cutSlot (0)).WillOnce (Return (false)); }},
        {"copySlot", [] (auto& d) { d.copySlot (3); },
         [] (auto& m) { EXPECT_CALL (m, copySlot (3)).WillOnce (Return (true)); }},
        {"pasteSlot", [] (auto& d) { d.pasteSlot (1); },
         [] (auto& m) { EXPECT_CALL (m, pasteSlot (1)).WillOnce (Return (false)); }},
        {"changeSlotName", [] (auto& d) { d.changeSlotName (0, "Kick, hard"); },
         [] (auto& m)
         { EXPECT_CALL (m, renameSlot (0, juce::String ("Kick, hard"))).WillOnce (Return (true)); }},
        {"an index out of range still goes to the service, which checks it",
         [] (auto& d) { d.selectSlot (-1); },
         [] (auto& m) { EXPECT_CALL (m, selectSlot (-1)).WillOnce (Return (false)); }},
    });
}

TEST (SlotCommands, ExecuteReturnsTheServiceResult)
{
    using namespace vantor::slot;

    // Both results run, so a command that returned a constant would fail one pass.
    for (const bool result : {true, false})
    {
        SCOPED_TRACE (result);
        // A new strict mock each pass keeps the expectations from piling up. Each WillOnce expects
        // exactly one call.
        StrictMock<MockVantorDataMediator> service;
        const juce::File file ("/music/a.flac");
        EXPECT_CALL (service, assignAudio (1, file)).WillOnce (Return (result));
        EXPECT_CALL (service, setSlotGainDb (3, 2.0f)).WillOnce (Return (result));
        EXPECT_CALL (service, selectSlot (2)).WillOnce (Return (result));
        EXPECT_CALL (service, swapSlots (0, 1)).WillOnce (Return (result));
        EXPECT_CALL (service, clearSlot (1)).WillOnce (Return (result));
        EXPECT_CALL (service, cutSlot (2)).WillOnce (Return (result));
        EXPECT_CALL (service, copySlot (3)).WillOnce (Return (result));
        EXPECT_CALL (service, pasteSlot (0)).WillOnce (Return (result));
        EXPECT_CALL (service, renameSlot (1, juce::String ("Hat"))).WillOnce (Return (result));

        EXPECT_EQ (AssignAudioCmd (&service, 1, file).execute(), result);
        EXPECT_EQ (ChangeGainDbCmd (&service, 3, 2.0f).execute(), result);
        EXPECT_EQ (SelectSlotCmd (&service, 2).execute(), result);
        EXPECT_EQ (SwapSlotCmd (&service, 0, 1).execute(), result);
        EXPECT_EQ (DeleteSlotCmd (&service, 1).execute(), result);
        EXPECT_EQ (CutSlotCmd (&service, 2).execute(), result);
        EXPECT_EQ (CopySlotCmd (&service, 3).execute(), result);
        EXPECT_EQ (PasteSlotCmd (&service, 0).execute(), result);
        EXPECT_EQ (ChangeSlotNameCmd (&service, 1, "Hat").execute(), result);
    }
}

class SlotUpdates : public glorvak::test::ViewModelFixture<SlotViewModel, MockSlotObserver>
{
    void expectJoiningState (StrictMock<MockSlotObserver>& o) override
    {
        // A joining observer gets exactly one full-list snapshot.
        EXPECT_CALL (o, slotListChanged (_));
    }

    void join (MockSlotObserver& o) override { viewModel.addListener (&o); }

protected:
    // Four SLOTs named A..D, each a second longer than the one before, the last one looping.
    static void fill (vantor::dataset::WyxSlotList& list, const juce::String& prefix)
    {
        for (int i = 0; i < 4; ++i)
        {
            // The end of the range is 96000*(i+1) at rate 96000, so the lengths run 1.0, 2.0, 3.0
            // and 4.0 seconds, and the names go from prefix+"A" to prefix+"D".
            auto slot =
                StubWyxSlot::withAudio (prefix + juce::String::charToString ((juce::juce_wchar) ('A' + i)),
                                        480000, 96000.0, 0, 96000 * (i + 1));
            slot->loop = i == 3;
            list.slots.set (i, slot.get());
        }
    }
};

TEST_F (SlotUpdates, SlotListFillsAllRowsAndKeepsTheSelection)
{
    vantor::dataset::WyxSlotList list;
    fill (list, "one-");

    // Linking: the rows fill silently; the observer added afterwards sees them.
    viewModel.setSelectedSlot (2); // nobody listens yet
    viewModel.updateFromSlotList (list, false);
    EXPECT_CALL (observer, slotListChanged (testing::AllOf (SelectsSlot (2), RowNamed (3, "one-D"))));
    viewModel.addListener (&observer);

    for (int i = 0; i < 4; ++i)
    {
        const auto& row = viewModel.getRow (i);
        EXPECT_TRUE (row.hasAudio);
        EXPECT_DOUBLE_EQ (row.lengthSeconds, i + 1.0);
        EXPECT_EQ (row.loop, i == 3);
    }

    // Another BANK: the same SLOT index stays selected.
    vantor::dataset::WyxSlotList other;
    fill (other, "two-");
    // A refill with notification keeps selectedSlot at 2 while the rows take the new names.
    EXPECT_CALL (observer, slotListChanged (testing::AllOf (SelectsSlot (2), RowNamed (0, "two-A"))));
    viewModel.updateFromSlotList (other, true);
    EXPECT_EQ (viewModel.getSelectedSlot(), 2);
}

TEST_F (SlotUpdates, MalformedListStopsWithoutNotification)
{
    vantor::dataset::WyxSlotList list;
    fill (list, "x-");
    listen();

    // The view model has not been filled yet. Row 1 reading "x-B" shows that rows before the gap
    // were written, and row 2 staying empty shows where the pass stopped.
    list.slots.set (2, nullptr);
    viewModel.updateFromSlotList (list, true); // rows 0 and 1 take the new values, nobody is told
    EXPECT_EQ (viewModel.getRow (1).name, "x-B");
    EXPECT_EQ (viewModel.getRow (2).name, "");
}

TEST_F (SlotUpdates, UpdateSlotCopiesOneRow)
{
    listen();

    // A SLOT without file or rate: no audio, no length, whatever its range says.
    auto empty = StubWyxSlot::empty();
    empty->range = {0, 96000};
    // The range 0..96000 is ignored: with no file and no rate the row reports no audio, an empty
    // name and length 0.0.
    EXPECT_CALL (observer, slotChanged (1, false, juce::String(), 0.0, false));
    viewModel.updateSlot (empty.get(), 1);

    auto full = StubWyxSlot::withAudio ("Bass", 96000, 96000.0, 0, 96000);
    full->loop = true;
    // 96000 samples at 96000 per second report a length of 1.0.
    EXPECT_CALL (observer, slotChanged (3, true, juce::String ("Bass"), 1.0, true));
    viewModel.updateSlot (full.get(), 3);

    // Indices 4 and -1 are dropped with no callback.
    viewModel.updateSlot (full.get(), 4);
    viewModel.updateSlot (full.get(), -1);

    // The row keeps its own name, so later edits to the slot do not reach it.
    full->name = "changed later";
    EXPECT_EQ (viewModel.getRow (3).name, "Bass");
}

TEST_F (SlotUpdates, SelectionNotifiesEvenWhenUnchanged)
{
    listen();

    // Out-of-range selections are dropped silently, and the selection stays at its starting 0.
    viewModel.setSelectedSlot (4);
    viewModel.setSelectedSlot (-1);
    EXPECT_EQ (viewModel.getSelectedSlot(), 0);

    // An unchanged selection still notifies, so setting 2 twice gives two callbacks.
    EXPECT_CALL (observer, selectedSlotChanged (2)).Times (2);
    viewModel.setSelectedSlot (2);
    viewModel.setSelectedSlot (2);
    EXPECT_EQ (viewModel.getSelectedSlot(), 2);
}

TEST_F (SlotUpdates, ValueSettersStoreAndNotifyOneRow)
{
    listen();

    // An empty name is stored and reported as an empty string.
    EXPECT_CALL (observer, slotNameChanged (1, juce::String()));
    viewModel.setSlotName ("", SlotIndex (1));
    EXPECT_CALL (observer, slotNameChanged (0, juce::String ("Very long name that the service cut")));
    viewModel.setSlotName ("Very long name that the service cut", SlotIndex (0));
    EXPECT_CALL (observer, slotLengthChanged (2, 1.5));
    viewModel.setSlotLength (1.5, SlotIndex (2));
    EXPECT_CALL (observer, slotLoopModeChanged (3, true));
    viewModel.setSlotLoopMode (true, SlotIndex (3));

    // Out-of-range setters neither store nor notify; the reads below still show the earlier
    // values.
    viewModel.setSlotName ("ignored", SlotIndex (4));
    viewModel.setSlotLength (9.0, SlotIndex (-1));
    viewModel.setSlotLoopMode (true, SlotIndex (-1));

    EXPECT_EQ (viewModel.getRow (0).name, "Very long name that the service cut");
    EXPECT_DOUBLE_EQ (viewModel.getRow (2).lengthSeconds, 1.5);
    EXPECT_TRUE (viewModel.getRow (3).loop);
}

TEST_F (SlotUpdates, ObserversAreToldOnceAndMayLeave)
{
    listen();
    StrictMock<MockSlotObserver> second;
    // The second add of the same observer and the null add cause no further snapshot, so exactly
    // one arrives.
    EXPECT_CALL (second, slotListChanged (SelectsSlot (0)));
    viewModel.addListener (&second);
    viewModel.addListener (&second);
    viewModel.addListener (nullptr);

    // An observer that leaves during a notification is simply skipped from then on.
    EXPECT_CALL (observer, selectedSlotChanged (1))
        .WillOnce ([&] (int) { viewModel.removeListener (&second); });
    // Whether second still hears this notification depends on the order of delivery, so at most
    // one call is allowed.
    EXPECT_CALL (second, selectedSlotChanged (1)).Times (testing::AtMost (1));
    viewModel.setSelectedSlot (1);

    // Only the remaining observer is told from now on; a call to second would break the strict
    // mock.
    EXPECT_CALL (observer, selectedSlotChanged (0));
    viewModel.setSelectedSlot (0);
}
} // namespace
