#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace platform
{
/** Opens web pages in the user's browser through "xdg-open", started with an argument list and
    never through a shell, since the addresses come from the translation files. Only http and
    https addresses with a host are opened.

    Every opener started is reaped as soon as it has ended, so none lingers as a defunct child;
    one still running when this object goes is left to finish and passes to the system once the
    program has ended.
    Threads: message thread only. */
class WebPageOpener : private juce::Timer
{
public:
    WebPageOpener() = default;
    ~WebPageOpener() override;

    /** An http(s) address with a host and nothing a terminal or the desktop could misread. */
    static bool isOpenableAddress (const juce::String& address);

    /** Starts "xdg-open <address>"; false when the address is refused or nothing started. */
    bool open (const juce::String& address);

private:
    void timerCallback() override;

    /** Reaps the openers that have ended; true while some still run. */
    bool reapEndedOpeners();

    // Often enough that an ended opener is gone at once for a user watching the process list.
    static constexpr int reapIntervalMs = 200;

    std::vector<std::unique_ptr<juce::ChildProcess>> openers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebPageOpener)
};
} // namespace platform
