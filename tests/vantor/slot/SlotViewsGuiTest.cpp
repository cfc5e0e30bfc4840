// The SLOT table and the detail editor in a real window on the real service, driven by real
// mouse and key input through xdotool. Screenshots go to $GLORVAK_SHOTS_DIR when it is set.

#include "common/AppSettingsSingleton.h"
#include "common/player/AudioPlayer.h"
#include "harness/SlotViewsHarness.h"
#include "support/ScratchFolder.h"
#include "support/ScreenCapture.h"
#include "support/TestAudioOutput.h"
#include "support/XdoTool.h"
#include "vantor/slot/SlotViewTestSupport.h"
#include "vantor/ui/TimeText.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using namespace glorvak::test;

bool run (juce::StringArray arguments)
{
    juce::ChildProcess process;

    if (!process.start (arguments, 0))
        return false;

    // Keeps the message loop running: the window must answer the X server while the input
    // program waits for it.
    return pumpMessagesUntil ([&process] { return !process.isRunning(); }, 60000) &&
           process.getExitCode() == 0;
}

bool xdotool (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    return run (arguments);
}

class SlotViewsGuiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/with-display)";

        auto* settings = common::AppSettingsSingleton::getInstance();
        settings->setWarnDeleting (false);
        settings->setWarnOverwriting (true);
    }

    void TearDown() override
    {
        if (window == nullptr)
            return;

        const auto dataFolder = harness().getService().getDataSet().getDataFolder();
        closeMenusAsTheProgramDoesAtQuit();
        window.reset();
        releaseViewSingletons();
        dataFolder.deleteRecursively();
    }

    /** An open menu is a window of its own that holds the look-and-feel, and JUCE deletes a
        dismissed one only on its next message: the program dismisses its menus as a quit is
        asked, before its window and look-and-feel go, and so does the harness here. */
    static void closeMenusAsTheProgramDoesAtQuit()
    {
        auto& desktop = juce::Desktop::getInstance();
        const auto windowsBefore = desktop.getNumComponents();

        if (juce::PopupMenu::dismissAllActiveMenus())
            pumpMessagesUntil ([&] { return desktop.getNumComponents() < windowsBefore; });
    }

    void open (int detailWidth = SlotViewsHarness::viewWidth)
    {
        window = std::make_unique<SlotViewsHarnessWindow> (detailWidth);
        harness().fillDemoBank (sources.child ("demo"));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return window->isOnDesktop() && window->isShowing(); }));
        ASSERT_TRUE (xdotool ({"search", "--sync", "--name", SlotViewsHarnessWindow::title}));
        windowId = juce::String::toHexString ((juce::pointer_sized_int)window->getWindowHandle());
        // The first click gives the window the X focus.
        clickAt (harness().getSlotView(), {200, 10});
        ASSERT_TRUE (pumpMessagesUntil ([this] { return window->isActiveWindow(); }));
        waitForWaveform();
    }

    void waitForWaveform()
    {
        ASSERT_TRUE (pumpMessagesUntil ([this] { return detail().getThumbnail().isFullyLoaded(); }, 60000));
    }

    SlotViewsHarness& harness() { return window->getHarness(); }
    vantor::slot::SlotView& slotView() { return harness().getSlotView(); }
    vantor::slot_detail::SlotDetailView& detail() { return harness().getDetailView(); }
    const vantor::slot_detail::SlotDetailState& detailState()
    {
        return harness().getDetailViewModel().getState();
    }

    juce::Point<int> screen (juce::Component& component, juce::Point<int> local)
    {
        return component.localPointToGlobal (local);
    }

    bool moveTo (juce::Component& component, juce::Point<int> local)
    {
        return glorvak::test::movePointerWithXdotool (screen (component, local));
    }

    void clickAt (juce::Component& component, juce::Point<int> local, int button = 1)
    {
        ASSERT_TRUE (moveTo (component, local));
        ASSERT_TRUE (xdotool ({"click", juce::String (button)}));
    }

    /** Presses, moves in small steps and releases, as a hand does. */
    void dragFromTo (juce::Component& component, juce::Point<int> from, juce::Point<int> to, int button = 1)
    {
        ASSERT_TRUE (moveTo (component, from));
        ASSERT_TRUE (xdotool ({"mousedown", juce::String (button)}));
        flushMessages();

        for (int step = 1; step <= 6; ++step)
        {
            ASSERT_TRUE (moveTo (component, from + (to - from) * step / 6));
            flushMessages();
        }

        ASSERT_TRUE (xdotool ({"mouseup", juce::String (button)}));
    }

    /** Types keys into the window; the X focus is put on it first, since a busy display may
        have moved it. */
    void key (const char* keys)
    {
        ASSERT_TRUE (xdotool ({"windowfocus", "--sync", "0x" + windowId}));
        ASSERT_TRUE (xdotool ({"key", "--clearmodifiers", keys}));
    }

    /** Types keys into the current dialog. It is a window of its own, and the X focus goes to it
        only some time after it shows: keys typed into the main window meanwhile are lost. */
    void keyToDialog (const char* keys) { inputToDialog ({"key", "--clearmodifiers", keys}); }

    /** Types text into the current dialog, a key at a time, as keyToDialog. */
    void typeToDialog (const char* text) { inputToDialog ({"type", "--delay", "30", text}); }

    void inputToDialog (const juce::StringArray& xdotoolInput)
    {
        auto* dialog = vantor::ui::DialogHelper::getCurrentDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([dialog] { return dialog->isShowing() && isViewable (*dialog); }));
        const auto dialogId = juce::String::toHexString ((juce::pointer_sized_int)dialog->getWindowHandle());
        ASSERT_TRUE (xdotool ({"windowfocus", "--sync", "0x" + dialogId}));
        ASSERT_TRUE (pumpMessagesUntil ([dialog] { return dialog->getPeer()->isFocused(); }));
        ASSERT_TRUE (xdotool (xdotoolInput));
    }

    /** Clicks a row and waits until the table has the keys with that row selected. Each click
        lands a little beside the one before: a hand's second click on the same spot within the
        double-click time is a double click, which opens the row's name editor. */
    void focusRow (int row)
    {
        constexpr int besideTheLastClick = 20; // beyond JUCE's 8 px tolerance for a double click
        focusClicks = (focusClicks + 1) % 2;
        clickAt (slotView(), rowCentre (row).translated (focusClicks * besideTheLastClick, 0));
        ASSERT_TRUE (pumpMessagesUntil (
            [this, row] {
                return slotView().getTable().hasKeyboardFocus (true) &&
                       slotView().getTable().getSelectedRow() == row;
            }));
    }

    /** The window's own pixels, or those of another window given, as the X server shows them. */
    void screenshot (const juce::String& name, juce::Component* other = nullptr)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("GLORVAK_SHOTS_DIR", {});

        if (folder.isEmpty())
            return;

        flushMessages();
        juce::File (folder).createDirectory();
        const auto area = (other != nullptr ? other : window.get())->getScreenBounds();
        EXPECT_TRUE (run ({"import", "-window", "root", "-crop",
                           juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" +
                               juce::String (area.getX()) + "+" + juce::String (area.getY()),
                           juce::File (folder).getChildFile (name + ".png").getFullPathName()}));
    }

    /** Drags files from another X program (a GTK window at the screen's left) onto a point in ten
        steps, and lets go once targetShowsTheDrag, as a hand waits for the drop mark before it
        lets go. A file the window refuses shows nothing anywhere: pass no condition.

        The other program tells the window of the pointer's place only when the pointer moves,
        and only once the window has answered the place before; it drops at the last place told.
        On a busy machine the last step can go untold, however long the pointer rests, and a
        release then drops the files a step short of the point (below the SLOT table's last row,
        beside a pad) or nowhere. JUCE, too, shows the drag only at a place told after it has the
        files, which it asks for at the first place. So while no mark shows, the pointer goes back
        a step and onto the point again, as a hand moves to find the mark: each move is told. */
    void dropFiles (const juce::StringArray& files, juce::Component& target, juce::Point<int> local,
                    const std::function<bool()>& targetShowsTheDrag)
    {
        const auto script =
            juce::File (GLORVAK_TEST_DATA_DIR).getSiblingFile ("harness").getChildFile ("drag-files.py");
        juce::StringArray arguments{"/usr/bin/python3", script.getFullPathName(), "0", "500"};
        arguments.addArray (files);
        juce::ChildProcess source;
        ASSERT_TRUE (source.start (arguments, 0));
        ASSERT_TRUE (xdotool ({"search", "--sync", "--name", "glorvak-drag-source"}));
        juce::Point<int> from;
        ASSERT_TRUE (pumpMessagesUntil ([&from] { return findWindowCentre ("glorvak-drag-source", from); }));

        // Each move is seen by the X server before the next, and the window has handled it.
        const auto moveTo = [this] (juce::Point<int> at)
        {
            const auto moved = glorvak::test::movePointerWithXdotool (at);
            flushMessages();
            return moved;
        };

        ASSERT_TRUE (moveTo (from));
        ASSERT_TRUE (xdotool ({"mousedown", "1"}));
        const auto to = screen (target, local);

        for (int step = 1; step <= 10; ++step)
            ASSERT_TRUE (moveTo (from + (to - from) * step / 10));

        if (targetShowsTheDrag)
        {
            constexpr int restBeforeMovingMs = 2000, movesAtMost = 30;
            const auto stepBefore = from + (to - from) * 9 / 10;

            for (int move = 0;
                 move < movesAtMost && !pumpMessagesUntil (targetShowsTheDrag, restBeforeMovingMs); ++move)
            {
                // Counted in the test's output, to see how often it happens.
                std::cout << "moved back a step and onto the drop point again" << std::endl;

                for (const auto at : {stepBefore, to})
                    ASSERT_TRUE (moveTo (at));
            }

            EXPECT_TRUE (pumpMessagesUntil (targetShowsTheDrag)) << "the target showed the drag over it";
        }

        ASSERT_TRUE (xdotool ({"mouseup", "1"}));
        EXPECT_TRUE (pumpMessagesUntil ([&source] { return !source.isRunning(); }, 60000))
            << "the drag ended";
        source.kill();
    }

    void dropFilesOnPad (const juce::StringArray& files, int slot)
    {
        auto& pad = slotView().getPadPanel (slot)->getPadButton();
        dropFiles (files, pad, {35, 35}, [&pad] { return pad.isDragOver(); });
    }

    void dropFilesOnRow (const juce::StringArray& files, int row)
    {
        auto& table = slotView().getTable();
        dropFiles (files, slotView(), rowCentre (row), [&table, row] { return table.getDropRow() == row; });
    }

    juce::Point<int> rowCentre (int row)
    {
        auto& table = slotView().getTable();
        return table.getBounds().getTopLeft() +
               juce::Point<int> (120, row * vantor::slot::SlotView::rowHeight + 17);
    }

    ScratchFolder sources;
    std::unique_ptr<SlotViewsHarnessWindow> window;
    juce::String windowId;
    int focusClicks = 0; // of focusRow, for where its next click lands
};

TEST_F (SlotViewsGuiTest, ShowsFourSlotsAndTheEditorAtTheirLayout)
{
    open();
    auto& d = detail();
    EXPECT_EQ (d.getThumbnail().getBottom(), 145);
    EXPECT_EQ (d.getPlayButton().getY(), 222);
    EXPECT_EQ (d.getGainSlider().getY(), 222);
    EXPECT_EQ (d.getBeatComboBox().getY(), 265);
    EXPECT_EQ (d.getOneShotButton().getY(), 289);
    EXPECT_EQ (d.getBpmCalcButton().getY(), 294);
    EXPECT_EQ (d.getCalcBpmButton().getY(), 315);
    EXPECT_TRUE (slotView().isRowEnabled (0));
    EXPECT_FALSE (slotView().isRowEnabled (1));
    EXPECT_TRUE (slotView().isRowEnabled (2));
    EXPECT_DOUBLE_EQ (slotView().getTotalTimeComp().getTotalSeconds(), 3.0);
    screenshot ("slot-views-413");

    clickAt (slotView(), rowCentre (2));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return detailState().slotIndex == 2; }));
    waitForWaveform();
    EXPECT_TRUE (d.getLoopButton().getToggleState());
    screenshot ("slot-views-loop-selected");
}

TEST_F (SlotViewsGuiTest, WideEditorJoinsTheHeader)
{
    open (640);
    EXPECT_EQ (detail().getWidth(), 640);
    screenshot ("slot-detail-640");
}

TEST_F (SlotViewsGuiTest, MarkerDragMovesTheRangeOnRelease)
{
    open();
    auto& thumbnail = detail().getThumbnail();
    const auto endX = juce::roundToInt (thumbnail.timeToX (detailState().endSeconds));
    dragFromTo (thumbnail, {endX - 1, 40}, {endX - 150, 40});
    ASSERT_TRUE (pumpMessagesUntil ([this] { return detailState().endSeconds < 1.5; }));
    EXPECT_NEAR (detailState().endSeconds, (endX - 150) / 393.0 * 2.0, 0.02);
    EXPECT_EQ (detail().getTimeLabel().getText(), vantor::ui::formatPlaybackTime (detailState().endSeconds));
    screenshot ("slot-detail-end-dragged");

    // Zoomed in at the end marker, the view is a quarter of the file around it.
    click (detail().getZoomInButton());
    click (detail().getZoomInButton());
    EXPECT_NEAR (thumbnail.getVisibleRange().getLength(), 0.5, 1e-9);
    screenshot ("slot-detail-zoomed");
}

TEST_F (SlotViewsGuiTest, KnobDragSetsTheGainOnRelease)
{
    open();
    auto& knob = *detail().getGainSlider().getSlider();
    // The knob turns with the angle around its centre: from the top (0 dB) towards the right.
    dragFromTo (knob, {35, 4}, {66, 40});
    ASSERT_TRUE (pumpMessagesUntil ([this] { return detailState().gainDb != 0.0f; }));
    EXPECT_GT (detailState().gainDb, 0.0f);
    EXPECT_EQ (harness().getPadViewModel().getPad (0).gainDb, detailState().gainDb);
}

TEST_F (SlotViewsGuiTest, HeldPlusRepeatsTheStep)
{
    open();
    auto& plus = detail().getStartTime().getIncreaseButton();
    const auto before = detailState().startSeconds;
    ASSERT_TRUE (moveTo (plus, {8, 8}));
    ASSERT_TRUE (xdotool ({"mousedown", "1"}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return detailState().startSeconds >= before + 0.05 - 1e-9; }));
    ASSERT_TRUE (xdotool ({"mouseup", "1"}));
    flushMessages();
}

TEST_F (SlotViewsGuiTest, PadKeysPlayFromTheTableButNotWhileANameIsEdited)
{
    open();
    focusRow (0);

    key ("c");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().getTable().getSelectedRow() == 2; }))
        << "pad C selects its row";
    EXPECT_TRUE (pumpMessagesUntil ([this] { return detailState().slotIndex == 2; }));

    key ("F2");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().getNameCell (2)->isBeingEdited(); }));
    key ("z");
    flushMessages();
    EXPECT_EQ (slotView().getTable().getSelectedRow(), 2) << "z went into the name";
    key ("Escape");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return !slotView().getNameCell (2)->isBeingEdited(); }));
}

TEST_F (SlotViewsGuiTest, ClipboardKeysAndDeleteReachTheService)
{
    open();
    focusRow (0);
    key ("ctrl+c");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return harness().getService().getClipboardInfo().kind == 2; }));

    focusRow (1);
    key ("ctrl+v");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().isRowEnabled (1); }))
        << "empty row: pasted at once";

    // The table takes the key again (the paste refreshed its rows).
    focusRow (1);
    key ("Delete");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return !slotView().isRowEnabled (1); }))
        << "WarnDeleting off; dialog open: " << (vantor::ui::DialogHelper::getCurrentDialog() != nullptr);

    focusRow (2);
    key ("ctrl+x");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return !slotView().isRowEnabled (2); }));
    EXPECT_EQ (harness().getService().getClipboardInfo().name, "Loop");
}

struct NameEditEnding
{
    const char* name;
    const char* typed;     // into the open editor
    const char* key;       // that ends the edit, or null: a click on row C ends it
    const char* nameAfter; // of row A
    int selectedAfter;
};

// However a rename ends (Return, Escape, a click on another row of the table), the table has the
// keyboard focus again with a row selected: the next Ctrl+C copies that row and Ctrl+V reaches it
// (a SLOT with audio asks before it is overwritten).
TEST_F (SlotViewsGuiTest, RenameEndsWithTheTableFocusedSoClipboardKeysAct)
{
    open();
    const NameEditEnding endings[] = {
        {"Return", "Kick renamed", "Return", "Kick renamed", 0},
        {"Escape", "Not kept", "Escape", "Kick renamed", 0},
        {"click on row C", "Kick clicked", nullptr, "Kick clicked", 2},
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.name);
        focusRow (0);
        key ("F2");
        ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().getNameCell (0)->isBeingEdited(); }));
        ASSERT_TRUE (xdotool ({"type", "--delay", "30", ending.typed}));
        ASSERT_TRUE (pumpMessagesUntil (
            [this, &ending]
            {
                auto* editor = slotView().getNameCell (0)->getCurrentTextEditor();
                return editor != nullptr && editor->getText() == ending.typed;
            }));

        if (ending.key != nullptr)
            key (ending.key);
        else
            clickAt (slotView(), rowCentre (2));

        ASSERT_TRUE (pumpMessagesUntil ([this] { return !slotView().getNameCell (0)->isBeingEdited(); }));
        EXPECT_TRUE (
            pumpMessagesUntil ([this, &ending] { return slotView().getNameText (0) == ending.nameAfter; }));
        EXPECT_TRUE (pumpMessagesUntil (
            [this, &ending]
            {
                return slotView().getTable().hasKeyboardFocus (true) &&
                       slotView().getTable().getSelectedRow() == ending.selectedAfter;
            }))
            << "focused: "
            << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                    ? typeid (*juce::Component::getCurrentlyFocusedComponent()).name()
                    : "nothing")
            << ", selected row " << slotView().getTable().getSelectedRow();

        const auto copied = slotView().getNameText (ending.selectedAfter);
        key ("ctrl+c");
        ASSERT_TRUE (pumpMessagesUntil (
            [this, &copied]
            {
                const auto info = harness().getService().getClipboardInfo();
                return info.kind == 2 && info.name == copied;
            }))
            << "Ctrl+C copied the selected SLOT";

        key ("ctrl+v");
        ASSERT_TRUE (
            pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }))
            << "Ctrl+V asks before it overwrites the SLOT";
        keyToDialog ("Escape");
        ASSERT_TRUE (
            pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() == nullptr; }));
    }
}

/** What the SLOT view model holds of the four rows, one line each, to compare whole. */
juce::StringArray describeRows (const vantor::slot::SlotViewModel& slots)
{
    juce::StringArray lines;

    for (int row = 0; row < vantor::slot::SlotViewModel::rowCount; ++row)
    {
        const auto& info = slots.getRow (row);
        lines.add (juce::String (row) + ": " + (info.hasAudio ? "audio" : "empty") + ", '" + info.name +
                   "', " + juce::String (info.lengthSeconds) + " s" + (info.loop ? ", loop" : ""));
    }

    return lines;
}

// Bursts of the keys that act on a row (F2, Delete, the clipboard keys, Space) on each empty row
// change nothing and leave the keys on the table, which draws the row focused: the Up sent after
// them moves the selection to the row above, and the table still has the focus. The clipboard is
// empty, so Ctrl+V has nothing to paste.
TEST_F (SlotViewsGuiTest, KeyBurstsOnEmptyRowsChangeNothingAndKeepTheKeysOnTheTable)
{
    open();
    const auto rowsBefore = describeRows (harness().getSlotViewModel());
    const auto messagesBefore = harness().getMessages();

    for (const int emptyRow : {1, 3})
    {
        SCOPED_TRACE ("row " + juce::String (emptyRow));
        focusRow (emptyRow);
        ASSERT_TRUE (xdotool ({"windowfocus", "--sync", "0x" + windowId}));
        ASSERT_TRUE (xdotool ({"key", "--clearmodifiers", "F2", "Delete", "ctrl+c", "ctrl+x", "ctrl+v",
                               "space", "F2", "F2", "Delete", "BackSpace", "ctrl+x", "space", "F2", "Up"}));

        auto& table = slotView().getTable();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return table.getSelectedRow() == emptyRow - 1; }))
            << "Up after the burst selects the row above";
        flushMessages();
        EXPECT_TRUE (slotView().tableHasFocus())
            << "focused: "
            << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                    ? typeid (*juce::Component::getCurrentlyFocusedComponent()).name()
                    : "nothing");
        EXPECT_FALSE (slotView().getNameCell (emptyRow)->isBeingEdited());
        EXPECT_EQ (vantor::ui::DialogHelper::getCurrentDialog(), nullptr);
    }

    EXPECT_EQ (describeRows (harness().getSlotViewModel()).joinIntoString ("\n"),
               rowsBefore.joinIntoString ("\n"));
    EXPECT_EQ (harness().getService().getClipboardInfo().kind, 0);
    EXPECT_EQ (harness().getMessages(), messagesBefore);
}

struct RowDisabledWhileEdited
{
    const char* name;
    std::function<void (vantor::service::VantorService&)> change;
    const char* key; // that moves the selection
    int selectedAfter;
};

// While SLOT A's name is being edited, something else leaves row A without audio (its SLOT
// cleared, or swapped with the empty SLOT D): the edit is dropped, since the name was typed for
// a SLOT that has left the row, and the keys come back to the table, where an arrow key moves the
// selection (a swap selects the SLOT where it went, D).
TEST_F (SlotViewsGuiTest, RowDisabledWhileItsNameIsEditedDropsTheEditAndGivesTheKeysToTheTable)
{
    open();
    const RowDisabledWhileEdited changes[] = {
        {"SLOT A cleared", [] (vantor::service::VantorService& service) { service.clearSlot (0); }, "Down",
         1},
        {"SLOT A swapped with the empty SLOT D",
         [] (vantor::service::VantorService& service) { service.swapSlots (0, 3); }, "Up", 2},
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        harness().fillDemoBank (sources.child ("demo"));
        waitForWaveform();
        focusRow (0);
        key ("F2");
        ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().getNameCell (0)->isBeingEdited(); }));
        ASSERT_TRUE (xdotool ({"type", "--delay", "30", "Typed"}));
        ASSERT_TRUE (pumpMessagesUntil (
            [this]
            {
                auto* editor = slotView().getNameCell (0)->getCurrentTextEditor();
                return editor != nullptr && editor->getText() == "Typed";
            }));

        change.change (harness().getService());
        ASSERT_FALSE (slotView().isRowEnabled (0));
        EXPECT_FALSE (slotView().getNameCell (0)->isBeingEdited());

        key (change.key);
        EXPECT_TRUE (pumpMessagesUntil (
            [this, &change] {
                return slotView().tableHasFocus() &&
                       slotView().getTable().getSelectedRow() == change.selectedAfter;
            }))
            << "selected row " << slotView().getTable().getSelectedRow();

        for (int row = 0; row < vantor::slot::SlotViewModel::rowCount; ++row)
            EXPECT_NE (harness().getSlotViewModel().getRow (row).name, "Typed") << "row " << row;
    }
}

// The image that follows the pointer is the dragged row as the table shows it.
TEST_F (SlotViewsGuiTest, DraggedRowShowsItselfUnderThePointer)
{
    open();
    focusRow (0);
    const auto from = rowCentre (0);
    const auto to = rowCentre (2) + juce::Point<int> (0, 8);
    ASSERT_TRUE (moveTo (slotView(), from));
    ASSERT_TRUE (xdotool ({"mousedown", "1"}));

    for (int step = 1; step <= 6; ++step)
    {
        ASSERT_TRUE (moveTo (slotView(), from + (to - from) * step / 6));
        flushMessages();
    }

    ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().isDragAndDropActive(); }));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().getTable().getDropRow() == 2; }));
    screenshot ("slot-row-drag-image");
    ASSERT_TRUE (xdotool ({"mouseup", "1"}));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return !slotView().isDragAndDropActive(); }));
}

TEST_F (SlotViewsGuiTest, RightClickOpensTheMenuOnlyWithoutADrag)
{
    open();
    // A shown menu is modal; a drag's image is only another window on the desktop.
    const auto menus = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };
    const auto before = menus();

    dragFromTo (slotView(), rowCentre (0), rowCentre (0) + juce::Point<int> (5, 0), 3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return menus() > before; })) << "5 px: the menu opens";
    screenshot ("slot-row-menu");
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return menus() == before; }));

    dragFromTo (slotView(), rowCentre (0), rowCentre (0) + juce::Point<int> (6, 0), 3);
    flushMessages();
    EXPECT_EQ (menus(), before) << "6 px is a drag";
}

TEST_F (SlotViewsGuiTest, RowDraggedOntoAnotherSwapsTheSlots)
{
    open();
    clickAt (slotView(), rowCentre (0));
    dragFromTo (slotView(), rowCentre (0), rowCentre (1));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().getNameText (1) == "Kick left"; }));
    EXPECT_EQ (slotView().getNameText (0), "Empty B");
    EXPECT_TRUE (slotView().isRowEnabled (1));
    EXPECT_FALSE (slotView().isRowEnabled (0));
}

TEST_F (SlotViewsGuiTest, CalculatedBpmKeptWithYesAndUndoneWithNo)
{
    open();

    for (const bool apply : {true, false})
    {
        SCOPED_TRACE (apply ? "Yes" : "No");
        auto& service = harness().getService();
        const auto savedStart = detailState().startSeconds;
        const auto savedEnd = detailState().endSeconds;
        click (detail().getBpmCalcButton());
        ASSERT_TRUE (detail().getCalcBpmButton().isVisible());

        // Fit the range and give its beats: 120 BPM either way, the SLOT's own BPM.
        ASSERT_TRUE (service.setEndTime (apply ? 1.0 : 0.5));
        detail().getBeatComboBox().setText (apply ? "2" : "1", juce::sendNotificationSync);
        click (detail().getCalcBpmButton());
        ASSERT_TRUE (
            pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }));
        screenshot (apply ? "slot-detail-bpm-result" : "slot-detail-bpm-result-no");
        keyToDialog (apply ? "Return" : "Escape");
        ASSERT_TRUE (
            pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() == nullptr; }));

        if (apply)
        {
            // 2 beats in 1 s is 120 BPM, which the SLOT already had: kept with the fitted range.
            ASSERT_TRUE (
                pumpMessagesUntil ([this] { return !detail().getBpmCalcButton().getToggleState(); }));
            EXPECT_NEAR (detailState().bpm, 120.0, 1e-3);
            EXPECT_NEAR (detailState().endSeconds, 1.0, 1e-6);
        }
        else
        {
            click (detail().getBpmCalcButton());
            EXPECT_NEAR (detailState().endSeconds, savedEnd, 1e-6);
            EXPECT_NEAR (detailState().startSeconds, savedStart, 1e-6);
        }
    }
}

/** Whether the screen shows a text field's selection: some of its pixels in the orange of the
    highlight, which nothing else in a field is drawn in. */
bool screenShowsSelection (juce::TextEditor& field)
{
    const auto image = quickCapture (field.getScreenBounds());
    int orange = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            orange += pixel.getRed() > pixel.getGreen() + 50 && pixel.getGreen() > pixel.getBlue() ? 1 : 0;
        }

    return orange > 20;
}

// A SLOT without a BPM asks for one before it loops. A refused BPM keeps the dialog up with the
// field focused and its text selected, as the screen shows: what is typed next replaces it, and
// the BPM accepted at last is stored. Each refusal had a chance to leave the field without its
// focus, so there are several in a row.
TEST_F (SlotViewsGuiTest, BpmTypedAfterRefusedOnesReplacesThemAndIsStored)
{
    open();
    auto& service = harness().getService();
    const auto file = SlotViewsHarness::writeWav (sources.child ("no bpm.wav"), 1.0, 2, 48000.0);
    ASSERT_TRUE (service.assignAudio (3, file));
    clickAt (slotView(), rowCentre (3));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return detailState().slotIndex == 3; }));
    waitForWaveform();
    auto& slot = *service.getDataSet().getModel()->getBankList()[0]->getSlotList()[3];
    ASSERT_EQ (slot.getBpm(), 0);

    auto& loop = detail().getLoopButton();
    clickAt (loop, loop.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }));
    auto* dialog = vantor::ui::DialogHelper::getCurrentDialog();
    auto* field = dialog->getTextEditor ("text");
    ASSERT_NE (field, nullptr);

    for (const char* refused : {"39.99", "1000", "39.99", "0", "39.99"})
    {
        SCOPED_TRACE (refused);
        typeToDialog (refused);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return field->getText() == refused; }))
            << "the field holds \"" << field->getText() << "\"";
        keyToDialog ("Return");

        const auto wholeTextSelected = [&]
        {
            return vantor::ui::DialogHelper::getCurrentDialog() == dialog && dialog->isCurrentlyModal() &&
                   field->hasKeyboardFocus (false) &&
                   field->getHighlightedRegion() == juce::Range<int> (0, field->getTotalNumChars());
        };
        const auto selected = pumpMessagesUntil (wholeTextSelected);
        screenshot ("slot-detail-bpm-refused", dialog);
        ASSERT_TRUE (selected) << "focused " << field->hasKeyboardFocus (false) << ", selected "
                               << field->getHighlightedRegion().getStart() << "-"
                               << field->getHighlightedRegion().getEnd();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return screenShowsSelection (*field); }));
        EXPECT_EQ (slot.getBpm(), 0);
    }

    typeToDialog ("120.5");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return field->getText() == "120.5"; }))
        << "the field holds \"" << field->getText() << "\"";
    keyToDialog ("Return");
    ASSERT_TRUE (pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() == nullptr; }));
    EXPECT_EQ (slot.getBpm(), 12050);
    EXPECT_TRUE (slot.isLoop());
    EXPECT_NEAR (detailState().bpm, 120.5, 1e-9);
}

TEST_F (SlotViewsGuiTest, FilesFromAnotherProgramLandOnPadsAndRows)
{
    open();
    const auto loop = SlotViewsHarness::writeWav (
        sources.child (juce::CharPointer_UTF8 ("Kick, soft \xc3\xa9.WAV")), 0.5, 2, 44100.0);
    const auto refused = sources.child ("x.ogg");
    refused.replaceWithText ("not taken");

    // An empty pad (disabled) takes the file at once.
    dropFilesOnPad ({loop.getFullPathName()}, 1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().isRowEnabled (1); }));
    EXPECT_EQ (slotView().getNameText (1), juce::String (juce::CharPointer_UTF8 ("Kick, soft \xc3\xa9")))
        << "the comma, the space and the accent arrive intact";

    // A pad with audio asks first while WarnOverwriting is on ...
    dropFilesOnPad ({loop.getFullPathName()}, 1);
    ASSERT_TRUE (pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }));
    screenshot ("slot-pad-overwrite");
    keyToDialog ("Escape");
    ASSERT_TRUE (pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() == nullptr; }));

    // ... and overwrites at once when it is off.
    common::AppSettingsSingleton::getInstance()->setWarnOverwriting (false);
    dropFilesOnPad ({loop.getFullPathName()}, 1);
    EXPECT_EQ (vantor::ui::DialogHelper::getCurrentDialog(), nullptr);

    // A row takes an audio file; x.ogg is refused.
    dropFiles ({refused.getFullPathName()}, slotView(), rowCentre (3), {});
    flushMessages();
    EXPECT_FALSE (slotView().isRowEnabled (3));
    dropFilesOnRow ({loop.getFullPathName(), refused.getFullPathName()}, 3);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return slotView().isRowEnabled (3); }));
}

// A file from another program dropped on a pad or a SLOT row while the keys were on another
// control of the window (a text field standing for any): afterwards the SLOT table has them, on
// the row the drop selected. The other program held the input focus at the drop, and the window
// gets it back only afterwards, from the window manager.
TEST_F (SlotViewsGuiTest, FileFromAnotherProgramLeavesTheKeysOnTheRowItWasDroppedOn)
{
    open();
    common::AppSettingsSingleton::getInstance()->setWarnOverwriting (false);
    const auto file = SlotViewsHarness::writeWav (sources.child ("Dropped.wav"), 0.5, 2, 44100.0);
    auto& table = slotView().getTable();

    juce::TextEditor elsewhere;
    detail().addAndMakeVisible (elsewhere);
    elsewhere.setBounds (detail().getLocalBounds().removeFromBottom (20).removeFromRight (60));

    struct Target
    {
        const char* what;
        int row;
        bool onPad;
    };

    for (const auto& target : {Target{"pad B", 1, true}, Target{"row D", 3, false}})
    {
        SCOPED_TRACE (target.what);
        clickAt (elsewhere, {10, 10});
        ASSERT_TRUE (pumpMessagesUntil ([&] { return elsewhere.hasKeyboardFocus (false); }));

        if (target.onPad)
            dropFilesOnPad ({file.getFullPathName()}, target.row);
        else
            dropFilesOnRow ({file.getFullPathName()}, target.row);

        EXPECT_TRUE (pumpMessagesUntil (
            [&]
            {
                return window->getPeer()->isFocused() && table.hasKeyboardFocus (true) &&
                       table.getSelectedRow() == target.row;
            }))
            << "focused: "
            << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                    ? typeid (*juce::Component::getCurrentlyFocusedComponent()).name()
                    : "nothing")
            << ", selected row " << table.getSelectedRow();
        screenshot (juce::String ("slot-file-dropped-on-") +
                    juce::String (target.what).replaceCharacter (' ', '-'));

        key ("F2");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return slotView().getNameCell (target.row)->isBeingEdited(); }))
            << "F2 opens the name editor of the row";
        key ("Escape");
        ASSERT_TRUE (
            pumpMessagesUntil ([&] { return !slotView().getNameCell (target.row)->isBeingEdited(); }));
    }

    detail().removeChildComponent (&elsewhere);
}

TEST_F (SlotViewsGuiTest, ClosesCleanlyWithTheMenuOpenAndAPreviewRunning)
{
    // A sound card to play on, at its pace: without one no preview runs.
    useAlsaOutput (AlsaOutput::null);
    open();
    RealTimePacer pacer (common::player::AudioPlayer::getInstance()->getDeviceManager());
    click (detail().getPlayButton());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return detail().getPlayButton().getToggleState(); }));
    EXPECT_TRUE (detail().getThumbnail().isPlayCursorRunning());
    clickAt (slotView(), rowCentre (0), 3);
    ASSERT_TRUE (pumpMessagesUntil (
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));
    // TearDown deletes the window with the menu open and the preview running.
}

TEST_F (SlotViewsGuiTest, ClosesCleanlyWithAConfirmationOpen)
{
    open();
    const auto file = SlotViewsHarness::writeWav (sources.child ("other.wav"), 1.0, 2, 48000.0);
    clickAt (slotView(), rowCentre (0));
    slotView().assignToRow (0, file.getFullPathName());
    ASSERT_TRUE (pumpMessagesUntil ([] { return vantor::ui::DialogHelper::getCurrentDialog() != nullptr; }))
        << "Overwrite SLOT is asked";
    screenshot ("slot-overwrite-confirmation");
}

TEST_F (SlotViewsGuiTest, ClosesCleanlyWhileALongWaveformLoads)
{
    open();
    const auto file = SlotViewsHarness::writeWav (sources.child ("long.wav"), 300.0, 2, 48000.0);
    ASSERT_TRUE (harness().getService().assignAudio (3, file));
    ASSERT_TRUE (harness().getService().selectSlot (3));
    EXPECT_FALSE (detail().getThumbnail().isFullyLoaded());
}
} // namespace
