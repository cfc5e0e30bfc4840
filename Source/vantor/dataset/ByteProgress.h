#pragma once

#include "vantor/dataset/JobProgress.h"

namespace vantor::dataset
{
/** The bar of a job whose work is a known number of bytes (a backup reads each file once, a
    restore writes each entry once): every piece done moves the bar by its share of the total, so
    one large file moves it as far as its size says and a hundred small ones barely at all. The
    bytes fill the bar up to `upTo`; what is left belongs to the steps after them.

    Threads: the job's thread only (the bar itself may be read from others). */
class ByteProgress
{
public:
    /** A null progress counts without showing anything. */
    ByteProgress (JobProgress* progressToMove, juce::uint64 totalBytes, double upToValue = 1.0)
        : progress (progressToMove)
        , total (totalBytes)
        , upTo (upToValue)
    {
    }

    void add (juce::uint64 bytes)
    {
        done += bytes;

        if (progress == nullptr)
            return;

        const auto share = total == 0 ? 1.0 : juce::jmin (1.0, (double)done / (double)total);
        const auto value = upTo * share;

        // A step of a thousandth is finer than any bar shows; smaller ones would only cost calls.
        if (value - lastShown >= 0.001 || (value >= upTo && lastShown < upTo))
        {
            lastShown = value;
            JobProgress::report (progress, value);
        }
    }

private:
    JobProgress* const progress;
    const juce::uint64 total;
    const double upTo;
    juce::uint64 done = 0;
    double lastShown = 0.0;
};
} // namespace vantor::dataset
