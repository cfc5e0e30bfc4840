#include "platform/QuitSignals.h"

namespace platform
{
QuitSignals::QuitSignals (std::function<void()> onQuitRequest)
    // Several signals in a row make one request: the application drops repeats anyway.
    : pipe ({std::begin (signalNumbers), std::end (signalNumbers)}, SA_RESTART, std::move (onQuitRequest))
{
}
} // namespace platform
