#pragma once

#include "support/ChildProgram.h"
#include "support/PulseAudioServer.h"
#include "support/StepResult.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <sys/types.h>
#include <vector>

namespace glorvak::test
{
// Tests of the real program: the built "GLORVAK Sample Manager" executable started as its own
// process on the test's display, driven through the X server with xdotool, closed as a user
// closes it, its exit code and output read afterwards.
//
// A ProgramUser is one person's private folders (home, XDG data/config/cache, temporary and
// runtime folders) and the environment every run of the program gets; it lives across several
// runs, so a test can quit the program and start it again on the same data. A ProgramRun is one
// process of the program.
//
// The program started is the one built beside the tests: in the sanitizer build it carries
// AddressSanitizer and UBSan too, so every run is checked by them (hasSanitizerReport()).
//
// Threads: everything here runs on the test's thread; nothing needs the test's message loop.

/** The reason the real program cannot be driven here (no program in this build, no display, no
    xdotool), or empty when it can. Tests skip with it: GTEST_SKIP() << reason. */
juce::String whyProgramCannotRun();

/** The built program, or File() when this build has none. */
juce::File programFile();

/** True when the program was built with AddressSanitizer and UBSan. */
bool programHasSanitizers();

/** Names of the environment variables the program reads for its tests' sake. */
namespace programVariables
{
// A folder holding "proc/self/mountinfo", "sys/" and "dev/disk/by-label" that the program reads
// in place of the system's when it lists removable volumes.
inline constexpr const char* volumeSourcesRoot = "GLORVAK_VOLUME_SOURCES_ROOT";
// An "http://127.0.0.1:<port>/..." address the update check fetches instead of the built-in one
// (only loopback addresses are taken).
inline constexpr const char* updateInfoUrl = "GLORVAK_UPDATE_INFO_URL";
// The same for the usage-statistics endpoint, which the program has none of by default.
inline constexpr const char* usageLogUrl = "GLORVAK_USAGE_LOG_URL";
} // namespace programVariables

//==============================================================================
class ProgramUser
{
public:
    /** Fresh folders below the test program's own private home; removed by the destructor. */
    ProgramUser();
    ~ProgramUser();

    const juce::File& root() const { return rootFolder; }
    juce::File home() const;            // HOME
    juce::File documentsFolder() const; // HOME/Documents (not created)
    juce::File runtimeFolder() const;   // XDG_RUNTIME_DIR, private (0700) as the system's is

    /** The program's data folder (XDG_DATA_HOME/Quorvane/GLORVAK Sample Manager) and its files. */
    juce::File dataFolder() const;
    juce::File settingsFile() const;       // settings/settings.json
    juce::File modelFile() const;          // model/model.json
    juce::File bankCollectionFile() const; // bankcollection/bankcollection.json
    juce::File logFolder() const;          // log/ (usage statistics)

    /** Later runs use another XDG_DATA_HOME (root()/name), so another data folder: as if the same
        account had a second set of data. */
    void useDataHome (const juce::String& name);

    /** Sets a variable for later runs (an empty value removes it). */
    void setVariable (const juce::String& name, const juce::String& value);

    /** Puts a folder first on PATH for later runs (e.g. one holding a stub "xdg-open"). */
    void prependToPath (const juce::File& folder);

    /** Later runs find neither "zenity" nor "kdialog" on PATH, as on a desktop without them: the
        program then shows JUCE's own file chooser. Each folder of PATH that holds one of them is
        replaced by a folder of links to everything else in it, made once per test program. */
    void hideDesktopChoosers() { desktopChoosersHidden = true; }

    /** Later runs start this executable instead of programFile(): the same program installed
        elsewhere, with files of the test's own beside it. */
    void useProgram (const juce::File& executable) { program = executable; }
    juce::File programToRun() const;

    /** Makes a folder that the program lists as a removable volume (a USB disk with this label)
        and returns it. Works without privileges: the program reads a mount table and a sysfs
        tree below root() instead of the system's (programVariables::volumeSourcesRoot). A
        running program sees a volume added later within its mount-table poll (2 s). */
    juce::File addRemovableVolume (const juce::String& label);

    /** The whole environment a run gets: the test's own DISPLAY, PATH, locale and sanitizer
        settings, the private folders and the variables set here. */
    juce::StringPairArray environment() const;

    /** This user for a sound server of its own (PulseAudioServer): its runtime folder, home and
        environment, the server's files beside its other folders. */
    PulseAudioServer::Account soundServerAccount() const;

private:
    juce::File rootFolder;
    juce::File dataHome;
    juce::File program;
    juce::StringPairArray variables;
    juce::StringArray pathPrefix;
    bool desktopChoosersHidden = false;
    juce::StringArray mountLines;
    int volumeCount = 0;

    JUCE_DECLARE_NON_COPYABLE (ProgramUser)
};

//==============================================================================
/** A top-level window of the program as the X server has it. */
struct ProgramWindow
{
    juce::String id;             // X window id, decimal, as xdotool takes it
    juce::Rectangle<int> bounds; // on the screen, without the window manager's frame

    bool isValid() const { return id.isNotEmpty(); }

    /** True when it has that size (a layout's; its place does not count). */
    bool hasSize (juce::Rectangle<int> size) const
    {
        return bounds.withZeroOrigin() == size.withZeroOrigin();
    }
};

class ProgramRun
{
public:
    /** Starts the program with the user's environment; its output (stdout and stderr) goes to a
        file below the user's root. Check started(). */
    explicit ProgramRun (const ProgramUser& user, const juce::StringArray& arguments = {});

    /** A program still running is closed as a user closes it and waited for; only when it does
        not end after that is it killed, and the test fails. */
    ~ProgramRun();

    bool started() const { return processId > 0; }
    pid_t pid() const { return processId; }
    bool isRunning();

    /** Generous defaults: a sanitizer build on a busy 2-core machine starts slowly. */
    static constexpr int defaultTimeoutMs = 120000;

    /** The splash (602 x 320) while it shows; invalid when the time passed or the program ended. */
    ProgramWindow waitForSplash (int timeoutMs = defaultTimeoutMs);

    /** The main window once it is mapped (the splash has the same name and is told apart by its
        size); invalid when the time passed or the program ended. */
    ProgramWindow waitForMainWindow (int timeoutMs = defaultTimeoutMs);

    /** Every visible window of this process (main window, splash, menus, dialogs). */
    std::vector<ProgramWindow> visibleWindows() const;

    /** Every visible window of the program's child processes now: the desktop's file chooser
        (zenity), which the program runs as a program of its own. */
    std::vector<ProgramWindow> visibleWindowsOfChildren() const;

    /** The process a window says it belongs to (its _NET_WM_PID), 0 when it says none or has
        gone. */
    static pid_t processOf (const ProgramWindow& window);

    /** The visible windows with their titles and places, one a line: for failure messages. */
    juce::String describeWindows() const;

    /** Waits until a visible window of this process satisfies the condition; invalid on time-out. */
    ProgramWindow waitForWindow (const std::function<bool (const ProgramWindow&)>& condition,
                                 int timeoutMs = defaultTimeoutMs);

    /** Waits until that window has the size a dialog's layout gives it (DialogLayout) and returns
        it as it is then: its place moves with its size. Invalid on time-out or when it has gone,
        or when the window stays at another size (the window manager once left dialogs at the size
        of an earlier step of their layout). A window first seen at another size prints "window
        seen before its laid-out size". */
    ProgramWindow waitForSize (const ProgramWindow& window, juce::Rectangle<int> size,
                               int timeoutMs = defaultTimeoutMs);

    /** True when the window is neither the main window nor one of those seen before (a menu's
        popup or a dialog that a step opened). */
    bool isNewSince (const ProgramWindow& window, const std::vector<ProgramWindow>& before) const;

    /** True while the window is mapped (shown); false once it has gone or been hidden. */
    static bool isShown (const ProgramWindow& window);

    /** The title of a window (its WM_NAME), empty when it has gone. */
    static juce::String titleOf (const ProgramWindow& window);

    /** Waits for a window besides the main window with this title and makes it the active
        window, so that keys reach it; invalid on time-out. Looking for "any new window" right
        after a menu pick can find the menu's own window that has not gone yet. */
    ProgramWindow waitForWindowTitled (const juce::String& title, int timeoutMs = defaultTimeoutMs);

    /** Waits until the condition holds while the program runs; failed on time-out or when the
        program ended first (saying which, with the end of its output). */
    StepResult waitUntil (const std::function<bool()>& condition, int timeoutMs = defaultTimeoutMs);

    /** Waits until the program has handled the input the X server has sent it so far: its message
        thread sleeps, waiting for more, at several looks in a row. For a test that checks that some
        input changed nothing: what it would have changed shows by then. Failed when the program
        ended or never rested. */
    StepResult waitUntilInputHandled (int timeoutMs = defaultTimeoutMs);

    /** True when the program's message thread sleeps now for a set time (nanosleep or
        clock_nanosleep, where juce::Thread::sleep ends), as a wait for another thread in short
        sleeps does; not while it waits for input, a timer or a lock. Any thread may ask. */
    bool messageThreadSleepsForATime() const;

    /** The main window found by waitForMainWindow, with its current bounds. */
    ProgramWindow mainWindow() const;

    /** Resizes the main window as a user's drag of its border would, and waits until the X server
        has it at that size (without the window manager's frame). */
    StepResult resizeMainWindow (juce::Point<int> size);

    /** The id of the window the window manager has active now (xdotool getactivewindow). */
    static juce::String activeWindowId();

    /** The id of the window X sends the keys to now (xdotool getwindowfocus). Right after a window
        that had it has gone, it is none of the program's until the window manager gives it to
        another: keys typed meanwhile reach no window. */
    static juce::String keyboardFocusWindowId();

    /** Input through the X server, as a user's. Positions are relative to the main window's
        top-left corner (the main component's coordinates: the title bar is the window manager's).
        Keys in xdotool's names ("alt+F4", "Return", "ctrl+z"); they go to the focused window.
        Each fails saying what it did and what it saw (StepResult). */
    StepResult activate();
    /** Makes another window the active one (a dialog, the desktop's file chooser), as a click on
        its frame does, and waits until the window manager has it so. */
    static StepResult activate (const ProgramWindow& window);
    /** Minimises the main window and brings it back, active. The X server then exposes all of it
        and the program paints it anew: what a capture shows next is what the program paints now,
        not what another window or an earlier paint left on the screen. */
    StepResult showAnew();
    StepResult click (juce::Point<int> inMainWindow, int button = 1);
    StepResult clickOnScreen (juce::Point<int> onScreen, int button = 1);
    StepResult moveMouse (juce::Point<int> onScreen);
    StepResult drag (juce::Point<int> fromInMainWindow, juce::Point<int> toInMainWindow);
    /** The pieces of drag(), for a test that looks at the screen while the button is held. */
    StepResult pressMouse (juce::Point<int> inMainWindow);
    StepResult moveMouseInSteps (juce::Point<int> fromInMainWindow, juce::Point<int> toInMainWindow);
    StepResult releaseMouse();
    StepResult key (const juce::String& keys);
    StepResult typeText (const juce::String& text);

    /** Clicks at a point of the screen and waits until the click's outcome shows: when it has not
        shown a while later and the program still runs, clicks there again, as a user does whose
        click came to nothing (a few times at most), then waits the whole time-out. False when
        the outcome never came. Only for outcomes that show a lost click beyond doubt (the
        dialog clicked has gone); a second click must not change what a test checks. */
    StepResult clickOnScreenUntil (juce::Point<int> onScreen, const std::function<bool()>& outcome,
                                   int timeoutMs = defaultTimeoutMs);

    /** Sends keys and waits until their outcome shows, sending them again as clickOnScreenUntil
        clicks again. Only for keys whose repetition cannot change what a test checks. */
    StepResult keyUntil (const juce::String& keys, const std::function<bool()>& outcome,
                         int timeoutMs = defaultTimeoutMs);

    /** How often clickOnScreenUntil, keyUntil and the other repeated steps give their input again
        at most. */
    static constexpr int inputRepeats = 3;

    /** Clicks a name of the menu bar or a combo box (main window coordinates), or with button 3 a
        row that has a menu, and waits for its popup. */
    ProgramWindow openMenu (juce::Point<int> inMainWindow, int button = 1);

    /** One line of text in a popup menu, read from the screen. */
    struct MenuLine
    {
        juce::Rectangle<int> bounds; // on the screen: a click at its centre picks the item
        float brightness = 0;        // of its brightest pixel, 0 to 1: greyed items are dimmer
        ProgramWindow menu;          // the popup it is in, which closes once an item is picked
    };

    /** The item lines of an open popup menu, top to bottom, separators left out, read once the
        popup has painted itself; empty when it never does. */
    std::vector<MenuLine> readMenuLines (const ProgramWindow& popup) const;

    /** True when a line is drawn clearly dimmer than the brightest line of its menu. */
    static bool isGreyed (const std::vector<MenuLine>& lines, size_t index);

    /** With GLORVAK_SCREENSHOTS set, saves the whole screen there as NAME.png. */
    void screenshot (const juce::String& name) const;

    /** Closes the main window as a user does: the window manager's close (alt+F4 in openbox). */
    StepResult closeAsUser();

    /** Waits for the process to end; false on time-out. */
    StepResult waitForExit (int timeoutMs = defaultTimeoutMs);

    /** closeAsUser(), then waitForExitAfterClose(): how a test ends a run. */
    StepResult closeAndWaitForExit (int timeoutMs = defaultTimeoutMs);

    /** Waits for the process to end after it was asked to close (closeAsUser(), alt+F4): while it
        still runs with its main window shown a while later, it is closed again as closeAsUser()
        does, as a user does whose close came to nothing (a few times at most); then the whole
        time-out is waited. False on time-out. */
    StepResult waitForExitAfterClose (int timeoutMs = defaultTimeoutMs);

    /** The exit status once ended: the exit code, or 128 + signal number when a signal ended it;
        -1 while running. */
    int exitCode() const { return exitStatus; }

    /** Everything the program wrote to stdout and stderr so far. */
    juce::String output() const;

    /** True when the output holds a report of AddressSanitizer, LeakSanitizer, UBSan or JUCE's
        leak detector. */
    bool hasSanitizerReport() const;

private:
    bool reap (bool block);
    bool waitWhileRunning (const std::function<bool()>& condition, int timeoutMs);
    StepResult repeatUntil (const std::function<StepResult()>& act, const std::function<bool()>& outcome,
                            const std::function<bool()>& worthRepeating, const char* repeatedLine,
                            const juce::String& step, int timeoutMs);
    /** True once the program's message thread has slept at several looks in a row (waitsForInput);
        false when the program ended or the time passed first. */
    bool restsAfterItsInput (int timeoutMs);
    /** True when the program's message thread sleeps now, waiting for input or a timer. */
    bool waitsForInput() const;
    /** The main window found (waited for when it was not yet), or a failure of the step. */
    StepResult findMainWindow (const juce::String& step);
    /** The main window as it is now, or a failure of the step when it does not show. */
    StepResult shownMainWindow (const juce::String& step, ProgramWindow& window);
    /** Why a wait for the program came to nothing: the time passed, or the program ended. */
    juce::String whyWaitEnded (int timeoutMs);

    pid_t processId = -1;
    int exitStatus = -1;
    juce::File outputFile;
    ProgramWindow main;

    JUCE_DECLARE_NON_COPYABLE (ProgramRun)
};
} // namespace glorvak::test
