// A row of the SLOT table and of the BANK table dragged in the main window, as a user drags it:
// the image that follows the pointer is the row as its table shows it, not a dark rectangle.
// Screenshots of the drags go to $GLORVAK_SCREENSHOTS when it is set.

#include "program/ProgramSteps.h"
#include "support/XServerQueries.h"

#include <gtest/gtest.h>

namespace
{
using namespace glorvak::test;

/** Brightness of a capture: its summed pixel brightness, and its brightest pixel (0 to 1). */
struct Brightness
{
    double sum = 0;
    float brightest = 0;
};

Brightness brightnessOf (const juce::Image& image)
{
    Brightness result;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto b = image.getPixelAt (x, y).getPerceivedBrightness();
            result.sum += b;
            result.brightest = juce::jmax (result.brightest, b);
        }

    return result;
}

/** True when the drag image shows the row: JUCE draws it at 60 % opacity, so it keeps a good
    part of the row's light (a dark rectangle keeps none), and its text stays readable. */
bool showsTheRow (const juce::Image& dragImage, const juce::Image& row)
{
    const auto image = brightnessOf (dragImage);
    const auto shown = brightnessOf (row);
    return shown.sum > 0 && image.sum >= 0.35 * shown.sum && image.brightest >= 0.4f;
}

bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Where the table shows its own background within the row (the gaps around the SLOT row's
    rounded box, lines in its background colour), the drag image shows that background too:
    nothing of the row is drawn there, and a drag window that is not blended with the desktop
    showed black or white there instead. Returns the share of such places that differ (0 when
    there are none, as in a row that fills itself wholly). */
double shareOffTheBackground (const juce::Image& dragImage, const juce::Image& row, juce::Colour background)
{
    int places = 0, differing = 0;

    for (int y = 0; y < juce::jmin (dragImage.getHeight(), row.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (dragImage.getWidth(), row.getWidth()); ++x)
            if (isNear (row.getPixelAt (x, y), background, 4))
            {
                ++places;
                differing += isNear (dragImage.getPixelAt (x, y), background, 12) ? 0 : 1;
            }

    return places == 0 ? 0.0 : differing / (double)places;
}

juce::String describe (const juce::Image& dragImage, const juce::Image& row)
{
    const auto image = brightnessOf (dragImage);
    const auto shown = brightnessOf (row);
    return "drag image " + juce::String (dragImage.getWidth()) + "x" + juce::String (dragImage.getHeight()) +
           ", brightness " + juce::String (image.sum, 1) + " (brightest " +
           juce::String (image.brightest, 2) + "); the row " + juce::String (row.getWidth()) + "x" +
           juce::String (row.getHeight()) + ", brightness " + juce::String (shown.sum, 1);
}

struct DraggedTable
{
    const char* name;
    juce::ListBox& (*table) (WindowLayout&);
    juce::Rectangle<int> (WindowLayout::*rowBounds) (int);
    juce::Point<int> (WindowLayout::*rowCentre) (int);
};

const DraggedTable draggedTables[] = {
    {"SLOT", [] (WindowLayout& l) -> juce::ListBox& { return l.view().getSlotView().getTable(); },
     &WindowLayout::slotRowBounds, &WindowLayout::slotRowCentre},
    {"BANK", [] (WindowLayout& l) -> juce::ListBox& { return l.view().getBankView().getTable(); },
     &WindowLayout::bankRowBounds, &WindowLayout::bankRowCentre},
};
} // namespace

TEST_F (ProgramTest, DraggedRowShowsItselfUnderThePointer)
{
    // SLOTs with audio, as the rows a user drags hold.
    ASSERT_TRUE (writeFilledDataFolder (user, 0));

    ProgramRun run (user);
    const auto window = run.waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << run.output();
    WindowLayout layout (window.bounds);
    ASSERT_TRUE (run.activate());

    for (const auto& table : draggedTables)
    {
        SCOPED_TRACE (table.name);
        const auto from = (layout.*table.rowCentre) (0);
        const auto to = (layout.*table.rowCentre) (2);
        const auto pointer = window.bounds.getPosition() + to;

        // The row selected, as a press on it leaves it: what the drag image must show.
        ASSERT_TRUE (run.click (from));
        const auto row = (layout.*table.rowBounds) (0) + window.bounds.getPosition();
        juce::Image shown;
        ASSERT_TRUE (run.waitUntil (
            [&]
            {
                shown = quickCapture (row);
                return shown.isValid() && brightnessOf (shown).brightest >= 0.5f;
            }))
            << "the row shows its name";

        ASSERT_TRUE (run.pressMouse (from));
        ASSERT_TRUE (run.moveMouseInSteps (from, to));

        // The drag image is a window of its own that follows the pointer.
        const auto dragImage = run.waitForWindow (
            [&] (const ProgramWindow& w) { return w.id != window.id && w.bounds.contains (pointer); });
        ASSERT_TRUE (dragImage.isValid()) << "a drag image under the pointer";

        // Compared once it has painted; a dark rectangle never comes to show the row. The row
        // stays in the table during the drag: both are captured at the same moment, in the same
        // state of selection and focus.
        const auto background = table.table (layout).findColour (juce::ListBox::backgroundColourId);
        // Where the image is now: it was found as soon as it held the pointer, and may have
        // been on its way to its place under it then.
        const auto imageBounds = [&]
        { return xserver::viewableBoundsOf (dragImage.id).value_or (dragImage.bounds); };
        juce::Image seen, rowNow;
        const auto showsRow = run.waitUntil (
            [&]
            {
                seen = quickCapture (imageBounds());
                rowNow = quickCapture (row);
                return seen.isValid() && rowNow.isValid() && showsTheRow (seen, shown) &&
                       shareOffTheBackground (seen, rowNow, background) <= 0.1;
            });
        run.screenshot (juce::String ("program-") + table.name + "-row-drag-image");
        EXPECT_TRUE (showsRow) << describe (seen, shown) << "; share off the table's background "
                               << shareOffTheBackground (seen, rowNow, background);

        ASSERT_TRUE (run.releaseMouse());
        ASSERT_TRUE (run.waitUntil ([&] { return !ProgramRun::isShown (dragImage); })) << "the drag ends";
    }

    expectCleanEnd (run);
}
