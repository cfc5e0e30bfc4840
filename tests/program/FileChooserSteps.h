#pragma once

// The file chooser of File > Backup ("Save As") and File > Restore ("Open") as a test of the real
// program meets it: the desktop's own (zenity, a program of its own that the program runs as its
// child, found on PATH) or, where the desktop has none, JUCE's, a window of the program itself.
// Each test that opens one runs once with each (ChooserKind), the same steps driving either.

#include "program/ProgramSteps.h"
#include "support/DialogLayout.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProgramUnderTest.h"

#include "platform/ChildProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace glorvak::test
{
enum class ChooserKind
{
    desktop, // zenity on PATH
    builtIn  // neither zenity nor kdialog on PATH: JUCE's own
};

inline void PrintTo (ChooserKind kind, std::ostream* out)
{
    *out << (kind == ChooserKind::desktop ? "zenity" : "the built-in chooser");
}

/** The part of a test's name that says which chooser it ran with. */
inline std::string chooserTestName (const ::testing::TestParamInfo<ChooserKind>& info)
{
    return info.param == ChooserKind::desktop ? "zenity" : "builtIn";
}

/** Why a run with that chooser cannot happen here (zenity is not installed), or empty. */
inline juce::String whyChooserCannotShow (ChooserKind kind)
{
    if (kind == ChooserKind::builtIn)
        return {};

    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (folder.isNotEmpty() && juce::File (folder).getChildFile ("zenity").existsAsFile())
            return {};

    return "zenity is not installed (scripts/setup installs it)";
}

/** Later runs of the user find the chooser of that kind. */
inline void useChooser (ProgramUser& user, ChooserKind kind)
{
    if (kind == ChooserKind::builtIn)
        user.hideDesktopChoosers();
}

/** A test of the real program run with the chooser that chooser() names (one of its parameters);
    skipped where that chooser cannot show. */
class ProgramWithChooserTest : public ProgramTest
{
protected:
    virtual ChooserKind chooser() const = 0;

    void SetUp() override
    {
        ProgramTest::SetUp();

        if (IsSkipped())
            return;

        if (const auto reason = whyChooserCannotShow (chooser()); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        useChooser (user, chooser());
    }
};

/** A test of the real program run with the chooser its parameter names. */
class ChooserTest : public ProgramWithChooserTest, public ::testing::WithParamInterface<ChooserKind>
{
protected:
    ChooserKind chooser() const override { return GetParam(); }
};

//==============================================================================
// The program's child processes, as /proc shows them.

inline std::vector<platform::ProcessEntry> childrenOf (const ProgramRun& run)
{
    return run.started() ? platform::childProcessesOf (run.pid()) : std::vector<platform::ProcessEntry>();
}

/** "1234 zenity (S), 1240 zenity (Z)", or "none": for failure messages. */
inline juce::String describeChildren (const ProgramRun& run)
{
    juce::StringArray lines;

    for (const auto& child : childrenOf (run))
        lines.add (juce::String (child.pid) + " " + child.name + " (" +
                   juce::String::charToString (child.state) + ")");

    return lines.isEmpty() ? "none" : lines.joinIntoString (", ");
}

/** The children that have ended and were never reaped (state Z). */
inline std::vector<platform::ProcessEntry> defunctChildrenOf (const ProgramRun& run)
{
    std::vector<platform::ProcessEntry> defunct;

    for (const auto& child : childrenOf (run))
        if (child.state == 'Z')
            defunct.push_back (child);

    return defunct;
}

/** The children with that name, running or defunct. */
inline int countChildrenNamed (const ProgramRun& run, const juce::String& name)
{
    int count = 0;

    for (const auto& child : childrenOf (run))
        count += child.name == name ? 1 : 0;

    return count;
}

/** The folder a process works in now (/proc/<pid>/cwd), empty when it cannot be read. */
inline juce::String workingFolderOf (pid_t pid)
{
    return juce::File ("/proc/" + juce::String (pid) + "/cwd").getLinkedTarget().getFullPathName();
}

/** True when every thread of a process sleeps now, waiting (state S): its work is done. The
    first thread alone is not enough: zenity reads folders and checks the chosen file on worker
    threads of GTK's while its first thread waits. */
inline bool processSleeps (pid_t pid)
{
    const auto tasks = juce::File ("/proc/" + juce::String (pid) + "/task")
                           .findChildFiles (juce::File::findDirectories, false);

    if (tasks.isEmpty())
        return false;

    for (const auto& task : tasks)
        if (!task.getChildFile ("stat")
                 .loadFileAsString()
                 .fromLastOccurrenceOf (")", false, false)
                 .trimStart()
                 .startsWithChar ('S'))
            return false;

    return true;
}

/** True while a process exists and has not ended (a defunct one has ended). */
inline bool processRuns (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.isNotEmpty() &&
           !stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('Z');
}

//==============================================================================
/** The windows of the program and of its child processes that show now, the main window left out. */
inline std::vector<ProgramWindow> windowsBesideTheMainWindow (ProgramRun& run)
{
    auto windows = run.visibleWindows();
    const auto ofChildren = run.visibleWindowsOfChildren();
    windows.insert (windows.end(), ofChildren.begin(), ofChildren.end());
    const auto mainId = run.mainWindow().id;
    windows.erase (std::remove_if (windows.begin(), windows.end(),
                                   [&mainId] (const ProgramWindow& w) { return w.id == mainId; }),
                   windows.end());
    return windows;
}

/** The shown windows with that title, of the program or of its children. */
inline std::vector<ProgramWindow> windowsTitled (ProgramRun& run, const juce::String& title)
{
    std::vector<ProgramWindow> found;

    for (const auto& window : windowsBesideTheMainWindow (run))
        if (ProgramRun::titleOf (window) == title)
            found.push_back (window);

    return found;
}

/** Every window of the program and of its children with its title, its place and its process, one
    a line, and the program's children: for failure messages. */
inline juce::String describeWindowsAndChildren (ProgramRun& run)
{
    juce::StringArray lines;
    const auto mainId = run.mainWindow().id;

    for (const auto& window : windowsBesideTheMainWindow (run))
        lines.add ("  \"" + ProgramRun::titleOf (window) + "\" (" + window.id + ") at " +
                   window.bounds.toString() + ", process " + juce::String (ProgramRun::processOf (window)));

    lines.insert (0, "  the main window (" + mainId + "), process " + juce::String (run.pid()));
    lines.add ("  the program's children: " + describeChildren (run));
    lines.add ("  active window " + ProgramRun::activeWindowId() + ", keys at " +
               ProgramRun::keyboardFocusWindowId());
    return lines.joinIntoString ("\n");
}

/** Waits for the chooser of that title, a window of the program or of one of its children,
    checks that it is the one of that kind (zenity's window belongs to a child named "zenity", the
    built-in one to the program) and makes it the active window; invalid on time-out. */
inline ProgramWindow waitForChooser (ProgramRun& run, const juce::String& title, ChooserKind kind)
{
    ProgramWindow chooser;
    const auto shown = run.waitUntil (
        [&]
        {
            const auto found = windowsTitled (run, title);
            chooser = found.empty() ? ProgramWindow() : found.front();
            return chooser.isValid();
        });

    if (!shown)
    {
        ADD_FAILURE() << "no \"" << title << "\" chooser showed: " << shown.message() << "\n"
                      << describeWindowsAndChildren (run);
        return {};
    }

    const auto owner = ProgramRun::processOf (chooser);

    if (kind == ChooserKind::builtIn)
    {
        EXPECT_EQ (owner, run.pid()) << "the built-in chooser is a window of the program\n"
                                     << describeWindowsAndChildren (run);
    }
    else
    {
        const auto children = childrenOf (run);
        const auto isZenityChild = std::any_of (children.begin(), children.end(),
                                                [owner] (const platform::ProcessEntry& child)
                                                { return child.pid == owner && child.name == "zenity"; });
        EXPECT_TRUE (isZenityChild) << "the chooser's window belongs to process " << owner
                                    << ", not to a zenity child of the program\n"
                                    << describeWindowsAndChildren (run);
    }

    return ProgramRun::activate (chooser) ? chooser : ProgramWindow();
}

//==============================================================================
/** JUCE's own file chooser, built here with the program's look-and-feel at the size it is shown
    with: that size, and where its file name box and its Save or Open button lie, in the window's
    coordinates. */
struct BuiltInChooserLayout
{
    juce::Rectangle<int> window; // its size (at the origin)
    juce::Rectangle<int> fileBox;
    juce::Rectangle<int> okButton;
};

inline BuiltInChooserLayout layOutBuiltInChooser (bool saving)
{
    using Browser = juce::FileBrowserComponent;
    const ProgramLookAndFeelScope lookAndFeel;
    Browser browser (saving ? Browser::saveMode | Browser::canSelectFiles
                            : Browser::openMode | Browser::canSelectFiles,
                     juce::File::getSpecialLocation (juce::File::userHomeDirectory), nullptr, nullptr);
    juce::FileChooserDialogBox box ({}, {}, browser, saving, juce::Colours::black);
    box.centreWithDefaultSize (nullptr); // as juce::FileChooser shows it
    BuiltInChooserLayout layout;
    layout.window = box.getLocalBounds();
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            const auto area = box.getLocalArea (child, child->getLocalBounds());

            if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
                layout.fileBox = area;
            else if (auto* button = dynamic_cast<juce::TextButton*> (child);
                     button != nullptr && button->getButtonText() == TRANS (saving ? "Save" : "Open"))
                layout.okButton = area;

            visit (*child);
        }
    };
    visit (box);
    return layout;
}

/** Takes the steps one after another, up to the first that fails. */
inline StepResult inTurn (std::initializer_list<std::function<StepResult()>> steps)
{
    for (const auto& step : steps)
        if (auto done = step(); !done)
            return done;

    return StepResult::done();
}

/** Waits until the window (a chooser) holds X's input focus, activating it first as a click on
    its frame does when it does not: keys then go to it and to no other window. With keys given,
    gives them then, once. Failed when the focus never came there. */
inline StepResult keysOnlyTo (ProgramRun& run, const ProgramWindow& window, const juce::String& keys = {})
{
    const auto step = "keys " + keys + " for \"" + ProgramRun::titleOf (window) + "\" (" + window.id + ")";

    if (ProgramRun::keyboardFocusWindowId() != window.id)
        if (auto activated = ProgramRun::activate (window); !activated)
            return activated.within (step);

    if (auto focused = run.waitUntil ([&window] { return ProgramRun::keyboardFocusWindowId() == window.id; });
        !focused)
        return focused.within (step + ": X's input focus never came to it\n" +
                               describeWindowsAndChildren (run));

    return keys.isEmpty() ? StepResult::done() : run.key (keys).within (step);
}

/** Waits until zenity has handled the keys given to its chooser (every thread of it rests, at
    several looks in a row) and checks that its path box shows no completion list then (the list
    is a window of zenity's own beside the chooser). Failed when a list stays: another name in the
    folder begins with the name typed. */
inline StepResult completionSettled (ProgramRun& run, const ProgramWindow& chooser)
{
    const auto zenity = ProgramRun::processOf (chooser);
    const auto listsOfZenity = [&]
    {
        std::vector<ProgramWindow> lists;
        for (const auto& window : run.visibleWindowsOfChildren())
            if (window.id != chooser.id && ProgramRun::processOf (window) == zenity)
                lists.push_back (window);
        return lists;
    };

    int restingLooks = 0;
    if (auto rests = run.waitUntil (
            [&]
            {
                restingLooks = processSleeps (zenity) ? restingLooks + 1 : 0;
                return restingLooks >= 5;
            });
        !rests)
        return rests.within ("zenity handling the path typed\n" + describeWindowsAndChildren (run));

    if (const auto lists = listsOfZenity(); !lists.empty())
    {
        run.screenshot ("file-chooser-completion-list");
        return StepResult::failed (
            "the path box's completion list stayed at " + lists.front().bounds.toString() +
            ": another name in the folder begins with the name typed\n" + describeWindowsAndChildren (run));
    }

    return StepResult::done();
}

/** Types a file's whole path into the chooser and takes it; done once the chooser has gone. */
inline StepResult chooseFile (ProgramRun& run, const ProgramWindow& seen, const juce::File& file, bool saving,
                              ChooserKind kind)
{
    const auto step = "\"" + file.getFullPathName() + "\" chosen in the " +
                      (kind == ChooserKind::desktop ? "zenity" : "built-in") + " chooser";

    if (!seen.isValid())
        return StepResult::failed (step + ": no chooser showed");

    const auto gone = [&run, &step] (const ProgramWindow& chooser)
    {
        auto went = run.waitUntil ([&chooser] { return !ProgramRun::isShown (chooser); });

        if (!went)
            run.screenshot ("file-chooser-stayed");

        return went.within (step + " (the chooser stayed)\n" + describeWindowsAndChildren (run));
    };

    if (kind == ChooserKind::desktop)
    {
        // zenity's GTK chooser takes a whole path: in save mode typed over the proposed name,
        // which shows selected in the name box that has the keys; in open mode the first "/"
        // opens its location box with it. GTK drops keys sent to a window (xdotool's --window,
        // an XSendEvent), so they go where X's input focus is, and are given only once it is on
        // the chooser's window and the chooser has painted it.
        if (!waitForSteadyCapture (run, [&seen] { return capture (seen.bounds); }).isValid())
            return StepResult::failed (step + ": the chooser never held still");

        if (auto ready = keysOnlyTo (run, seen); !ready)
            return ready.within (step);

        if (auto typed = inTurn ({[&] { return saving ? run.key ("ctrl+a") : StepResult::done(); },
                                  [&] { return run.typeText (file.getFullPathName()); }});
            !typed)
            return typed.within (step);

        // Return takes the path, unless the box's completion list shows then: Return picks from
        // the list and leaves the chooser open. GTK lists the names that begin with what is
        // typed once it has read their folder, and drops the list when one name is left; a list
        // that showed while the path was typed and that zenity had not yet dropped took the
        // first Return. So Return is given once zenity has handled the keys (every thread of it
        // rests) and shows no list: once, never again on a guess.
        if (auto settled = completionSettled (run, seen); !settled)
            return settled.within (step);

        if (auto pressed = keysOnlyTo (run, seen, "Return"); !pressed)
            return pressed.within (step);

        return gone (seen);
    }

    const auto layout = layOutBuiltInChooser (saving);

    if (layout.fileBox.isEmpty() || layout.okButton.isEmpty())
        return StepResult::failed (step + ": the chooser's layout has no file box or no button");

    // It is made at one size and then given its own, which a loaded machine can show late.
    const auto chooser = run.waitForSize (seen, layout.window);

    if (!chooser.isValid())
        return StepResult::failed (step + ": the chooser never showed at its size " +
                                   layout.window.toString() + ", first seen at " + seen.bounds.toString());

    // What the file name box holds (the proposed name) is replaced. Return on a whole path
    // only moves the chooser to its folder and leaves the name in the box, for Save or Open to
    // take (the X server delivers the click after the keys).
    if (auto typed = inTurn (
            {[&] { return run.clickOnScreen (chooser.bounds.getPosition() + layout.fileBox.getCentre()); },
             [&] { return run.key ("ctrl+a"); }, [&] { return run.typeText (file.getFullPathName()); },
             [&] { return run.key ("Return"); }});
        !typed)
        return typed.within (step);

    // A click that comes while the chooser is still busy with the keys can be lost: then the
    // chooser stays, and its button is clicked again.
    return run
        .clickOnScreenUntil (chooser.bounds.getPosition() + layout.okButton.getCentre(),
                             [&chooser] { return !ProgramRun::isShown (chooser); })
        .within (step + " (its button clicked)");
}

/** Escape in the chooser, once it has the keys: both kinds cancel on it. Done once it has gone. */
inline StepResult cancelChooser (ProgramRun& run, const ProgramWindow& chooser)
{
    const juce::String step ("the chooser cancelled with Escape");
    const auto chooserProcess = ProgramRun::processOf (chooser);

    if (auto pressed = keysOnlyTo (run, chooser, "Escape"); !pressed)
        return pressed.within (step);

    // The program takes input again once it has reaped the desktop's chooser, which it looks for
    // every tenth of a second: a key given after the window went and before that is kept from the
    // main window, as every key is while the chooser shows. (The built-in chooser is the
    // program's own window, never its child.)
    const auto letGo = [&run, chooserProcess]
    {
        const auto children = childrenOf (run);
        return std::none_of (children.begin(), children.end(),
                             [chooserProcess] (const auto& child) { return child.pid == chooserProcess; });
    };

    return run.waitUntil ([&chooser, &letGo] { return !ProgramRun::isShown (chooser) && letGo(); })
        .within (step + " (it stayed)\n" + describeWindowsAndChildren (run));
}
/** Starts the program with the update check asking the server, which holds its offer of
    `version` until released, and opens File > Backup's "Save As" chooser; the check has asked
    when it returns. The offer sends the download to the server's own "/updater.run", which
    answers 404. */
inline void openBackupChooserWithTheOfferHeld (ProgramUser& user, LoopbackHttpServer& server,
                                               std::unique_ptr<ProgramRun>& run, ProgramWindow& chooser,
                                               ChooserKind kind, const juce::String& version = "999.0.0.1")
{
    ASSERT_TRUE (server.isListening());
    offerUpdateWhenReleased (server, user, version); // comes over the chooser

    run = std::make_unique<ProgramRun> (user);
    ASSERT_TRUE (run->waitForMainWindow().isValid()) << run->output();
    ASSERT_TRUE (run->activate());
    ASSERT_TRUE (pickMenuItem (*run, fileMenu, fileItemCount, backupItem));
    chooser = waitForChooser (*run, TRANS ("Save As"), kind);
    ASSERT_TRUE (chooser.isValid()) << describeWindowsAndChildren (*run);
    ASSERT_TRUE (run->waitUntil ([&server] { return server.getNumRequests ("/update-info.json") >= 1; }))
        << "the check never asked";
    ASSERT_FALSE (server.clientGaveUp()) << "the check gave up before the chooser showed";
}
} // namespace glorvak::test
