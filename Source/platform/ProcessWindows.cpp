#include "platform/ProcessWindows.h"

#include "platform/JuceXDisplay.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <unistd.h>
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

bool keepWindowBetween (unsigned long window, unsigned long lower, unsigned long upper)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* display = displayOfJuce();

    if (display == nullptr || window == 0 || lower == 0 || upper == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto bottomFirst = readLongs (display, DefaultRootWindow (display),
                                        XInternAtom (display, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW);
    const auto placeOf = [&bottomFirst] (unsigned long wanted)
    { return std::find (bottomFirst.begin(), bottomFirst.end(), wanted) - bottomFirst.begin(); };
    const auto size = (std::ptrdiff_t)bottomFirst.size();
    const auto place = placeOf (window), lowerPlace = placeOf (lower);

    if (place == size || lowerPlace == size || placeOf (upper) == size || place > lowerPlace)
        return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window)window;
    event.xclient.message_type = XInternAtom (display, "_NET_RESTACK_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager, as activateWindowOfProcess asks
    event.xclient.data.l[1] = (long)lower;
    event.xclient.data.l[2] = Above;
    XSendEvent (display, DefaultRootWindow (display), False,
                SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (display);
    return true;
}

//==============================================================================
namespace
{
/** Startup ids the program hands out: its process, a count and a random part, so that no other
    program's announcement matches. No "_TIME" in it: GTK would read a user time from it. */
juce::String newStartupId()
{
    static std::atomic<int> count{0};
    return "GLORVAK-" + juce::String (getpid()) + "-" + juce::String (++count) + "-" +
           juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
}
} // namespace

/** The connection of its own, which selects the root window's property changes: X sends the
    startup messages to the root with that mask. A message comes in pieces of 20 bytes, the
    first of type _NET_STARTUP_INFO_BEGIN, up to a zero byte; pieces of several senders may mix,
    so they are gathered by the window each names. */
class FirstWindowAnnouncement::Listener
{
public:
    explicit Listener (::Display* displayToUse)
        : display (displayToUse)
        , begin (XInternAtom (display, "_NET_STARTUP_INFO_BEGIN", False))
        , more (XInternAtom (display, "_NET_STARTUP_INFO", False))
    {
        XSelectInput (display, DefaultRootWindow (display), PropertyChangeMask);
        XSync (display, False); // listening before the program that announces starts
    }

    ~Listener() { XCloseDisplay (display); }

    bool heard (const juce::String& startupId)
    {
        XSync (display, False); // what X sent so far is in the queue

        const auto wanted = ("ID=" + startupId).toStdString();
        auto found = false;

        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type != ClientMessage || event.xclient.format != 8 ||
                (event.xclient.message_type != begin && event.xclient.message_type != more))
                continue;

            const auto sender = event.xclient.window;

            if (event.xclient.message_type == begin)
                pieces[sender].clear();
            else if (pieces.find (sender) == pieces.end())
                continue; // the rest of a message whose start came before this listened

            auto& message = pieces[sender];
            const auto* bytes = event.xclient.data.b;
            const auto* end = std::find (bytes, bytes + 20, '\0');
            message.append (bytes, end);

            if (end != bytes + 20)
            {
                found = found || isAnnouncementOf (message, wanted);
                pieces.erase (sender);
            }
            else if (message.size() > maxMessageBytes || pieces.size() > maxSenders)
            {
                pieces.clear(); // no message of the desktop's is that long: not one to wait for
            }
        }

        return found;
    }

private:
    /** "remove: ID=<id>", the id among the message's other keys. A value may be quoted, and a
        backslash takes the character after it as it is (GTK quotes every value). */
    static bool isAnnouncementOf (const std::string& message, const std::string& wantedKey)
    {
        const std::string type ("remove:");

        if (message.compare (0, type.size(), type) != 0)
            return false;

        std::string key;
        auto quoted = false;

        for (size_t i = type.size(); i <= message.size(); ++i)
        {
            if (i == message.size() || (message[i] == ' ' && !quoted))
            {
                if (key == wantedKey)
                    return true;

                key.clear();
            }
            else if (message[i] == '"')
                quoted = !quoted;
            else if (message[i] == '\\' && i + 1 < message.size())
                key += message[++i];
            else
                key += message[i];
        }

        return false;
    }

    static constexpr size_t maxMessageBytes = 4096;
    static constexpr size_t maxSenders = 64;

    ::Display* const display;
    const ::Atom begin, more;
    std::map<::Window, std::string> pieces;
};

FirstWindowAnnouncement::FirstWindowAnnouncement()
    : startupId (newStartupId())
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* juceDisplay = displayOfJuce())
        if (auto* own = XOpenDisplay (DisplayString (juceDisplay)))
            listener = std::make_unique<Listener> (own);
}

FirstWindowAnnouncement::~FirstWindowAnnouncement() = default;

bool FirstWindowAnnouncement::hasCome()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!come && listener != nullptr)
        come = listener->heard (startupId);

    return come;
}
} // namespace platform
