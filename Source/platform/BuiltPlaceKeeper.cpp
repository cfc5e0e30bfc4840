#include "platform/BuiltPlaceKeeper.h"

#include "platform/DeletedBeforeDesktop.h"
#include "platform/JuceXDisplay.h"

#include <algorithm>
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

/** The windows kept, each with its last place. A place is a centre: a dialog's own re-layout
    keeps it (an AlertWindow grows and shrinks about its centre), a place read wrongly does not.
    Message thread. */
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
        if (find (window) != windows.end())
            return;

        windows.push_back ({&window, window.getBounds().getCentre()});
        window.addComponentListener (this);
    }

private:
    /** A window and its last place; the window outlives its entry (see componentBeingDeleted). */
    struct Kept
    {
        juce::Component* window;
        juce::Point<int> place;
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

        auto* peer = window.getPeer();

        if (peer == nullptr || isShownByX (*peer))
        {
            found->place = window.getBounds().getCentre();
            return;
        }

        // Back where it was, in X too. The move this makes reaches here again at its own place.
        const auto place = found->place;
        window.setCentrePosition (place);
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        const auto found = find (window);

        if (found == windows.end())
            return;

        window.removeComponentListener (this);
        windows.erase (found);
    }

    std::vector<Kept> windows;
};
} // namespace

void keepBuiltPlace (juce::Component& dialog)
{
    JUCE_ASSERT_MESSAGE_THREAD
    BuiltPlaces::get().keep (dialog);
}
} // namespace platform
