#include "vantor/dataset/FileSwap.h"
#include "vantor/dataset/Leftovers.h"

#include "support/NonRegularPaths.h"
#include "support/SwapInterruption.h"
#include "support/WholeSetFixtures.h"

namespace
{
using namespace vantor::dataset;
using namespace glorvak::test;

void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

// Two live items and their replacements, as a restore has them: "model" and "bankcollection".
struct SwapFolders
{
    SwapFolders()
    {
        for (const auto* name : {"model", "bankcollection"})
            writeText (live.getChildFile (name).getChildFile ("file.json"), juce::String ("old ") + name);

        liveState = filesOnly (snapshotOf (root));

        for (const auto* name : {"model", "bankcollection"})
            writeText (staged.getChildFile (name).getChildFile ("file.json"), juce::String ("new ") + name);

        fullState = snapshotOf (root);
    }

    bool commit (const juce::String& completionFile = {})
    {
        FileSwap swap;
        swap.setJournalFolder (root);

        if (completionFile.isNotEmpty())
            swap.setCompletionFile (completionFile);

        for (const auto* name : {"model", "bankcollection"})
            swap.setAside (live.getChildFile (name), staged.getChildFile ("previous").getChildFile (name));

        for (const auto* name : {"model", "bankcollection"})
            swap.install (staged.getChildFile (name), live.getChildFile (name));

        return swap.commit();
    }

    juce::String liveContent (const char* name) const
    {
        return live.getChildFile (name).getChildFile ("file.json").loadFileAsString();
    }

    ScratchFolder scratch;
    juce::File root = scratch.child ("data");
    juce::File live = root;
    juce::File staged = root.getChildFile (".glorvak-tmp");
    FolderSnapshot liveState, fullState;
};

TEST (SwapJournal, AnInterruptedSwapIsUndoneUnlessEveryNewPartIsInPlace)
{
    // Moves 1 and 2 set aside, 3 and 4 install; interrupted before move n, the swap made n - 1.
    for (int interruptBefore = 1; interruptBefore <= 4; ++interruptBefore)
    {
        SCOPED_TRACE (interruptBefore);
        SwapFolders f;
        {
            const ScopedInterruption hook (interruptBefore);
            EXPECT_THROW (f.commit(), Interrupted);
        }
        EXPECT_TRUE (FileSwap::getJournalFile (f.root).existsAsFile());

        EXPECT_EQ (FileSwap::recover (f.root), FileSwap::Recovery::undone);
        EXPECT_EQ (f.liveContent ("model"), "old model");
        EXPECT_EQ (f.liveContent ("bankcollection"), "old bankcollection");
        EXPECT_FALSE (FileSwap::getJournalFile (f.root).exists());

        // What is left is the temporary folder, which the start-up clean-up removes.
        Leftovers::cleanDataFolder (f.root);
        EXPECT_EQ (filesOnly (snapshotOf (f.root)), f.liveState);
    }
}

TEST (SwapJournal, ASwapWhoseNewPartsAreAllInPlaceIsFinished)
{
    SwapFolders f;
    ASSERT_TRUE (f.commit());
    EXPECT_FALSE (FileSwap::getJournalFile (f.root).exists()) << "a finished swap leaves no journal";
    EXPECT_EQ (f.liveContent ("model"), "new model");

    // Dead after the last move, before the journal went: the state is the new one and stays so.
    SwapFolders g;
    {
        const ScopedInterruption hook (4);
        EXPECT_THROW (g.commit(), Interrupted);
    }
    ASSERT_TRUE (FileSwap::moveWithoutOverwriting (g.staged.getChildFile ("bankcollection"),
                                                   g.live.getChildFile ("bankcollection")));

    EXPECT_EQ (FileSwap::recover (g.root), FileSwap::Recovery::finished);
    EXPECT_EQ (g.liveContent ("model"), "new model");
    EXPECT_EQ (g.liveContent ("bankcollection"), "new bankcollection");
    EXPECT_FALSE (FileSwap::getJournalFile (g.root).exists());

    Leftovers::cleanDataFolder (g.root);
    EXPECT_EQ (pathsOf (filesOnly (snapshotOf (g.root))),
               juce::StringArray ({"bankcollection/file.json", "model/file.json"}));
}

// The second new part of a swap, as the commit is interrupted.
struct StagedPart
{
    const char* what;
    void (*change) (const juce::File& part);
    bool complete;
};

const StagedPart stagedParts[] = {
    {"complete", [] (const juce::File&) {}, true},
    {"without the file written last",
     [] (const juce::File& part) { EXPECT_TRUE (part.getChildFile ("file.json").deleteFile()); }, false},
    {"a file",
     [] (const juce::File& part)
     {
         EXPECT_TRUE (part.deleteRecursively());
         writeText (part, "new bankcollection");
     },
     false},
};

// With the name of the file that each new part holds once complete, a swap interrupted anywhere
// goes on to the new state; a part without the file, or not a folder, undoes it.
TEST (SwapJournal, AnInterruptedSwapWhoseNewPartsAreCompleteIsFinished)
{
    for (const auto& part : stagedParts)
    {
        for (int interruptBefore = 1; interruptBefore <= 4; ++interruptBefore)
        {
            SCOPED_TRACE (juce::String ("the second new part ") + part.what + ", interrupted before move " +
                          juce::String (interruptBefore));
            SwapFolders f;
            part.change (f.staged.getChildFile ("bankcollection"));
            {
                const ScopedInterruption hook (interruptBefore);
                EXPECT_THROW (f.commit ("file.json"), Interrupted);
            }

            EXPECT_EQ (FileSwap::recover (f.root),
                       part.complete ? FileSwap::Recovery::finished : FileSwap::Recovery::undone);
            EXPECT_FALSE (FileSwap::getJournalFile (f.root).exists());
            Leftovers::cleanDataFolder (f.root);

            if (part.complete)
            {
                EXPECT_EQ (f.liveContent ("model"), "new model");
                EXPECT_EQ (f.liveContent ("bankcollection"), "new bankcollection");
                EXPECT_EQ (pathsOf (filesOnly (snapshotOf (f.root))),
                           juce::StringArray ({"bankcollection/file.json", "model/file.json"}));
            }
            else
            {
                EXPECT_EQ (filesOnly (snapshotOf (f.root)), f.liveState);
            }
        }
    }
}

// A link or a file where the swap set a live folder aside was put there by someone else: it never
// becomes live, and what the swap set aside waits, with the journal, for a later try.
TEST (SwapJournal, WhatTheSwapDidNotMakeIsNeverMovedBack)
{
    for (const bool link : {true, false})
    {
        SCOPED_TRACE (link ? "a link" : "a file");
        SwapFolders f;
        const auto outside = f.scratch.child ("outside");
        writeText (outside.getChildFile ("file.json"), "not ours");
        {
            const ScopedInterruption hook (3);
            EXPECT_THROW (f.commit(), Interrupted);
        }

        // The model was set aside, and in its place there is now something else.
        const auto setAside = f.staged.getChildFile ("previous/model");
        ASSERT_TRUE (setAside.deleteRecursively());

        if (link)
        {
            ASSERT_TRUE (outside.createSymbolicLink (setAside, true));
        }
        else
        {
            writeText (setAside, "not ours");
        }

        const auto before = snapshotOf (f.root);

        EXPECT_EQ (FileSwap::recover (f.root), FileSwap::Recovery::failed);
        EXPECT_EQ (snapshotOf (f.root), before);
        EXPECT_FALSE (f.live.getChildFile ("model").exists());

        Leftovers::cleanDataFolder (f.root);
        EXPECT_EQ (snapshotOf (f.root), before) << "the old collection set aside is the only one there is";

        // Nor may the next swap write over the journal that says where it waits.
        EXPECT_FALSE (f.commit());
        EXPECT_EQ (snapshotOf (f.root), before);
        EXPECT_EQ (outside.getChildFile ("file.json").loadFileAsString(), "not ours");
    }
}

struct HostileJournal
{
    const char* what;
    const char* text;
};

const HostileJournal hostileJournals[] = {
    {"a place above the folder", R"({"moves": [["model", "../outside/model"]], "first_install": 1})"},
    {"an absolute place", R"({"moves": [["model", "/tmp/glorvak-evil"]], "first_install": 1})"},
    {"no JSON", "{ torn"},
    {"no moves", R"({"first_install": 0})"},
    {"a move of three places", R"({"moves": [["model", "a", "b"]], "first_install": 1})"},
    {"a first install beyond the moves", R"({"moves": [["model", "a"]], "first_install": 5})"},
};

// The journal lives on volumes that anybody may have filled: one we cannot trust moves nothing.
TEST (SwapJournal, AJournalThatIsDamagedOrLeadsOutsideIsRemovedUnused)
{
    for (const auto& hostile : hostileJournals)
    {
        SCOPED_TRACE (hostile.what);
        SwapFolders f;
        const auto outside = f.scratch.child ("outside");
        outside.createDirectory();
        writeText (FileSwap::getJournalFile (f.root), hostile.text);

        EXPECT_EQ (FileSwap::recover (f.root), FileSwap::Recovery::nothingToDo);
        EXPECT_EQ (snapshotOf (f.root), f.fullState);
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_FALSE (juce::File ("/tmp/glorvak-evil").exists());
    }
}

TEST (Leftovers, TheStartRemovesOurTemporariesAndNothingElse)
{
    ScratchFolder scratch;
    const auto data = scratch.child ("data");
    const auto elsewhere = scratch.child ("Documents");
    writeModelFolder (data, {{0, 0, "Kick.wav", 100}});
    writeCollectionFolder (data, 1, {{0, 0, "Stored.wav", 100}});

    const juce::StringArray ours{
        ".glorvak-tmp/model/model.json",  ".glorvak-tmp2/x",
        "model/.model_temp1f2e3d4c.json", "bankcollection/.bankcollection_tempabc.json",
        "model/samples/.import.wav",      "bankcollection/samples/.import3.wav",
        "model/samples/.replaced.wav"};
    const juce::StringArray theirs{"tmp/model/model.json",
                                   "tmp(2)/x",
                                   "damaged-2026-01-01_00-00-00/model.json",
                                   "glorvak-tmp",
                                   ".glorvak-tmp-notes",
                                   "model/.model_temp.json",
                                   "model/samples/.hidden.wav",
                                   "model/samples/Unused.txt"};
    for (const auto& path : ours)
        writeText (data.getChildFile (path), "x");
    for (const auto& path : theirs)
        writeText (data.getChildFile (path), "x");

    // The backup's temporary archive beside its target, and the zip library's own beside that.
    for (const auto* name : {".glorvak-tmp", ".glorvak-tmp.Ab12Cd", "backup.zip", ".glorvak-tmp.notes"})
        writeText (elsewhere.getChildFile (name), "x");
    Leftovers::recordOutsideTemporary (data, elsewhere.getChildFile (".glorvak-tmp"));

    Leftovers::cleanDataFolder (data);

    for (const auto& path : ours)
        EXPECT_FALSE (data.getChildFile (path).exists()) << path;
    for (const auto& path : theirs)
        EXPECT_TRUE (data.getChildFile (path).exists()) << path;
    EXPECT_EQ (pathsOf (snapshotOf (elsewhere)), juce::StringArray ({".glorvak-tmp.notes", "backup.zip"}));
    EXPECT_TRUE (data.getChildFile ("model/samples/Kick.wav").existsAsFile());
    EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findFiles), 2) << "the record went too";
}

// What a write killed half-way leaves beside the program's own files: the hidden temporary of a
// replacement or of a conversion into a staged WAV, whatever number juce::TemporaryFile gave it.
// A look-alike beside a file the program never writes that way stays.
TEST (Leftovers, TheStartRemovesTheTemporariesOfEveryWriteCutShort)
{
    ScratchFolder scratch;
    const auto data = scratch.child ("data");
    writeModelFolder (data, {{0, 0, "Kick.wav", 100}});
    writeCollectionFolder (data, 1, {{0, 0, "Stored.wav", 100}});

    const juce::StringArray ours{"model/samples/..import_temp1a2b3c4d.wav",
                                 "model/samples/..import2_temp9_2.wav",
                                 "bankcollection/samples/..import_tempffffffff.wav",
                                 "model/.model_temp12_3.json",
                                 "..glorvak-swap-journal_temp4e.json",
                                 "..glorvak-outside-temporary_temp77.glorvak-outside-temporary"};
    const juce::StringArray theirs{"model/samples/.Kick_temp1a.wav", "model/samples/..import_tempXY.wav",
                                   "model/samples/..import(2)_temp1a.wav", "model/samples/.import_temp1a.wav",
                                   "model/samples/sub/..import_temp1a.wav"};
    for (const auto& path : ours)
        writeText (data.getChildFile (path), "x");
    for (const auto& path : theirs)
        writeText (data.getChildFile (path), "x");

    Leftovers::cleanDataFolder (data);

    for (const auto& path : ours)
        EXPECT_FALSE (data.getChildFile (path).exists()) << path;
    for (const auto& path : theirs)
        EXPECT_TRUE (data.getChildFile (path).existsAsFile()) << path;
}

// A record pointing at something that is not a temporary of ours removes nothing.
TEST (Leftovers, ARecordOfAnotherNameRemovesNothing)
{
    ScratchFolder scratch;
    const auto data = scratch.child ("data");
    data.createDirectory();
    const auto precious = scratch.child ("precious.zip");
    writeText (precious, "mine");
    Leftovers::recordOutsideTemporary (data, precious);
    Leftovers::cleanDataFolder (data);
    EXPECT_TRUE (precious.existsAsFile());
}
// A start reads the record of a backup's temporary archive: anything but a file of ours there is
// removed unread, and a FIFO never holds the start.
TEST (Leftovers, ARecordThatIsAFolderFifoOrDeviceIsRemovedUnread)
{
    for (const auto kind : {NonRegularPath::folder, NonRegularPath::fifo, NonRegularPath::linkToDevZero})
    {
        SCOPED_TRACE ((int)kind);
        ScratchFolder scratch;
        const auto data = scratch.child ("data");
        ASSERT_TRUE (data.createDirectory());
        const auto record = data.getChildFile (".glorvak-outside-temporary");
        ASSERT_TRUE (makeNonRegularPath (kind, record));

        Leftovers::cleanDataFolder (data);
        EXPECT_FALSE (record.exists() || record.isSymbolicLink());
    }
}
} // namespace
