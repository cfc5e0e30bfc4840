#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace glorvak::test
{
/** Sets a variable of this process's environment (an empty value removes it) and restores what
    was there before when it goes. Threads: the test's thread, with no other thread reading the
    environment meanwhile. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToUse, const juce::String& value)
        : name (nameToUse)
    {
        if (const auto* old = std::getenv (name))
            previous = juce::String (old);

        set (value);
    }

    ~ScopedEnvironmentVariable() { set (previous.value_or (juce::String())); }

private:
    void set (const juce::String& value)
    {
        if (value.isEmpty())
            unsetenv (name);
        else
            setenv (name, value.toRawUTF8(), 1);
    }

    const char* name;
    std::optional<juce::String> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};
} // namespace glorvak::test
