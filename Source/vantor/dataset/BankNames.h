#pragma once

#include "vantor/dataset/NameLimit.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vantor::dataset
{
/** How a BANK gets a name no other BANK of its list has, shared by the BANK table and the bank
    collection. Threads: any. */
struct BankNames
{
    /** The part of a name kept before a "(n)" counter, so the result stays within the limit. */
    static constexpr int uniqueBaseLength = NameLimit::maxLength - 4;

    /** What the service stores of a name. */
    static juce::String asStored (const juce::String& name) { return NameLimit::asStored (name); }

    /** base + "(2)", base + "(3)", ... : the first one isTaken refuses, where base is the first
        46 code points of name. With tryBaseFirst the base itself is tried before the counters. */
    static juce::String makeUnique (const juce::String& name,
                                    const std::function<bool (const juce::String&)>& isTaken,
                                    bool tryBaseFirst)
    {
        const auto base = name.substring (0, uniqueBaseLength);

        if (tryBaseFirst && !isTaken (base))
            return base;

        for (int n = 2;; ++n)
        {
            const auto candidate = base + juce::String::formatted ("(%d)", n);
            if (!isTaken (candidate))
                return candidate;
        }
    }
};
} // namespace vantor::dataset
