#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vantor::ui
{
/** The start of every drag description the program makes, which says where the drag comes from:
    a table's rows (followed by a row part, see RowDragDescription), the factory sample tree (alone)
    or a user sample tree (followed by the name of its sample source). */
namespace dragprefix
{
inline constexpr const char* bank = "Bank_";
inline constexpr const char* bankCollection = "BankCollection_";
inline constexpr const char* slot = "Slot_";
inline constexpr const char* factorySample = "FactorySample";
inline constexpr const char* userSample = "UserSample_";
} // namespace dragprefix

/** The text a table row attaches to a drag: its table's prefix, which ends in "_" (dragprefix::bank,
    bankCollection or slot), then, when a row is selected, the row number, "," and the row's name.

    Reading splits at the first comma only, so a name that holds commas arrives whole
    ("Bank_3,a,b" is row 3 named "a,b"). The row number is read as the C library's atoi reads it
    (text that is no number gives 0). */
struct RowDragDescription
{
    int row = -1;
    juce::String name;

    /** prefix alone when row < 0. */
    static juce::String make (const juce::String& prefix, int row, const juce::String& name);

    /** True when the description is text starting with prefix and has a row part ("n,name")
        after its first "_". */
    static bool read (const juce::var& description, const juce::String& prefix, RowDragDescription& result);

    /** The row of any table's row drag: the number between the first "_" and the first "," after
        it, whatever the prefix; none without both. */
    static std::optional<int> rowOf (const juce::var& description);

    /** Whether the description is text starting with prefix. */
    static bool startsWith (const juce::var& description, const juce::String& prefix);
};
} // namespace vantor::ui
