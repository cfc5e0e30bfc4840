#include "support/ProgramUnderTest.h"
#include "support/ChildProgram.h"
#include "support/ScreenCapture.h"
#include "support/Screenshot.h"
#include "support/SpawnArguments.h"
#include "support/WindowManagerRoundTrip.h"
#include "support/XServerQueries.h"
#include "support/XdoTool.h"

#include "platform/ChildProcesses.h"

#include <BuildInfo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef GLORVAK_PROGRAM_FILE
#define GLORVAK_PROGRAM_FILE ""
#endif

#ifndef GLORVAK_PROGRAM_SANITIZED
#define GLORVAK_PROGRAM_SANITIZED 0
#endif

namespace glorvak::test
{
namespace
{
constexpr int splashWidth = 602;
constexpr int splashHeight = 320;

// The main window's resize limits: nothing else of the program is this large.
constexpr int mainMinimumWidth = 1280;
constexpr int mainMinimumHeight = 800;

// A user's click or close that the program never acted on was seen now and then on a loaded
// machine: a click on the drive dialog's button right after the dialog came up (about one run of
// the journey in seven), and a close that the window manager accepted (closeAsUser() succeeded)
// after which the program ran on, its main window shown, for the whole two minutes, while the
// same close sent again ended it at once. A close that reaches the program while its message
// thread waits on a round trip to the X server (the tooltip window asks for the pointer's position
// eight times a second) was seen to behave so: JUCE 7.0.5 reads its X connection only when the
// socket turns readable, and the round trip has already taken the close into Xlib's queue, where
// it waits for the next X event. The lost click may have had the same cause; that was not shown.
// As a user does, the action is repeated when nothing came of it after this long and the program
// has caught up with its input (ProgramRun::repeatUntil), a few times at most, and each repetition
// is written to the test's output, so that it shows how often it happens.
constexpr int repeatAfterMs = 10000;

// Runs a program and returns what it printed, or nothing when it failed.
juce::String outputOf (const juce::StringArray& arguments)
{
    const auto result = runChildProgram (arguments);
    return result.succeeded() ? result.output : juce::String();
}

juce::String xdotool (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    return outputOf (arguments);
}

StepResult xdotoolSucceeds (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    return runProgram (arguments);
}

/** Acts, then waits for the outcome; when it has not come a while later and acting again is still
    worth it, acts again (a few times at most), then waits the whole time-out. A failure names the
    step, how often it was done, and what the outcome's wait saw (whyNot, asked at the end). */
StepResult repeatUntilOutcome (const std::function<StepResult()>& act,
                               const std::function<bool (int timeoutMs)>& waitForOutcome,
                               const std::function<bool()>& worthRepeating, const char* repeatedLine,
                               const juce::String& step, const std::function<juce::String()>& whyNot,
                               int timeoutMs)
{
    int times = 1;

    if (auto done = act(); !done)
        return done.within (step);

    for (int repeat = 0; repeat < ProgramRun::inputRepeats; ++repeat)
    {
        if (waitForOutcome (repeatAfterMs))
            return StepResult::done();

        if (!worthRepeating())
            break;

        // Counted in the test's output, to see how often it happens.
        std::cout << repeatedLine << std::endl;
        ++times;

        if (auto done = act(); !done)
            return done.within (step + " (time " + juce::String (times) + ")");
    }

    if (waitForOutcome (timeoutMs))
        return StepResult::done();

    return StepResult::failed (step + " (done " + juce::String (times) + (times == 1 ? " time" : " times") +
                               "): " + whyNot());
}

/** An X server step whose outcome the server itself shows (the pointer's place, the active
    window): done again when it has not shown a while later, then waited for with the generous
    time-out, never a short one of its own (a loaded machine takes many times as long). */
StepResult repeatUntilServerShows (const std::function<StepResult()>& act, const std::function<bool()>& shown,
                                   const char* repeatedLine, const juce::String& step,
                                   const std::function<juce::String()>& seenInstead)
{
    return repeatUntilOutcome (
        act, [&shown] (int timeoutMs) { return waitForCondition (shown, timeoutMs); }, [] { return true; },
        repeatedLine, step,
        [&seenInstead] {
            return "not so " + juce::String (ProgramRun::defaultTimeoutMs / 1000) + " s later; " +
                   seenInstead();
        },
        ProgramRun::defaultTimeoutMs);
}

ProgramWindow windowWithId (const juce::String& id)
{
    const auto bounds = xserver::viewableBoundsOf (id);
    return bounds.has_value() ? ProgramWindow{id, *bounds} : ProgramWindow();
}

juce::String inheritedVariable (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

// The settings of the test programs themselves (TestMain.cpp), for the program: it has no
// defaults of its own compiled in. Settings of the caller's environment come last and win.
juce::String withDefaults (const juce::String& defaults, const char* name)
{
    const auto inherited = inheritedVariable (name);
    return inherited.isEmpty() ? defaults : defaults + ":" + inherited;
}

bool isOnPath (const juce::String& program)
{
    for (const auto& folder : juce::StringArray::fromTokens (inheritedVariable ("PATH"), ":", ""))
        if (folder.isNotEmpty() && juce::File (folder).getChildFile (program).existsAsFile())
            return true;

    return false;
}

// The desktop's file choosers: the program runs one of them instead of JUCE's own chooser when it
// finds it on PATH.
const juce::StringArray desktopChoosers{"zenity", "kdialog"};

/** A folder of links to everything in the folder but the desktop's choosers, made on first use
    below the test program's private home and kept for its whole run: the program finds every other
    tool there as before. Test thread only. */
juce::File mirrorWithoutDesktopChoosers (const juce::File& folder)
{
    static std::map<juce::String, juce::File> mirrors;

    if (const auto found = mirrors.find (folder.getFullPathName()); found != mirrors.end())
        return found->second;

    const auto mirror = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile ("path-without-desktop-choosers")
                            .getChildFile (juce::String ((int)mirrors.size()));
    mirror.deleteRecursively();
    EXPECT_TRUE (mirror.createDirectory()) << mirror.getFullPathName();

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto name = entry.getFile().getFileName();

        if (!desktopChoosers.contains (name))
        {
            EXPECT_EQ (0, ::symlink (entry.getFile().getFullPathName().toRawUTF8(),
                                     mirror.getChildFile (name).getFullPathName().toRawUTF8()))
                << "link to " << entry.getFile().getFullPathName();
        }
    }

    mirrors[folder.getFullPathName()] = mirror;
    return mirror;
}

/** The search path with each folder that holds a desktop chooser replaced by its mirror. */
juce::String pathWithoutDesktopChoosers (const juce::String& path)
{
    juce::StringArray folders;

    for (const auto& name : juce::StringArray::fromTokens (path, ":", ""))
    {
        const juce::File folder (juce::File::isAbsolutePath (name) ? juce::File (name) : juce::File());
        const auto holdsChooser =
            folder != juce::File() && std::any_of (desktopChoosers.begin(), desktopChoosers.end(),
                                                   [&folder] (const juce::String& chooser)
                                                   { return folder.getChildFile (chooser).exists(); });
        folders.add (holdsChooser ? mirrorWithoutDesktopChoosers (folder).getFullPathName() : name);
    }

    return folders.joinIntoString (":");
}

// Escapes as udev names its by-label links.
juce::String udevEscaped (const juce::String& label)
{
    juce::String escaped;

    for (const auto c : label)
    {
        if (c == ' ' || c == '/' || c == '\\' || c < 32)
            escaped << "\\x" << juce::String::toHexString ((int)c).paddedLeft ('0', 2);
        else
            escaped << juce::String::charToString (c);
    }

    return escaped;
}

// Escapes as the kernel writes mount points into its mount table.
juce::String mountTableEscaped (const juce::String& path)
{
    return path.replace ("\\", "\\134")
        .replace (" ", "\\040")
        .replace ("\t", "\\011")
        .replace ("\n", "\\012");
}

// The window manager's close, as its close button does it: a _NET_CLOSE_WINDOW request to the
// root window, after which openbox sends the window WM_DELETE_WINDOW. xdotool 3.2016 can only
// destroy a window, which no user can do. Xlib is loaded at run time as JUCE itself does.
bool requestWindowManagerClose (unsigned long window)
{
    struct XClientMessage
    {
        int type;
        unsigned long serial;
        int sendEvent;
        void* display;
        unsigned long window;
        unsigned long messageType;
        int format;
        long data[5];
    };

    union XEventStorage
    {
        XClientMessage message;
        long pad[24];
    };

    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE);

    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*) (void*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using DefaultRootWindow = unsigned long (*) (void*);
    using SendEvent = int (*) (void*, unsigned long, int, long, XEventStorage*);
    using Flush = int (*) (void*);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto rootWindow = reinterpret_cast<DefaultRootWindow> (dlsym (x11, "XDefaultRootWindow"));
    auto sendEvent = reinterpret_cast<SendEvent> (dlsym (x11, "XSendEvent"));
    auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));

    if (!openDisplay || !closeDisplay || !internAtom || !rootWindow || !sendEvent || !flush)
        return false;

    auto* display = openDisplay (nullptr);

    if (display == nullptr)
        return false;

    constexpr int clientMessage = 33;
    constexpr long substructureRedirectAndNotify = (1L << 20) | (1L << 19);

    XEventStorage event{};
    event.message.type = clientMessage;
    event.message.sendEvent = 1;
    event.message.display = display;
    event.message.window = window;
    event.message.messageType = internAtom (display, "_NET_CLOSE_WINDOW", 0);
    event.message.format = 32;
    event.message.data[0] = 0; // time
    event.message.data[1] = 2; // source: a pager or a user's direct action

    const bool sent =
        sendEvent (display, rootWindow (display), 0, substructureRedirectAndNotify, &event) != 0;
    flush (display);
    closeDisplay (display);
    return sent;
}
} // namespace

//==============================================================================
juce::File programFile()
{
    const juce::String path (GLORVAK_PROGRAM_FILE);
    return path.isEmpty() ? juce::File() : juce::File (path);
}

bool programHasSanitizers()
{
    return GLORVAK_PROGRAM_SANITIZED != 0;
}

juce::String whyProgramCannotRun()
{
    if (programFile() == juce::File())
        return "this build has no program (configure with GLORVAK_BUILD_APP=ON)";

    if (!programFile().existsAsFile())
        return "the program is not built: " + programFile().getFullPathName();

    if (inheritedVariable ("DISPLAY").isEmpty())
        return "no display (run through scripts/with-display)";

    if (!isOnPath ("xdotool"))
        return "xdotool is not installed";

    return {};
}

//==============================================================================
ProgramUser::ProgramUser()
    : rootFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getNonexistentChildFile ("program-user", {}, false))
    , dataHome (rootFolder.getChildFile ("data"))
{
    for (const auto* name : {"home", "data", "config", "cache", "tmp"})
        rootFolder.getChildFile (name).createDirectory();

    // The runtime folder must be private, as the system's is.
    const auto runtime = runtimeFolder();
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

    // PulseAudio's client starts a server of its own when it finds none ("autospawn"), the
    // program's ALSA default included where it goes through the pulse plug-in: a run would leave
    // a server behind, or reach one elsewhere on the machine. A test that wants a server starts
    // it (PulseAudioServer); every other run finds none, as on a machine without sound.
    rootFolder.getChildFile ("config/pulse/client.conf").create();
    rootFolder.getChildFile ("config/pulse/client.conf").replaceWithText ("autospawn = no\n");
}

ProgramUser::~ProgramUser()
{
    rootFolder.deleteRecursively();
}

juce::File ProgramUser::home() const
{
    return rootFolder.getChildFile ("home");
}

juce::File ProgramUser::runtimeFolder() const
{
    return rootFolder.getChildFile ("runtime");
}

juce::File ProgramUser::documentsFolder() const
{
    return home().getChildFile ("Documents");
}

juce::File ProgramUser::dataFolder() const
{
    return dataHome.getChildFile ("Quorvane").getChildFile (buildinfo::productName);
}

juce::File ProgramUser::settingsFile() const
{
    return dataFolder().getChildFile ("settings/settings.json");
}

juce::File ProgramUser::modelFile() const
{
    return dataFolder().getChildFile ("model/model.json");
}

juce::File ProgramUser::bankCollectionFile() const
{
    return dataFolder().getChildFile ("bankcollection/bankcollection.json");
}

juce::File ProgramUser::logFolder() const
{
    return dataFolder().getChildFile ("log");
}

void ProgramUser::useDataHome (const juce::String& name)
{
    dataHome = rootFolder.getChildFile (name);
    dataHome.createDirectory();
}

void ProgramUser::setVariable (const juce::String& name, const juce::String& value)
{
    if (value.isEmpty())
        variables.remove (juce::StringRef (name));
    else
        variables.set (name, value);
}

void ProgramUser::prependToPath (const juce::File& folder)
{
    pathPrefix.insert (0, folder.getFullPathName());
}

juce::File ProgramUser::programToRun() const
{
    return program == juce::File() ? programFile() : program;
}

juce::File ProgramUser::addRemovableVolume (const juce::String& label)
{
    const auto number = ++volumeCount;
    const auto system = rootFolder.getChildFile ("system");
    const auto mountPoint = rootFolder.getChildFile ("volumes").getChildFile (label);
    mountPoint.createDirectory();

    // A USB stick, laid out in sysfs as the kernel does: sd<x> with its first partition.
    const auto diskName = "sd" + juce::String::charToString ((juce::juce_wchar) ('a' + number));
    const auto minor = 16 * number;
    const auto disk = system.getChildFile (
        "sys/devices/pci0000:00/0000:00:14.0/usb2/2-" + juce::String (number) + "/2-" +
        juce::String (number) + ":1.0/host" + juce::String (number) + "/target" + juce::String (number) +
        ":0:0/" + juce::String (number) + ":0:0:0/block/" + diskName);
    const auto partition = disk.getChildFile (diskName + "1");
    const auto write = [] (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text)) << file.getFullPathName();
    };

    write (disk.getChildFile ("removable"), "1\n");
    write (disk.getChildFile ("ro"), "0\n");
    write (disk.getChildFile ("dev"), "8:" + juce::String (minor) + "\n");
    write (disk.getChildFile ("device/vendor"), "Quorvane\n");
    write (disk.getChildFile ("device/model"), "Test Stick\n");
    write (partition.getChildFile ("partition"), "1\n");
    write (partition.getChildFile ("ro"), "0\n");

    const auto deviceNumber = "8:" + juce::String (minor + 1);
    const auto link = system.getChildFile ("sys/dev/block/" + deviceNumber);
    link.getParentDirectory().createDirectory();
    EXPECT_TRUE (
        partition.createSymbolicLink (link, partition.getRelativePathFrom (link.getParentDirectory()), true));

    const auto labels = system.getChildFile ("dev/disk/by-label");
    labels.createDirectory();
    EXPECT_EQ (0, ::symlink (("../../" + diskName + "1").toRawUTF8(),
                             labels.getChildFile (udevEscaped (label)).getFullPathName().toRawUTF8()));

    const auto id = 100 + number;
    mountLines.add (juce::String (id) + " 1 " + deviceNumber + " / " +
                    mountTableEscaped (mountPoint.getFullPathName()) + " rw,nosuid,nodev,relatime shared:" +
                    juce::String (id) + " - vfat /dev/" + diskName + "1 rw,fmask=0022,dmask=0022");

    // Replaced in one step, as the kernel's table changes: a running program never reads half.
    write (system.getChildFile ("proc/self/mountinfo"), mountLines.joinIntoString ("\n") + "\n");
    setVariable (programVariables::volumeSourcesRoot, system.getFullPathName());
    return mountPoint;
}

juce::StringPairArray ProgramUser::environment() const
{
    auto environment = environmentOfThisProcess();
    environment.set ("HOME", home().getFullPathName());
    environment.set ("XDG_DATA_HOME", dataHome.getFullPathName());
    environment.set ("XDG_CONFIG_HOME", rootFolder.getChildFile ("config").getFullPathName());
    environment.set ("XDG_CACHE_HOME", rootFolder.getChildFile ("cache").getFullPathName());
    environment.set ("XDG_RUNTIME_DIR", rootFolder.getChildFile ("runtime").getFullPathName());
    environment.set ("TMPDIR", rootFolder.getChildFile ("tmp").getFullPathName());

    // The sound server is the one in the user's runtime folder, if any: none named elsewhere.
    for (const auto* name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_CLIENTCONFIG", "PULSE_RUNTIME_PATH"})
        environment.remove (juce::StringRef (name));

    if (!pathPrefix.isEmpty() || desktopChoosersHidden)
    {
        auto path = inheritedVariable ("PATH");

        if (!pathPrefix.isEmpty())
            path = pathPrefix.joinIntoString (":") + ":" + path;

        environment.set ("PATH", desktopChoosersHidden ? pathWithoutDesktopChoosers (path) : path);
    }

    // The desktop's file chooser (zenity, a GTK program that the program may run) looks for the
    // user's session bus, which a desktop starts at login and this private user has none of.
    // Without an address GLib has dbus-launch start one ("autolaunch"): where dbus-x11 is
    // installed each zenity leaves a dbus-daemon running after the test, where it is not each try
    // costs a start of a program that is not there. The address of the user's own bus, missing,
    // makes each connection fail at once. GTK's accessibility bridge would look for its own bus
    // the same way (NO_AT_BRIDGE), and GTK writes the chooser's settings through dconf over the
    // session bus, each failed write printing a warning into the output it shares with the
    // program (GSETTINGS_BACKEND=memory keeps them in zenity's memory, all a chooser run once
    // needs). The program itself reads none of these.
    environment.set ("DBUS_SESSION_BUS_ADDRESS",
                     "unix:path=" + rootFolder.getChildFile ("runtime/bus").getFullPathName());
    environment.set ("NO_AT_BRIDGE", "1");
    environment.set ("GSETTINGS_BACKEND", "memory");

    if (programHasSanitizers())
    {
        const auto suppressions = rootFolder.getChildFile ("lsan-suppressions.txt");

        // Allocations that system libraries keep for the life of the process.
        if (!suppressions.existsAsFile())
            suppressions.replaceWithText ("leak:libfontconfig.so\nleak:libX11.so\nleak:libasound.so\n");

        environment.set ("ASAN_OPTIONS", withDefaults ("detect_leaks=1:strict_string_checks=1:"
                                                       "check_initialization_order=1",
                                                       "ASAN_OPTIONS"));
        environment.set ("LSAN_OPTIONS",
                         withDefaults ("suppressions=" + suppressions.getFullPathName(), "LSAN_OPTIONS"));
        environment.set ("UBSAN_OPTIONS",
                         withDefaults ("print_stacktrace=1:halt_on_error=1", "UBSAN_OPTIONS"));
    }

    for (const auto& name : variables.getAllKeys())
        environment.set (name, variables[name]);

    return environment;
}

PulseAudioServer::Account ProgramUser::soundServerAccount() const
{
    return {runtimeFolder(), rootFolder, home(), environment()};
}

//==============================================================================
ProgramRun::ProgramRun (const ProgramUser& user, const juce::StringArray& arguments)
    : outputFile (user.root().getNonexistentChildFile ("run", ".log", false))
{
    juce::StringArray programAndArguments{user.programToRun().getFullPathName()};
    programAndArguments.addArray (arguments);
    processId =
        startWithOutputIn (programAndArguments, user.environment(), outputFile, outputFile, user.home());
}

ProgramRun::~ProgramRun()
{
    if (!isRunning() || closeAndWaitForExit())
        return;

    ADD_FAILURE() << "the program did not end after being closed; killed";
    ::kill (processId, SIGKILL);
    reap (true);
}

bool ProgramRun::reap (bool block)
{
    if (processId <= 0 || exitStatus >= 0)
        return exitStatus >= 0;

    int status = 0;
    const auto result = ::waitpid (processId, &status, block ? 0 : WNOHANG);

    if (result != processId)
        return false;

    exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return true;
}

bool ProgramRun::isRunning()
{
    return started() && !reap (false);
}

StepResult ProgramRun::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return StepResult::failed ("wait for the program's end: it still runs " +
                                       juce::String (timeoutMs / 1000.0, 1) + " s later; its windows:\n" +
                                       describeWindows());

        juce::Thread::sleep (20);
    }

    return StepResult::check (started(), "wait for the program's end: it never started");
}

StepResult ProgramRun::closeAndWaitForExit (int timeoutMs)
{
    if (!isRunning())
        return StepResult::check (started(), "close: the program never started");

    const auto closed = closeAsUser();
    return closed ? waitForExitAfterClose (timeoutMs) : closed;
}

StepResult ProgramRun::waitForExitAfterClose (int timeoutMs)
{
    // A second close is harmless: the program ignores it while it waits for a file operation
    // it cancelled on the first, and once it quits it no longer reads its window's events.
    return repeatUntil ([this] { return closeAsUser(); }, [this] { return !isRunning(); },
                        [this] { return mainWindow().isValid(); }, "close asked again", "close", timeoutMs);
}

StepResult ProgramRun::clickOnScreenUntil (juce::Point<int> onScreen, const std::function<bool()>& outcome,
                                           int timeoutMs)
{
    return repeatUntil ([this, onScreen] { return clickOnScreen (onScreen); }, outcome,
                        [this] { return isRunning(); }, "click given again",
                        "click at " + onScreen.toString() + " until its outcome shows", timeoutMs);
}

StepResult ProgramRun::keyUntil (const juce::String& keys, const std::function<bool()>& outcome,
                                 int timeoutMs)
{
    return repeatUntil ([this, keys] { return key (keys); }, outcome, [this] { return isRunning(); },
                        "key sent again", "key " + keys + " until its outcome shows", timeoutMs);
}

StepResult ProgramRun::repeatUntil (const std::function<StepResult()>& act,
                                    const std::function<bool()>& outcome,
                                    const std::function<bool()>& worthRepeating, const char* repeatedLine,
                                    const juce::String& step, int timeoutMs)
{
    // Given again only once the program has caught up with its input and the outcome still has
    // not come, so that the input was lost beyond doubt. A busy machine can hold the program's
    // answer back for longer than repeatAfterMs, and input given again then lands on the answer:
    // two right clicks given again while a row's menu was slow to open closed the menu once it
    // had opened under the pointer, and the rename that followed found no menu to pick from.
    const auto lostBeyondDoubt = [&]
    { return worthRepeating() && restsAfterItsInput (defaultTimeoutMs) && !outcome(); };

    return repeatUntilOutcome (
        act, [this, &outcome] (int waitMs) { return waitWhileRunning (outcome, waitMs); }, lostBeyondDoubt,
        repeatedLine, step, [this, timeoutMs] { return whyWaitEnded (timeoutMs); }, timeoutMs);
}

StepResult ProgramRun::waitUntilInputHandled (int timeoutMs)
{
    return restsAfterItsInput (timeoutMs)
               ? StepResult::done()
               : StepResult::failed ("the program handled its input: " + whyWaitEnded (timeoutMs));
}

bool ProgramRun::restsAfterItsInput (int timeoutMs)
{
    int sleepingInARow = 0;
    return waitWhileRunning ([&] { return (sleepingInARow = waitsForInput() ? sleepingInARow + 1 : 0) >= 5; },
                             timeoutMs);
}

bool ProgramRun::waitsForInput() const
{
    // The state of the process's first thread, JUCE's message thread: S while it sleeps waiting
    // for input or its next timer, R while it has work or waits for a processor. It sleeps only
    // once it has read everything its X connection holds.
    const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
    return stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('S');
}

bool ProgramRun::messageThreadSleepsForATime() const
{
    // The system call the process's first thread is in now: its number first, or "running".
    const auto call =
        juce::File ("/proc/" + juce::String (processId) + "/task/" + juce::String (processId) + "/syscall")
            .loadFileAsString()
            .upToFirstOccurrenceOf (" ", false, false)
            .trim();
    return call == juce::String (SYS_nanosleep) || call == juce::String (SYS_clock_nanosleep);
}

bool ProgramRun::waitWhileRunning (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (!isRunning() || juce::Time::getMillisecondCounter() > deadline)
            return condition();

        juce::Thread::sleep (20);
    }

    return true;
}

std::vector<ProgramWindow> ProgramRun::visibleWindows() const
{
    std::vector<ProgramWindow> windows;

    if (!started())
        return windows;

    // JUCE marks each of its windows, popups too, with the process id. Its tooltip window (named
    // "tooltip", after its component) is left out: it comes and goes with the pointer's rests, on a
    // busy machine before a dialog or menu that a step waits for, and no test waits for it. Each
    // window's name is read after the list: a tooltip that showed after a separate search for
    // tooltips would pass as a window of its own. A window that has gone by then reads no name and
    // no place, so its place is read after its name.
    for (const auto& id : xserver::viewableWindowsOf (processId))
    {
        if (titleOf ({id, {}}) == "tooltip")
            continue;

        if (auto window = windowWithId (id); window.isValid())
            windows.push_back (window);
    }

    return windows;
}

std::vector<ProgramWindow> ProgramRun::visibleWindowsOfChildren() const
{
    std::vector<ProgramWindow> windows;

    if (!started())
        return windows;

    for (const auto& child : platform::childProcessesOf (processId))
    {
        if (child.state == 'Z')
            continue;

        for (const auto& id : xserver::viewableWindowsOf (child.pid))
            if (auto window = windowWithId (id); window.isValid())
                windows.push_back (window);
    }

    return windows;
}

pid_t ProgramRun::processOf (const ProgramWindow& window)
{
    if (!window.isValid())
        return 0;

    // "_NET_WM_PID(CARDINAL) = 1234"
    const auto line = outputOf ({"xprop", "-id", window.id, "_NET_WM_PID"});
    return line.contains ("=") ? (pid_t)line.fromFirstOccurrenceOf ("=", false, false).trim().getIntValue()
                               : 0;
}

juce::String ProgramRun::describeWindows() const
{
    juce::StringArray lines;

    for (const auto& window : visibleWindows())
        lines.add ("  \"" + titleOf (window) + "\" (" + window.id + ") at " + window.bounds.toString() +
                   (window.id == main.id ? " (the main window)" : ""));

    return lines.isEmpty() ? "  no window" : lines.joinIntoString ("\n");
}

ProgramWindow ProgramRun::waitForWindow (const std::function<bool (const ProgramWindow&)>& condition,
                                         int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (isRunning() && juce::Time::getMillisecondCounter() <= deadline)
    {
        for (const auto& window : visibleWindows())
            if (condition (window))
                return window;

        juce::Thread::sleep (50);
    }

    return {};
}

ProgramWindow ProgramRun::waitForSize (const ProgramWindow& window, juce::Rectangle<int> size, int timeoutMs)
{
    if (!window.hasSize (size))
        std::cout << "window seen before its laid-out size" << std::endl;

    return waitForWindow ([&] (const ProgramWindow& w) { return w.id == window.id && w.hasSize (size); },
                          timeoutMs);
}

bool ProgramRun::isNewSince (const ProgramWindow& window, const std::vector<ProgramWindow>& before) const
{
    return window.id != main.id &&
           std::none_of (before.begin(), before.end(),
                         [&window] (const ProgramWindow& old) { return old.id == window.id; });
}

StepResult ProgramRun::waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (isRunning() && juce::Time::getMillisecondCounter() <= deadline)
    {
        if (condition())
            return StepResult::done();

        juce::Thread::sleep (50);
    }

    return StepResult::failed ("wait: " + whyWaitEnded (timeoutMs));
}

juce::String ProgramRun::whyWaitEnded (int timeoutMs)
{
    if (!started())
        return "the program never started";

    if (isRunning())
        return "not so within " + juce::String (timeoutMs / 1000.0, 1) + " s while the program ran";

    auto lines = juce::StringArray::fromLines (output().trimEnd());
    lines.removeRange (0, lines.size() - 20);
    return "the program ended first, with exit status " + juce::String (exitStatus) + "; its last output:\n" +
           lines.joinIntoString ("\n");
}

ProgramWindow ProgramRun::waitForSplash (int timeoutMs)
{
    return waitForWindow (
        [] (const ProgramWindow& w)
        { return w.bounds.getWidth() == splashWidth && w.bounds.getHeight() == splashHeight; },
        timeoutMs);
}

ProgramWindow ProgramRun::waitForMainWindow (int timeoutMs)
{
    main = waitForWindow (
        [] (const ProgramWindow& w)
        { return w.bounds.getWidth() >= mainMinimumWidth && w.bounds.getHeight() >= mainMinimumHeight; },
        timeoutMs);
    return main;
}

ProgramWindow ProgramRun::mainWindow() const
{
    return main.isValid() ? windowWithId (main.id) : ProgramWindow();
}

StepResult ProgramRun::resizeMainWindow (juce::Point<int> size)
{
    const auto step = "main window resized to " + size.toString();

    if (!main.isValid())
        return StepResult::failed (step + ": no main window was found");

    if (auto resized =
            xdotoolSucceeds ({"windowsize", main.id, juce::String (size.x), juce::String (size.y)});
        !resized)
        return resized.within (step);

    return waitUntil (
               [this, size] {
                   return mainWindow().bounds.getWidth() == size.x &&
                          mainWindow().bounds.getHeight() == size.y;
               })
        .within (step + " (it is " + mainWindow().bounds.toString() + ")");
}

juce::String ProgramRun::activeWindowId()
{
    return xserver::activeWindow();
}

juce::String ProgramRun::keyboardFocusWindowId()
{
    return xdotool ({"getwindowfocus"}).trim();
}

namespace
{
/** Waits until the window manager has handled what came before (see
    waitForTheWindowManagerToCatchUp). What it answers a window of the program can come at any time
    after the cause: a configure notification after a raise, the focus handed back after a dialog
    has gone. JUCE closes an open menu on either (it takes a configure notification as a drag of
    the title bar, and a lost focus as the user leaving the program). openbox holds a click in a
    window until it has handled what came before, so its answers reach the program ahead of the
    click anyway; the wait makes that so under any window manager, for one round trip. */
StepResult waitForTheWindowManager()
{
    return StepResult::check (waitForTheWindowManagerToCatchUp (
                                  [] (const auto& condition)
                                  { return waitForCondition (condition, ProgramRun::defaultTimeoutMs); }),
                              "the window manager never answered a round trip");
}

StepResult activateWindow (const juce::String& id)
{
    // Not "--sync": it waits for ever when the window manager keeps another window active.
    const auto activated = repeatUntilServerShows (
        [&id] {
            return xdotoolSucceeds ({"windowactivate", id});
        },
        [&id] { return ProgramRun::activeWindowId() == id; }, "window activated again",
        "window " + id + " activated", [] { return "the active window is " + ProgramRun::activeWindowId(); });

    return activated ? waitForTheWindowManager() : activated;
}
} // namespace

StepResult ProgramRun::findMainWindow (const juce::String& step)
{
    if (main.isValid() || waitForMainWindow().isValid())
        return StepResult::done();

    return StepResult::failed (step + ": no main window showed; " + whyWaitEnded (defaultTimeoutMs));
}

StepResult ProgramRun::activate()
{
    if (auto found = findMainWindow ("main window activated"); !found)
        return found;

    return activateWindow (main.id);
}

StepResult ProgramRun::showAnew()
{
    const juce::String step ("main window shown anew");

    if (auto found = findMainWindow (step); !found)
        return found;

    // Back where it was: the captures that follow are placed by the window's bounds.
    const auto id = main.id;
    const auto shownBefore = windowWithId (id);

    if (!shownBefore.isValid())
        return StepResult::failed (step + ": the main window " + id + " is not shown");

    if (auto minimised = repeatUntilServerShows (
            [&id] {
                return xdotoolSucceeds ({"windowminimize", id});
            },
            [&id] { return !windowWithId (id).isValid(); }, "window minimised again", step + ": minimised",
            [] { return juce::String ("the window still shows"); });
        !minimised)
        return minimised;

    if (auto activated = activateWindow (id); !activated)
        return activated.within (step);

    return StepResult::check (
        waitForCondition ([&] { return windowWithId (id).bounds == shownBefore.bounds; }, defaultTimeoutMs),
        step + ": it came back at " + windowWithId (id).bounds.toString() + ", not at " +
            shownBefore.bounds.toString());
}

StepResult ProgramRun::activate (const ProgramWindow& window)
{
    return activateWindow (window.id);
}

bool ProgramRun::isShown (const ProgramWindow& window)
{
    return window.isValid() && windowWithId (window.id).isValid();
}

juce::String ProgramRun::titleOf (const ProgramWindow& window)
{
    return xserver::nameOf (window.id);
}

ProgramWindow ProgramRun::waitForWindowTitled (const juce::String& title, int timeoutMs)
{
    const auto found = waitForWindow ([this, &title] (const ProgramWindow& w)
                                      { return w.id != main.id && titleOf (w) == title; },
                                      timeoutMs);

    return found.isValid() && activateWindow (found.id) ? found : ProgramWindow();
}

StepResult ProgramRun::moveMouse (juce::Point<int> onScreen)
{
    const auto step = "mouse moved to " + onScreen.toString();

    if (auto reachable = pointerCanReach (onScreen); !reachable)
        return reachable.within (step);

    // Not "--sync": it waits for ever when the pointer is already there.
    return repeatUntilServerShows (
        [onScreen] {
            return xdotoolSucceeds ({"mousemove", juce::String (onScreen.x), juce::String (onScreen.y)});
        },
        [onScreen] { return pointerIsAt (onScreen); }, "mouse moved again", step,
        [] { return "the X server has it at " + pointerLocation(); });
}

StepResult ProgramRun::clickOnScreen (juce::Point<int> onScreen, int button)
{
    const auto step = "click (button " + juce::String (button) + ") at " + onScreen.toString();

    if (auto moved = moveMouse (onScreen); !moved)
        return moved.within (step);

    if (auto pressed = xdotoolSucceeds ({"mousedown", juce::String (button)}); !pressed)
        return pressed.within (step);

    // Held for a moment, as a hand holds it: a press and its release sent together reach the
    // program in one read of its X connection, quicker than any hand, and JUCE's menus let such
    // a release pass when it comes too soon after they were made. The length is the input's own
    // shape, no wait for a state.
    constexpr int handPressMs = 80;
    juce::Thread::sleep (handPressMs);
    return xdotoolSucceeds ({"mouseup", juce::String (button)}).within (step);
}

StepResult ProgramRun::shownMainWindow (const juce::String& step, ProgramWindow& window)
{
    window = mainWindow();

    if (window.isValid())
        return StepResult::done();

    return StepResult::failed (step + ": the main window is not shown" +
                               (isRunning() ? juce::String() : "; " + whyWaitEnded (0)));
}

StepResult ProgramRun::click (juce::Point<int> inMainWindow, int button)
{
    ProgramWindow window;

    if (auto shown = shownMainWindow ("click at " + inMainWindow.toString() + " in the main window", window);
        !shown)
        return shown;

    return clickOnScreen (window.bounds.getPosition() + inMainWindow, button)
        .within ("click at " + inMainWindow.toString() + " in the main window");
}

StepResult ProgramRun::drag (juce::Point<int> fromInMainWindow, juce::Point<int> toInMainWindow)
{
    const auto step = "drag from " + fromInMainWindow.toString() + " to " + toInMainWindow.toString();

    if (auto pressed = pressMouse (fromInMainWindow); !pressed)
        return pressed.within (step);

    // Released even when a move failed, so that no button stays held for the next step.
    const auto moved = moveMouseInSteps (fromInMainWindow, toInMainWindow);
    const auto released = releaseMouse();
    return (moved ? released : moved).within (step);
}

StepResult ProgramRun::pressMouse (juce::Point<int> inMainWindow)
{
    const auto step = "press at " + inMainWindow.toString() + " in the main window";
    ProgramWindow window;

    if (auto shown = shownMainWindow (step, window); !shown)
        return shown;

    if (auto moved = moveMouse (window.bounds.getPosition() + inMainWindow); !moved)
        return moved.within (step);

    return xdotoolSucceeds ({"mousedown", "1"}).within (step);
}

StepResult ProgramRun::moveMouseInSteps (juce::Point<int> fromInMainWindow, juce::Point<int> toInMainWindow)
{
    ProgramWindow window;

    if (auto shown = shownMainWindow ("mouse moved in steps", window); !shown)
        return shown;

    const auto from = window.bounds.getPosition() + fromInMainWindow;
    const auto to = window.bounds.getPosition() + toInMainWindow;

    // In steps, so that the program sees a drag and not a jump.
    constexpr int steps = 10;

    for (int step = 1; step <= steps; ++step)
        if (auto moved = moveMouse (from + (to - from) * step / steps); !moved)
            return moved.within ("mouse moved in steps from " + fromInMainWindow.toString() + " to " +
                                 toInMainWindow.toString() + " (step " + juce::String (step) + ")");

    return StepResult::done();
}

StepResult ProgramRun::releaseMouse()
{
    return xdotoolSucceeds ({"mouseup", "1"});
}

StepResult ProgramRun::key (const juce::String& keys)
{
    return xdotoolSucceeds ({"key", keys});
}

StepResult ProgramRun::typeText (const juce::String& text)
{
    return xdotoolSucceeds ({"type", "--delay", "30", text});
}

void ProgramRun::screenshot (const juce::String& name) const
{
    test::screenshot (name);
}

ProgramWindow ProgramRun::openMenu (juce::Point<int> inMainWindow, int button)
{
    const auto before = visibleWindows();

    const auto findPopup = [&before, this]
    {
        for (const auto& window : visibleWindows())
            if (isNewSince (window, before))
                return window;

        return ProgramWindow();
    };

    // A click that comes while the window is still being placed, or right after a menu was
    // dismissed, can leave the bar without a popup: then the name is clicked again, after the
    // same long wait as every repeated input, since a second click on a name whose menu is
    // merely slow to show closes that menu again.
    ProgramWindow popup;

    if (!waitForTheWindowManager())
        return popup;

    repeatUntil ([&] { return click (inMainWindow, button); },
                 [&]
                 {
                     popup = findPopup();
                     return popup.isValid();
                 },
                 [this] { return isRunning(); }, "menu name clicked again",
                 "click (button " + juce::String (button) + ") at " + inMainWindow.toString() +
                     " in the main window until a menu shows",
                 defaultTimeoutMs);
    return popup;
}

namespace
{
/** True when a capture of a popup menu's place shows the popup's own frame at its edge: a ring
    one pixel wide, all of one colour, which the pixel inside it does not have. A popup's X window
    has no background, so until JUCE has painted it the screen still shows there what was under it
    (the rows of the main window, which read as menu lines too). A popup reaching past the screen's
    edge gives a smaller capture, and never counts as painted. */
bool showsMenuFrame (const juce::Image& shown, juce::Rectangle<int> popup)
{
    const auto width = shown.getWidth(), height = shown.getHeight();

    if (width < 3 || height < 3 || width != popup.getWidth() || height != popup.getHeight())
        return false;

    const auto frame = shown.getPixelAt (0, 0).getARGB();
    const auto isFrame = [&] (int x, int y) { return shown.getPixelAt (x, y).getARGB() == frame; };

    for (int x = 0; x < width; ++x)
        if (!isFrame (x, 0) || !isFrame (x, height - 1))
            return false;

    for (int y = 0; y < height; ++y)
        if (!isFrame (0, y) || !isFrame (width - 1, y))
            return false;

    return !isFrame (1, 1);
}
} // namespace

std::vector<ProgramRun::MenuLine> ProgramRun::readMenuLines (const ProgramWindow& popup) const
{
    std::vector<MenuLine> lines;
    juce::Image shown; // the popup's place on the screen, its top left at the popup's
    bool painted = false;
    int captures = 0;

    // A popup that closes before it has painted has no lines.
    waitForCondition (
        [&]
        {
            shown = quickCapture (popup.bounds);
            ++captures;
            painted = showsMenuFrame (shown, popup.bounds);
            return painted || !isShown (popup);
        },
        defaultTimeoutMs);

    // Counted in the test's output, to see how often a menu is found before it has painted.
    if (captures > 1)
        std::cout << "menu captured again until painted" << std::endl;

    if (!painted)
        return lines;

    // The frame of the popup is left out: only its inside holds items.
    const auto area = shown.getBounds().reduced (3);

    if (area.isEmpty())
        return lines;

    const auto brightnessAt = [&shown] (int x, int y)
    { return shown.getPixelAt (x, y).getPerceivedBrightness(); };
    const auto background = brightnessAt (area.getX(), area.getY());

    // Rows holding ink, grouped; a group no higher than a separator line is one.
    constexpr float inkStep = 0.15f;
    constexpr int separatorHeight = 3;
    int groupStart = -1;
    float groupBrightness = 0;

    for (int y = area.getY(); y <= area.getBottom(); ++y)
    {
        float rowBrightness = 0;

        if (y < area.getBottom())
            for (int x = area.getX(); x < area.getRight(); ++x)
                rowBrightness = juce::jmax (rowBrightness, brightnessAt (x, y));

        const bool ink = y < area.getBottom() && rowBrightness - background > inkStep;

        if (ink && groupStart < 0)
        {
            groupStart = y;
            groupBrightness = 0;
        }

        if (ink)
            groupBrightness = juce::jmax (groupBrightness, rowBrightness);

        if (!ink && groupStart >= 0)
        {
            if (y - groupStart > separatorHeight)
                lines.push_back ({{popup.bounds.getX(), popup.bounds.getY() + groupStart,
                                   popup.bounds.getWidth(), y - groupStart},
                                  groupBrightness,
                                  popup});

            groupStart = -1;
        }
    }

    return lines;
}

bool ProgramRun::isGreyed (const std::vector<MenuLine>& lines, size_t index)
{
    float brightest = 0;

    for (const auto& line : lines)
        brightest = juce::jmax (brightest, line.brightness);

    return index < lines.size() && lines[index].brightness < 0.8f * brightest;
}

StepResult ProgramRun::closeAsUser()
{
    if (auto found = findMainWindow ("close"); !found)
        return found;

    return StepResult::check (requestWindowManagerClose ((unsigned long)main.id.getLargeIntValue()),
                              "close: the window manager's close could not be sent for " + main.id);
}

juce::String ProgramRun::output() const
{
    return outputFile.loadFileAsString();
}

bool ProgramRun::hasSanitizerReport() const
{
    const auto text = output();

    for (const auto* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                               "Leaked objects detected", "SUMMARY: UndefinedBehaviorSanitizer"})
        if (text.contains (marker))
            return true;

    return false;
}
} // namespace glorvak::test
