/*
 * Builds and parses row drag descriptions shaped as prefix then "n,name": read checks the prefix,
 * rowOf finds the row number, then the name is cut off after the first comma.
 */
#include "vantor/ui/RowDragDescription.h"

#include <cstdlib>

namespace vantor::ui
{
juce::String RowDragDescription::make (const juce::String& prefix, int row, const juce::String& name)
{
    if (row < 0)
        return prefix;

    return prefix + juce::String (row) + "," + name;
}

bool RowDragDescription::startsWith (const juce::var& description, const juce::String& prefix)
{
    return description.isString() && description.toString().startsWith (prefix);
}

std::optional<int> RowDragDescription::rowOf (const juce::var& description)
{
    const auto text = description.toString();

    if (!text.containsChar ('_'))
        return std::nullopt;

    const auto rowPart = text.fromFirstOccurrenceOf ("_", false, false);

    if (!rowPart.containsChar (','))
        return std::nullopt;

    // For "Bank_3,a,b" the row part is "3,a,b" and atoi stops at the comma, giving 3.
    return std::atoi (rowPart.upToFirstOccurrenceOf (",", false, false).toRawUTF8());
}

bool RowDragDescription::read (const juce::var& description, const juce::String& prefix,
                               RowDragDescription& result)
{
    if (!startsWith (description, prefix))
        return false;

    const auto row = rowOf (description);

    if (!row)
        return false;

    result.row = *row;
    // Everything after the first comma of the row part, so "a,b" in that example.
    result.name = description.toString()
                      .fromFirstOccurrenceOf ("_", false, false)
                      .fromFirstOccurrenceOf (",", false, false);
    return true;
}
} // namespace vantor::ui
