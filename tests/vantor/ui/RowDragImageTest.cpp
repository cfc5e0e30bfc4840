#include "vantor/ui/RowDragImage.h"

#include <gtest/gtest.h>

namespace
{
// A snapshot as JUCE's list box makes one: the row drawn at 60 % into a transparent image,
// nothing around it, at twice the list's scale.
juce::ScaledImage rowSnapshot (juce::Colour rowColour)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    g.setColour (rowColour.withMultipliedAlpha (0.6f));
    g.fillRect (8, 4, 24, 12);
    return {image, 2.0f};
}
} // namespace

// Whatever lies beneath the drag window (black, white, the desktop), every pixel of the image is
// opaque: the gaps around the row are the table's background and the row is faded into it.
TEST (RowDragImage, RowsAreLaidOpaquelyOntoTheTableBackground)
{
    juce::ListBox table;
    const juce::Colour background (0xff232323);
    const juce::Colour row (0xffff5f1e);
    table.setColour (juce::ListBox::backgroundColourId, background);

    const auto result = vantor::ui::RowDragImage::onTableBackground (rowSnapshot (row), table);
    const auto& image = result.getImage();

    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (40, 20));
    EXPECT_EQ (result.getScale(), 2.0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;

    EXPECT_EQ (image.getPixelAt (1, 1), background);
    const auto faded = image.getPixelAt (20, 10);
    const auto expected = background.interpolatedWith (row, 0.6f);
    EXPECT_NEAR (faded.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (faded.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (faded.getBlue(), expected.getBlue(), 2);
}

// A list without rows on screen gives no snapshot; no image is made from nothing.
TEST (RowDragImage, EmptySnapshotStaysEmpty)
{
    juce::ListBox table;
    EXPECT_TRUE (vantor::ui::RowDragImage::onTableBackground ({}, table).getImage().isNull());
}
