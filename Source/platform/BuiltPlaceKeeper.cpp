#include "platform/BuiltPlaceKeeper.h"

#include "platform/DeletedBeforeDesktop.h"
#include "platform/JuceXDisplay.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform
{
namespace
{
::Window windowOf (const juce::Component& window)
{
    return (::Window) (juce::pointer_sized_uint)window.getWindowHandle();
}

/** Whether X shows the window: mapped, and every window it lies in too (the window manager's
    frame once that is on the screen). A window with no handle counts as shown: there is no window
    manager taking it in. */
bool isShownByX (::Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    return window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 ||
           attributes.map_state == IsViewable;
}

/** A connection of its own to the X server that hears when X first shows a window: a
    VisibilityNotify, which X sends once a mapped window turns viewable (its frame put on the
    screen). JUCE selects no such event on its windows, and handles the ones it reads itself; this
    connection's socket wakes the message loop instead. Message thread. */
class ShowingWatch
{
public:
    explicit ShowingWatch (std::function<void (::Window)> onShownToUse)
        : onShown (std::move (onShownToUse))
    {
        auto* juceDisplay = displayOfJuce();

        if (juceDisplay == nullptr)
            return;

        display.reset (XOpenDisplay (DisplayString (juceDisplay)));

        if (display != nullptr)
            juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (display.get()),
                                                      [this] (int) { readEvents(); });
    }

    ~ShowingWatch()
    {
        if (display != nullptr)
            juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display.get()));
    }

    /** Starts listening for the window's showing; true when X shows it already. With no
        connection of its own it asks JUCE's, as then nothing would tell it later. */
    bool watch (::Window window)
    {
        if (display == nullptr)
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            return displayOfJuce() == nullptr || isShownByX (displayOfJuce(), window);
        }

        // Selected before the question, so that a showing between the two is heard; the
        // question's round trip also makes sure the window still existed when X took the
        // selection, as JUCE destroys its windows on this thread only.
        XSelectInput (display.get(), window, VisibilityChangeMask);
        const auto shown = isShownByX (display.get(), window);
        readEventsLater();
        return shown;
    }

    /** Stops listening: the window has shown, or is about to be deleted (its X window still
        exists). */
    void forget (::Window window)
    {
        if (display == nullptr || window == 0)
            return;

        XSelectInput (display.get(), window, NoEventMask);
        XSync (display.get(), False);
        readEventsLater();
    }

    /** Handles what has come so far, without waiting. */
    void readEvents()
    {
        while (display != nullptr && XPending (display.get()) > 0)
        {
            XEvent event;
            XNextEvent (display.get(), &event);

            if (event.type == VisibilityNotify)
                onShown (event.xvisibility.window); // may forget the window
        }
    }

private:
    /** The round trip may have read events into Xlib's queue, which no readable socket announces. */
    void readEventsLater()
    {
        juce::MessageManager::callAsync (
            [weak = juce::WeakReference<ShowingWatch> (this)]
            {
                if (weak != nullptr)
                    weak->readEvents();
            });
    }

    struct Closer
    {
        void operator() (::Display* d) const { XCloseDisplay (d); }
    };

    std::function<void (::Window)> onShown;
    std::unique_ptr<::Display, Closer> display;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ShowingWatch)
};

/** The windows kept, each with the place it was put at, until X shows it. A place is a centre: a
    dialog's own re-layout keeps it (an AlertWindow grows and shrinks about its centre), a place
    read wrongly does not. Message thread. */
class BuiltPlaces : public DeletedBeforeDesktop<BuiltPlaces>, private juce::ComponentListener
{
public:
    ~BuiltPlaces() override
    {
        for (auto& kept : windows)
            kept.window->removeComponentListener (this);
    }

    void keep (juce::Component& window)
    {
        if (find (window) != windows.end() || window.getProperties().contains (shownByXMark))
            return;

        windows.push_back (Kept{&window, window.getBounds().getCentre(), windowOf (window)});
        window.addComponentListener (this);

        // Shown already (a window put on the desktop again, or a window manager quicker than
        // this): nothing more will tell.
        if (showing.watch (windows.back().handle))
            letGo (window);
    }

private:
    /** A window, its place and its X window; the window outlives its entry (see
        componentBeingDeleted). */
    struct Kept
    {
        juce::Component* window;
        juce::Point<int> place;
        ::Window handle;
    };

    std::vector<Kept>::iterator find (const juce::Component& window)
    {
        return std::find_if (windows.begin(), windows.end(),
                             [&window] (const Kept& kept) { return kept.window == &window; });
    }

    void componentMovedOrResized (juce::Component& window, bool, bool) override
    {
        const auto found = find (window);

        if (found == windows.end() || window.getBounds().getCentre() == found->place)
            return;

        // A showing already heard of comes first: from then on the place is meant.
        showing.readEvents();
        const auto stillKept = find (window);

        if (stillKept == windows.end())
            return;

        // Back where it was, in X too. The move this makes reaches here again at its own place.
        const auto place = stillKept->place;
        window.setCentrePosition (place);
    }

    /** X shows the window: the window manager has taken it in, and every place it takes from now
        on is meant, also while X does not show it again (minimised, on another desktop, hidden by
        the program until its next use). */
    void shown (::Window handle)
    {
        const auto found = std::find_if (windows.begin(), windows.end(),
                                         [handle] (const Kept& kept) { return kept.handle == handle; });

        if (found != windows.end())
            letGo (*found->window);
    }

    void letGo (juce::Component& window)
    {
        // Also when it is put on the desktop again (a dialog shown anew): kept, it would be held
        // at a place it has left.
        window.getProperties().set (shownByXMark, true);

        if (const auto found = find (window); found != windows.end())
            forget (found);
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        if (const auto found = find (window); found != windows.end())
            forget (found);
    }

    void forget (std::vector<Kept>::iterator kept)
    {
        kept->window->removeComponentListener (this);
        showing.forget (kept->handle);
        windows.erase (kept);
    }

    /** Set on a window that X has shown once. */
    static constexpr const char* shownByXMark = "platform::BuiltPlaceKeeper shown by X";

    std::vector<Kept> windows;
    ShowingWatch showing{[this] (::Window handle) { shown (handle); }};
};
} // namespace

void keepBuiltPlace (juce::Component& dialog)
{
    JUCE_ASSERT_MESSAGE_THREAD
    BuiltPlaces::get().keep (dialog);
}

void showAtBuiltPlace (juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* display = displayOfJuce();
    auto* peer = window.getPeer();

    if (display != nullptr && peer != nullptr && !window.isVisible())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto handle = xWindowOf (*peer);

        if (auto* hints = XAllocSizeHints())
        {
            // The size limits JUCE gave stay; the place is the window's own, where JUCE put it.
            long supplied = 0;

            if (XGetWMNormalHints (display, handle, hints, &supplied) == 0)
                hints->flags = 0;

            hints->flags |= USPosition | PPosition;
            XSetWMNormalHints (display, handle, hints);
            XFree (hints);
        }
    }

    window.setVisible (true);
}
} // namespace platform
