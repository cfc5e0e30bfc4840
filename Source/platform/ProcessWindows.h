#pragma once

#include <sys/types.h>

namespace platform
{
/** The window that the window manager lists first (_NET_CLIENT_LIST) as belonging to another
    process of ours (_NET_WM_PID), e.g. the desktop's file chooser; 0 when none is listed yet, or
    without a display. Message thread. */
unsigned long windowOfProcess (pid_t process);

/** Asks the window manager to bring the window of another process of ours (windowOfProcess) to
    the front and give it the keys, as a click on it would. The
    request says it comes from the user (a pager's), since it answers the user's click or key in a
    window the other one blocks; a focus-stealing prevention that weighs an application's own
    request against the user's work would refuse it otherwise. False when the process has no
    window listed (windowOfProcess). Message thread. */
bool activateWindowOfProcess (pid_t process);
} // namespace platform
