#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace glorvak::test
{
/** A test that opens real windows: skipped without an X display (run it under Xvfb with a window
    manager, scripts/with-display). */
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv ("DISPLAY");

        if (display == nullptr || *display == 0)
            GTEST_SKIP() << "no X display";
    }
};
} // namespace glorvak::test
