/*
 * Answers the window tests' questions through one Xlib connection shared by the whole program.
 * Each public function hands a lambda to ask, which holds the connection's mutex and runs the
 * lambda on the display. When no display opened, ask returns the default answer instead. Helpers
 * read window properties, walk the window tree and copy root-window pixels into a JUCE image.
 * Window ids go out as decimal strings and are parsed back to ids on the way in.
 */
#include "support/XServerQueries.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

namespace glorvak::test::xserver
{
namespace
{
/** The test program's own connection, opened on first use and kept until the program ends; the
    lock makes the calls of different threads take turns on it. */
class Connection
{
public:
    // A function-local static: it is made once, on the first call, and destroyed at program exit.
    static Connection& get()
    {
        static Connection connection;
        return connection;
    }

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    std::mutex lock;
    ::Display* display = nullptr;

private:
    Connection()
    {
        // A window asked about can go at any moment (an answer then names BadWindow, and the
        // call says it failed); Xlib's own handler would end the program on it.
        installErrorHandler();
        // Null when no server answers; every question then gets its default answer.
        display = XOpenDisplay (nullptr);
        // Set only after XOpenDisplay returns. Errors raised during the open find ownDisplay still
        // null and go to the previous handler.
        ownDisplay = display;
    }

    // Read by the error handler, which may run while the connection is being made.
    static inline std::atomic<::Display*> ownDisplay{nullptr};

    static void installErrorHandler()
    {
        // Static so that the captureless lambda, which must convert to a function pointer, can
        // still reach it.
        static XErrorHandler previous = nullptr;
        previous = XSetErrorHandler (
            [] (::Display* errorDisplay, XErrorEvent* error)
            {
                // Errors on this connection are dropped. Errors on other connections go to the
                // handler set before, or are dropped when that was null.
                if (errorDisplay == ownDisplay.load() || previous == nullptr)
                    return 0;

                return previous (errorDisplay, error);
            });
    }
};

/** Runs a question with the connection held; its default answer without a display. */
template <typename Answer, typename Question>
Answer ask (Question&& question, Answer withoutDisplay = {})
{
    auto& connection = Connection::get();
    const std::scoped_lock held (connection.lock);
    // The lock spans the whole question, so another thread's question waits until this one ends.
    return connection.display != nullptr ? question (connection.display) : withoutDisplay;
}

::Window windowFromId (const juce::String& id)
{
    // A non-numeric id yields 0, which viewableBoundsOf and nameOf answer with nothing.
    return (::Window)id.getLargeIntValue();
}

struct ImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};

struct PropertyFreer
{
    void operator() (unsigned char* data) const { XFree (data); }
};

/** A window property's items as they came (8, 16 or 32 bits each; 32-bit items are longs). */
struct Property
{
    std::unique_ptr<unsigned char, PropertyFreer> data;
    unsigned long items = 0;
    int format = 0;
};

Property readProperty (::Display* display, ::Window window, Atom name, Atom type)
{
    Atom typeFound = None;
    int format = 0;
    unsigned long items = 0, bytesLeft = 0;
    unsigned char* data = nullptr;

    // Offset and length are in 32-bit units, and the property is not deleted. Callers check data,
    // items and format because a missing or mismatched property can still return Success.
    if (XGetWindowProperty (display, window, name, 0, 1 << 16, False, type, &typeFound, &format, &items,
                            &bytesLeft, &data) != Success)
        return {};

    // PropertyFreer passes the data to XFree when the Property goes.
    return {std::unique_ptr<unsigned char, PropertyFreer> (data), items, format};
}

std::optional<long> firstCardinal (::Display* display, ::Window window, Atom name, Atom type)
{
    const auto property = readProperty (display, window, name, type);

    // An absent, empty or non-32-bit property gives no value.
    if (property.data == nullptr || property.items == 0 || property.format != 32)
        return std::nullopt;

    // Xlib hands back format-32 items as longs, whatever the size of long.
    return *reinterpret_cast<const long*> (property.data.get());
}

bool isViewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

/** The windows below a parent that match, each level of the tree before the next, as xdotool's
    search walks it. */
void collectMatching (::Display* display, ::Window parent, const std::function<bool (::Window)>& matches,
                      std::vector<juce::String>& found)
{
    ::Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
        return;

    // XQueryTree's list must go back to XFree, so PropertyFreer is reused for it.
    const std::unique_ptr<unsigned char, PropertyFreer> freeChildren ((unsigned char*)children);

    // XQueryTree lists children bottom of the stack first. Every sibling is checked before any
    // sibling's subtree is walked.
    for (unsigned int i = 0; i < count; ++i)
        if (matches (children[i]))
            found.push_back (juce::String ((juce::int64)children[i]));

    for (unsigned int i = 0; i < count; ++i)
        collectMatching (display, children[i], matches, found);
}
} // namespace

std::vector<juce::String> viewableWindowsOf (pid_t processId)
{
    return ask<std::vector<juce::String>> (
        [processId] (::Display* display)
        {
            const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
            std::vector<juce::String> found;
            collectMatching (
                display, DefaultRootWindow (display),
                [&] (::Window window)
                {
                    // An empty optional never equals a pid, so windows without _NET_WM_PID fall
                    // out here. Viewability is asked only of windows that match.
                    return firstCardinal (display, window, pidAtom, XA_CARDINAL) == (long)processId &&
                           isViewable (display, window);
                },
                found);
            return found;
        });
}

std::optional<juce::Rectangle<int>> viewableBoundsOf (const juce::String& windowId)
{
    return ask<std::optional<juce::Rectangle<int>>> (
        [window = windowFromId (windowId)] (::Display* display) -> std::optional<juce::Rectangle<int>>
        {
            XWindowAttributes attributes;

            // A window that has gone fails XGetWindowAttributes (the error handler above drops the
            // BadWindow). A window that is unmapped or has an unmapped ancestor is not IsViewable.
            if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 ||
                attributes.map_state != IsViewable)
                return std::nullopt;

            int x = 0, y = 0;
            ::Window child = 0;

            // Translating (-border, -border) gives the outer corner of the border on the root. For
            // example, a window whose inside starts at 100,50 with a 2-pixel border reports 98,48.
            if (XTranslateCoordinates (display, window, attributes.root, -attributes.border_width,
                                       -attributes.border_width, &x, &y, &child) == 0)
                return std::nullopt;

            return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
        });
}

juce::String nameOf (const juce::String& windowId)
{
    return ask<juce::String> (
        [window = windowFromId (windowId)] (::Display* display)
        {
            if (window == 0)
                return juce::String();

            // _NET_WM_NAME is tried first. Only 8-bit data counts, decoded as UTF-8 with its item
            // count as the byte length.
            for (const auto* name : {"_NET_WM_NAME", "WM_NAME"})
                if (const auto property =
                        readProperty (display, window, XInternAtom (display, name, False), AnyPropertyType);
                    property.data != nullptr && property.items > 0 && property.format == 8)
                    return juce::String::fromUTF8 ((const char*)property.data.get(), (int)property.items);

            return juce::String();
        });
}

std::optional<juce::Point<int>> pointerPosition()
{
    return ask<std::optional<juce::Point<int>>> (
        [] (::Display* display) -> std::optional<juce::Point<int>>
        {
            ::Window root = 0, child = 0;
            int x = 0, y = 0, inChildX = 0, inChildY = 0;
            unsigned int buttons = 0;

            // XQueryPointer returns False when the pointer is on another screen than this root's.
            if (!XQueryPointer (display, DefaultRootWindow (display), &root, &child, &x, &y, &inChildX,
                                &inChildY, &buttons))
                return std::nullopt;

            return juce::Point<int> (x, y);
        });
}

juce::Image screenImage (juce::Rectangle<int> area)
{
    return ask<juce::Image> (
        [area] (::Display* display)
        {
            const auto screen = DefaultScreen (display);
            // The area is cut to a rectangle at 0,0 of the screen's size. For example,
            // (-10,-10,50,50) on a 1920 x 1080 screen becomes (0,0,40,40).
            const auto onScreen =
                area.getIntersection ({DisplayWidth (display, screen), DisplayHeight (display, screen)});

            if (onScreen.isEmpty())
                return juce::Image();

            const std::unique_ptr<XImage, ImageDestroyer> pixels (XGetImage (
                display, RootWindow (display, screen), onScreen.getX(), onScreen.getY(),
                (unsigned int)onScreen.getWidth(), (unsigned int)onScreen.getHeight(), AllPlanes, ZPixmap));

            // Xvfb's screen of depth 24 keeps a pixel in 32 bits, 0x00RRGGBB, in the processor's
            // order; any other layout is not what the window tests run on.
            const auto* visual = DefaultVisual (display, screen);

            // A failed read or any other pixel layout gives an invalid image, not an image with
            // wrong colours.
            if (pixels == nullptr || pixels->bits_per_pixel != 32 || pixels->byte_order != LSBFirst ||
                juce::ByteOrder::isBigEndian() || visual->red_mask != 0xff0000 ||
                visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
                return juce::Image();

            juce::Image image (juce::Image::RGB, onScreen.getWidth(), onScreen.getHeight(), false);
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < onScreen.getHeight(); ++y)
            {
                // Rows start bytes_per_line apart in the XImage, which can be more than four bytes
                // per pixel of width.
                const auto* row = reinterpret_cast<const juce::uint8*> (pixels->data) +
                                  (size_t)y * (size_t)pixels->bytes_per_line;
                auto* line = data.getLinePointer (y);

                // Blue, green and red come first in both, each pixel of the image in 3 bytes.
                for (int x = 0; x < onScreen.getWidth(); ++x)
                    std::memcpy (line + (size_t)x * (size_t)data.pixelStride, row + (size_t)x * 4, 3);
            }

            return image;
        });
}

juce::String activeWindow()
{
    return ask<juce::String> (
        [] (::Display* display)
        {
            const auto active = firstCardinal (display, DefaultRootWindow (display),
                                               XInternAtom (display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW);
            // No value and a zero id both mean no active window, and give an empty string.
            return active.has_value() && *active != 0 ? juce::String ((juce::int64)*active) : juce::String();
        });
}
} // namespace glorvak::test::xserver
