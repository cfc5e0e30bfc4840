// The program on a machine where no audio output opens (ALSA's default names a sound card that
// is not there, as on the machines the tests run on): a pad pressed with its key or clicked, and
// the SLOT editor's play button, stay at rest, and the message bar says why nothing is heard.
// Each road is tried on a fresh start, where it is the first attempt: the message is said once.
// Screenshots of the message go to $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"
#include "support/TestAudioOutput.h"
#include "vantor/slot_detail/SlotDetailView.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;

// What a user does to hear a SLOT, and where the play state would show.
struct PlayRoad
{
    const char* name;
    // Inside the main window, from the layout.
    std::function<juce::Rectangle<int> (WindowLayout&)> target;
    // A click on the target's centre, or these keys.
    const char* keys;
};

const PlayRoad playRoads[] = {
    {"pad A by its key", [] (WindowLayout& layout) { return layout.pad (0); }, "z"},
    {"pad B by a click", [] (WindowLayout& layout) { return layout.pad (1); }, nullptr},
    {"the SLOT editor's play button",
     [] (WindowLayout& layout)
     { return layout.boundsOf (layout.view().getSlotDetailView().getPlayButton()); },
     nullptr},
};

class ProgramWithoutSound : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();

        if (IsSkipped())
            return;

        useAlsaOutput (AlsaOutput::none, user.home());

        // Every SLOT holds a sample of 3 s, so that every pad and the editor can play; A and B
        // play one shot.
        ASSERT_TRUE (writeFilledDataFolder (user, 0, 3.0));
    }

    /** Whether a capture shows the control otherwise than at rest: a pixel that changed by more
        than a shade. A control painted again alone (a pad flashes when its key clicks it) can come
        out a shade off where the shadows of its parent meet it; a play state lights its ring or
        changes its icon, far more than that. */
    static bool differsVisibly (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return true;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

                if (std::abs (p.getRed() - q.getRed()) > 16 || std::abs (p.getGreen() - q.getGreen()) > 16 ||
                    std::abs (p.getBlue() - q.getBlue()) > 16)
                    return true;
            }

        return false;
    }
};

TEST_F (ProgramWithoutSound, APlayAttemptStaysAtRestAndTheMessageBarSaysWhy)
{
    for (const auto& road : playRoads)
    {
        SCOPED_TRACE (road.name);
        ProgramRun run (user);
        ASSERT_TRUE (run.started());
        const auto window = run.waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run.output();
        WindowLayout layout (window.bounds);
        const auto onScreen = [&] (juce::Rectangle<int> area) { return area + window.bounds.getPosition(); };
        const auto restingPoint = window.bounds.getPosition() + layout.restingPoint();
        const auto target = road.target (layout);

        // At rest, with the mouse where it highlights nothing.
        ASSERT_TRUE (run.activate());
        ASSERT_TRUE (run.moveMouse (restingPoint));
        const auto atRest = waitForSteadyCapture (run, [&] { return capture (onScreen (target)); });
        ASSERT_TRUE (atRest.isValid()) << run.output();

        // The message shows while its bubble is up, a few seconds: drawn for comparison before
        // the input and looked for at once after it, as drawing it can take that long on a
        // loaded machine.
        const MessageBarExpectation noOutputMessage (run, TRANS ("No audio output is available."));

        if (road.keys != nullptr)
            ASSERT_TRUE (run.key (road.keys));
        else
            ASSERT_TRUE (run.click (target.getCentre()));

        const auto messageShown = noOutputMessage.waitUntilShown (run);
        run.screenshot (juce::String ("without-sound-") + road.name);
        EXPECT_TRUE (messageShown) << messageShown;
        ASSERT_TRUE (run.moveMouse (restingPoint));

        // No play state: the target comes back to (or never left) its look at rest.
        const auto now = waitForSteadyCapture (
            run, [&] { return capture (onScreen (target)); },
            [&] (const juce::Image& image) { return !differsVisibly (image, atRest); });
        EXPECT_TRUE (now.isValid()) << describeDifference (atRest, capture (onScreen (target)));

        expectCleanEnd (run);
    }
}
} // namespace
