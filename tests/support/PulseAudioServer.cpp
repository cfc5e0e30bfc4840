#include "support/PulseAudioServer.h"
#include "support/ChildProgram.h"
#include "support/TestAudioOutput.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace glorvak::test
{
namespace
{
// Long enough for a sanitizer build's neighbours on a loaded 2-core machine; the server itself
// answers within moments.
constexpr int serverStartMs = 60000;

bool isOnSearchPath (const juce::String& program)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (folder.isNotEmpty() && juce::File (folder).getChildFile (program).existsAsFile())
            return true;

    return false;
}

/** Ends a child of ours and reaps it: asked first (SIGTERM), killed when it has not ended a
    while later. A child that ended on its own is only reaped. */
void endAndReap (pid_t& child)
{
    if (child <= 0)
        return;

    int status = 0;

    if (::waitpid (child, &status, WNOHANG) == 0)
    {
        ::kill (child, SIGTERM);
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (::waitpid (child, &status, WNOHANG) == 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                ::kill (child, SIGKILL);
                ::waitpid (child, &status, 0);
                break;
            }

            juce::Thread::sleep (5);
        }
    }

    child = -1;
}

bool hasEnded (pid_t child)
{
    int status = 0;
    return child <= 0 || ::waitpid (child, &status, WNOHANG) != 0;
}

/** The environment of the server's tools: the test program's own (whose client configuration has
    autospawn off), with no other server named. */
juce::StringPairArray toolEnvironment()
{
    auto environment = environmentOfThisProcess();

    for (const auto* name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE"})
        environment.remove (juce::StringRef (name));

    return environment;
}

juce::File scratchFileBeside (const juce::File& folder, const char* name, const char* suffix)
{
    return folder.getNonexistentChildFile (name, suffix, false);
}
} // namespace

//==============================================================================
juce::String PulseAudioServer::whyCannotRun()
{
    for (const auto* tool : {"pulseaudio", "pactl", "parec"})
        if (!isOnSearchPath (tool))
            return juce::String (tool) + " is not installed (scripts/setup installs PulseAudio)";

    // ALSA's pulse plug-in, where Debian puts it.
    const auto pluginFound =
        juce::File ("/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so").existsAsFile() ||
        juce::File ("/usr/lib/aarch64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so").existsAsFile() ||
        juce::File ("/usr/lib/alsa-lib/libasound_module_pcm_pulse.so").existsAsFile();

    if (!pluginFound)
        return "ALSA's pulse plug-in is not installed (libasound2-plugins)";

    return {};
}

PulseAudioServer::Account PulseAudioServer::Account::ofThisProcess()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto files = home.getNonexistentChildFile ("sound-server", {}, false);
    files.createDirectory();
    return {juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {})), files, home,
            environmentOfThisProcess()};
}

PulseAudioServer::PulseAudioServer (const Account& account)
    : runtimeFolder (account.runtimeFolder)
    , folder (runtimeFolder.getChildFile ("pulse"))
    , logFile (account.filesFolder.getNonexistentChildFile ("pulseaudio", ".log", false))
    , configFile (account.filesFolder.getNonexistentChildFile ("pulseaudio", ".pa", false))
{
    // Its socket where a client of this user looks without being told (XDG_RUNTIME_DIR/pulse/
    // native); anonymous, as a desktop's own user's server needs no cookie.
    configFile.replaceWithText (juce::String ("load-module module-native-protocol-unix auth-anonymous=1\n") +
                                "load-module module-null-sink sink_name=" + sinkName +
                                " rate=44100 channels=2\n" + "set-default-sink " + sinkName + "\n");

    // The server reads its own settings from the user's folders: HOME, XDG_CONFIG_HOME and the
    // runtime folder are the user's, the last one where its clients look for its socket.
    auto environment = account.environment;
    environment.set ("XDG_RUNTIME_DIR", runtimeFolder.getFullPathName());

    // No realtime priority (rtkit is asked over D-Bus, which the user has none of), no exit when
    // idle, no default script (-n): only what the file loads. As root PulseAudio warns that it is
    // meant for --system, and runs all the same.
    server = startWithOutputIn ({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--realtime=no",
                                 "--high-priority=no", "--use-pid-file=no", "--log-target=stderr", "-F",
                                 configFile.getFullPathName()},
                                environment, logFile, logFile);

    if (server <= 0)
    {
        startResult = StepResult::failed ("the sound server did not start");
        return;
    }

    const auto answers = waitForCondition (
        [this]
        {
            return hasEnded (server) ||
                   runChildProgram ({"pactl", "--server=" + address(), "info"}, toolTimeLimitMs).succeeded();
        },
        serverStartMs);

    if (!answers || hasEnded (server))
    {
        startResult = StepResult::failed ("the sound server never answered; its log:\n" + log());
        return;
    }

    // The program's ALSA default goes to the server through the pulse plug-in, as on a desktop.
    useAlsaOutput (AlsaOutput::pulse, account.home);
}

PulseAudioServer::~PulseAudioServer()
{
    endAndReap (server);
    folder.deleteRecursively();
}

juce::String PulseAudioServer::address() const
{
    return "unix:" + folder.getChildFile ("native").getFullPathName();
}

juce::String PulseAudioServer::log() const
{
    return logFile.loadFileAsString();
}

StepResult PulseAudioServer::suspendSink (bool suspended) const
{
    const auto result =
        runChildProgram ({"pactl", "--server=" + address(), "suspend-sink", sinkName, suspended ? "1" : "0"});
    return StepResult::check (result.succeeded(), juce::String ("pactl suspend-sink ") + sinkName +
                                                      (suspended ? " 1" : " 0") + " ended with " +
                                                      juce::String (result.exitCode));
}

juce::StringArray PulseAudioServer::sinkInputs() const
{
    juce::StringArray indexes;

    for (const auto& line : juce::StringArray::fromLines (
             runChildProgram ({"pactl", "--server=" + address(), "list", "short", "sink-inputs"}).output))
        if (line.trim().isNotEmpty())
            indexes.add (line.upToFirstOccurrenceOf ("\t", false, false).trim());

    return indexes;
}

juce::StringArray PulseAudioServer::clientsOf (pid_t process) const
{
    juce::StringArray indexes;
    juce::String client;
    const auto processLine = "application.process.id = \"" + juce::String (process) + "\"";

    for (const auto& line : juce::StringArray::fromLines (
             runChildProgram ({"pactl", "--server=" + address(), "list", "clients"}).output))
    {
        if (line.startsWith ("Client #"))
            client = line.fromFirstOccurrenceOf ("#", false, false).trim();
        else if (line.trim() == processLine && client.isNotEmpty())
            indexes.add (client);
    }

    return indexes;
}

//==============================================================================
PulseAudioServer::Recording::Recording (const PulseAudioServer& server)
    : file (scratchFileBeside (server.logFile.getParentDirectory(), "monitor", ".raw"))
{
    // A small latency, so that what the sink played reaches the file within moments.
    recorder = startWithOutputIn (
        {"parec", "--server=" + server.address(), "--device=" + juce::String (sinkName) + ".monitor", "--raw",
         "--format=s16le", "--rate=" + juce::String (rate), "--channels=1", "--latency-msec=10"},
        toolEnvironment(), file, file.withFileExtension (".log"));
}

PulseAudioServer::Recording::~Recording()
{
    endAndReap (recorder);
    file.deleteFile();
    file.withFileExtension (".log").deleteFile();
}

StepResult PulseAudioServer::Recording::waitUntilRecording (int timeoutMs)
{
    const auto recording =
        waitForCondition ([this] { return hasEnded (recorder) || framesSoFar() > rate / 10; }, timeoutMs);
    return StepResult::check (recording && !hasEnded (recorder),
                              "the sink's monitor was never recorded: " +
                                  file.withFileExtension (".log").loadFileAsString());
}

juce::int64 PulseAudioServer::Recording::framesSoFar() const
{
    return file.getSize() / 2;
}

void PulseAudioServer::Recording::restartClock()
{
    originKnown = false;
}

juce::int64 PulseAudioServer::Recording::positionNow()
{
    // Each look gives a moment at which frame 0 played at the latest: the recorder can be late
    // in writing what played, never early. The earliest such moment seen is the closest.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto origin = now - 1000.0 * (double)framesSoFar() / rate;

    if (!originKnown || origin < originMs)
        originMs = origin;

    originKnown = true;
    return (juce::int64) ((now - originMs) * rate / 1000.0);
}

juce::int64 PulseAudioServer::Recording::firstLoudFrame (juce::int64 from, int threshold) const
{
    juce::FileInputStream in (file);

    if (!in.openedOk() || !in.setPosition (juce::jmax ((juce::int64)0, from) * 2))
        return -1;

    for (auto frame = juce::jmax ((juce::int64)0, from); !in.isExhausted(); ++frame)
        if (std::abs ((int)in.readShort()) >= threshold)
            return frame;

    return -1;
}

juce::int64 PulseAudioServer::Recording::endOfLoudFrames (juce::int64 from, juce::int64 to,
                                                          int threshold) const
{
    juce::FileInputStream in (file);
    auto end = juce::jmax ((juce::int64)0, from);

    if (!in.openedOk() || !in.setPosition (end * 2))
        return end;

    for (auto frame = end; frame < to && !in.isExhausted(); ++frame)
        if (std::abs ((int)in.readShort()) >= threshold)
            end = frame + 1;

    return end;
}

int PulseAudioServer::Recording::peakLevel (juce::int64 from, juce::int64 to) const
{
    juce::FileInputStream in (file);
    int peak = 0;

    if (!in.openedOk() || !in.setPosition (juce::jmax ((juce::int64)0, from) * 2))
        return 0;

    for (auto frame = juce::jmax ((juce::int64)0, from); frame < to && !in.isExhausted(); ++frame)
        peak = juce::jmax (peak, std::abs ((int)in.readShort()));

    return peak;
}

//==============================================================================
PulseAudioServer::StreamEvents::StreamEvents (const PulseAudioServer& server)
    : file (scratchFileBeside (server.logFile.getParentDirectory(), "events", ".txt"))
    , serverAddress (server.address())
{
    reader = startWithOutputIn ({"pactl", "--server=" + server.address(), "subscribe"}, toolEnvironment(),
                                file, file);
}

PulseAudioServer::StreamEvents::~StreamEvents()
{
    endAndReap (reader);
    file.deleteFile();
}

StepResult PulseAudioServer::StreamEvents::waitUntilListening (int timeoutMs)
{
    // pactl prints nothing before the first event: a client of our own that comes and goes is
    // one, seen once it listens.
    const auto listening = waitForCondition (
        [this]
        {
            runChildProgram ({"pactl", "--server=" + serverAddress, "info"});
            return hasEnded (reader) || file.loadFileAsString().contains ("on client #");
        },
        timeoutMs);
    return StepResult::check (listening && !hasEnded (reader),
                              "pactl subscribe never reported: " + file.loadFileAsString());
}

juce::StringArray PulseAudioServer::StreamEvents::newSinkInputs() const
{
    return newOf ("sink-input");
}

juce::StringArray PulseAudioServer::StreamEvents::newClients() const
{
    return newOf ("client");
}

juce::StringArray PulseAudioServer::StreamEvents::newOf (const juce::String& facility) const
{
    juce::StringArray indexes;
    const auto start = "Event 'new' on " + facility + " #";

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.startsWith (start))
            indexes.add (line.fromLastOccurrenceOf ("#", false, false).trim());

    return indexes;
}
} // namespace glorvak::test
