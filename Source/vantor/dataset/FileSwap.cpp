#include "vantor/dataset/FileSwap.h"

#include "common/RegularFile.h"
#include "vantor/dataset/DiskSync.h"
#include "vantor/dataset/JsonFileStore.h"
#include "vantor/dataset/SampleFiles.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <set>

namespace vantor::dataset
{
namespace
{
std::atomic<FileSwap::StepHook> stepHook{nullptr};

constexpr const char* journalName = ".glorvak-swap-journal.json";
constexpr const char* movesKey = "moves";
constexpr const char* firstInstallKey = "first_install";
// Absent from the journals of earlier versions, which are undone as before.
constexpr const char* completionFileKey = "completion_file";

void beforeStep()
{
    if (auto hook = stepHook.load())
        hook();
}

// True when anything, a dangling link included, has this name.
bool isPresent (const juce::File& item)
{
    struct stat info;
    return ::lstat (item.getFullPathName().toRawUTF8(), &info) == 0;
}

bool isLink (const juce::File& item)
{
    struct stat info;
    return ::lstat (item.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

// A folder itself, not a link to one.
bool isRealFolder (const juce::File& item)
{
    struct stat info;
    return ::lstat (item.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

// True for the last move a swap made, and for each of its installs once made. An earlier move that
// set a live item aside may look otherwise: the new part moved in takes the place it emptied.
bool isMoveDone (const juce::File& from, const juce::File& to)
{
    return !isPresent (from) && isPresent (to);
}

// The journal stores places relative to its folder, so that a removable volume mounted elsewhere
// next time is still recovered.
juce::String relativePlace (const juce::File& folder, const juce::File& item)
{
    if (!item.isAChildOf (folder))
        return {};

    return item.getRelativePathFrom (folder);
}

// The place a stored relative path means: only below the folder, never through a link.
juce::File resolvePlace (const juce::File& folder, const juce::String& relative)
{
    const auto parts = juce::StringArray::fromTokens (relative, "/", "");

    if (parts.isEmpty())
        return {};

    auto place = folder;

    for (int i = 0; i < parts.size(); ++i)
    {
        place = getBareChildFile (place, parts[i]);

        if (place == juce::File() || (i < parts.size() - 1 && isLink (place)))
            return {};
    }

    return place;
}
} // namespace

FileSwap::FileSwap (Mover moverToUse)
    : mover (moverToUse != nullptr ? std::move (moverToUse) : Mover (&FileSwap::moveWithoutOverwriting))
{
}

void FileSwap::setStepHook (StepHook hook)
{
    stepHook = hook;
}

juce::File FileSwap::getJournalFile (const juce::File& folder)
{
    return folder.getChildFile (journalName);
}

bool FileSwap::moveWithoutOverwriting (const juce::File& from, const juce::File& to)
{
    // juce::File::moveFileTo would delete an existing target first: a swap never destroys data.
    if (isPresent (to) || !isPresent (from))
        return false;

    const auto parent = to.getParentDirectory();

    if (!parent.isDirectory() && !parent.createDirectory())
        return false;

    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool FileSwap::replaceInOneStep (const juce::File& replacement, const juce::File& target)
{
    beforeStep();

    // juce::File::moveFileTo deletes the target first, which would leave no file at all if the
    // program died between the two steps.
    if (std::rename (replacement.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    DiskSync::parentOf (target);
    return true;
}

void FileSwap::setJournalFolder (const juce::File& folder)
{
    journalFolder = folder;
}

void FileSwap::setReplacementsSynced()
{
    replacementsSynced = true;
}

void FileSwap::setCompletionFile (const juce::String& fileWrittenLast)
{
    completionFile = fileWrittenLast;
}

void FileSwap::setAside (const juce::File& live, const juce::File& asidePlace)
{
    asides.add ({live, asidePlace});
}

void FileSwap::install (const juce::File& replacement, const juce::File& live)
{
    installs.add ({replacement, live});
}

bool FileSwap::writeJournal (const juce::Array<Move>& moves, int firstInstall) const
{
    juce::Array<juce::var> stored;

    for (const auto& move : moves)
    {
        const auto from = relativePlace (journalFolder, move.from);
        const auto to = relativePlace (journalFolder, move.to);

        if (from.isEmpty() || to.isEmpty())
            return false;

        stored.add (juce::Array<juce::var>{from, to});
    }

    auto* object = new juce::DynamicObject();
    object->setProperty (movesKey, stored);
    object->setProperty (firstInstallKey, firstInstall);

    if (completionFile.isNotEmpty())
        object->setProperty (completionFileKey, completionFile);

    // The write flushes (and so syncs) the file before renaming it into place; the folder sync
    // makes that rename durable before the first move of the swap.
    return JsonFileStore::write (getJournalFile (journalFolder), juce::var (object)) &&
           DiskSync::item (journalFolder);
}

void FileSwap::syncFoldersOf (const juce::Array<Move>& moves)
{
    std::set<juce::String> folders;

    for (const auto& move : moves)
    {
        folders.insert (move.from.getParentDirectory().getFullPathName());
        folders.insert (move.to.getParentDirectory().getFullPathName());
    }

    for (const auto& folder : folders)
        DiskSync::item (juce::File (folder));
}

bool FileSwap::removeJournal (const juce::File& folder)
{
    const auto journal = getJournalFile (folder);
    beforeStep();

    if (!journal.deleteFile())
        return false;

    DiskSync::item (folder);
    return true;
}

bool FileSwap::commit()
{
    juce::Array<Move> moves;

    for (const auto& move : asides)
        if (isPresent (move.from))
            moves.add (move);

    const int firstInstall = moves.size();
    moves.addArray (installs);

    const bool journalled = journalFolder != juce::File();

    if (journalled)
    {
        // A journal still there belongs to a swap that recover could neither finish nor undo;
        // without it, the next clean-up would take its parts for leftovers.
        if (isPresent (getJournalFile (journalFolder)))
            return false;

        // The new parts must be on the disk before they become the live ones.
        if (!replacementsSynced)
            for (const auto& move : installs)
                DiskSync::tree (move.from);

        if (!writeJournal (moves, firstInstall))
        {
            getJournalFile (journalFolder).deleteFile();
            return false;
        }
    }

    int done = 0;

    for (; done < moves.size(); ++done)
    {
        beforeStep();

        if (!mover (moves.getReference (done).from, moves.getReference (done).to))
            break;
    }

    bool undone = true;

    if (done < moves.size())
        for (int i = done; --i >= 0;)
            undone = mover (moves.getReference (i).to, moves.getReference (i).from) && undone;

    if (journalled)
    {
        syncFoldersOf (moves);

        // A swap that could not be undone in full keeps its journal: the next recover tries again.
        if (undone)
            removeJournal (journalFolder);
    }

    return done == moves.size();
}

void FileSwap::removeSetAsideItems() const
{
    for (const auto& move : asides)
    {
        if (!isPresent (move.to))
            continue;

        beforeStep();

        // deleteRecursively does not follow links: a link is removed, never what it points to.
        if (move.to.isDirectory() && !isLink (move.to))
            move.to.deleteRecursively (false);
        else
            move.to.deleteFile();
    }
}

FileSwap::Recovery FileSwap::recover (const juce::File& folder)
{
    const auto journal = getJournalFile (folder);

    if (folder == juce::File() || !isPresent (journal))
        return Recovery::nothingToDo;

    // Only a regular file is read: a FIFO of that name would block the open, a link lead outside.
    if (!common::isRegularFile (journal, common::Links::refuse))
    {
        journal.deleteFile();
        return Recovery::nothingToDo;
    }

    const auto stored = JsonFileStore::read (journal, movesKey, common::Links::refuse);
    juce::Array<Move> moves;
    bool valid = stored.status == JsonFileStore::ReadStatus::ok;
    const auto firstInstall = valid ? (int)stored.root.getProperty (firstInstallKey, -1) : -1;

    if (valid)
    {
        for (const auto& entry : *stored.root[movesKey].getArray())
        {
            const auto from = resolvePlace (folder, entry[0].toString());
            const auto to = resolvePlace (folder, entry[1].toString());
            valid = valid && entry.size() == 2 && from != juce::File() && to != juce::File();
            moves.add ({from, to});
        }
    }

    if (!valid || !juce::isPositiveAndNotGreaterThan (firstInstall, moves.size()))
    {
        removeJournal (folder);
        return Recovery::nothingToDo;
    }

    bool everyInstallDone = true;

    for (int i = firstInstall; i < moves.size(); ++i)
        everyInstallDone =
            everyInstallDone && isMoveDone (moves.getReference (i).from, moves.getReference (i).to);

    const auto completionFile = stored.root.getProperty (completionFileKey, {}).toString();

    if (everyInstallDone ||
        (completionFile.isNotEmpty() && finishInterrupted (moves, firstInstall, completionFile)))
    {
        syncFoldersOf (moves);
        removeJournal (folder);
        return Recovery::finished;
    }

    const bool undone = undoInterrupted (moves);
    syncFoldersOf (moves);

    if (!undone)
        return Recovery::failed;

    removeJournal (folder);
    return Recovery::undone;
}

int FileSwap::countMovesMade (const juce::Array<Move>& moves)
{
    // Renames are atomic and ran in order.
    for (int i = moves.size(); --i >= 0;)
        if (isMoveDone (moves.getReference (i).from, moves.getReference (i).to))
            return i + 1;

    return 0;
}

bool FileSwap::finishInterrupted (const juce::Array<Move>& moves, int firstInstall,
                                  const juce::String& completionFile)
{
    const int made = countMovesMade (moves);

    // A new part that is not a folder of ours holding the file written last would go live
    // incomplete, or lead off the volume.
    for (int i = firstInstall; i < moves.size(); ++i)
    {
        const auto part = i < made ? moves.getReference (i).to : moves.getReference (i).from;

        if (!isRealFolder (part) ||
            !common::isRegularFile (getBareChildFile (part, completionFile), common::Links::refuse))
            return false;
    }

    // What fails half-way is undone with the rest by the caller. A live item that has gone since
    // needs no setting aside, and must not keep the new state out.
    for (int i = made; i < moves.size(); ++i)
    {
        const auto& move = moves.getReference (i);

        if (i < firstInstall && !isPresent (move.from))
            continue;

        beforeStep();

        if (!isRealFolder (move.from) || !moveWithoutOverwriting (move.from, move.to))
            return false;
    }

    return true;
}

bool FileSwap::undoInterrupted (const juce::Array<Move>& moves)
{
    const int made = countMovesMade (moves);

    // Whatever the swap moved it left as a folder: anything else there now, a link above all, was
    // put there by someone else and must not become a live item. Nothing is moved back then, so
    // that no part of the old state is split from the rest.
    for (int i = 0; i < made; ++i)
        if (isPresent (moves.getReference (i).to) && !isRealFolder (moves.getReference (i).to))
            return false;

    bool undone = true;

    // What has gone since has nothing to move back.
    for (int i = made; --i >= 0;)
    {
        const auto& move = moves.getReference (i);

        if (isPresent (move.to))
        {
            beforeStep();
            undone = moveWithoutOverwriting (move.to, move.from) && undone;
        }
    }

    return undone;
}
} // namespace vantor::dataset
