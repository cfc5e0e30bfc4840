// The file chooser dialog with stand-ins for the desktop's chooser (a "zenity" on PATH that the
// test writes): a chooser that cannot show gives way to the program's own, and one that showed
// its window and was closed at once is a cancel, however quickly it went.

#include "platform/FileChooserDialog.h"

#include "platform/WindowTest.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using glorvak::test::pumpMessagesUntil;

/** The window the chooser belongs to, as the main window is. */
class ChooserOwnerWindow : public juce::DocumentWindow
{
public:
    ChooserOwnerWindow()
        : juce::DocumentWindow ("Chooser owner", juce::Colours::darkgrey, 0)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new juce::Component(), false);
        setBounds (80, 80, 500, 300);
        setVisible (true);
        toFront (true);
    }
};

/** JUCE's own chooser window when one shows. */
juce::FileChooserDialogBox* shownBuiltInChooser()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box =
                dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i));
            box != nullptr && box->isShowing())
            return box;

    return nullptr;
}

juce::String programOnPath (const juce::String& name)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (const auto file = juce::File (folder).getChildFile (name);
            folder.isNotEmpty() && file.existsAsFile())
            return file.getFullPathName();

    return {};
}

class FileChooserDialogGui : public glorvak::test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        realZenity = programOnPath ("zenity");
        realXdotool = programOnPath ("xdotool");
        ASSERT_TRUE (pumpMessagesUntil ([this] { return owner.isShowing() && owner.getPeer() != nullptr; }));
    }

    /** Puts a "zenity" with that body first on PATH for the choosers that follow. */
    void useStandIn (const juce::String& body)
    {
        const auto file = scratch.child ("bin/zenity");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        file.setExecutePermission (true);
        path = std::make_unique<glorvak::test::ScopedEnvironmentVariable> (
            "PATH", file.getParentDirectory().getFullPathName() + ":" +
                        juce::SystemStats::getEnvironmentVariable ("PATH", {}));
    }

    std::unique_ptr<platform::FileChooserDialog> openChooser()
    {
        return std::make_unique<platform::FileChooserDialog> (
            platform::FileChooserRequest{"Save As", scratch.child ("backup.zip"), "*.zip", true},
            [this] (const juce::File& file) { chosen = file; });
    }

    glorvak::test::ScratchFolder scratch;
    ChooserOwnerWindow owner;
    std::unique_ptr<glorvak::test::ScopedEnvironmentVariable> path;
    juce::String realZenity, realXdotool;
    std::optional<juce::File> chosen;
};

// zenity ends with 1 when it cannot open its display (no DISPLAY, GDK_BACKEND=wayland on X), as
// on Cancel. Taken as a cancel, File > Backup did nothing at all.
TEST_F (FileChooserDialogGui, ADesktopChooserThatEndsWithoutAWindowGivesWayToTheBuiltInOne)
{
    useStandIn ("echo 'cannot open display:' >&2; exit 1");
    auto dialog = openChooser();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownBuiltInChooser() != nullptr || !dialog->isOpen(); }));
    EXPECT_NE (shownBuiltInChooser(), nullptr)
        << "no chooser showed: the stand-in's end was taken as a cancel";
    EXPECT_TRUE (dialog->isOpen());

    dialog.reset();
    EXPECT_EQ (shownBuiltInChooser(), nullptr);
    EXPECT_FALSE (chosen.has_value());
}

// The real zenity's window, shown and closed at once by a stand-in that then ends with 1 as on
// Cancel: the window was there, so it is a cancel, even though it went before the dialog could
// have looked for it (it belongs to the stand-in's child, not to the process the dialog runs).
TEST_F (FileChooserDialogGui, ADesktopChooserWhoseWindowShowedAndWentAtOnceWasCancelled)
{
    if (realZenity.isEmpty() || realXdotool.isEmpty())
        GTEST_SKIP() << "zenity or xdotool is not installed (scripts/setup installs them)";

    useStandIn (
        "'" + realZenity + "' \"$@\" & chooser=$!\n'" + realXdotool +
        "' search --sync --onlyvisible --pid $chooser > /dev/null\nkill $chooser; wait $chooser\nexit 1");
    auto dialog = openChooser();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownBuiltInChooser() != nullptr || !dialog->isOpen(); }));
    EXPECT_EQ (shownBuiltInChooser(), nullptr) << "a cancelled chooser was taken for one that could not show";
    EXPECT_FALSE (dialog->isOpen());
    EXPECT_FALSE (chosen.has_value());
}
} // namespace
