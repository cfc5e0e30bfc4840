#include "platform/VanishedWindowErrorFilter.h"

#include "platform/JuceXDisplay.h"

#include <X11/Xproto.h>

#include <atomic>

namespace
{
// The handler the filter hands the other errors to. Xlib tells it only as it installs the filter,
// so it is stored just after, and cleared just after the filter has gone; both happen holding the
// lock of JUCE's display, whose errors are reported under that lock, so none of them meets the
// filter while this is unset.
std::atomic<XErrorHandler> handlerBefore{nullptr};

int filterErrors (::Display* display, XErrorEvent* error)
{
    if (platform::VanishedWindowErrorFilter::isDropped (error->error_code, error->request_code))
        return 0;

    const auto handOn = handlerBefore.load();
    return handOn != nullptr ? handOn (display, error) : 0;
}
} // namespace

namespace platform
{
VanishedWindowErrorFilter::VanishedWindowErrorFilter()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (handlerBefore.load() == nullptr); // one at a time

    // JUCE installs its own handler when it opens the display: after that, or it would replace
    // this one.
    juce::XWindowSystem::getInstance();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Xlib hands back its default handler when none was set, so handlerBefore is never null here.
    const auto previous = XSetErrorHandler (filterErrors);
    handlerBefore = previous;
}

VanishedWindowErrorFilter::~VanishedWindowErrorFilter()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto current = XSetErrorHandler (handlerBefore.load());

    // Someone installed a handler over the filter since (JUCE does when it reopens its display):
    // that one stays.
    if (current != filterErrors)
        XSetErrorHandler (current);

    handlerBefore = nullptr;
}

bool VanishedWindowErrorFilter::isDropped (int errorCode, int requestCode)
{
    return errorCode == BadWindow && requestCode == X_QueryTree;
}
} // namespace platform
