// The X errors the filter drops and the ones it hands on, made on a connection of the test's own
// to a window that connection has destroyed.

#include "platform/VanishedWindowErrorFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// Xlib last: its macros (None, Bool) break the GoogleTest headers after it.
#include "platform/OwnXConnectionTest.h"

#include <X11/Xproto.h>

namespace
{
using platform::VanishedWindowErrorFilter;
using ErrorAndRequest = std::pair<int, int>;

::Display* testDisplay = nullptr;
std::vector<ErrorAndRequest> handedOn; // the errors of the test's connection that reached it

int recordError (::Display* display, XErrorEvent* error)
{
    // JUCE's own connection may meet errors of its own meanwhile: they are not the test's.
    if (display == testDisplay)
        handedOn.emplace_back (error->error_code, error->request_code);

    return 0;
}

int recordNothing (::Display*, XErrorEvent*)
{
    return 0;
}

class VanishedWindowErrorFilterGui : public glorvak::test::OwnXConnectionTest
{
protected:
    void SetUp() override
    {
        OwnXConnectionTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        testDisplay = ownDisplay;
        handedOn.clear();
        handlerBeforeTest = XSetErrorHandler (recordError);

        goneWindow =
            XCreateSimpleWindow (testDisplay, DefaultRootWindow (testDisplay), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (testDisplay, goneWindow);
        XSync (testDisplay, False);
    }

    void TearDown() override
    {
        if (testDisplay != nullptr)
            XSetErrorHandler (handlerBeforeTest);

        testDisplay = nullptr;
        OwnXConnectionTest::TearDown();
    }

    /** Asks for the gone window's place in the tree; true when X answered with an error. */
    bool queryTreeOfGoneWindow() const { return !parentOf (goneWindow).has_value(); }

    /** Maps the gone window and waits until X's answer to it has been read. */
    void mapGoneWindow()
    {
        XMapWindow (testDisplay, goneWindow);
        XSync (testDisplay, False);
    }

    XErrorHandler handlerBeforeTest = nullptr;
    ::Window goneWindow = 0;
};

TEST_F (VanishedWindowErrorFilterGui, DropsOnlyTheTreeQueryOfAGoneWindowWhileInstalled)
{
    {
        VanishedWindowErrorFilter filter;

        EXPECT_TRUE (queryTreeOfGoneWindow());
        EXPECT_TRUE (handedOn.empty()) << "the error of the tree query was handed on";

        // Any other request about the same window still reports its error.
        mapGoneWindow();
        EXPECT_EQ (handedOn, (std::vector<ErrorAndRequest>{{BadWindow, X_MapWindow}}));
    }

    handedOn.clear();
    EXPECT_TRUE (queryTreeOfGoneWindow());
    EXPECT_EQ (handedOn, (std::vector<ErrorAndRequest>{{BadWindow, X_QueryTree}}))
        << "the handler before the filter was not put back";
}

TEST_F (VanishedWindowErrorFilterGui, LeavesAHandlerInstalledOverItInPlace)
{
    auto filter = std::make_unique<VanishedWindowErrorFilter>();
    XSetErrorHandler (recordNothing);
    filter.reset();

    EXPECT_EQ (XSetErrorHandler (recordError), &recordNothing);
}
} // namespace
