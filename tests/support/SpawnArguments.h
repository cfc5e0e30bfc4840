#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace glorvak::test
{
/** Strings as the null-ended array of C strings that posix_spawn takes for a program's arguments
    or environment. It owns the strings: keep it until the call has returned. */
class SpawnArguments
{
public:
    explicit SpawnArguments (const juce::StringArray& strings)
    {
        for (const auto& string : strings)
            storage.push_back (string.toStdString());

        // Taken only once the strings are all in place: adding one may move the others.
        for (auto& string : storage)
            pointers.push_back (string.data());

        pointers.push_back (nullptr);
    }

    SpawnArguments (const SpawnArguments&) = delete;
    SpawnArguments& operator= (const SpawnArguments&) = delete;

    bool isEmpty() const { return storage.empty(); }
    const char* first() const { return pointers.front(); }
    char* const* get() const { return pointers.data(); }

private:
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};
} // namespace glorvak::test
