// One user's whole journey through the real program, started as its own process under X and
// driven only from outside, as a person would: a WAV and an MP3 dragged from another program onto
// two pads, a range trimmed with the mouse, the BANK named and stored in the collection, exported
// to a folder standing for a removable volume, the program quit and started again.
//
// What the program holds is read from its data folder ("model.json", "bankcollection.json") and
// from the volume; what it shows from captures of the screen. Where to click comes from a main
// component built in this process at the window's size: the same code lays it out as in the
// program, so no position is written down twice. Screenshots of each step go to
// $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"
#include "support/DialogLayout.h"
#include "support/EncodedAudioFixtures.h"
#include "support/MessagePump.h"
#include "support/PcmFileBuilder.h"
#include "support/ScratchFolder.h"
#include "support/XdoTool.h"
#include "vantor/dataset/BankJsonKeys.h"
#include "vantor/dataset/ModelJsonKeys.h"
#include "vantor/dataset/SlotJsonKeys.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace glorvak::test;

// Waits are for conditions; these only bound a wait that would otherwise never end.
constexpr int slowStepMs = 120000;

//==============================================================================
// The sources a user drags in: a short stereo WAV and a stereo MP3 of another rate.
juce::File writeWavSource (const juce::File& file)
{
    constexpr int frames = 72000; // 1.5 s at 48 kHz
    const auto pcm = testfixtures::makeTestPcm (2, frames, 24);
    PcmSamples interleaved;
    interleaved.reserve ((size_t)frames * 2);

    for (int i = 0; i < frames; ++i)
        for (const auto& channel : pcm)
            interleaved.push_back (channel[(size_t)i]);

    writeBytes (file, PcmFileBuilder::wav (PcmFormat{48000, 2, 24}, interleaved));
    return file;
}

juce::File writeMp3Source (const juce::File& file)
{
    const auto bytes =
        testfixtures::encodeMpegAudio ("libmp3lame", testfixtures::makeTestPcm (2, 88200, 16), 44100, 128000);
    if (bytes.isEmpty())
        return {};

    writeBytes (file, bytes);
    return file;
}

//==============================================================================
/** Pixels of the waveform's colour: the waveform is drawn, not only its black background. */
int countWavePixels (const juce::Image& image)
{
    const juce::Colour wave (0xffdf8a20);
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (std::abs (c.getRed() - wave.getRed()) < 24 &&
                std::abs (c.getGreen() - wave.getGreen()) < 24 &&
                std::abs (c.getBlue() - wave.getBlue()) < 24)
                ++count;
        }

    return count;
}

//==============================================================================
class ProgramJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = whyProgramCannotRun(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        wavSource = writeWavSource (sources.child ("Journey kick.wav"));
        mp3Source = writeMp3Source (sources.child ("Journey loop.mp3"));

        if (mp3Source == juce::File())
            GTEST_SKIP() << "this FFmpeg has no MP3 encoder (libmp3lame) to make the MP3";

        drive = user.addRemovableVolume ("GLORVAK");
    }

    /** Starts the program and waits for its main window; the layout follows its size. */
    void start()
    {
        run = std::make_unique<ProgramRun> (user);
        ASSERT_TRUE (run->started());
        window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        // The mouse rests where it hides nothing that is compared.
        ASSERT_TRUE (run->moveMouse (onScreen (layout->restingPoint())));
    }

    /** Closes the window as a user does; the program ends cleanly. */
    void quit()
    {
        expectCleanEnd (*run);
        run.reset();
    }

    juce::Point<int> onScreen (juce::Point<int> inWindow) const
    {
        return window.bounds.getPosition() + inWindow;
    }

    juce::Image captureInWindow (juce::Rectangle<int> area) const
    {
        return capture (area.translated (window.bounds.getX(), window.bounds.getY()));
    }

    juce::Image captureWaveform() const { return captureInWindow (layout->waveform()); }

    /** Gives the BANK table the keyboard focus by a click on the number of its selected first
        row, which then shows in the focused colour, bright where the unfocused one is dark; the
        mouse then rests again. */
    void focusBankTable()
    {
        const auto background = layout->bankRowBackground (0);
        ASSERT_TRUE (run->clickOnScreenUntil (
            onScreen (layout->bankRowNumberCentre (0)),
            [&]
            {
                const auto pixel = captureInWindow ({background.x, background.y, 1, 1});
                return pixel.isValid() && pixel.getPixelAt (0, 0).getBrightness() > 0.75f;
            }))
            << "the BANK table has the focus";
        ASSERT_TRUE (run->moveMouse (onScreen (layout->restingPoint())));
    }

    /** Waits until the file's JSON satisfies the condition (the program saves a few seconds after
        a change). */
    static bool waitForJson (const juce::File& file, const std::function<bool (const juce::var&)>& condition)
    {
        return pumpMessagesUntil ([&] { return condition (readJson (file)); }, slowStepMs);
    }

    /** Drags files from another program onto a pad, as from a file manager. */
    void dropFiles (const juce::StringArray& files, juce::Rectangle<int> pad)
    {
        ASSERT_NO_FATAL_FAILURE (fileManager.dropOnPad (*run, *layout, files, padIndexOf (*layout, pad)));
    }

    /** Waits until the waveform area shows a drawn waveform (unlike `other` when given) that has
        stopped changing, and returns its capture; an invalid image on time-out. */
    juce::Image waitForSteadyWaveform (const juce::Image& other = {})
    {
        return waitForSteadyCapture (
            *run, [this] { return captureWaveform(); },
            [&other] (const juce::Image& now) {
                return countWavePixels (now) > 500 &&
                       (!other.isValid() || differingShare (now, other) > 0.05);
            });
    }

    /** Waits for a window of the program that satisfies the condition (a dialog) and gives it
        the keyboard. */
    ProgramWindow waitForDialog (const std::function<bool (const ProgramWindow&)>& condition)
    {
        auto found = run->waitForWindow (condition);

        if (found.isValid())
            runProgram ({"xdotool", "windowactivate", "--sync", found.id});

        return found;
    }

    ScratchFolder sources;
    FileManagerStandIn fileManager;
    ProgramUser user;
    juce::File wavSource, mp3Source, drive;
    std::unique_ptr<ProgramRun> run;
    ProgramWindow window;
    std::unique_ptr<WindowLayout> layout;
};

TEST_F (ProgramJourney, TwoFilesOnPadsTrimmedStoredExportedAndShownAgainAfterARestart)
{
    using namespace vantor::dataset;
    const auto nameOf = [] (const juce::var& slot) { return slot[slotkeys::slotName].toString(); };
    const auto frames = [] (const juce::var& slot, const char* key) { return (juce::int64)slot[key]; };

    ASSERT_NO_FATAL_FAILURE (start());
    run->screenshot ("journey-01-empty");

    // 1. A WAV onto pad A and an MP3 onto pad B, dragged from another program. A drop selects
    //    its SLOT, whose waveform the editor shows.
    ASSERT_NO_FATAL_FAILURE (dropFiles ({wavSource.getFullPathName()}, layout->pad (0)));
    ASSERT_TRUE (waitForJson (user.modelFile(), [&] (const juce::var& m)
                              { return nameOf (slotOf (m, 0, 0)) == "Journey kick"; }))
        << "pad A holds the WAV";
    const auto wavWaveform = waitForSteadyWaveform();
    ASSERT_TRUE (wavWaveform.isValid()) << "the WAV's waveform is shown";
    run->screenshot ("journey-02-wav-on-pad-a");

    ASSERT_NO_FATAL_FAILURE (dropFiles ({mp3Source.getFullPathName()}, layout->pad (1)));
    ASSERT_TRUE (waitForJson (user.modelFile(), [&] (const juce::var& m)
                              { return nameOf (slotOf (m, 0, 1)) == "Journey loop"; }))
        << "pad B holds the MP3";
    ASSERT_TRUE (waitForSteadyWaveform (wavWaveform).isValid()) << "the MP3's waveform replaces the WAV's";
    run->screenshot ("journey-03-mp3-on-pad-b");

    // 2. Back on SLOT A, the end marker dragged to 60 % of the waveform trims the range.
    ASSERT_TRUE (run->click (layout->slotRowCentre (0)));
    ASSERT_TRUE (run->moveMouse (onScreen (layout->restingPoint())));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return differingShare (captureWaveform(), wavWaveform) < 0.01; },
                                    slowStepMs))
        << "SLOT A's waveform is shown again";
    const auto wave = layout->waveform();
    const auto markerY = wave.getY() + 40;
    ASSERT_TRUE (
        run->drag ({wave.getRight() - 2, markerY}, {wave.getX() + wave.getWidth() * 6 / 10, markerY}));
    juce::var slotA;
    ASSERT_TRUE (waitForJson (user.modelFile(),
                              [&] (const juce::var& m)
                              {
                                  slotA = slotOf (m, 0, 0);
                                  return frames (slotA, slotkeys::endSample) <
                                         frames (slotA, slotkeys::sampleNum);
                              }))
        << "the range is trimmed";
    EXPECT_EQ (frames (slotA, slotkeys::startSample), 0);
    EXPECT_NEAR ((double)frames (slotA, slotkeys::endSample) / (double)frames (slotA, slotkeys::sampleNum),
                 0.6, 0.02)
        << "the end lies where the marker was let go";
    ASSERT_TRUE (run->moveMouse (onScreen (layout->restingPoint())));
    const auto trimmedWaveform = waitForSteadyWaveform (wavWaveform);
    EXPECT_TRUE (trimmedWaveform.isValid()) << "the part cut off is shaded";
    run->screenshot ("journey-04-trimmed");

    // 3. The BANK named, then stored by dragging its row into the opened collection.
    ASSERT_TRUE (renameBank (*run, layout->bankRowCentre (0), "Journey"));
    ASSERT_TRUE (waitForJson (user.modelFile(), [] (const juce::var& m)
                              { return bankOf (m, 0)[bankkeys::bankName].toString() == "Journey"; }))
        << "the BANK is named";
    ASSERT_TRUE (openCollection (*run, *layout, user)) << "the collection is open";
    ASSERT_TRUE (run->drag (layout->bankRowCentre (0), layout->openCollectionTableCentre()));
    juce::var stored;
    ASSERT_TRUE (waitForJson (user.bankCollectionFile(),
                              [&] (const juce::var& c)
                              {
                                  stored = elementOf (c["bankcollection"], 0);
                                  return stored.isObject();
                              }))
        << "the BANK is in the collection";
    EXPECT_EQ (stored[bankkeys::bankName].toString(), "Journey");
    EXPECT_EQ (nameOf (elementOf (stored[bankkeys::slot], 0)), "Journey kick");
    EXPECT_EQ (nameOf (elementOf (stored[bankkeys::slot], 1)), "Journey loop");
    EXPECT_EQ (frames (elementOf (stored[bankkeys::slot], 0), slotkeys::endSample),
               frames (slotA, slotkeys::endSample))
        << "with the trimmed range";
    ASSERT_TRUE (run->moveMouse (onScreen (layout->restingPoint())));
    run->screenshot ("journey-05-stored");

    // 4. Exported to the volume through the EXPORT button and the drive dialog, which offers it
    //    first; then the "Completed." box.
    // The dialog is the window of its laid-out size. The program makes each dialog's window once
    // it is complete: the window manager had left dialogs put together on the screen at the size
    // of an earlier step (90 or 200 high instead of 210; a "Completed." box 58 high, with neither
    // its message nor its OK button showing), which this wait catches.
    const auto dialogLayout = layOutDriveDialog (drive.getFileName());
    ASSERT_TRUE (run->click (layout->exportButtonCentre()));
    const auto driveDialog = waitForDialog ([&] (const ProgramWindow& w)
                                            { return w.id != window.id && w.hasSize (dialogLayout.dialog); });
    if (!driveDialog.isValid())
        run->screenshot ("journey-06-no-drive-dialog");
    ASSERT_TRUE (driveDialog.isValid())
        << "the drive dialog at its laid-out size " << dialogLayout.dialog.toString() << "; the windows:\n"
        << run->describeWindows();
    run->screenshot ("journey-06-drive-dialog");
    const auto unit = drive.getChildFile ("Quorvane/GLORVAK");
    const auto settingsOnUnit = unit.getChildFile ("GLORVAKSETTINGS.json");

    // A click that reaches the dialog before it takes input is lost (now and then on a loaded
    // machine), and the dialog then simply stays: it is clicked again while it is still there.
    ASSERT_TRUE (run->clickOnScreenUntil (
        driveDialog.bounds.getPosition() + dialogLayout.button.getCentre(),
        [&] { return settingsOnUnit.existsAsFile() || !ProgramRun::isShown (driveDialog); }))
        << "the drive dialog takes the click on its button";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return settingsOnUnit.existsAsFile(); }, slowStepMs))
        << "the unit's folder is written";
    // By its own size: the progress window before it, smaller than the dialog too, may still show.
    const auto completionLayout = layOutCompletionBox (TRANS ("Export"));
    const auto completed = run->waitForWindow (
        [&] (const ProgramWindow& w)
        { return w.id != window.id && w.id != driveDialog.id && w.hasSize (completionLayout.dialog); });
    if (!completed.isValid())
        run->screenshot ("journey-07-export-not-completed");
    ASSERT_TRUE (completed.isValid()) << "the export completed; the windows:\n" << run->describeWindows();
    run->screenshot ("journey-07-export-completed");
    ASSERT_TRUE (runProgram ({"xdotool", "windowactivate", "--sync", completed.id}));
    ASSERT_TRUE (run->key ("Return"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return run->visibleWindows().size() == 1; }, slowStepMs))
        << "only the main window is left";

    // On the volume: both SLOTs' WAVs in BANK 1's folder at the unit's rate, SLOT A cut to its
    // range.
    const auto onUnit = readJson (settingsOnUnit);
    const auto exportedLength = [&] (int slot)
    {
        const auto file =
            unit.getChildFile ("01").getChildFile (slotOf (onUnit, 0, slot)[slotkeys::fileName].toString());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        EXPECT_NE (reader, nullptr) << file.getFullPathName();
        EXPECT_TRUE (reader == nullptr || reader->sampleRate == 96000.0);
        return reader != nullptr ? reader->lengthInSamples : -1;
    };
    EXPECT_EQ (nameOf (slotOf (onUnit, 0, 0)), "Journey kick");
    EXPECT_EQ (nameOf (slotOf (onUnit, 0, 1)), "Journey loop");
    EXPECT_EQ (exportedLength (0),
               frames (slotA, slotkeys::endSample) - frames (slotA, slotkeys::startSample));
    EXPECT_EQ (exportedLength (1), frames (slotOf (readJson (user.modelFile()), 0, 1), slotkeys::sampleNum));

    // What the BANK and SLOT views show now, to be shown again after the restart: in the same
    // state of the window on both sides, once they are painted. The window has the focus and
    // has just been painted whole, so that no part of the screen still shows a window that has
    // gone; and the BANK table has the keyboard focus, which a restart does not keep.
    ASSERT_TRUE (run->showAnew());
    ASSERT_NO_FATAL_FAILURE (focusBankTable());
    const juce::Rectangle<int> views[] = {layout->bankViewBounds(), layout->slotViewBounds()};
    juce::Image shown[2];

    for (int i = 0; i < 2; ++i)
    {
        shown[i] = waitForSteadyCapture (*run, [&] { return captureInWindow (views[i]); });
        ASSERT_TRUE (shown[i].isValid());
    }

    ASSERT_NO_FATAL_FAILURE (quit());

    // 5. Started again: the same state, in the files and on the screen.
    const auto modelBefore = user.modelFile().loadFileAsString();
    const auto collectionBefore = user.bankCollectionFile().loadFileAsString();
    ASSERT_NO_FATAL_FAILURE (start());
    const auto waveformAgain = waitForSteadyWaveform();
    ASSERT_TRUE (waveformAgain.isValid());
    EXPECT_LT (differingShare (waveformAgain, trimmedWaveform), 0.01) << "SLOT A, trimmed, is shown again";
    ASSERT_TRUE (run->showAnew());
    ASSERT_NO_FATAL_FAILURE (focusBankTable());

    for (int i = 0; i < 2; ++i)
    {
        juce::Image now;
        EXPECT_TRUE (pumpMessagesUntil (
            [&]
            {
                now = captureInWindow (views[i]);
                return differingShare (now, shown[i]) < 0.01;
            },
            slowStepMs))
            << (i == 0 ? "the BANK table" : "the SLOT table and pads") << " show what they showed before, at "
            << views[i].toString() << " in the window; " << describeDifference (shown[i], now)
            << "\nthe windows (the main window was at " << window.bounds.toString() << "):\n"
            << run->describeWindows();
    }

    run->screenshot ("journey-08-started-again");
    quit();
    EXPECT_EQ (user.modelFile().loadFileAsString(), modelBefore);
    EXPECT_EQ (user.bankCollectionFile().loadFileAsString(), collectionBefore);
}
} // namespace
