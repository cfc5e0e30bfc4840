/*
 * Tests DialogHelper's modal dialogs by opening each one, checking its title, message, buttons and
 * icon marker, answering it, and pumping messages until it closes. Most answers are keys handed
 * straight to the modal window; some are typed or clicked through the X server with xdotool, so
 * focus and window placement matter there. The fixture installs the look and feel, turns both
 * warning settings on, and makes DialogHelper build its volume list over FakeVolumes, so a test
 * decides which drives exist. TearDown releases DialogHelper's resources and drains late messages
 * before the next test starts.
 */
#include "vantor/ui/DialogHelper.h"

#include "common/AppSettingsSingleton.h"
#include "vantor/ui/LookAndFeel.h"
#include "vantor/ui/MessageBoxIconTypeComponent.h"

#include "support/MessagePump.h"
#include "support/Screenshot.h"
#include "support/XdoTool.h"

#include <gmock/gmock.h>

using glorvak::test::pumpMessagesUntil;
using glorvak::test::screenshot;
using vantor::ui::DialogHelper;

namespace
{
// Volumes the test decides; the list is read when the dialog opens and again at "OK".
struct FakeVolumes
{
    // The list findVolumes hands back; a test may change it between opening a drive dialog and
    // answering it.
    juce::Array<common::RemovableVolumeList::Volume> volumes;

    // Ties a RemovableVolumeList to a FakeVolumes by reference, so every read sees the owner's
    // list as it stands at that moment.
    class Platform : public common::RemovableVolumeList::Platform
    {
    public:
        explicit Platform (FakeVolumes& ownerToUse)
            : owner (ownerToUse)
        {
        }

        // Returns a copy on each call, so a change made after a read shows only at the next read.
        juce::Array<common::RemovableVolumeList::Volume> findVolumes() override { return owner.volumes; }
        // The callback is dropped, so no change is ever announced; the list learns of changes only
        // by reading again.
        void startWatching (std::function<void()>) override {}

    private:
        // The owner must outlive this object; the fixture's fake member lives as long as the
        // fixture whose factory makes these.
        FakeVolumes& owner;
    };

    // The name is decoded as UTF-8, so literals with Japanese text compare equal to the strings
    // the dialog shows.
    void add (const char* utf8Name, const juce::String& root)
    {
        common::RemovableVolumeList::Volume v;
        v.displayName = juce::String::fromUTF8 (utf8Name);
        v.rootFolder = juce::File (root);
        volumes.add (v);
    }
};

// Only direct TextButton children are taken, in child order; tests compare this order against
// lists such as "Yes", "No".
juce::StringArray buttonTexts (juce::AlertWindow& window)
{
    juce::StringArray texts;

    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

// The first direct TextButton child whose text matches exactly, or null when there is none.
juce::TextButton* button (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            if (b->getButtonText() == text)
                return b;

    return nullptr;
}

// Returns the marker's type only while the marker sits inside the current dialog; no marker, no
// dialog, or a marker parented elsewhere all read as 0.
int markerType()
{
    auto* marker = DialogHelper::getIconMarker();
    auto* dialog = DialogHelper::getCurrentDialog();

    if (marker == nullptr || dialog == nullptr || marker->getParentComponent() != dialog)
        return 0;

    return marker->getType();
}

// Lets every message posted so far run, JUCE's late answers of deleted windows included.
void drainMessages()
{
    // A callAsync message runs only after everything queued before it, so its flag marks the queue
    // as drained; the second round lets through messages that the first batch's handlers posted in
    // turn.
    bool done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done; }));
    done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done; }));
}

// A key as the user types it at the modal window.
void press (const juce::KeyPress& key)
{
    // Goes straight to the component with no X server in between, so neither window focus nor the
    // window manager can affect the answer.
    auto* window = DialogHelper::getCurrentDialog();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (window->isCurrentlyModal());
    // Calling through the Component base still reaches the AlertWindow's own override through
    // virtual dispatch.
    static_cast<juce::Component*> (window)->keyPressed (key);
}

// Built once and shared by every test that answers through press.
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

// True for any current dialog other than this one, null included, so a dialog that replaced it
// also counts as this one having closed.
bool dialogClosed (juce::Component* window)
{
    return DialogHelper::getCurrentDialog() != window;
}

// The toolkit's own message box once it shows (it is never the current dialog); null when none.
juce::AlertWindow* waitForToolkitBox()
{
    // Index 0 of the modal manager is the front-most modal component; DialogHelper never registers
    // the toolkit box as its current dialog, so it is found here instead.
    juce::AlertWindow* box = nullptr;
    // The pump's result is ignored on purpose: the check below decides, and a timeout yields null.
    pumpMessagesUntil (
        [&]
        {
            box = dynamic_cast<juce::AlertWindow*> (
                juce::ModalComponentManager::getInstance()->getModalComponent (0));
            return box != nullptr && box->isShowing();
        });
    return box != nullptr && box->isShowing() ? box : nullptr;
}

class DialogHelperGui : public ::testing::Test
{
protected:
    // Both warnings are on, so every gated confirmation opens a window unless a test turns its
    // setting off.
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        settings = common::AppSettingsSingleton::getInstance();
        ASSERT_NE (settings, nullptr);
        settings->setWarnOverwriting (true);
        settings->setWarnDeleting (true);
        // Each call of the factory makes a fresh volume list over a new Platform bound to fake, so
        // every dialog reads the list the test set up.
        DialogHelper::setVolumeListFactory (
            [this] {
                return std::make_unique<common::RemovableVolumeList> (
                    std::make_unique<FakeVolumes::Platform> (fake));
            });
    }

    // Resources are released and the factory cleared first, so no list still refers to fake; the
    // drain runs while this fixture's look and feel is still the default.
    void TearDown() override
    {
        DialogHelper::releaseResources();
        DialogHelper::setVolumeListFactory ({});
        drainMessages();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    vantor::LookAndFeel lookAndFeel;
    // The shared settings object; tests switch the warnings through it.
    common::AppSettings* settings = nullptr;
    FakeVolumes fake;
};

//==============================================================================
struct ConfirmCase
{
    const char* name;
    std::function<void (std::function<void()>)> open;
    // Per this field, SettingOffRunsTheActionAtOnce switches both warnings off, then also singles
    // out the BPM result as opening its window regardless.
    bool overwriting; // gated by WarnOverwriting, else by WarnDeleting
    const char* title;
    const char* message;
    // True only for the BPM result, whose Yes button is coloured white.
    bool highlighted;
};

// The BPM title shows 120.0 with two decimals, after a CR LF and a space: "120.00".
std::vector<ConfirmCase> confirmCases()
{
    return {
        {"overwrite SLOT", [] (auto f) { DialogHelper::confirmOverwriteSlot (f); }, true, "Overwrite SLOT",
         "Are you sure you want to overwrite?", false},
        {"overwrite BANK", [] (auto f) { DialogHelper::confirmOverwriteBank (f); }, true, "Overwrite BANK",
         "Are you sure you want to overwrite?", false},
        {"delete SLOT", [] (auto f) { DialogHelper::confirmDeleteSlot ("Kick 01", f); }, false, "Delete SLOT",
         "Are you sure you want to delete 'Kick 01'?", false},
        {"delete BANK",
         [] (auto f) { DialogHelper::confirmDeleteBank (juce::String::fromUTF8 (u8"ドラム"), f); }, false,
         "Delete BANK", u8"Are you sure you want to delete 'ドラム'?", false},
        {"delete collection BANK", [] (auto f) { DialogHelper::confirmDeleteCollectionBank ("{bpm}", f); },
         false, "Delete BANK", "Are you sure you want to delete '{bpm}'?", false},
        {"BPM result", [] (auto f) { DialogHelper::showBpmCalculationResult (120.0, f); }, true,
         "BPM Calculation Result\r\n 120.00", "Do you want to apply this BPM?", true},
    };
}

// Title, message, buttons and marker of each confirmation; Return answers Yes, Escape No; the
// window is gone after either, and the action ran only for Yes.
TEST_F (DialogHelperGui, ConfirmationsShowTheirTextsAndAnswerByKey)
{
    // Each case is answered twice, first Yes by Return and then No by Escape, and each time a
    // fresh window must open.
    for (const auto& c : confirmCases())
    {
        SCOPED_TRACE (c.name);

        for (bool yes : {true, false})
        {
            // Counts how often the action runs for this one answer.
            int calls = 0;
            c.open ([&] { ++calls; });
            auto* window = DialogHelper::getCurrentDialog();
            ASSERT_NE (window, nullptr);
            EXPECT_EQ (window->getName(), juce::String::fromUTF8 (c.title));
            EXPECT_EQ (DialogHelper::getDialogMessage (*window), juce::String::fromUTF8 (c.message));
            EXPECT_EQ (buttonTexts (*window), juce::StringArray ("Yes", "No"));
            // Every confirmation carries marker type 2; the entry dialogs and the no-drives notice
            // carry type 4.
            EXPECT_EQ (markerType(), 2);
            EXPECT_EQ (window->getAlertType(), juce::MessageBoxIconType::NoIcon);
            // Only highlighted cases have a white Yes button, and the comparison expects exactly
            // that.
            EXPECT_EQ (button (*window, "Yes")->findColour (juce::TextButton::buttonColourId) ==
                           juce::Colours::white,
                       c.highlighted);

            if (yes && c.highlighted)
                screenshot ("dialog-bpm-result");
            else if (yes && juce::String (c.name) == "delete BANK")
                screenshot ("dialog-confirm-delete");

            // Return answers Yes and Escape answers No.
            press (yes ? returnKey : escapeKey);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
            // The action is counted only after the drain, since it may run from a message posted
            // once the window has gone.
            drainMessages();
            // Exactly one action call for Yes; none for No.
            EXPECT_EQ (calls, yes ? 1 : 0);
            EXPECT_EQ (DialogHelper::getCurrentDialog(), nullptr);
        }
    }
}

// With the setting off the action runs before the call returns, and no window opens. The BPM
// result is not gated.
TEST_F (DialogHelperGui, SettingOffRunsTheActionAtOnce)
{
    // With both warnings off, each gated call must run its action inside the call and open no
    // window.
    settings->setWarnOverwriting (false);
    settings->setWarnDeleting (false);

    for (const auto& c : confirmCases())
    {
        SCOPED_TRACE (c.name);
        int calls = 0;
        c.open ([&] { ++calls; });
        // The BPM result ignores both settings, so it opens its window and does not run its
        // action.
        const bool gated = juce::String (c.name) != "BPM result";
        EXPECT_EQ (calls, gated ? 1 : 0);
        EXPECT_EQ (DialogHelper::getCurrentDialog() == nullptr, gated);
        // Closes the BPM result's window so the next case starts with no current dialog.
        DialogHelper::releaseResources();
    }

    // Only its own setting gates each one.
    settings->setWarnDeleting (true);
    int calls = 0;
    DialogHelper::confirmOverwriteSlot ([&] { ++calls; });
    EXPECT_EQ (calls, 1);
    DialogHelper::confirmDeleteSlot ("x", [&] { ++calls; });
    EXPECT_EQ (calls, 1);
    EXPECT_NE (DialogHelper::getCurrentDialog(), nullptr);
}

//==============================================================================
struct NameCase
{
    const char* name;
    juce::String text;
    // The answer the onName callback gives when the dialog hands it a name.
    bool accepted;       // by onName
    // Null means OK closed the dialog; otherwise it stayed open and now shows this text.
    const char* message; // what the dialog says after OK; null: it closed
};

// The name entry stays open with the text kept until a name within 50 code points is accepted.
TEST_F (DialogHelperGui, SaveAsValidatesTheNameAndKeepsTheText)
{
    // Repeats one character that is three bytes in UTF-8, so 50 copies are 150 bytes; the limit
    // must count code points for the 50-copy case to pass.
    const auto japanese = [] (int count)
    {
        juce::String s;
        for (int i = 0; i < count; ++i)
            s << juce::String::fromUTF8 (u8"音");
        return s;
    };

    // The "refused" and "accepted" cases type the same name and differ only in the callback's
    // answer; the empty and too-long cases are refused by the dialog before the callback runs.
    const NameCase cases[] = {
        {"empty", "", true, "Name cannot be empty.\r\nPlease enter a name."},
        {"50 Japanese", japanese (50), true, nullptr},
        {"51 Japanese", japanese (51), true, "Name is too long.\r\nPlease enter within 50 characters."},
        {"refused", "Drums", false, "That name is already in use.\r\nPlease enter a different name."},
        {"accepted", "Drums", true, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray offered;
        // The dialog opens with "Initial" already in its field.
        DialogHelper::showSaveAsDialog ("Initial",
                                        [&] (const juce::String& name)
                                        {
                                            offered.add (name);
                                            return c.accepted;
                                        });
        auto* window = DialogHelper::getCurrentDialog();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Save As");
        EXPECT_EQ (DialogHelper::getDialogMessage (*window), "Please enter a name.");
        EXPECT_EQ (buttonTexts (*window), juce::StringArray ("OK", "Cancel"));
        EXPECT_EQ (markerType(), 4);
        auto* editor = window->getTextEditor ("text");
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "Initial");
        // Replaces the initial text outright.
        editor->setText (c.text);

        if (juce::String (c.name) == "51 Japanese")
            screenshot ("dialog-save-as-japanese");

        press (returnKey);

        // A closed dialog must have offered the name exactly once.
        if (c.message == nullptr)
        {
            ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
            EXPECT_EQ (offered, juce::StringArray (c.text));
            continue;
        }

        // The message text changes first; then the same window must become modal again before it
        // takes the next key.
        ASSERT_TRUE (pumpMessagesUntil (
            [&] { return DialogHelper::getDialogMessage (*window) != "Please enter a name."; }));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window->isCurrentlyModal(); }));
        EXPECT_EQ (DialogHelper::getCurrentDialog(), window);
        EXPECT_EQ (DialogHelper::getDialogMessage (*window), c.message);
        // The typed text stays in the field after the refusal message.
        EXPECT_EQ (editor->getText(), c.text);
        // The callback ran only in the "refused" case; the empty and 51-character names never
        // reached it.
        EXPECT_EQ (offered.size(), c.accepted ? 0 : 1);

        if (juce::String (c.name) == "51 Japanese")
            screenshot ("dialog-save-as-too-long");

        // Cancel closes without offering the name again.
        press (escapeKey);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
        EXPECT_EQ (offered.size(), c.accepted ? 0 : 1);
    }
}

// Digits and the point only; a refused value keeps the dialog with its text.
TEST_F (DialogHelperGui, BpmEntryTakesDigitsAndStaysOpenWhileRefused)
{
    juce::StringArray offered;
    bool accept = false;
    // The callback records each offered text and answers with accept, which starts false so the
    // first answer is a refusal.
    DialogHelper::showBpmInputDialog (
        [&] (const juce::String& text)
        {
            offered.add (text);
            return accept;
        });

    auto* window = DialogHelper::getCurrentDialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Please enter BPM.");
    EXPECT_EQ (DialogHelper::getDialogMessage (*window),
               "BPM input is required to set as loop.\r\nValid range is 40.00-999.99.");
    EXPECT_EQ (markerType(), 4);
    // The OK button is white with black text.
    EXPECT_EQ (button (*window, "OK")->findColour (juce::TextButton::buttonColourId), juce::Colours::white);
    EXPECT_EQ (button (*window, "OK")->findColour (juce::TextButton::textColourOffId), juce::Colours::black);

    auto* editor = window->getTextEditor ("text");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getTextToShowWhenEmpty(), "Enter BPM");
    screenshot ("dialog-bpm-entry-empty");
    // The field's filter keeps only digits and the point: "1a2b0,x.5-" becomes "120.5", with the
    // letters, comma and minus dropped.
    editor->insertTextAtCaret ("1a2b0,x.5-");
    EXPECT_EQ (editor->getText(), "120.5");
    // 30 lies below the range the message states, yet the dialog still hands it to the callback,
    // which does the refusing.
    editor->setText ("30");

    press (returnKey);
    // The refused answer leaves the same window modal again, and the field still holds "30".
    ASSERT_TRUE (pumpMessagesUntil ([&] { return offered.size() == 1 && window->isCurrentlyModal(); }));
    EXPECT_EQ (offered.joinIntoString ("|").toStdString(), "30");
    EXPECT_EQ (DialogHelper::getCurrentDialog(), window);
    EXPECT_EQ (editor->getText().toStdString(), "30");

    // The same text, now accepted, closes the dialog.
    accept = true;
    press (returnKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
    EXPECT_EQ (offered, juce::StringArray ("30", "30"));
}

// Typed for real through the X server: letters never reach the box, Return answers with the text.
TEST_F (DialogHelperGui, BpmTypedWithTheKeyboardReachesTheCompletion)
{
    juce::StringArray offered;
    DialogHelper::showBpmInputDialog (
        [&] (const juce::String& text)
        {
            offered.add (text);
            return true;
        });

    auto* window = DialogHelper::getCurrentDialog();
    auto* editor = window->getTextEditor ("text");
    // Waits until the editor shows so that it has screen bounds to click on.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->isShowing(); }));
    // Away from the centre, where dialogs of other test programs on this display appear.
    window->setTopLeftPosition (1300, 650);
    // A real click through the X server puts the caret in the field before any typing.
    ASSERT_TRUE (glorvak::test::clickWithXdotool (*editor, editor->getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->hasKeyboardFocus (false); }));
    // Letters are typed among the digits; only "128.5" may arrive.
    ASSERT_TRUE (glorvak::test::runProgram ({"xdotool", "type", "--delay", "30", "1x2y8.z5"}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getText() == "128.5"; }));
    screenshot ("dialog-bpm-entry-typed");

    ASSERT_TRUE (glorvak::test::runProgram ({"xdotool", "key", "Return"}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
    EXPECT_EQ (offered, juce::StringArray ("128.5"));
}

//==============================================================================
// Keys typed at the X server go to the window that has its input focus. A dialog is a window of
// its own, which the window manager focuses a while after it shows; the test waits for that (and
// puts the focus there itself if another program's window on the shared display kept it), but it
// never clicks into the field: where the typed text lands is the dialog's own doing.
bool typeIntoDialog (juce::AlertWindow& window, const juce::String& text)
{
    // Waits for the window to be modal and showing before it looks at focus.
    if (!pumpMessagesUntil ([&] { return window.isShowing() && window.isCurrentlyModal(); }))
        return false;

    // The handle as a decimal number, the form xdotool takes as a window id.
    const auto id = juce::String ((juce::pointer_sized_int)window.getWindowHandle());

    // Gives the window manager up to 5000 ms to focus the window; only if it has not, and the
    // window is viewable, is the focus moved there with xdotool.
    if (!pumpMessagesUntil ([&] { return window.getPeer()->isFocused(); }, 5000) &&
        pumpMessagesUntil ([&] { return glorvak::test::isViewable (window); }))
        glorvak::test::runProgram ({"xdotool", "windowfocus", "--sync", id});

    // The outcome of windowfocus is not checked; this wait for focus decides, and only then is the
    // text typed.
    return pumpMessagesUntil ([&] { return window.getPeer()->isFocused(); }) &&
           glorvak::test::runProgram ({"xdotool", "type", "--delay", "30", text});
}

struct TypedEntryCase
{
    const char* name;
    std::function<void (std::function<bool (const juce::String&)>)> open;
    // Typed first; the completion refuses it and the dialog stays open.
    const char* refused;  // typed first: the completion says no, the dialog stays
    // Typed over the refused text; the completion accepts it and the dialog closes.
    const char* accepted; // typed over it: the completion says yes, the dialog closes
};

// The caret is in the text field when the dialog opens and again after a refused value: what is
// typed replaces what was there, and Return answers with it.
TEST_F (DialogHelperGui, TypedTextReachesTheFieldBeforeAndAfterARefusal)
{
    // The third case reaches Save As through the toolkit's same-name box; an ASSERT inside its
    // lambda returns only from the lambda, so the null check on the current dialog below stops the
    // case.
    const TypedEntryCase cases[] = {
        {"BPM entry", [] (auto onText) { DialogHelper::showBpmInputDialog (onText); }, "39.99", "120.5"},
        {"Save As", [] (auto onText) { DialogHelper::showSaveAsDialog ("Untitled BANK", onText); }, "Taken",
         "Fresh Kit"},
        {"Save As of the same-name question",
         [] (auto onText)
         {
             DialogHelper::resolveSameNameBank ([] {}, "Kit", onText);
             auto* box = waitForToolkitBox();
             ASSERT_NE (box, nullptr);
             box->setTopLeftPosition (1300, 650);
             auto* saveAs = button (*box, "Save As");
             ASSERT_TRUE (pumpMessagesUntil ([&] { return saveAs->isShowing(); }));
             // A real click on Save As, so the Save As dialog opens the way it does for a user.
             ASSERT_TRUE (glorvak::test::clickWithXdotool (*saveAs, saveAs->getLocalBounds().getCentre()));
             ASSERT_TRUE (pumpMessagesUntil ([] { return DialogHelper::getCurrentDialog() != nullptr; }));
         },
         "Taken", "Fresh Kit"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray offered;
        c.open (
            [&] (const juce::String& text)
            {
                offered.add (text);
                // Only the second text is accepted, so the first answer keeps the dialog open and
                // the second closes it.
                return text == c.accepted;
            });

        auto* window = DialogHelper::getCurrentDialog();
        ASSERT_NE (window, nullptr);
        auto* editor = window->getTextEditor ("text");
        ASSERT_NE (editor, nullptr);
        // Away from the centre, where dialogs of other test programs on this display appear.
        window->setTopLeftPosition (1300, 650);

        // Typing without a click first checks that the caret starts in the field.
        ASSERT_TRUE (typeIntoDialog (*window, c.refused));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getText() == c.refused; }))
            << "the field holds \"" << editor->getText() << "\"";
        screenshot (juce::String ("dialog-typed-") + c.name);
        ASSERT_TRUE (glorvak::test::runProgram ({"xdotool", "key", "Return"}));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return offered.size() == 1; }));
        EXPECT_EQ (offered[0], c.refused);
        // A refusal must leave this same window as the current dialog.
        EXPECT_EQ (DialogHelper::getCurrentDialog(), window) << "a refused value keeps the dialog";

        // Typed after the refusal with no click, so the caret must still be in the field, and the
        // new text replaces the old.
        ASSERT_TRUE (typeIntoDialog (*window, c.accepted));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getText() == c.accepted; }))
            << "the field holds \"" << editor->getText() << "\"";
        screenshot (juce::String ("dialog-typed-again-") + c.name);
        ASSERT_TRUE (glorvak::test::runProgram ({"xdotool", "key", "Return"}));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
        EXPECT_EQ (offered, juce::StringArray (c.refused, c.accepted));
        // Lets the closed dialog's late messages run before the next case opens a new one.
        drainMessages();
    }
}

//==============================================================================
TEST_F (DialogHelperGui, DriveDialogWithoutDrivesOffersOnlyOk)
{
    // fake is left empty, so no drive is found.
    int chosen = 0;
    DialogHelper::showDriveSelectionDialog ("Export", [&] (const juce::File&) { ++chosen; });
    auto* window = DialogHelper::getCurrentDialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Export");
    EXPECT_EQ (DialogHelper::getDialogMessage (*window), "No available drives found.");
    EXPECT_EQ (buttonTexts (*window), juce::StringArray ("OK"));
    // With no drives the dialog has no "drives" combo box.
    EXPECT_EQ (window->getComboBoxComponent ("drives"), nullptr);
    EXPECT_EQ (markerType(), 4);
    screenshot ("dialog-no-drives");

    press (returnKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
    drainMessages();
    // OK on the notice hands over no root.
    EXPECT_EQ (chosen, 0);
}

struct DriveCase
{
    const char* name;
    // The index selected in the box before OK.
    int select;                                // index chosen in the box
    std::function<void (FakeVolumes&)> change; // before OK
    // Null where OK must hand over nothing.
    const char* expected;                      // root handed over, or null
};

TEST_F (DialogHelperGui, DriveDialogHandsOverTheChosenRootUnlessTheListChanged)
{
    // Changes made after opening decide the result: removing or adding an entry, or renaming the
    // selected one, hands over nothing. For example, "other index renamed" selects index 0,
    // /media/a, renames index 1, and still gets /media/a.
    const DriveCase cases[] = {
        {"first by default", 0, {}, "/media/a"},
        {"second", 1, {}, "/media/b"},
        {"one removed", 1, [] (FakeVolumes& f) { f.volumes.remove (0); }, nullptr},
        {"one added", 0, [] (FakeVolumes& f) { f.add ("C (USB)", "/media/c"); }, nullptr},
        {"renamed at the index", 1, [] (FakeVolumes& f) { f.volumes.getReference (1).displayName = "Other"; },
         nullptr},
        {"other index renamed", 0, [] (FakeVolumes& f) { f.volumes.getReference (1).displayName = "Other"; },
         "/media/a"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts again from the same two drives.
        fake.volumes.clear();
        fake.add ("A (SD card)", "/media/a");
        fake.add (u8"B (ドライブ)", "/media/b");

        juce::Array<juce::File> chosen;
        DialogHelper::showDriveSelectionDialog ("Import",
                                                [&] (const juce::File& root) { chosen.add (root); });
        auto* window = DialogHelper::getCurrentDialog();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (DialogHelper::getDialogMessage (*window), "Select a drive.");
        EXPECT_EQ (buttonTexts (*window), juce::StringArray ("OK", "Cancel"));
        EXPECT_EQ (markerType(), 2);
        auto* box = window->getComboBoxComponent ("drives");
        ASSERT_NE (box, nullptr);
        ASSERT_EQ (box->getNumItems(), 2);
        EXPECT_EQ (box->getItemText (1), juce::String::fromUTF8 (u8"B (ドライブ)"));
        // The first drive is selected when the dialog opens.
        EXPECT_EQ (box->getSelectedItemIndex(), 0);

        if (c.select == 0 && !c.change)
            screenshot ("dialog-drives");

        // Set without a notification; the dialog reads the selected index only at OK.
        box->setSelectedItemIndex (c.select, juce::dontSendNotification);

        // The change comes after the dialog has read the list and before OK reads it again.
        if (c.change)
            c.change (fake);

        press (returnKey);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
        drainMessages();

        if (c.expected == nullptr)
            EXPECT_TRUE (chosen.isEmpty());
        else
            EXPECT_EQ (chosen, juce::Array<juce::File> (juce::File (c.expected)));
    }

    // Cancel chooses nothing.
    juce::Array<juce::File> chosen;
    // Escape answers Cancel on the same two-drive list.
    DialogHelper::showDriveSelectionDialog ("Import", [&] (const juce::File& root) { chosen.add (root); });
    auto* window = DialogHelper::getCurrentDialog();
    press (escapeKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (window); }));
    EXPECT_TRUE (chosen.isEmpty());
}

//==============================================================================
// A dialog replaced while open is deleted without its answer; JUCE's late 0 for it must not
// delete the dialog that replaced it.
TEST_F (DialogHelperGui, ReplacingAnOpenDialogKeepsTheNewOne)
{
    int firstCalls = 0, secondCalls = 0;
    // The first dialog is still open when the second replaces it.
    DialogHelper::confirmOverwriteSlot ([&] { ++firstCalls; });
    auto* marker = DialogHelper::getIconMarker();
    ASSERT_NE (marker, nullptr);

    DialogHelper::confirmDeleteBank ("B", [&] { ++secondCalls; });
    auto* second = DialogHelper::getCurrentDialog();
    // Lets JUCE's late result of 0 for the replaced dialog run before the checks.
    drainMessages();

    EXPECT_EQ (DialogHelper::getCurrentDialog(), second);
    // The new dialog stays modal after that late result.
    EXPECT_TRUE (second->isCurrentlyModal());
    // The replaced dialog's action never ran.
    EXPECT_EQ (firstCalls, 0);
    // The one marker moved on to the new dialog.
    EXPECT_EQ (DialogHelper::getIconMarker(), marker);
    EXPECT_EQ (marker->getParentComponent(), second);

    press (returnKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (second); }));
    EXPECT_EQ (secondCalls, 1);
    EXPECT_EQ (firstCalls, 0);

    // A deleted dialog leaves the marker alive; only releasing the resources ends it.
    EXPECT_EQ (DialogHelper::getIconMarker(), marker);
    DialogHelper::releaseResources();
    EXPECT_EQ (DialogHelper::getIconMarker(), nullptr);
}

// An action that opens the next dialog keeps it open: the answered window deletes only itself.
TEST_F (DialogHelperGui, ActionThatOpensADialogKeepsIt)
{
    juce::StringArray names;
    // Its Yes action opens Save As while the answered window is still being handled.
    DialogHelper::confirmOverwriteBank (
        [&]
        {
            DialogHelper::showSaveAsDialog ("Copy",
                                            [&] (const juce::String& n)
                                            {
                                                names.add (n);
                                                return true;
                                            });
        });
    auto* first = DialogHelper::getCurrentDialog();

    press (returnKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (first); }));
    // Lets the answered window's late messages run; they must not close the Save As dialog its
    // action opened.
    drainMessages();

    auto* next = DialogHelper::getCurrentDialog();
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next->getName(), "Save As");
    EXPECT_TRUE (next->isCurrentlyModal());
    EXPECT_EQ (markerType(), 4);

    press (returnKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogClosed (next); }));
    EXPECT_EQ (names, juce::StringArray ("Copy"));
}

//==============================================================================
// JUCE's own three-button box, never the current dialog: 1 Overwrite, 2 Save As, 0 Cancel.
TEST_F (DialogHelperGui, SameNameBankChoosesOverwriteSaveAsOrNothing)
{
    // Each pass builds a juce::String from the literal, so it compares directly with button texts.
    for (const juce::String choice : {"Overwrite", "Save As", "Cancel"})
    {
        SCOPED_TRACE (choice);
        int overwrites = 0;
        DialogHelper::resolveSameNameBank ([&] { ++overwrites; }, "Kit",
                                           [] (const juce::String&) { return true; });
        // resolveSameNameBank opens no dialog of DialogHelper's own; the toolkit box is found
        // through the modal manager.
        EXPECT_EQ (DialogHelper::getCurrentDialog(), nullptr);

        auto* box = waitForToolkitBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "A BANK with the same name already exists.");
        EXPECT_EQ (buttonTexts (*box), juce::StringArray ("Overwrite", "Save As", "Cancel"));
        EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::QuestionIcon);

        if (choice == "Overwrite")
            screenshot ("dialog-same-name-bank");

        // The click is handled later, from a message, so the test waits until the box is no longer
        // the front-most modal component.
        button (*box, choice)->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil (
            [&] { return juce::ModalComponentManager::getInstance()->getModalComponent (0) != box; }));
        // The chosen action and any Save As dialog arrive through later messages.
        drainMessages();

        EXPECT_EQ (overwrites, choice == "Overwrite" ? 1 : 0);
        auto* saveAs = DialogHelper::getCurrentDialog();
        EXPECT_EQ (saveAs != nullptr, choice == "Save As");

        if (saveAs != nullptr)
        {
            EXPECT_EQ (saveAs->getName(), "Save As");
            // Save As opens with the clashing name, "Kit", in its field.
            EXPECT_EQ (saveAs->getTextEditor ("text")->getText(), "Kit");
        }

        // Closes the Save As dialog so the next choice starts with none open.
        DialogHelper::releaseResources();
    }

    // With overwriting warnings off, the overwrite runs at once and nothing modal opens; the empty
    // text callback is not used.
    settings->setWarnOverwriting (false);
    int overwrites = 0;
    DialogHelper::resolveSameNameBank ([&] { ++overwrites; }, "Kit", {});
    EXPECT_EQ (overwrites, 1);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
} // namespace
