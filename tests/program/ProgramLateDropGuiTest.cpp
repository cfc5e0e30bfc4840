// A WAV dragged from SAMPLE BROWSE's tree onto a pad while the program is late, as on a busy
// machine: the program is stopped right after the drag has begun, the hand moves on to the pad and
// lets go there, and only then does the program read the moves and the release. The file lands on
// the pad the hand let go over, not on a place the pointer passed on the way.
//
// JUCE asks X for the buttons held now on the first move after a drag has begun; by then the hand
// had let go, and a program that took X's answer for the queued moves dropped the file at the
// second of them, short of the pad.

#include "ProgramSteps.h"
#include "support/CrashScenarios.h"

#include <csignal>

namespace
{
using namespace glorvak::test;
using namespace vantor::dataset;

// Pad B, away from SLOT A, which is selected at a start.
constexpr int padDroppedOn = 1;

/** Stops the program's process and lets it go on when it goes out of scope, so that no failed
    step leaves the program stopped. */
class StoppedProgram
{
public:
    explicit StoppedProgram (pid_t pidToStop) : pid (pidToStop) { stopped = ::kill (pid, SIGSTOP) == 0; }
    ~StoppedProgram()
    {
        if (stopped)
            ::kill (pid, SIGCONT);
    }

    bool isStopped() const { return stopped; }

private:
    pid_t pid;
    bool stopped = false;
};

TEST_F (ProgramTest, TreeDragDropsOnThePadLetGoOverWhenTheProgramIsLate)
{
    const auto wav = user.home().getChildFile ("Music").getChildFile ("late.wav");
    ASSERT_TRUE (glorvak::crash::writeWav (wav, 9600, 7));

    ProgramRun run (user);
    const auto window = run.waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << "the main window never showed; " << run.output();
    WindowLayout layout (window.bounds);
    ASSERT_TRUE (run.showAnew());
    // The save after a start.
    ASSERT_TRUE (run.waitUntil ([&] { return user.modelFile().existsAsFile(); }));

    ASSERT_NO_FATAL_FAILURE (selectTheFirstEntryInMusic (run, layout));

    // The drag begun with one move of a few pixels towards the pad, past the tree's threshold:
    // its image, a window of its own beside the main one, shows once the program has read that
    // move. No later move has been read when the program stops: JUCE's look for a drag out to
    // another program, made once, comes on the first of them, after the release.
    const auto from = layout.userTreeRow (userTreeFirstInMusicRow).getCentre();
    const auto to = layout.pad (padDroppedOn).getCentre();
    const auto begun = from + ((to - from).toFloat() * (10.0f / (float)from.getDistanceFrom (to))).roundToInt();
    const auto pointer = window.bounds.getPosition() + begun;
    ASSERT_TRUE (run.pressMouse (from));
    ASSERT_TRUE (run.moveMouse (pointer));
    const auto dragImage = run.waitForWindow ([&] (const ProgramWindow& w) { return w.id != window.id; });
    ASSERT_TRUE (dragImage.isValid()) << "the drag never began: no drag image; windows:\n"
                                      << run.describeWindows();

    {
        // The rest of the way and the release queue up while the program is stopped; it reads
        // them all at once when it goes on, long after the hand has let go.
        StoppedProgram stopped (run.pid());
        ASSERT_TRUE (stopped.isStopped());
        ASSERT_TRUE (run.moveMouseInSteps (begun, to));
        ASSERT_TRUE (run.releaseMouse());
    }

    EXPECT_TRUE (run.waitUntil (
        [&]
        {
            return slotOf (readJson (user.modelFile()), 0, padDroppedOn)[slotkeys::fileName].toString().isNotEmpty();
        }))
        << "the WAV never reached pad B: " << describeSlotRows (run, layout);
    run.screenshot ("program-late-drop-after");

    expectCleanEnd (run);
}
} // namespace
