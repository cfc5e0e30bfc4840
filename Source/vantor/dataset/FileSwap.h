#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vantor::dataset
{
/** Replaces files or folders by new ones in one step that either happens whole or not at all: the
    live items are first moved aside, then the new ones moved into their places; when any move
    fails, every move already made is undone in reverse order. All places must lie on one file
    system, so every step is a rename.

    With a journal folder the swap also survives the death of the process or of the machine at any
    instant: the new parts are synced and the list of moves is written, flushed and synced into
    the journal folder before the first rename, and the journal is removed only after the last
    rename and a sync of every folder involved. recover, run before anything else touches those
    folders again, then finishes the swap when every new part is in place, or when the journal
    names the file that each new part holds only once it is complete and every new part holds it;
    otherwise it undoes the swap. So the folders always hold one whole state, old or new. The
    places of a journalled swap are folders: recover moves nothing else, since a link or a file
    in one of them was put there by someone else.

    Threads: an object belongs to the one thread that fills and commits it; recover runs on the
    thread that owns the folders at that moment. The move hook is set before any swap runs. */
class FileSwap
{
public:
    /** Moves from onto to, which must not exist yet; tests pass one that fails on purpose. */
    using Mover = std::function<bool (const juce::File& from, const juce::File& to)>;

    explicit FileSwap (Mover mover = {});

    /** Keeps the journal in this folder; every place of the swap must lie below it. Without one the
        swap is only safe against failing moves, not against a crash. */
    void setJournalFolder (const juce::File& folder);

    /** The caller has made every replacement durable already (one sync of a whole volume, say), so
        the commit does not sync each of their files and folders once more. */
    void setReplacementsSynced();

    /** Every replacement is a folder that the caller writes this file into last, before the
        replacements are synced. The journal records the name, and recover then finishes an
        interrupted swap whose new parts all hold the file, rather than undo it. Without it an
        interrupted swap is undone unless every new part is in place already. */
    void setCompletionFile (const juce::String& fileWrittenLast);

    /** The live item will wait at asidePlace; nothing happens for an item that does not exist. */
    void setAside (const juce::File& live, const juce::File& asidePlace);
    /** The replacement will take the place of live, which must be free once the set-asides ran. */
    void install (const juce::File& replacement, const juce::File& live);

    /** Runs the set-asides, then the installs. False when a move failed; everything is then back
        where it was (as far as moving back succeeds; what could not be moved back stays in the
        journal for recover). Also false, with nothing moved, while the journal folder still holds
        the journal of a swap that recover could neither finish nor undo: writing over it would
        lose where that swap's parts wait. */
    bool commit();

    /** After a commit: deletes every item that was set aside (a folder with all it holds, never
        following a link). A crash half-way leaves the rest in its aside place, which the caller
        makes a temporary one of ours. */
    void removeSetAsideItems() const;

    enum class Recovery
    {
        nothingToDo,
        finished, // every new part is in place now: the new state stays
        undone,   // the old state is back
        failed    // the swap could be neither finished nor undone: the journal stays, and so do
                  // the parts wherever they wait, for the next try
    };

    /** Finishes or undoes a swap that a crash interrupted, as its journal in the folder says. A
        journal that is damaged, or names a place outside the folder or through a link, is
        removed unused. Only real folders are moved: when a place holds a link or a file where the
        swap left a folder, the swap is not undone, and the folders stay as they are unless it can
        be finished. */
    static Recovery recover (const juce::File& journalFolder);

    /** The journal's file in a folder; its name is never a user's. */
    static juce::File getJournalFile (const juce::File& journalFolder);

    /** Creates the target's parent folder and renames; refuses a target that exists. */
    static bool moveWithoutOverwriting (const juce::File& from, const juce::File& to);

    /** Renames a complete new file over the target, replacing it in one step. */
    static bool replaceInOneStep (const juce::File& replacement, const juce::File& target);

    /** Called just before every rename of a swap or a replacement, and before every removal of a
        journal or of the set-aside items. Lets a test stop the process at a chosen step; null (the
        default) in the program. */
    using StepHook = void (*)();
    static void setStepHook (StepHook hook);

private:
    struct Move
    {
        juce::File from;
        juce::File to;
    };

    bool writeJournal (const juce::Array<Move>& moves, int firstInstall) const;
    static void syncFoldersOf (const juce::Array<Move>& moves);
    static bool removeJournal (const juce::File& journalFolder);

    // How many of the moves an interrupted swap made, as the places show.
    static int countMovesMade (const juce::Array<Move>& moves);
    // recover's two ways out; each false when it cannot go all the way.
    static bool finishInterrupted (const juce::Array<Move>& moves, int firstInstall,
                                   const juce::String& completionFile);
    static bool undoInterrupted (const juce::Array<Move>& moves);

    Mover mover;
    juce::File journalFolder;
    bool replacementsSynced = false;
    juce::String completionFile;
    juce::Array<Move> asides;
    juce::Array<Move> installs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileSwap)
};
} // namespace vantor::dataset
