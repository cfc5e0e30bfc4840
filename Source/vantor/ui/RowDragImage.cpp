/*
 * Lays a row snapshot onto the table's background so the drag image has no transparent pixels,
 * keeping the snapshot's scale.
 */
#include "vantor/ui/RowDragImage.h"

namespace vantor::ui
{
juce::ScaledImage RowDragImage::onTableBackground (const juce::ScaledImage& rows, const juce::ListBox& table)
{
    const auto& image = rows.getImage();

    if (image.isNull())
        return rows;

    juce::Image opaque (juce::Image::ARGB, image.getWidth(), image.getHeight(), false);
    juce::Graphics g (opaque);
    // Full alpha, so a translucent background colour leaves nothing see-through.
    g.fillAll (table.findColour (juce::ListBox::backgroundColourId).withAlpha (1.0f));
    g.drawImageAt (image, 0, 0);
    return {opaque, rows.getScale()};
}
} // namespace vantor::ui
