#pragma once

#include <juce_events/juce_events.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace platform
{
class FirstWindowAnnouncement;

/** What a file chooser is asked for (JUCE's FileChooser keeps it but cannot tell it). */
struct FileChooserRequest
{
    juce::String title;
    juce::File startingFile; // saving: the file proposed; opening: the folder to start in
    juce::String pattern;    // e.g. "*.zip"; empty for every file
    bool saving = false;     // save mode (FileChooserDialog asks before an existing file is replaced)
};

/** The desktop's own file chooser: zenity (GNOME and most desktops), or kdialog (KDE), run as a
    child process with an argument list, never through a shell, as JUCE 7.0.5 would run it for a
    "native" FileChooser.

    Run here rather than through JUCE, because JUCE's run of it is no dialog: it changes the whole
    program's working folder to the chooser's, kills the chooser it replaces without collecting its
    exit status (a defunct child for the program's whole life), and blocks nothing while it is open.
    This class only runs the chooser: blocking the program's windows meanwhile is FileChooserDialog's.

    The owner window (an X window id, 0 for none) is named to the chooser (--attach). kdialog
    makes itself that window's dialog for the window manager; zenity's --file-selection ignores
    it (zenity 3.44 names no WM_TRANSIENT_FOR for it, only for its message boxes). What keeps
    either in front is the program's own request to the window manager (bringToFront), which
    FileChooserDialog makes for each click or key in the window the chooser blocks.

    zenity ends with 1 both when cancelled and when it cannot open a window at all (no display of
    its own, GDK_BACKEND naming another kind): a chooser that ends so without ever having shown a
    window failed, and the program's own chooser takes over. Whether it showed one is heard from
    the chooser itself (FirstWindowAnnouncement), or seen in the window manager's list: the list
    alone misses a window shown and closed between two looks on a busy machine, the announcement
    alone a chooser built without startup notification.

    Threads: message thread only. */
class DesktopFileChooser : private juce::Timer
{
public:
    enum class Program
    {
        zenity,
        kdialog
    };

    /** The chooser the desktop has, looked for on the search path given (PATH's form): kdialog in
        a KDE session or where there is no zenity, zenity otherwise, as JUCE chooses; none when
        neither is there (the program then shows JUCE's own chooser). */
    static std::optional<Program> findProgram (const juce::String& searchPath, bool kdeSession);

    /** The same for the program's own environment (PATH, KDE_FULL_SESSION). */
    static std::optional<Program> findProgram();

    /** The chooser's whole command line, its first item the program's name. */
    static juce::StringArray commandLine (Program program, const FileChooserRequest& request,
                                          juce::uint64 ownerWindow);

    /** How a run ended: a file chosen, the chooser cancelled, or the chooser that did not run as
        one (it could not start, could not open its window, ended by a signal, wrote more than a
        path, or was no longer ours to wait for). */
    struct Outcome
    {
        enum class Kind
        {
            chosen,
            cancelled,
            failed
        };

        Kind kind = Kind::failed;
        juce::File file; // only when chosen
    };

    using OnEnd = std::function<void (const Outcome&)>;

    /** Gets onEnd, on the message thread, once the chooser has ended; never from within start()
        or the destructor. */
    explicit DesktopFileChooser (OnEnd onEnd);

    /** A chooser still open is killed and its exit status collected: no defunct child is left,
        and onEnd is not called. */
    ~DesktopFileChooser() override;

    /** Starts the chooser; false when it did not start (onEnd is then never called). Once only. */
    bool start (const juce::StringArray& command);

    bool isRunning() const { return processId > 0; }
    pid_t getProcessId() const { return processId; }

    /** The chooser's X window, 0 while it has none (yet) or has ended. */
    unsigned long getWindow() const;

    /** Asks the window manager to bring the chooser's window to the front with the keys; false
        when it has no window yet. */
    bool bringToFront() const;

    /** What a finished chooser's standard output and exit status mean, and whether it ever
        showed a window. The path is the whole output but for the one line end the chooser adds:
        a file's name may hold a line end of its own. */
    static Outcome readOutcome (const juce::MemoryBlock& output, int waitStatus, bool showedWindow);

    /** More output than this is no path (a few times PATH_MAX): the chooser is then ended as a
        failure, and what it writes takes no more memory. */
    static constexpr size_t maxOutputBytes = 4 * PATH_MAX;

private:
    void timerCallback() override;

    /** Reads what the chooser has written so far: a pipe that it could fill would hold it. False
        once it has written more than maxOutputBytes. */
    bool drainOutput();
    void closeOutput();
    void noteWindowShown();

    /** The chooser's end: nothing of it is left to wait for or kill; onEnd comes last. */
    void end (const Outcome& outcome);

    // Often enough that the answer seems immediate; only while a chooser is open.
    static constexpr int pollIntervalMs = 100;

    OnEnd onEnd;
    pid_t processId = 0;
    int outputPipe = -1;
    juce::MemoryBlock output;
    std::unique_ptr<FirstWindowAnnouncement> announcement;
    bool windowShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopFileChooser)
};
} // namespace platform
