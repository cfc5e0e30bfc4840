#pragma once

#include <algorithm>
#include <cmath>

namespace vantor::dataset
{
/** The gain a SLOT may hold: -18 to +9 dB. The SLOT keeps it within them whether it is set or read
    from a file, the service limits what the user sets, and the pad's fader and the editor's knob
    span the same range. Any thread. */
struct GainLimits
{
    static constexpr float minimumDb = -18.0f;
    static constexpr float maximumDb = 9.0f;

    /** The gain as stored: limited to the range; NaN, which no range holds, as 0 dB. */
    static float asStored (float gainDb) noexcept
    {
        return std::isnan (gainDb) ? 0.0f : std::clamp (gainDb, minimumDb, maximumDb);
    }
};
} // namespace vantor::dataset
