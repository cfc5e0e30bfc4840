#pragma once

#include <juce_core/juce_core.h>

#include <BuildInfo.h>

#include <vector>

namespace glorvak::test
{
/** An update address given to the program through GLORVAK_UPDATE_INFO_URL (empty: none), and
    whether the update check is then offered at all. */
struct UpdateAddressCase
{
    const char* address;
    bool offered;
};

/** A loopback address, which the program takes in place of its built-in one, and none, which
    leaves the built-in one: the check is offered only where there is an address to ask. */
inline std::vector<UpdateAddressCase> updateAddressCases()
{
    return {{"http://127.0.0.1:8080/update-info.json", true},
            {"", juce::String (buildinfo::downloadServerUrl).isNotEmpty()}};
}
} // namespace glorvak::test
