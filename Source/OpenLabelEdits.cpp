#include "OpenLabelEdits.h"

namespace
{
void collectLabelsBeingEdited (juce::Component& component,
                               juce::Array<juce::Component::SafePointer<juce::Label>>& found)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && label->isBeingEdited())
        found.add (label);

    for (auto* child : component.getChildren())
        collectLabelsBeingEdited (*child, found);
}
} // namespace

void OpenLabelEdits::commitAll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Gathered first: a commit can refresh a table, which deletes and makes cells anew.
    juce::Array<juce::Component::SafePointer<juce::Label>> editing;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            collectLabelsBeingEdited (*window, editing);

    for (auto& label : editing)
        if (label != nullptr && label->isBeingEdited())
            // The label's answer to input elsewhere while it edits (it is modal then): Return,
            // or Escape when its loss of focus discards, as it chose with setEditable.
            static_cast<juce::Component&> (*label).inputAttemptWhenModal();
}
