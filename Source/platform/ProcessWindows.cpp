#include "platform/ProcessWindows.h"

#include "platform/JuceXDisplay.h"

#include <X11/Xatom.h>

#include <vector>

namespace platform
{
namespace
{
/** The CARDINAL or WINDOW list of a window's property, empty where there is none. */
std::vector<unsigned long> readLongs (::Display* display, ::Window window, ::Atom property, ::Atom type)
{
    ::Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;

    if (XGetWindowProperty (display, window, property, 0, 4096, False, type, &actualType, &format, &count,
                            &remaining, &data) == Success &&
        data != nullptr)
    {
        // Xlib hands 32-bit items out as longs.
        if (actualType == type && format == 32)
        {
            const auto* items = reinterpret_cast<const unsigned long*> (data);
            values.assign (items, items + count);
        }

        XFree (data);
    }

    return values;
}
} // namespace

unsigned long windowOfProcess (pid_t process)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* display = displayOfJuce();

    if (display == nullptr || process <= 0)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    const auto clients = readLongs (display, DefaultRootWindow (display),
                                    XInternAtom (display, "_NET_CLIENT_LIST", False), XA_WINDOW);

    for (const auto window : clients)
        if (const auto pids = readLongs (display, (::Window)window, pidAtom, XA_CARDINAL);
            !pids.empty() && (pid_t)pids.front() == process)
            return window;

    return 0;
}

bool activateWindowOfProcess (pid_t process)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto window = (::Window)windowOfProcess (process);

    if (window == 0)
        return false;

    auto* display = displayOfJuce();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: the user's own request
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, DefaultRootWindow (display), False,
                SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (display);
    return true;
}
} // namespace platform
