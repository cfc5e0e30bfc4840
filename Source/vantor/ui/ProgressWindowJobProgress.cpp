/*
 * Forwards the job's cancel poll and progress value to the window, doing nothing while the window
 * is null.
 */
#include "vantor/ui/ProgressWindowJobProgress.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::ui
{
bool ProgressWindowJobProgress::threadShouldExit() const
{
    return window != nullptr && window->threadShouldExit();
}

void ProgressWindowJobProgress::setProgress (double progress)
{
    if (window != nullptr)
        window->setProgress (progress);
}
} // namespace vantor::ui
