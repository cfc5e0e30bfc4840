#include "support/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace glorvak::test
{
namespace
{
struct ScreenDisplayCloser
{
    void operator() (::Display* display) const { XCloseDisplay (display); }
};

struct ScreenImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};

/** The place of a colour's bits in a pixel, as the visual's mask gives it, scaled to 8 bits. */
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;

    while (((mask >> shift) & 1) == 0)
        ++shift;

    const auto bits = mask >> shift;
    return (juce::uint8) (((pixel >> shift) & bits) * 255 / bits);
}
} // namespace

juce::Image grabScreen (juce::Rectangle<int> area)
{
    const std::unique_ptr<::Display, ScreenDisplayCloser> display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return {};

    const auto screen = DefaultScreen (display.get());
    const juce::Rectangle<int> whole (DisplayWidth (display.get(), screen),
                                      DisplayHeight (display.get(), screen));

    // Cut to the screen, as a capture of the screen is.
    area = area.isEmpty() ? whole : area.getIntersection (whole);

    if (area.isEmpty())
        return {};

    // The root window's image holds what every window on it shows, as the screen does.
    const std::unique_ptr<XImage, ScreenImageDestroyer> pixels (
        XGetImage (display.get(), RootWindow (display.get(), screen), area.getX(), area.getY(),
                   (unsigned int)area.getWidth(), (unsigned int)area.getHeight(), AllPlanes, ZPixmap));

    if (pixels == nullptr)
        return {};

    const auto* visual = DefaultVisual (display.get(), screen);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    // Xvfb's 24-bit screen keeps each pixel in 32 bits, as the processor reads them.
    const auto wordsInProcessorOrder =
        pixels->bits_per_pixel == 32 && pixels->byte_order == LSBFirst && !juce::ByteOrder::isBigEndian();

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = wordsInProcessorOrder
                                   ? (unsigned long)reinterpret_cast<const juce::uint32*> (
                                         pixels->data + (size_t)y * (size_t)pixels->bytes_per_line)[x]
                                   : XGetPixel (pixels.get(), x, y);
            data.setPixelColour (x, y,
                                 juce::Colour (channel (pixel, visual->red_mask),
                                               channel (pixel, visual->green_mask),
                                               channel (pixel, visual->blue_mask)));
        }

    return image;
}
} // namespace glorvak::test
