#include "platform/BuiltPlaceKeeper.h"

#include "platform/DeletedBeforeDesktop.h"
#include "platform/JuceXDisplay.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace platform
{
namespace
{
/** Whether X shows the window: mapped, and every window it lies in too (the window manager's
    frame once that is on the screen). A window with no display or handle counts as shown: there is
    no window manager taking it in. */
bool isShownByX (const juce::ComponentPeer& peer)
{
    auto* display = displayOfJuce();
    const auto window = (::Window) (juce::pointer_sized_uint)peer.getNativeHandle();

    if (display == nullptr || window == 0)
        return true;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes{};
    return XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state == IsViewable;
}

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

        auto& kept = windows.emplace_back (Kept{&window, window.getBounds().getCentre(), nullptr});
        window.addComponentListener (this);

        // Asked on each refresh tick of the window, before the tick paints it: JUCE paints a window
        // only once X shows it, and no event tells the window when its frame is put on the screen
        // (openbox maps the window first, inside the frame not shown yet). So the window is let go
        // at the latest before its first paint, and asks X only while it waits to be shown.
        kept.refreshTick = std::make_unique<juce::VBlankAttachment> (
            &window,
            [this, &window]
            {
                if (window.isVisible())
                    letGoOnceShown (window); // may delete this attachment: nothing after it
            });
    }

private:
    /** A window and its place; the window outlives its entry (see componentBeingDeleted). */
    struct Kept
    {
        juce::Component* window;
        juce::Point<int> place;
        std::unique_ptr<juce::VBlankAttachment> refreshTick;
    };

    std::vector<Kept>::iterator find (const juce::Component& window)
    {
        return std::find_if (windows.begin(), windows.end(),
                             [&window] (const Kept& kept) { return kept.window == &window; });
    }

    void componentMovedOrResized (juce::Component& window, bool, bool) override
    {
        const auto found = find (window);

        if (found == windows.end() || window.getBounds().getCentre() == found->place ||
            letGoOnceShown (window))
            return;

        // Back where it was, in X too. The move this makes reaches here again at its own place.
        const auto place = found->place;
        window.setCentrePosition (place);
    }

    /** Lets the window go when X shows it: the window manager has taken it in, and every place it
        takes from now on is meant, also while X does not show it again (minimised, on another
        desktop, hidden by the program until its next use). True when the window was let go (or
        was not kept). */
    bool letGoOnceShown (juce::Component& window)
    {
        const auto found = find (window);

        if (found == windows.end())
            return true;

        if (auto* peer = window.getPeer(); peer != nullptr && !isShownByX (*peer))
            return false;

        // Also when it is put on the desktop again (a dialog shown anew): kept, it would be held
        // at a place it has left.
        window.getProperties().set (shownByXMark, true);
        forget (found);
        return true;
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        if (const auto found = find (window); found != windows.end())
            forget (found);
    }

    void forget (std::vector<Kept>::iterator kept)
    {
        kept->window->removeComponentListener (this);
        windows.erase (kept);
    }

    /** Set on a window that X has shown once. */
    static constexpr const char* shownByXMark = "platform::BuiltPlaceKeeper shown by X";

    std::vector<Kept> windows;
};
} // namespace

void keepBuiltPlace (juce::Component& dialog)
{
    JUCE_ASSERT_MESSAGE_THREAD
    BuiltPlaces::get().keep (dialog);
}
} // namespace platform
