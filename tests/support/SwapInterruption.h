#pragma once

// Stands in for the death of the process in the middle of a swap or of its repair: the swap's step
// hook throws before the chosen step, so the steps before it are made, none after, and the journal
// stays where it is. Header-only: the helpers use the data set, which the shared support library
// does not link.

#include "vantor/dataset/FileSwap.h"

#include <stdexcept>

namespace glorvak::test
{
struct Interrupted : std::runtime_error
{
    Interrupted()
        : std::runtime_error ("interrupted")
    {
    }
};

// Counts the steps from its construction on. The hook belongs to the whole process: one at a time.
class ScopedInterruption
{
public:
    explicit ScopedInterruption (int beforeStep)
    {
        interruptAt = beforeStep;
        stepsMade = 0;
        vantor::dataset::FileSwap::setStepHook (&countStep);
    }

    ~ScopedInterruption() { vantor::dataset::FileSwap::setStepHook (nullptr); }

private:
    static void countStep()
    {
        if (++stepsMade == interruptAt)
            throw Interrupted();
    }

    static inline int interruptAt = 0;
    static inline int stepsMade = 0;

    JUCE_DECLARE_NON_COPYABLE (ScopedInterruption)
};
} // namespace glorvak::test
