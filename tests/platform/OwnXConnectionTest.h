#pragma once

// Brings Xlib: include it after every GoogleTest and JUCE header, whose names Xlib's macros
// (None, Bool, KeyPress) break, and compile the test outside the unity build (tests/CMakeLists.txt).

#include "platform/WindowTest.h"

#include "platform/JuceXDisplay.h"

#include <optional>

namespace glorvak::test
{
/** A window test that speaks to the X server on a connection of its own, as another program (the
    window manager, say) would. */
class OwnXConnectionTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        ownDisplay = XOpenDisplay (nullptr);
        ASSERT_NE (ownDisplay, nullptr);
    }

    void TearDown() override
    {
        if (ownDisplay != nullptr)
            XCloseDisplay (ownDisplay);

        ownDisplay = nullptr;
    }

    /** The window the given one lies in, as X has it now; none when X answers with an error. */
    std::optional<::Window> parentOf (::Window window) const
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (ownDisplay, window, &root, &parent, &children, &numChildren) == 0)
            return std::nullopt;

        if (children != nullptr)
            XFree (children);

        return parent;
    }

    ::Display* ownDisplay = nullptr;
};
} // namespace glorvak::test
