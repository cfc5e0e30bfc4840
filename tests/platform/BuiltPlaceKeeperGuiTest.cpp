// A dialog keeps its place until X first shows it, as when the window manager is taking it in, and
// takes every place it is given once X has shown it, also while X does not show it again. The
// first is planted as a window manager brings it about: the dialog's window is put into a frame
// at the screen's corner that X does not show before JUCE maps it, and JUCE reads its place from
// there. And the keeper waits for the dialog to be shown without asking X again and again: a
// dialog that X never shows costs no question while nothing happens to it.

#include "platform/DialogWindows.h"

#include "support/MessagePump.h"
#include "support/XdoTool.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Xlib last: its macros (None, Bool) break the GoogleTest and JUCE headers after it.
#include "platform/OwnXConnectionTest.h"

#include <dlfcn.h>

namespace
{
/** How often the program's own code (the platform room, linked into this test program) asked X
    for a window's attributes, on any connection but the test's own: the one question the keeper
    asks of a window it keeps. JUCE's own calls go through the library it opens itself and are not
    counted. */
std::atomic<int> questionsByTheProgram{0};
::Display* testsOwnDisplay = nullptr; // the fixture's, while a test runs
} // namespace

/** Counts the question and hands it on to Xlib's own function: the definition in the program
    comes before the shared library's for every call the program's code makes. */
extern "C" Status XGetWindowAttributes (Display* display, ::Window window, XWindowAttributes* attributes)
{
    using Question = Status (*) (Display*, ::Window, XWindowAttributes*);
    static const auto xlibs = reinterpret_cast<Question> (dlsym (RTLD_NEXT, "XGetWindowAttributes"));

    if (display != testsOwnDisplay)
        ++questionsByTheProgram;

    return xlibs (display, window, attributes);
}

namespace
{
using glorvak::test::isViewable;
using glorvak::test::pumpMessagesUntil;
using glorvak::test::runProgram;

/** Notes that a dialog has been painted. JUCE writes a window's place to X just before its first
    paint: a place given before that is overwritten with the one JUCE has, whoever gave it. */
class PaintNotingLook : public juce::LookAndFeel_V4
{
public:
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& layout) override
    {
        painted = true;
        juce::LookAndFeel_V4::drawAlertBox (g, window, textArea, layout);
    }

    // JUCE's own message box is made here, on the desktop, and shown right after.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override
    {
        auto* box = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3,
                                                             iconType, numButtons, associatedComponent);
        if (beforeShown)
            beforeShown (*box);

        return box;
    }

    bool painted = false;
    std::function<void (juce::Component&)> beforeShown;
};

PaintNotingLook* look = nullptr; // the fixture's, while a test runs

/** The two roads by which the program shows a dialog. Each opens one, modal, and returns it; the
    fixture answers it at the end. beforeShown gets the dialog on the desktop before JUCE maps its
    window. */
struct DialogRoad
{
    const char* name;
    std::function<juce::Component*(const std::function<void (juce::Component&)>& beforeShown)> open;
};

std::unique_ptr<juce::AlertWindow> ownDialog; // the dialog of the first road, owned by the test

const DialogRoad roads[] = {
    {"built_and_entered_modal",
     [] (const std::function<void (juce::Component&)>& beforeShown) -> juce::Component*
     {
         ownDialog = std::make_unique<juce::AlertWindow> ("Kept", "Where it was put",
                                                          juce::MessageBoxIconType::NoIcon);
         platform::holdOffDesktop (*ownDialog);
         ownDialog->addButton ("OK", 1);
         platform::putOnDesktopAsBuilt (*ownDialog); // as enterModalState does, which keeps it so

         if (beforeShown)
             beforeShown (*ownDialog);

         platform::enterModalState (*ownDialog, nullptr);
         return ownDialog.get();
     }},
    {"message_box",
     [] (const std::function<void (juce::Component&)>& beforeShown) -> juce::Component*
     {
         look->beforeShown = beforeShown;
         platform::showMessageBox (
             juce::MessageBoxOptions().withTitle ("Kept").withMessage ("Where it was put").withButton ("OK"),
             nullptr);
         look->beforeShown = nullptr;
         return juce::Component::getCurrentlyModalComponent (0);
     }},
};

class BuiltPlaceKeeperGui : public glorvak::test::OwnXConnectionTest,
                            public ::testing::WithParamInterface<DialogRoad>
{
protected:
    void SetUp() override
    {
        OwnXConnectionTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        juce::LookAndFeel::setDefaultLookAndFeel (&paintNotingLook);
        look = &paintNotingLook;
        testsOwnDisplay = ownDisplay;
    }

    /** Opens the dialog by the road under test and notes its place, before JUCE has heard from X. */
    void open (const std::function<void (juce::Component&)>& beforeShown = {})
    {
        dialog = GetParam().open (beforeShown);
        ASSERT_NE (dialog.getComponent(), nullptr);
        builtCentre = dialog->getScreenBounds().getCentre();
    }

    /** Opens the dialog and waits until X shows it and JUCE has painted it. */
    void openShown()
    {
        ASSERT_NO_FATAL_FAILURE (open());
        ASSERT_TRUE (pumpMessagesUntil ([this] { return paintNotingLook.painted && isViewable (*dialog); }))
            << "the dialog was never shown";
        ASSERT_EQ (dialog->getScreenBounds().getCentre(), builtCentre) << "the dialog moved before the test";
    }

    void TearDown() override
    {
        if (dialog != nullptr)
            dialog->exitModalState (0);

        ownDialog.reset();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return dialog == nullptr; })) << "the message box stayed";
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        look = nullptr;
        testsOwnDisplay = nullptr;

        if (ownDisplay != nullptr && frame != 0)
        {
            // JUCE's destroying of the dialog's window first: the frame would take it along.
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XSync (platform::displayOfJuce(), False);
            }

            XDestroyWindow (ownDisplay, frame);
        }

        OwnXConnectionTest::TearDown();
    }

    ::Window dialogWindow() const { return (::Window) (juce::pointer_sized_uint)dialog->getWindowHandle(); }

    /** The dialog's window's place within the window it lies in, as X has it now. */
    juce::Point<int> placeInX() const
    {
        // What JUCE asked of X reaches it first.
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (platform::displayOfJuce(), False);
        }

        XWindowAttributes attributes{};
        XGetWindowAttributes (ownDisplay, dialogWindow(), &attributes);
        return {attributes.x, attributes.y};
    }

    /** Puts the dialog's window into a frame at the screen's corner that X does not show, as a
        window manager's new frame before it moves it to the window's place and shows it. JUCE
        reads the window's place when it learns of the move. */
    void putIntoUnshownFrame (::Window window)
    {
        // JUCE's making of the window first.
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (platform::displayOfJuce(), False);
        }

        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        frame = XCreateWindow (ownDisplay, DefaultRootWindow (ownDisplay), 0, 0, 1, 1, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XReparentWindow (ownDisplay, window, frame, 0, 0);
        XSync (ownDisplay, False);
    }

    /** Opens the dialog into a frame that X does not show (putIntoUnshownFrame) and waits until
        JUCE and X agree on its place: JUCE has read it from the frame, and the keeper has had its
        say. */
    void openInUnshownFrameUntilJuceReadsItsPlace()
    {
        ASSERT_NO_FATAL_FAILURE (
            open ([this] (juce::Component& window)
                  { putIntoUnshownFrame ((::Window) (juce::pointer_sized_uint)window.getWindowHandle()); }));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return placeInX() == dialog->getScreenPosition(); }))
            << "JUCE and X never agreed on the dialog's place: JUCE " << dialog->getScreenBounds().toString()
            << ", X " << placeInX().toString();
    }

    /** Unmaps the shown dialog's window on the test's own connection, so that the window manager
        lets it go: it is then the root's child, out of any frame. JUCE still has the dialog
        showing and modal. */
    void unmapShownDialog()
    {
        XUnmapWindow (ownDisplay, dialogWindow());
        XSync (ownDisplay, False);
        ASSERT_TRUE (pumpMessagesUntil (
            [&]
            {
                return parentOf (dialogWindow()) ==
                           std::optional<::Window> (DefaultRootWindow (ownDisplay)) &&
                       !isViewable (*dialog);
            }))
            << "the window manager kept the dialog";
    }

    PaintNotingLook paintNotingLook;
    juce::Component::SafePointer<juce::Component> dialog;
    juce::Point<int> builtCentre;
    ::Window frame = 0; // the unshown frame the dialog is put into, the test's own
};

TEST_P (BuiltPlaceKeeperGui, APlaceReadBeforeXFirstShowsTheDialogIsTakenBack)
{
    // Until JUCE has read the place, X has the dialog at the corner and JUCE where it was.
    ASSERT_NO_FATAL_FAILURE (openInUnshownFrameUntilJuceReadsItsPlace());
    EXPECT_EQ (dialog->getScreenBounds().getCentre(), builtCentre)
        << "the dialog took the corner it was read at: " << dialog->getScreenBounds().toString();
}

TEST_P (BuiltPlaceKeeperGui, APlaceGivenOnceXHasShownTheDialogStaysWhileXDoesNotShowIt)
{
    ASSERT_NO_FATAL_FAILURE (openShown());
    ASSERT_NO_FATAL_FAILURE (unmapShownDialog());

    // Placed anew while hidden, as the program places a window between two uses.
    const auto target = builtCentre + juce::Point<int> (-120, 70);
    dialog->setCentrePosition (target);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return placeInX() == dialog->getScreenPosition(); }))
        << "JUCE and X never agreed on the dialog's place: JUCE " << dialog->getScreenBounds().toString()
        << ", X " << placeInX().toString();
    EXPECT_EQ (dialog->getScreenBounds().getCentre(), target)
        << "the dialog was taken back: " << dialog->getScreenBounds().toString();
}

TEST_P (BuiltPlaceKeeperGui, APlaceTheWindowManagerGivesTheShownDialogIsItsNewOne)
{
    ASSERT_NO_FATAL_FAILURE (openShown());
    const auto target = dialog->getScreenPosition() + juce::Point<int> (-120, 70);
    ASSERT_TRUE (runProgram ({"xdotool", "windowmove", "--sync",
                              juce::String ((juce::pointer_sized_int)dialogWindow()), juce::String (target.x),
                              juce::String (target.y)}));

    EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog->getScreenPosition() == target; }))
        << "the dialog did not stay where the window manager moved it: "
        << dialog->getScreenBounds().toString();
}

TEST_P (BuiltPlaceKeeperGui, ADialogXNeverShowsCostsNoQuestionWhileNothingHappensToIt)
{
    // JUCE has mapped the window and read its place from the frame: from here on, nothing happens
    // to the dialog.
    ASSERT_NO_FATAL_FAILURE (openInUnshownFrameUntilJuceReadsItsPlace());
    ASSERT_FALSE (isViewable (*dialog)) << "X shows the dialog, which lies in a frame it does not show";

    // The dialog's refresh ticks, which run whether X shows it or not.
    int ticks = 0;
    const juce::VBlankAttachment tickCounter (dialog.getComponent(), [&ticks] { ++ticks; });
    ASSERT_TRUE (pumpMessagesUntil ([&ticks] { return ticks >= 1; })) << "the dialog's refresh never ticked";
    const auto questionsBefore = questionsByTheProgram.load();
    const auto ticksBefore = ticks;
    constexpr int ticksWatched = 30;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ticks >= ticksBefore + ticksWatched; }))
        << "the dialog's refresh stopped after " << ticks - ticksBefore << " ticks";

    EXPECT_EQ (questionsByTheProgram.load() - questionsBefore, 0)
        << "the program asked X about a window while nothing happened to it, over " << ticks - ticksBefore
        << " refresh ticks of a dialog X never shows";
    EXPECT_EQ (dialog->getScreenBounds().getCentre(), builtCentre)
        << "the dialog took the corner it was read at: " << dialog->getScreenBounds().toString();
}

INSTANTIATE_TEST_SUITE_P (Roads, BuiltPlaceKeeperGui, ::testing::ValuesIn (roads),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
