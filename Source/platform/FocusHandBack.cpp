#include "platform/FocusHandBack.h"

#include "platform/DeletedBeforeDesktop.h"
#include "platform/XInputFocus.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform
{
namespace
{
bool isWithin (const juce::Component& component, const juce::Component* other)
{
    return other != nullptr && (other == &component || component.isParentOf (other));
}

bool canTakeFocus (const juce::Component& component)
{
    return component.isShowing() && component.getWantsKeyboardFocus() &&
           !component.isCurrentlyBlockedByAnotherModalComponent();
}

void moveFocusTo (juce::Component& component)
{
    component.grabKeyboardFocus();
    // JUCE moves the focus "directly", which a table does not take as a reason to draw its
    // selected row as focused again.
    component.repaint();
}

//==============================================================================
/** The hand-backs waiting for their window to get the X focus back, at most one per window.
    Message thread. */
class WaitingHandBacks : public DeletedBeforeDesktop<WaitingHandBacks>,
                         private juce::FocusChangeListener,
                         private juce::MouseListener
{
public:
    WaitingHandBacks()
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }

    ~WaitingHandBacks() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        juce::Desktop::getInstance().removeFocusChangeListener (this);
    }

    /** Forgets what waits for the window (and every hand-back whose component has gone). */
    void forget (const juce::Component* window)
    {
        waiting.erase (std::remove_if (waiting.begin(), waiting.end(),
                                       [window] (const auto& target)
                                       {
                                           auto* component = target.getComponent();
                                           return component == nullptr ||
                                                  component->getTopLevelComponent() == window;
                                       }),
                       waiting.end());
    }

    void wait (juce::Component& component) { waiting.emplace_back (&component); }

private:
    // A press in a window chose its own target: what waits there is forgotten. Handled as the
    // press is, before the focus change that the press's window posted as it got the X focus
    // back, which may come after a quick click's release.
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent != nullptr)
            forget (e.eventComponent->getTopLevelComponent());
    }

    void globalFocusChanged (juce::Component* focused) override
    {
        // Posted by JUCE after each move of the focus, also the one with which a window that got
        // the X focus back hands it to its last focused component. Only the first move that
        // finds a waiting component's window focused and unblocked counts for it.
        auto pending = std::exchange (waiting, {});

        for (auto& target : pending)
        {
            auto* component = target.getComponent();

            if (component == nullptr)
                continue;

            auto* peer = component->getPeer();

            if (peer == nullptr || !holdsInputFocus (*peer) ||
                component->isCurrentlyBlockedByAnotherModalComponent())
            {
                waiting.push_back (std::move (target));
                continue;
            }

            // A click that brought the window back chose its own target.
            if (!isClickInProgress() && !isWithin (*component, focused) && canTakeFocus (*component))
                moveFocusTo (*component);
        }
    }

    std::vector<juce::Component::SafePointer<juce::Component>> waiting;
};
} // namespace

//==============================================================================
bool isClickInProgress()
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

void FocusHandBack::give (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& waiting = WaitingHandBacks::get();
    waiting.forget (component.getTopLevelComponent());

    if (component.hasKeyboardFocus (true) || !canTakeFocus (component))
        return;

    // Only a window that has the X focus already: grabbing it for another would take it from the
    // program the user is in now, or show a minimised window.
    if (auto* peer = component.getPeer(); peer != nullptr && holdsInputFocus (*peer))
        moveFocusTo (component);
    else
        waiting.wait (component);
}

void FocusHandBack::giveOnceThisMessageEnds (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A button held now means a click ends what held the focus; the click is delivered after this
    // message, so its target is known only then.
    const bool clickChooses = isClickInProgress();

    juce::MessageManager::callAsync (
        [safeComponent = juce::Component::SafePointer<juce::Component> (&component), clickChooses]
        {
            // Message thread, once the message that asked has been handled.
            auto* target = safeComponent.getComponent();

            if (target == nullptr)
                return;

            if (clickChooses)
            {
                auto* clicked = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

                if (!isWithin (*target, clicked))
                    return;
            }
            else if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
                     focused != nullptr && !isWithin (*target, focused))
            {
                return;
            }

            give (*target);
        });
}

void FocusHandBack::recordAsLastFocused (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!component.hasKeyboardFocus (false))
        return;

    // JUCE records the last focused component only as it handles the window's focus-out; the
    // focus-in that follows here gives the component its focus back at once.
    if (auto* peer = component.getPeer())
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}
} // namespace platform
