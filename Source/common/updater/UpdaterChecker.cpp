#include "common/updater/UpdaterChecker.h"

#include "platform/DialogWindows.h"

namespace common::updater
{
Updater::Checker::Checker (Updater& ownerToUse)
    // Without a time-out when it is stopped (no Cancel, the window closed at quit, the destructor):
    // the fetch ends on the exit signal, and a thread killed at a deadline aborts the program.
    : juce::ThreadWithProgressWindow (TRANS ("Checking for Updates..."), true, false, -1)
    , owner (ownerToUse)
    , focusNote (platform::noteFocusForModalWindow (*getAlertWindow())) // before the window shows
{
    setProgress (-1.0);
}

Updater::Checker::~Checker()
{
    // Must end before the result it writes goes away; the fetch ends at once on the exit signal.
    stopThread (-1);
}

void Updater::Checker::run()
{
    result = owner.fetchUpdateInfo (this);
}

void Updater::Checker::threadComplete (bool)
{
    owner.checkFinished (result);
    dropFocusNoteAfterOutcome (std::move (focusNote));
}
} // namespace common::updater
