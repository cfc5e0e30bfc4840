#pragma once

#include <juce_core/juce_core.h>

namespace vantor::dataset
{
/** The length every name the user gives a BANK, a SLOT or a stored BANK keeps: the model, the
    unit's files, the service and the name editors all hold to this one rule. Any thread. */
struct NameLimit
{
    /** In characters (code points). */
    static constexpr int maxLength = 50;

    /** The name as it is stored: its first maxLength code points. */
    static juce::String asStored (const juce::String& name) { return name.substring (0, maxLength); }
};
} // namespace vantor::dataset
