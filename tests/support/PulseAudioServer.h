#pragma once

#include "support/StepResult.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace glorvak::test
{
// A PulseAudio server of a test's own, the sound server of a desktop for whoever the test plays
// through it (the real program in a ProgramUser's folders, or the preview player in the test
// program itself): its socket in the user's runtime folder (XDG_RUNTIME_DIR/pulse/native, where
// every client looks first), one null sink that plays in real time into nothing, and the user's
// ALSA default going to it through ALSA's pulse plug-in, as a desktop has it. What the sink plays
// is read from its monitor (Recording); the sink can be suspended as a desktop suspends it.
//
// Nothing of it outlives the object: the server, the recorder and the event reader are killed and
// reaped in the destructors, and the server's folder in the runtime folder is removed. No server
// is ever started by a client: every ProgramUser and every test program has autospawn off.
//
// Threads: the test's thread, but for suspendSink, which any thread may call.
class PulseAudioServer
{
public:
    /** Why no server can run here (PulseAudio, its tools or ALSA's pulse plug-in missing), or
        empty when one can. Tests skip with it. */
    static juce::String whyCannotRun();

    /** Whom a server serves, and where it keeps its files. */
    struct Account
    {
        // XDG_RUNTIME_DIR of the server and of every client of it: private (0700), as the
        // system's is.
        juce::File runtimeFolder;
        // Where the server's configuration and log, and what is recorded from it, are written.
        juce::File filesFolder;
        // HOME of its clients, whose .asoundrc names their ALSA default.
        juce::File home;
        // The server's environment; its XDG_RUNTIME_DIR is runtimeFolder whatever this says.
        juce::StringPairArray environment;

        /** The test program's own user (TestEnvironment's private folders): for a test that plays
            through the server in its own process. */
        static Account ofThisProcess();
    };

    /** Starts the server for the account, waits until it answers, and points the account's ALSA
        default at it (HOME/.asoundrc). Check started(). */
    explicit PulseAudioServer (const Account& account);
    ~PulseAudioServer();

    /** Done once the server answers; failed saying why, with its log. */
    const StepResult& started() const { return startResult; }

    /** The null sink's name; its monitor is NAME.monitor. */
    static constexpr const char* sinkName = "glorvak_test_sink";

    /** pactl suspend-sink: while suspended the sink takes nothing, and a client's write waits. */
    StepResult suspendSink (bool suspended) const;

    /** The server's own log (its warnings and errors), for failure messages. */
    juce::String log() const;

    /** The client streams playing into the sink now (pactl list short sink-inputs), their indexes. */
    juce::StringArray sinkInputs() const;

    /** The clients that a process holds connected now (pactl list clients, by the process id
        that libpulse gives for each), their indexes: a program's open ALSA device through the
        pulse plug-in is one. */
    juce::StringArray clientsOf (pid_t process) const;

    //==========================================================================
    // What the sink plays, recorded from its monitor from the moment of the object's creation:
    // mono, 16-bit, at `rate`. The monitor runs in real time while the sink runs and stops while
    // it is suspended, so a position in the recording is a moment on the sink's own clock.
    class Recording
    {
    public:
        explicit Recording (const PulseAudioServer& server);
        ~Recording();

        static constexpr int rate = 44100;

        /** Done once the recorder has started delivering; failed otherwise. */
        StepResult waitUntilRecording (int timeoutMs);

        /** The frames recorded so far. */
        juce::int64 framesSoFar() const;

        /** The recording's position now, on the sink's clock: the frames recorded so far, less
            behind than framesSoFar() while the recorder waits for the CPU on a loaded machine. Its
            reckoning (the moment the recording's first frame played) starts anew with restartClock()
            after the sink was suspended. */
        juce::int64 positionNow();
        void restartClock();

        /** The first frame at or after `from` whose level reaches `threshold` (of 32767), or -1. */
        juce::int64 firstLoudFrame (juce::int64 from, int threshold = loudLevel) const;

        /** The frame after the last one within [from, to) whose level reaches `threshold`, or
            `from` when none does: where a sound that was playing at `from` ended. */
        juce::int64 endOfLoudFrames (juce::int64 from, juce::int64 to, int threshold = loudLevel) const;

        /** The loudest level (of 32767) within [from, to). */
        int peakLevel (juce::int64 from, juce::int64 to) const;

        /** Where a sample of the program's data folder, at full gain, counts as heard. */
        static constexpr int loudLevel = 1000;

    private:
        juce::File file;
        pid_t recorder = -1;
        // Milliseconds (hi-res counter) at which the recording's frame 0 played, as far as seen.
        double originMs = 0.0;
        bool originKnown = false;

        JUCE_DECLARE_NON_COPYABLE (Recording)
    };

    //==========================================================================
    // The server's events about client streams (pactl subscribe) from the object's creation: each
    // stream that a client opens on the sink is a new sink-input.
    class StreamEvents
    {
    public:
        explicit StreamEvents (const PulseAudioServer& server);
        ~StreamEvents();

        /** Done once the reader is subscribed; failed otherwise. */
        StepResult waitUntilListening (int timeoutMs);

        /** The indexes of the sink-inputs created so far, in order. */
        juce::StringArray newSinkInputs() const;

        /** The indexes of the clients that connected so far, in order: an ALSA device opened
            through the pulse plug-in connects anew, while a stream it re-creates on the same
            device (as after an underrun) does not. The server's own tools are clients too. */
        juce::StringArray newClients() const;

    private:
        juce::StringArray newOf (const juce::String& facility) const;

        juce::File file;
        juce::String serverAddress;
        pid_t reader = -1;

        JUCE_DECLARE_NON_COPYABLE (StreamEvents)
    };

    /** The server's address for its tools ("unix:PATH"). */
    juce::String address() const;

private:
    juce::File runtimeFolder;
    juce::File folder; // runtime/pulse: the socket, the pid file
    juce::File logFile;
    juce::File configFile;
    pid_t server = -1;
    StepResult startResult = StepResult::done();

    JUCE_DECLARE_NON_COPYABLE (PulseAudioServer)
};
} // namespace glorvak::test
