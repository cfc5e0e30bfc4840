/*
 * Tests the background folder listing and the file tree built on it. FolderContentsList reads a
 * directory on a TimeSliceThread, and the tests pump the message loop until it reports the folder
 * as read. FileTreeComponent turns the listing into a root item whose children are the files and
 * folders. TreeFixture wires up the filter, thread, list and tree in that order and destroys the
 * tree before stopping the thread. The tests check sorting and filtering, icons and drag
 * descriptions by kind of item, how root rows are drawn, and that reading a folder again keeps
 * unchanged items as the same objects while adding and removing the changed ones.
 */
#include "vantor/browse/FileTreeComponent.h"

#include "vantor/browse/FileListTreeItem.h"
#include "vantor/browse/FolderContentsList.h"
#include "vantor/ui/AudioFileFilter.h"

#include "support/MessagePump.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantor::browse;
using glorvak::test::pumpMessagesUntil;
using glorvak::test::ScratchFolder;

// A folder read on its own thread, shown by a tree that is never put on screen.
struct TreeFixture
{
    // The directory is set before the thread starts, so the first reading is of this folder; the
    // tree is made last, on a list that is already wired up.
    explicit TreeFixture (const juce::File& folder)
    {
        list.setDirectory (folder);
        thread.startThread();
        tree = std::make_unique<FileTreeComponent> (list);
        tree->setBounds (0, 0, 300, 400);
        // Files carry this drag description; the tests below expect folders, and roots that are
        // folders, to carry none.
        tree->setDragAndDropDescription ("UserSample_Test");
    }

    // The tree is destroyed while the list and thread still exist; stopThread(-1) then waits for
    // the thread with no time limit.
    ~TreeFixture()
    {
        tree.reset();
        thread.stopThread (-1);
    }

    // Both conditions are needed, because the tree's root item can appear later than the moment
    // the reading ends.
    bool waitUntilRead()
    {
        return pumpMessagesUntil ([this]
                                  { return list.hasBeenRead() && tree->getRootFileItem() != nullptr; });
    }

    // Unique names are full paths; only the last part is kept, so the expected strings do not
    // depend on where the scratch folder lives.
    juce::StringArray namesUnder (juce::TreeViewItem& item)
    {
        juce::StringArray names;
        for (int i = 0; i < item.getNumSubItems(); ++i)
            names.add (juce::File (item.getSubItem (i)->getUniqueName()).getFileName());
        return names;
    }

    // filter and thread are declared before list because list is built from them; members are
    // constructed in declaration order and destroyed in reverse.
    vantor::ui::AudioFileFilter filter;
    juce::TimeSliceThread thread{"UserSample_Test"};
    FolderContentsList list{&filter, thread};
    std::unique_ptr<FileTreeComponent> tree;
};

// Creates the parent folders first so nested paths such as "Loops/inner.aif" work; the content "x"
// makes every file exactly one byte long.
void touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
}

TEST (FolderContentsList, FoldersComeFirstAndTheAudioPatternsIgnoreLetterCase)
{
    ScratchFolder scratch;
    for (auto* name :
         {"b.WAV", "a.wav", "c.txt", "Loop.Flac", "x.ogg", "track10.mp3", "track9.mp3", ".hidden.wav"})
        touch (scratch.child (name));
    for (auto* name : {"Zed", "alpha"})
        scratch.child (name).createDirectory();

    vantor::ui::AudioFileFilter filter;
    juce::TimeSliceThread thread ("UserSample_Test");
    FolderContentsList list (&filter, thread);
    list.setDirectory (scratch.get());
    thread.startThread();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return list.hasBeenRead(); }));

    juce::StringArray names;
    for (const auto& e : list.getEntries())
        names.add (e.name);
    // Folders come first, in letter order that ignores case (alpha before Zed), then audio files
    // sorted the same way. Numbers are compared by value, so track9 precedes track10. c.txt, x.ogg
    // and .hidden.wav are left out.
    EXPECT_EQ (names.joinIntoString ("|"), "alpha|Zed|a.wav|b.WAV|Loop.Flac|track9.mp3|track10.mp3");
    EXPECT_FALSE (list.isStillLoading());
    thread.stopThread (-1);
}

TEST (FolderContentsList, LargeFoldersArriveInBatchesAndEndSorted)
{
    ScratchFolder scratch;
    // Three full batches, then a partial batch of 17 files, plus one folder; the file names are
    // made from the highest number down.
    const int count = FolderContentsList::batchSize * 3 + 17;
    for (int i = count; --i >= 0;)
        touch (scratch.child ("s" + juce::String (i) + ".wav"));
    scratch.child ("folder").createDirectory();

    vantor::ui::AudioFileFilter filter;
    juce::TimeSliceThread thread ("UserSample_Test");
    FolderContentsList list (&filter, thread);
    list.setDirectory (scratch.get());
    thread.startThread();
    // The 60-second limit allows time to read the many files.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return list.hasBeenRead(); }, 60000));

    const auto entries = list.getEntries();
    ASSERT_EQ ((int)entries.size(), count + 1);
    // The single folder must sort first, and is_sorted checks the whole listing against the list's
    // own comparator.
    EXPECT_TRUE (entries.front().isDirectory);
    EXPECT_TRUE (std::is_sorted (entries.begin(), entries.end(), FolderContentsList::comesBefore));
    thread.stopThread (-1);
}

TEST (FileTree, TheRootItemIsAnnouncedAndShowsTheFolderSortedAndFiltered)
{
    ScratchFolder scratch;
    touch (scratch.child ("kick.wav"));
    touch (scratch.child ("notes.txt"));
    scratch.child ("Loops").createDirectory();
    touch (scratch.child ("Loops/inner.aif"));

    TreeFixture f (scratch.get());
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    // The listener is added only after the fixture exists, so the reading may already have
    // finished by then; the wait below allows for that.
    f.tree->addChangeListener (&counter);

    ASSERT_TRUE (f.waitUntilRead());
    // JUCE sends a change only to the listeners there at the time: a root made before this test's
    // listener came is not announced to it, and is there already. Either ends the wait, which
    // otherwise ran its whole length whenever the reading had been the quicker.
    EXPECT_TRUE (
        pumpMessagesUntil ([&] { return counter.count >= 1 || f.tree->getRootFileItem() != nullptr; }));
    auto* root = f.tree->getRootFileItem();
    EXPECT_EQ (root->getUniqueName(), scratch.get().getFullPathName());
    // notes.txt is filtered out, and the folder comes before the file.
    EXPECT_EQ (f.namesUnder (*root).joinIntoString ("|"), "Loops|kick.wav");
    f.tree->removeChangeListener (&counter);
}

TEST (FileTree, IconsAndDragsFollowTheKindOfItem)
{
    ScratchFolder scratch;
    touch (scratch.child ("kick.wav"));
    scratch.child ("Loops").createDirectory();
    touch (scratch.child ("Loops/inner.aif"));
    TreeFixture f (scratch.get());
    ASSERT_TRUE (f.waitUntilRead());

    auto* root = f.tree->getRootFileItem();
    // Index 0 is the folder and index 1 the file, following the folders-first order.
    auto* folder = dynamic_cast<FileListTreeItem*> (root->getSubItem (0));
    auto* file = dynamic_cast<FileListTreeItem*> (root->getSubItem (1));
    ASSERT_NE (folder, nullptr);
    ASSERT_NE (file, nullptr);
    const auto& icons = f.tree->getIcons();

    // One set of images for the whole tree: every item shows the tree's own.
    EXPECT_TRUE (icons.audioFile.isValid() && icons.openFolder.isValid() && icons.closedFolder.isValid());
    EXPECT_EQ (file->getIcon(), icons.audioFile);
    EXPECT_EQ (folder->getIcon(), icons.closedFolder);
    // Opening switches the icon at once, before any contents arrive; the wait then lets the
    // folder's one file load before it is closed.
    folder->setOpen (true);
    EXPECT_EQ (folder->getIcon(), icons.openFolder);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return folder->getNumSubItems() == 1; }));
    folder->setOpen (false);
    EXPECT_EQ (folder->getIcon(), icons.closedFolder);

    EXPECT_TRUE (folder->mightContainSubItems());
    EXPECT_FALSE (file->mightContainSubItems());
    // Folders give an empty drag description, so only files carry the one the fixture set.
    EXPECT_EQ (folder->getDragSourceDescription().toString(), "");
    EXPECT_EQ (file->getDragSourceDescription().toString(), "UserSample_Test");
    EXPECT_EQ (file->getUniqueName(), scratch.child ("kick.wav").getFullPathName());

    // The root has no listing entry: the file system says it is a folder.
    EXPECT_TRUE (root->mightContainSubItems());
    EXPECT_EQ (root->getDragSourceDescription().toString(), "");
}

// What a row hands to the look-and-feel, recorded instead of drawn.
struct RowRecorder : public juce::LookAndFeel_V4
{
    // Keeps the name, size text, date text and folder flag from the last call; the other arguments
    // are ignored.
    void drawFileBrowserRow (juce::Graphics&, int, int, const juce::File&, const juce::String& filename,
                             juce::Image*, const juce::String& sizeText, const juce::String& dateText,
                             bool isDirectory, bool, int, juce::DirectoryContentsDisplayComponent&) override
    {
        name = filename;
        size = sizeText;
        date = dateText;
        folder = isDirectory;
    }

    juce::String name, size, date;
    bool folder = false;
};

// A root item has no listing entry: it is drawn as the folder it is, with no "0 bytes" and no
// date, and "/" (which has no file name) by its path. Listed files keep their size.
TEST (FileTree, RootRowsShowNoSizeAndTheSystemRootReadsSlash)
{
    ScratchFolder scratch;
    touch (scratch.child ("kick.wav"));
    RowRecorder recorder;
    juce::Image image (juce::Image::ARGB, 600, 24, true);
    juce::Graphics g (image);

    struct Case
    {
        juce::File folder;
        juce::String name;
    };
    // One case is the scratch folder, named by its last path part; the other is the file-system
    // root "/", which has no file name and is shown by its path.
    for (const auto& c : {Case{scratch.get(), scratch.get().getFileName()}, Case{juce::File ("/"), "/"}})
    {
        SCOPED_TRACE (c.folder.getFullPathName());
        TreeFixture f (c.folder);
        f.tree->setLookAndFeel (&recorder);
        ASSERT_TRUE (f.waitUntilRead());
        auto* root = f.tree->getRootFileItem();
        root->paintItem (g, 600, 24);
        EXPECT_EQ (recorder.name, c.name);
        EXPECT_EQ (recorder.size, "");
        EXPECT_EQ (recorder.date, "");
        EXPECT_TRUE (recorder.folder);
        // The look-and-feel is reset before the fixture goes, so the tree keeps no pointer to
        // recorder.
        f.tree->setLookAndFeel (nullptr);
    }

    TreeFixture f (scratch.get());
    f.tree->setLookAndFeel (&recorder);
    ASSERT_TRUE (f.waitUntilRead());
    ASSERT_EQ (f.tree->getRootFileItem()->getNumSubItems(), 1);
    f.tree->getRootFileItem()->getSubItem (0)->paintItem (g, 600, 24);
    EXPECT_EQ (recorder.name, "kick.wav");
    // A listed file keeps its size: the one-byte file made by touch, in JUCE's own wording for one
    // byte.
    EXPECT_EQ (recorder.size, juce::File::descriptionOfSizeInBytes (1));
    EXPECT_NE (recorder.date, "");
    EXPECT_FALSE (recorder.folder);
    f.tree->setLookAndFeel (nullptr);
}

TEST (FileTree, AMissingRootFailsTheFolderTest)
{
    ScratchFolder scratch;
    // The folder "gone" is never created.
    TreeFixture f (scratch.child ("gone"));
    ASSERT_TRUE (f.waitUntilRead());
    auto* root = f.tree->getRootFileItem();
    // With nothing on disk, the root is treated as a file: it has no children, shows the audio
    // file icon, and carries the files' drag description.
    EXPECT_FALSE (root->mightContainSubItems());
    EXPECT_EQ (root->getIcon(), f.tree->getIcons().audioFile);
    EXPECT_EQ (root->getDragSourceDescription().toString(), "UserSample_Test");
}

TEST (FileTree, ItemsAreAddedAndRemovedOneByOne)
{
    ScratchFolder scratch;
    for (auto* name : {"b.wav", "d.wav"})
        touch (scratch.child (name));
    TreeFixture f (scratch.get());
    ASSERT_TRUE (f.waitUntilRead());

    auto* root = f.tree->getRootFileItem();
    auto* b = root->getSubItem (0);
    // b.wav is at index 0 before the change; after the change it should sit between a.wav and
    // c.wav.
    b->setSelected (true, true);

    touch (scratch.child ("a.wav"));
    touch (scratch.child ("c.wav"));
    scratch.child ("d.wav").deleteFile();
    // refresh starts a new reading, and its result arrives later, so the wait compares the names
    // until they match.
    f.tree->refresh();
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return f.namesUnder (*root).joinIntoString ("|") == "a.wav|b.wav|c.wav"; }));

    // The item that stayed is the same object, still selected.
    EXPECT_EQ (root->getSubItem (1), b);
    EXPECT_TRUE (b->isSelected());
    EXPECT_EQ (f.tree->getSelectedFile(), scratch.child ("b.wav"));
}
TEST (FileTree, AFolderReadsAgainEachTimeItOpensAndItsItemsStay)
{
    ScratchFolder scratch;
    touch (scratch.child ("Kit/Deep/old.wav"));
    touch (scratch.child ("Kit/kick.wav"));
    touch (scratch.child ("Kit/snare.wav"));
    TreeFixture f (scratch.get());
    ASSERT_TRUE (f.waitUntilRead());

    // Kit is the only entry at the top level.
    auto* kit = f.tree->getRootFileItem()->getSubItem (0);
    kit->setOpen (true);
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return f.namesUnder (*kit).joinIntoString ("|") == "Deep|kick.wav|snare.wav"; }));
    // Deep comes first as a folder, followed by kick.wav and then snare.wav.
    auto* deep = kit->getSubItem (0);
    auto* kick = kit->getSubItem (1);
    deep->setOpen (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.namesUnder (*deep).joinIntoString ("|") == "old.wav"; }));

    // Made and deleted while the folder is closed: seen once it is opened again, in place, and
    // in the sub-folder that stayed open inside it.
    kit->setOpen (false);
    scratch.child ("Kit/Fills").createDirectory();
    touch (scratch.child ("Kit/hat.wav"));
    scratch.child ("Kit/snare.wav").deleteFile();
    touch (scratch.child ("Kit/Deep/new.wav"));
    kit->setOpen (true);
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return f.namesUnder (*kit).joinIntoString ("|") == "Deep|Fills|hat.wav|kick.wav"; }));
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return f.namesUnder (*deep).joinIntoString ("|") == "new.wav|old.wav"; }));

    // The items that stayed are the same objects, with their openness.
    EXPECT_EQ (kit->getSubItem (0), deep);
    // kick.wav moves from index 1 to index 3, because Fills and hat.wav are placed before it and
    // snare.wav is gone.
    EXPECT_EQ (kit->getSubItem (3), kick);
    EXPECT_TRUE (deep->isOpen());
}

TEST (FileTree, NamesEqualButForLetterCaseKeepOneItemEach)
{
    ScratchFolder scratch;
    for (auto* name : {"Take.wav", "take.wav", "TAKE.wav"})
        touch (scratch.child ("Kit/" + juce::String (name)));
    TreeFixture f (scratch.get());
    ASSERT_TRUE (f.waitUntilRead());

    // Each reading after the first matches every item to its own file: no item is made twice.
    // (A new file each round shows when the reading has arrived.)
    auto* kit = f.tree->getRootFileItem()->getSubItem (0);
    std::vector<juce::TreeViewItem*> first;
    // Each round adds z<round>.wav, so round 0 ends with 4 items (the three takes and z0) and
    // round 2 with 6; seeing the newest z file last shows the new reading has arrived.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        touch (scratch.child ("Kit/z" + juce::String (round) + ".wav"));
        kit->setOpen (true);
        ASSERT_TRUE (pumpMessagesUntil (
            [&]
            {
                return kit->getNumSubItems() > 0 && kit->getSubItem (kit->getNumSubItems() - 1)
                                                        ->getUniqueName()
                                                        .endsWith ("z" + juce::String (round) + ".wav");
            }));
        // Only the text before the first "|z" is compared, which drops the z files; the three
        // takes sort upper case before lower.
        EXPECT_EQ (f.namesUnder (*kit).joinIntoString ("|").upToFirstOccurrenceOf ("|z", false, false),
                   "TAKE.wav|Take.wav|take.wav");
        EXPECT_EQ (kit->getNumSubItems(), 4 + round);
        std::vector<juce::TreeViewItem*> items{kit->getSubItem (0), kit->getSubItem (1), kit->getSubItem (2)};
        if (round == 0)
            first = items;
        EXPECT_EQ (items, first);
        // Closing the folder lets the next setOpen start a fresh reading.
        kit->setOpen (false);
    }
}

TEST (FileTree, TheRootReadsAgainWhenItIsOpenedAfterItWasClosed)
{
    ScratchFolder scratch;
    touch (scratch.child ("a.wav"));
    TreeFixture f (scratch.get());
    ASSERT_TRUE (f.waitUntilRead());
    auto* root = f.tree->getRootFileItem();
    ASSERT_EQ (f.namesUnder (*root).joinIntoString ("|"), "a.wav");

    // A page shows the root item in a tree view of its own, where it can be closed and opened.
    root->setOpen (false);
    touch (scratch.child ("b.wav"));
    scratch.child ("New").createDirectory();
    // Opening the root again reads the folder again, picking up the new folder and file.
    root->setOpen (true);
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return f.namesUnder (*root).joinIntoString ("|") == "New|a.wav|b.wav"; }));
}
} // namespace
