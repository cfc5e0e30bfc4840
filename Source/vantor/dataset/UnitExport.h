#pragma once

#include "vantor/dataset/ErrorKind.h"
#include "vantor/dataset/FileSwap.h"
#include "vantor/dataset/JobProgress.h"

namespace vantor::dataset
{
/** Writes the working model into the unit's folder on a removable volume: each SLOT's WAV, whole
    or cut to its playback range, into the BANK's folder "01" to "15", and the settings file.

    Every source WAV and range is checked, and the free space, before anything on the volume
    changes. The new unit folder is written whole in a temporary folder ".glorvak-tmp" beside the
    old one, with what the old one holds that the export does not write (names beginning with ".",
    folders). One sync of the volume takes it to the drive; then the old folder is renamed aside,
    the new one into its place, and the old one deleted. So "Quorvane/GLORVAK" is at every instant
    the whole old unit or the whole new one, or, between the two renames, absent with the journal
    beside it that the next check of the volume finishes: the new unit, complete since its
    settings file was written last before the sync, then takes the place of the old one. A missing sample, a
   failed copy, a full or read-only drive or Cancel leaves the old unit as it was.

    Threads: runs on the worker thread of the progress window; it reads nothing but the JSON it is
    given and files. */
class UnitExport
{
public:
    /** modelJson is the model's JSON (it is changed: names, stripped keys). Empty, "unspecified",
        "notfound", "copy" or "cancelled". */
    static ErrorKind write (const juce::var& modelJson, const juce::File& samplesFolder,
                            const juce::File& volumeRoot, JobProgress* progress, FileSwap::Mover mover = {});

private:
    UnitExport() = delete;
};
} // namespace vantor::dataset
