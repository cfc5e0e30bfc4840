#pragma once

#include <juce_core/juce_core.h>

namespace vantor::dataset
{
/** The temporary files and folders of the program's own and their removal after a crash.

    Everything temporary carries a name that no user's file has: the whole-set operations' folders
    and the backup's archive ".glorvak-tmp", ".glorvak-tmp2", ... (and the zip library's
    ".glorvak-tmp.XXXXXX" beside it), the staged WAVs of the samples folders, and the hidden
    temporary that a replacement writes before it renames it over its target (see
    common::FileReplacer): beside "model.json", "bankcollection.json", the swap journal, the
    record of the backup's archive and the unit's settings file, and beside a staged WAV while the
    conversion writes it. A crash can leave them behind; they are removed at the next start (data
    folder) or before the next export or import (unit folder), always after an interrupted swap has
    been finished or undone, since its parts may wait inside a temporary folder, and not while it
    can be neither. Nothing else is ever removed. ("settings.json" and the usage statistics' files
    clean their own folders as they load.)

    Threads: stateless; the data folder is cleaned on the message thread before the data loads, the
    unit folder on the worker of the operation. */
class Leftovers
{
public:
    /** A free temporary place in the folder, not yet created. */
    static juce::File makeTemporaryPlace (const juce::File& parent);
    /** True for the names makeTemporaryPlace gives, also with the zip library's suffix. */
    static bool isTemporaryName (const juce::String& name);

    /** Finishes or undoes an interrupted swap of the data folder, then removes the leftovers there,
        in the model and collection folders and their samples folders, and the backup's temporary
        archive recorded by recordOutsideTemporary. */
    static void cleanDataFolder (const juce::File& dataFolder);
    /** The same for the unit's folders on a volume. Nothing happens when the maker folder is a
        link: it leads outside the volume. */
    static void cleanUnitFolder (const juce::File& volumeRoot);

    /** Notes in the data folder a temporary place outside it (the backup's archive beside its
        target), so that cleanDataFolder removes it after a crash. */
    static void recordOutsideTemporary (const juce::File& dataFolder, const juce::File& temporary);
    static void forgetOutsideTemporary (const juce::File& dataFolder);

private:
    Leftovers() = delete;
};
} // namespace vantor::dataset
