#pragma once

namespace vantor::dataset
{
/** The tempo a SLOT may hold: 40.00 to 999.99 BPM with two decimals, or 0 for none. The SLOT keeps
    it in hundredths; the service and the views check what the user types against the same values.
    Any thread. */
struct BpmLimits
{
    static constexpr double minimum = 40.0;
    static constexpr double maximum = 999.99;

    static constexpr int minimumHundredths = 4000;
    static constexpr int maximumHundredths = 99999;
};
} // namespace vantor::dataset
