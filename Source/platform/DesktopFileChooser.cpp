#include "platform/DesktopFileChooser.h"

#include "platform/ProcessWindows.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{
namespace
{
bool isExecutableOnPath (const juce::String& name, const juce::String& searchPath)
{
    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        if (folder.isEmpty())
            continue;

        const auto candidate =
            juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (name);

        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return true;
    }

    return false;
}

/** Where the chooser starts, as an absolute path: a file's whole path (its folder and its name
    proposed), or a folder's path ending in "/", which zenity takes as the folder to show. Given
    whole, the chooser needs no working folder of the program's. */
juce::String startingPath (const FileChooserRequest& request)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (!request.saving)
    {
        const auto folder = request.startingFile.isDirectory() ? request.startingFile : home;
        return folder.getFullPathName().trimCharactersAtEnd ("/") + "/";
    }

    const auto folder = request.startingFile.getParentDirectory().isDirectory()
                            ? request.startingFile.getParentDirectory()
                            : home;
    return folder.getChildFile (request.startingFile.getFileName()).getFullPathName();
}

bool filtersFiles (const juce::String& pattern)
{
    return pattern.isNotEmpty() && pattern != "*" && pattern != "*.*";
}

/** The chooser holds nothing of ours, so it can go at once; waited for, it leaves no defunct
    child behind. A child that has ended, or that was reaped elsewhere (its pid then no longer
    ours), is only collected or left. */
void killAndReap (pid_t child)
{
    if (waitpid (child, nullptr, WNOHANG) != 0)
        return;

    kill (child, SIGKILL);

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
}

/** The program's environment for the chooser, with the startup id it is to announce its window
    with in place of one the program was given. */
std::vector<std::string> chooserEnvironment (const juce::String& startupId)
{
    const std::string key ("DESKTOP_STARTUP_ID=");
    std::vector<std::string> variables;

    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::string (*variable).compare (0, key.size(), key) != 0)
            variables.emplace_back (*variable);

    variables.push_back (key + startupId.toStdString());
    return variables;
}
} // namespace

//==============================================================================
std::optional<DesktopFileChooser::Program> DesktopFileChooser::findProgram (const juce::String& searchPath,
                                                                            bool kdeSession)
{
    const auto hasZenity = isExecutableOnPath ("zenity", searchPath);

    if (isExecutableOnPath ("kdialog", searchPath) && (kdeSession || !hasZenity))
        return Program::kdialog;

    if (hasZenity)
        return Program::zenity;

    return std::nullopt;
}

std::optional<DesktopFileChooser::Program> DesktopFileChooser::findProgram()
{
    return findProgram (
        juce::SystemStats::getEnvironmentVariable ("PATH", {}),
        juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true"));
}

juce::StringArray DesktopFileChooser::commandLine (Program program, const FileChooserRequest& request,
                                                   juce::uint64 ownerWindow)
{
    juce::StringArray command;
    const auto start = startingPath (request);

    if (program == Program::zenity)
    {
        // "--option=value" throughout: a title or path starting with "-" is never read as an option.
        command.addArray ({"zenity", "--file-selection", "--title=" + request.title});

        if (ownerWindow != 0)
            command.addArray ({"--modal", "--attach=" + juce::String (ownerWindow)});

        // Without --confirm-overwrite: GTK's question before replacing a file would be a window of
        // another program's, which a key held as it opens answers (Replace is its default). The
        // program asks it instead (FileChooserDialog).
        if (request.saving)
            command.add ("--save");

        if (filtersFiles (request.pattern))
            command.add ("--file-filter=" + request.pattern);

        command.add ("--filename=" + start);
        return command;
    }

    command.addArray ({"kdialog", "--title", request.title});

    if (ownerWindow != 0)
        command.addArray ({"--attach", juce::String (ownerWindow)});

    // kdialog's save dialog asks before replacing a file by itself.
    command.addArray ({request.saving ? "--getsavefilename" : "--getopenfilename", start,
                       filtersFiles (request.pattern) ? request.pattern : juce::String ("*")});
    return command;
}

DesktopFileChooser::Outcome DesktopFileChooser::readOutcome (const juce::MemoryBlock& output, int waitStatus,
                                                             bool showedWindow)
{
    if (!WIFEXITED (waitStatus))
        return {}; // ended by a signal

    switch (WEXITSTATUS (waitStatus))
    {
        case 0:
        {
            auto size = output.getSize();
            const auto* bytes = static_cast<const char*> (output.getData());

            if (size > 0 && bytes[size - 1] == '\n')
                --size;

            if (size == 0)
                return {Outcome::Kind::cancelled, {}};

            // Both print the whole path, which holds no zero byte; anything else is no answer we
            // can trust.
            const auto path = juce::String::fromUTF8 (bytes, (int)size);

            if (std::find (bytes, bytes + size, '\0') != bytes + size || !juce::File::isAbsolutePath (path))
                return {};

            return {Outcome::Kind::chosen, juce::File (path)};
        }

        case 1: // Cancel, Escape or the window's close button; or no window could open
            return showedWindow ? Outcome{Outcome::Kind::cancelled, {}} : Outcome{};

        default: // an unknown option, or the program did not start (127)
            return {};
    }
}

//==============================================================================
DesktopFileChooser::DesktopFileChooser (OnEnd onEndToUse)
    : onEnd (std::move (onEndToUse))
{
}

DesktopFileChooser::~DesktopFileChooser()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();

    if (processId > 0)
        killAndReap (processId);

    closeOutput();
}

bool DesktopFileChooser::start (const juce::StringArray& command)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (processId == 0 && !command.isEmpty());

    int pipeEnds[2] = {-1, -1};

    if (processId != 0 || command.isEmpty() || pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    // The toolkit's warnings would end up among the program's own lines.
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours: the data folder's lock, the X connection, the signal pipe.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    // The program's signal handlers and blocked signals are its own, not the chooser's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> arguments;
    for (const auto& argument : command)
        arguments.push_back (const_cast<char*> (argument.toRawUTF8()));
    arguments.push_back (nullptr);

    // Listening before the chooser starts, so that no announcement comes before it.
    announcement = std::make_unique<FirstWindowAnnouncement>();
    auto variables = chooserEnvironment (announcement->getStartupId());
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back (variable.data());
    environment.push_back (nullptr);

    pid_t started = 0;
    const auto result =
        posix_spawnp (&started, arguments[0], &actions, &attributes, arguments.data(), environment.data());

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);

    if (result != 0)
    {
        close (pipeEnds[0]);
        return false;
    }

    processId = started;
    outputPipe = pipeEnds[0];
    fcntl (outputPipe, F_SETFL, fcntl (outputPipe, F_GETFL) | O_NONBLOCK);
    startTimer (pollIntervalMs);
    return true;
}

unsigned long DesktopFileChooser::getWindow() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return processId > 0 ? windowOfProcess (processId) : 0;
}

bool DesktopFileChooser::bringToFront() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return processId > 0 && activateWindowOfProcess (processId);
}

void DesktopFileChooser::timerCallback()
{
    const auto outputFits = drainOutput();

    int status = 0;
    const auto waited = waitpid (processId, &status, WNOHANG);

    if (waited == 0 || (waited < 0 && errno == EINTR))
    {
        if (outputFits)
        {
            noteWindowShown();
            return;
        }

        // No chooser writes that much: it would take the program's memory with it. Still ours,
        // as waitpid has just found it running.
        killAndReap (std::exchange (processId, 0));
        end ({});
        return;
    }

    // Reaped elsewhere (ECHILD) when not ours: its pid may be another process's by now, so
    // nothing is waited for or killed any more, and the window it blocked takes input again.
    const auto ended = waited == processId;
    processId = 0;

    if (!ended)
    {
        end ({});
        return;
    }

    noteWindowShown(); // an announcement still queued: its window showed before it ended

    // What it wrote just before it ended.
    end (drainOutput() ? readOutcome (output, status, windowShown) : Outcome{});
}

void DesktopFileChooser::noteWindowShown()
{
    windowShown = windowShown || (announcement != nullptr && announcement->hasCome()) ||
                  (processId > 0 && windowOfProcess (processId) != 0);
}

void DesktopFileChooser::end (const Outcome& outcome)
{
    stopTimer();
    closeOutput();
    announcement.reset();

    // Called last, through a copy: it may delete this chooser.
    auto callback = onEnd;
    if (callback)
        callback (outcome);
}

bool DesktopFileChooser::drainOutput()
{
    char buffer[4096];

    while (outputPipe >= 0 && output.getSize() <= maxOutputBytes)
    {
        const auto got = read (outputPipe, buffer, sizeof (buffer));

        if (got > 0)
            output.append (buffer, (size_t)got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break; // nothing more now (EAGAIN), or the end
    }

    return output.getSize() <= maxOutputBytes;
}

void DesktopFileChooser::closeOutput()
{
    if (outputPipe >= 0)
        close (std::exchange (outputPipe, -1));
}
} // namespace platform
