#include "platform/WebPageOpener.h"

namespace platform
{
WebPageOpener::~WebPageOpener()
{
    stopTimer();
    reapEndedOpeners();
}

bool WebPageOpener::isOpenableAddress (const juce::String& address)
{
    const auto scheme = address.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    if (scheme != "http" && scheme != "https")
        return false;
    if (!address.substring (scheme.length()).startsWith ("://"))
        return false;

    // Control characters and blanks never belong in an address; a leading "-" in the host would
    // read as an option.
    for (auto character : address)
        if (character <= 0x20 || character == 0x7f)
            return false;

    const auto host = juce::URL (address).getDomain();
    return host.isNotEmpty() && !host.startsWithChar ('-');
}

bool WebPageOpener::open (const juce::String& address)
{
    if (!isOpenableAddress (address))
        return false;

    auto process = std::make_unique<juce::ChildProcess>();
    if (!process->start (juce::StringArray{"xdg-open", address}, 0))
        return false;

    openers.push_back (std::move (process));
    startTimer (reapIntervalMs);
    return true;
}

void WebPageOpener::timerCallback()
{
    if (!reapEndedOpeners())
        stopTimer();
}

bool WebPageOpener::reapEndedOpeners()
{
    // isRunning() collects the exit status of an opener that has ended, which is what reaps it.
    openers.erase (std::remove_if (openers.begin(), openers.end(),
                                   [] (const auto& opener) { return !opener->isRunning(); }),
                   openers.end());
    return !openers.empty();
}
} // namespace platform
