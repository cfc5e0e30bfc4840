#include "common/updater/UpdaterChecker.h"

#include "platform/DialogWindows.h"

namespace common::updater
{
Updater::Checker::Checker (Updater& ownerToUse)
    : juce::ThreadWithProgressWindow (TRANS ("Checking for Updates..."), true, false)
    , owner (ownerToUse)
    , focusNote (platform::noteFocusForModalWindow (*getAlertWindow())) // before the window shows
{
    setProgress (-1.0);
}

Updater::Checker::~Checker()
{
    // Must end before the result it writes goes away; the fetch ends at once on the exit signal.
    stopThread (10000);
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
