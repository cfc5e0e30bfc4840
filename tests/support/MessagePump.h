#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace glorvak::test
{
/** Generous: the time-out only ends a wait whose state never comes, and a sanitizer build on a
    busy machine can take many times as long as a quiet one (a window shown, a thread's answer). */
inline constexpr int generousTimeoutMs = 120000;

// Runs the message loop until the condition holds or the time-out passes; returns the condition.
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = generousTimeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** Runs the message loop until every message posted before this call has been delivered: a
    marker is posted behind them and waited for, as the queue delivers in order. A fixed spell of
    the loop can end before a busy machine has let it deliver anything. */
inline bool deliverQueuedMessages()
{
    const auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpMessagesUntil ([delivered] { return *delivered; });
}
} // namespace glorvak::test
