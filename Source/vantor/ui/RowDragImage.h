#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::ui
{
/** The image that follows the pointer while a row of one of the program's tables is dragged.

    JUCE draws the dragged rows at 60 % opacity and leaves the rest of the image transparent,
    for a window the desktop blends with what lies beneath. Without a compositing window
    manager (a plain X11 desktop) the drag window is opaque and nothing blends: the transparent
    and half-transparent pixels land on whatever the window's buffer held, so the rows came out
    as a dark or a pale rectangle. Here the rows are laid onto the table's own background
    first: every pixel is then opaque, and the image shows the rows as the table does, faded
    into it, on any desktop.

    Threads: message thread only. */
struct RowDragImage
{
    /** The table's snapshot of the rows (ListBox::createSnapshotOfRows), laid onto its
        background colour. */
    static juce::ScaledImage onTableBackground (const juce::ScaledImage& rows, const juce::ListBox& table);
};
} // namespace vantor::ui
