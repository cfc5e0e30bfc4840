// The main of every test program: a JUCE message manager (with or without a display), and a
// private home so that no test ever reads or writes the real user's folders. Built twice: with
// GLORVAK_TEST_WINDOWS for the programs that may open windows, which readies X for them, and
// without it for the tests of the model side, which then link no GUI code at all.

#include "support/TestEnvironment.h"
#if GLORVAK_TEST_WINDOWS
#include "platform/StrandedXEventWaker.h"
#include "support/X11TestSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>
#endif

#include <gmock/gmock.h>
#include <iostream>
#include <juce_events/juce_events.h>

// Sanitizer settings of every test program, kept beside main so that every test links them:
// a plain ctest run, a debugger or a direct start of one program behave as scripts/test does.
// The runtimes ask for these at start-up; environment variables still override them.
extern "C"
{
    const char* __asan_default_options()
    {
        return "detect_leaks=1:strict_string_checks=1:check_initialization_order=1";
    }

    const char* __ubsan_default_options()
    {
        return "print_stacktrace=1:halt_on_error=1";
    }

    // Allocations that system libraries keep for the life of the process.
    const char* __lsan_default_suppressions()
    {
        return "leak:libfontconfig.so\n"
               "leak:libX11.so\n"
               "leak:libasound.so\n";
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleMock (&argc, argv);

    glorvak::test::PrivateUserFolders userFolders;
#if GLORVAK_TEST_WINDOWS
    glorvak::test::prepareX11ForWindowTests();

    // On a display smaller than the window tests need, a test waits for the pointer at a point it
    // can never reach, and fails only after its whole time-out: each test fails at once instead,
    // saying why. Listing the tests (CTest asks for the list before it runs them) still works.
    if (const auto reason = glorvak::test::whyScreenIsTooSmall();
        !reason.empty() && !GTEST_FLAG_GET (list_tests))
    {
        std::cerr << "Failure: " << reason << std::endl;
        return 1;
    }
#endif
    juce::ScopedJuceInitialiser_GUI juce;
#if GLORVAK_TEST_WINDOWS
    // Made before any test starts a thread. On a display without an XSETTINGS owner (Xvfb, or no
    // display at all) the desktop asks gsettings for its scale and dark mode when it is first
    // made, and JUCE's ChildProcess builds the child's arguments after the fork. In the sanitizer
    // build, a fork while another thread held the allocator's lock left a copy of the test program
    // spinning on that lock, using a core long after its test had ended. Here the fork copies the
    // only thread there is.
    juce::Desktop::getInstance();
#endif
    int result = 0;

    {
#if GLORVAK_TEST_WINDOWS
        // As in the program, which runs one from its start: without it, a press that came while a
        // window painted (JUCE's check for its finished paints reads the socket) waits in Xlib's
        // queue until the next event, which a test whose hand is still never sends.
        const platform::StrandedXEventWaker strandedXEventWaker;
#endif
        result = RUN_ALL_TESTS();
    }
#if GLORVAK_TEST_WINDOWS
    glorvak::test::endWindowAnimations();
#endif
    return result;
}
