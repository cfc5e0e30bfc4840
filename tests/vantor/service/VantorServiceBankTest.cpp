/*
 * Drives VantorService's BANK operations through the fixture. These cover storing BANKs in the
 * bank collection under its 16-second and 100-BANK limits; moving, deleting, renaming and loading
 * stored BANKs; favourites, swaps, clearing and renaming model BANKs; and copying, cutting and
 * pasting SLOTs and BANKs through the clipboard. Each test calls the service and then checks the
 * data set's model or collection, the view models' rows, and the posted messages, which must be
 * exactly one expected code and kind, or none. Further tests cover how result kinds map to message
 * codes, how posting needs both a message manager and a resolver, and how a folder, FIFO or device
 * link in place of a WAV is treated as a missing file.
 */
#include "vantor/service/ServiceFixture.h"

#include "common/AppInfo.h"
#include "support/NonRegularPaths.h"

namespace
{
using namespace glorvak::test;

using VantorServiceBanks = ServiceFixture;

// The collection lives in the data set. Comparing storedNames with itemNames shows whether the
// collection and the browse list agree.
vantor::dataset::WyxBankCollection& collectionOf (vantor::service::VantorService& service)
{
    return *service.getDataSet().getBankCollection();
}

juce::StringArray itemNames (const vantor::browse::BrowseViewModel& browse)
{
    juce::StringArray names;

    for (const auto& item : browse.getItems())
        names.add (item.name);

    return names;
}

juce::StringArray storedNames (vantor::dataset::WyxBankCollection& collection)
{
    juce::StringArray names;

    for (int i = 0; i < collection.size(); ++i)
        names.add (collection.getBank (i)->getName());

    return names;
}

//==============================================================================
TEST_F (VantorServiceBanks, StoringKeepsTheSixteenSecondBudget)
{
    // Two 8 s SLOTs give BANK 0 exactly 1536000 frames, the 16 s budget. BANK 1's 16.001 s is
    // 1536096 frames, 96 over.
    fillSlot (0, 0, 8.0, "a");
    fillSlot (0, 3, 8.0, "b");
    modelBank (0).setName ("exact");
    fillSlot (1, 2, 16.001, "c");
    modelBank (1).setName ("over");

    // -1 appends. An empty name stores the BANK under its own name, here "exact".
    EXPECT_TRUE (service->saveBankToCollection (0, -1, {}));
    expectNoMessage();
    EXPECT_EQ (itemNames (*browse), juce::StringArray ("exact"));
    EXPECT_NEAR (browse->getItems()[0].seconds, 16.0, 1.0e-9);
    // A successful store selects the new item, at index 0.
    EXPECT_EQ (browseRecorder.selected, std::vector<int>{0});

    // Too long, whether appended or replacing a stored BANK.
    EXPECT_FALSE (service->saveBankToCollection (1, -1, {}));
    expectOneMessage (MessageCode::bankTooLong, error);
    // Index 0 replaces a stored BANK; a BANK that is too long is refused there just as when
    // appending.
    EXPECT_FALSE (service->saveBankToCollection (1, 0, {}));
    expectOneMessage (MessageCode::bankTooLong, error);
    EXPECT_EQ (storedNames (collectionOf (*service)), juce::StringArray ("exact"));

    // Exactly 16 s of frames in four SLOTs, whose seconds add up to a hair above 16.0 in double.
    const double quarters[] = {4.889, 3.580, 4.844, 2.687};

    // At 96000 Hz these are 469344, 343680, 465024 and 257952 frames, exactly 1536000 in all.
    // Adding the seconds as doubles lands a hair above 16.0, so the limit must be checked in
    // frames.
    for (int i = 0; i < 4; ++i)
        fillSlot (2, i, quarters[i], "q" + juce::String (i));

    modelBank (2).setName ("exact in four");
    EXPECT_TRUE (service->saveBankToCollection (2, -1, {}));
    expectNoMessage();
    EXPECT_EQ (storedNames (collectionOf (*service)), juce::StringArray ("exact", "exact in four"));

    // One frame more is too long.
    fillSlot (2, 3, 2.687 + 1.0 / rate, "q3");
    EXPECT_FALSE (service->saveBankToCollection (2, -1, {}));
    expectOneMessage (MessageCode::bankTooLong, error);
    // Removes "exact in four", leaving only "exact" at index 0 for the replacement below.
    ASSERT_TRUE (service->deleteCollectionBank (1));

    // Replacing with a BANK within the budget.
    fillSlot (1, 2, 2.0, "c");
    // BANK 1, still named "over", is now 2 s and replaces "exact" at index 0.
    EXPECT_TRUE (service->saveBankToCollection (1, 0, {}));
    expectNoMessage();
    EXPECT_EQ (storedNames (collectionOf (*service)), juce::StringArray ("over"));
    EXPECT_EQ (itemNames (*browse), juce::StringArray ("over"));
    EXPECT_NEAR (browse->getItems()[0].seconds, 2.0, 1.0e-9);
}

TEST_F (VantorServiceBanks, AHundredStoredBanksRefuseAnotherButAcceptAReplacement)
{
    auto& collection = collectionOf (*service);

    // BANK 3 was never filled, so an empty BANK can be stored 100 times.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (service->saveBankToCollection (3, -1, "stored " + juce::String (i)));

    expectNoMessage();
    ASSERT_EQ (collection.size(), 100);
    EXPECT_EQ (browse->getItems().size(), 100u);
    EXPECT_EQ (browse->getItems()[99].name, "stored 99");

    // The 101st append is refused with collectionFull, and the size stays 100.
    EXPECT_FALSE (service->saveBankToCollection (3, -1, "one more"));
    expectOneMessage (MessageCode::collectionFull, error);
    EXPECT_EQ (collection.size(), 100);

    fillSlot (0, 1, 1.0, "kick");
    modelBank (0).setName ("replacement");
    // Replacing is allowed at full capacity. Only item 42 changes, its neighbours do not, and the
    // browse view selects it.
    EXPECT_TRUE (service->saveBankToCollection (0, 42, {}));
    expectNoMessage();
    EXPECT_EQ (collection.size(), 100);
    EXPECT_EQ (collection.getBank (42)->getName(), "replacement");
    EXPECT_EQ (collection.getBank (41)->getName(), "stored 41");
    EXPECT_EQ (collection.getBank (43)->getName(), "stored 43");
    EXPECT_EQ (browse->getItems()[42].name, "replacement");
    // The stored copy has a WAV of its own, which exists after the replacement.
    EXPECT_TRUE (collection.getBank (42)->getSlotList()[1]->getFile().existsAsFile());
    EXPECT_EQ (browseRecorder.selected.back(), 42);
}

TEST_F (VantorServiceBanks, StoringNeedsEverySlotFile)
{
    fillSlot (0, 0, 0.5, "a");
    fillSlot (0, 1, 0.5, "b");
    fillSlot (0, 3, 0.5, "d"); // SLOT 2 stays empty

    // An empty SLOT does not block storing; only filled SLOTs need their files.
    EXPECT_TRUE (service->saveBankToCollection (0, -1, "three of four"));
    expectNoMessage();

    // Deleting a filled SLOT's WAV makes the next store fail with fileMissing, and the collection
    // is left as it was.
    ASSERT_TRUE (modelSlot (0, 1).getFile().deleteFile());
    EXPECT_FALSE (service->saveBankToCollection (0, -1, "broken"));
    expectOneMessage (MessageCode::fileMissing, error);
    EXPECT_EQ (storedNames (collectionOf (*service)), juce::StringArray ("three of four"));
}

TEST_F (VantorServiceBanks, AFailedReplacementKeepsTheStoredBank)
{
    fillSlot (0, 0, 0.5, "keep me");
    modelBank (0).setName ("original");
    ASSERT_TRUE (service->saveBankToCollection (0, -1, {}));

    auto stored = collectionOf (*service).getBank (0);
    const auto storedFile = stored->getSlotList()[0]->getFile();
    ASSERT_TRUE (storedFile.existsAsFile());

    // The new copy cannot be made: its SLOT file is gone.
    fillSlot (1, 0, 0.5, "vanishing");
    modelBank (1).setName ("newer");
    ASSERT_TRUE (modelSlot (1, 0).getFile().deleteFile());

    // The replacement fails before the stored BANK at index 0 is touched, so its name, WAV and
    // browse row survive.
    EXPECT_FALSE (service->saveBankToCollection (1, 0, {}));
    expectOneMessage (MessageCode::fileMissing, error);

    ASSERT_EQ (collectionOf (*service).size(), 1);
    EXPECT_EQ (collectionOf (*service).getBank (0)->getName(), "original");
    EXPECT_TRUE (storedFile.existsAsFile());
    EXPECT_EQ (itemNames (*browse), juce::StringArray ("original"));
}

TEST_F (VantorServiceBanks, AppendingStoresTheGivenNameUncut)
{
    modelBank (5).setName ("own");
    const auto longName = juce::String::repeatedString ("L", 60);

    // Storing with an empty name uses the BANK's own name. A given 60-character name is stored
    // whole, unlike renames, which cut at 50. The model BANK keeps its name.
    EXPECT_TRUE (service->saveBankToCollection (5, -1, {}));
    EXPECT_TRUE (service->saveBankToCollection (5, -1, longName));
    expectNoMessage();
    EXPECT_EQ (storedNames (collectionOf (*service)), juce::StringArray ("own", longName));
    EXPECT_EQ (modelBank (5).getName(), "own");

    EXPECT_FALSE (service->saveBankToCollection (15, -1, {}));
    EXPECT_FALSE (service->saveBankToCollection (-1, -1, {}));
}

TEST_F (VantorServiceBanks, MovingStoredBanks)
{
    struct Case
    {
        int from, to;
        bool expected;
        const char* order;
        int selected;
    };

    // to is the place in the original order that the item goes before, and to equal to the size
    // appends. Moving 0 to 5 gives 1 2 3 4 0 5, with the item now at 4, which is selected. Moving
    // to its own place or the next one (3 to 3, 3 to 4) changes nothing and returns false. Indexes
    // outside the collection are refused, and no selection is made on failure.
    const Case cases[] = {
        {3, 3, false, "0 1 2 3 4 5", -1}, {3, 4, false, "0 1 2 3 4 5", -1},  {3, 0, true, "3 0 1 2 4 5", 0},
        {0, 5, true, "1 2 3 4 0 5", 4},   {0, 6, true, "1 2 3 4 5 0", 5},    {6, 0, false, "0 1 2 3 4 5", -1},
        {0, 7, false, "0 1 2 3 4 5", -1}, {-1, 0, false, "0 1 2 3 4 5", -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        auto& collection = collectionOf (*service);

        // Each case starts again from six stored BANKs named 0 to 5.
        while (collection.size() > 0)
            ASSERT_TRUE (service->deleteCollectionBank (0));

        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE (service->saveBankToCollection (3, -1, juce::String (i)));

        // Clears earlier selections, so only this move's selection is checked.
        browseRecorder.selected.clear();
        EXPECT_EQ (service->moveCollectionBank (c.from, c.to), c.expected);

        const auto order = juce::StringArray::fromTokens (c.order, false);
        EXPECT_EQ (storedNames (collection), order);
        EXPECT_EQ (itemNames (*browse), order);
        EXPECT_EQ (browseRecorder.selected,
                   c.selected < 0 ? std::vector<int>() : std::vector<int>{c.selected});
    }
}

TEST_F (VantorServiceBanks, DeletingAndRenamingStoredBanks)
{
    for (const auto* name : {"a", "b", "c"})
        ASSERT_TRUE (service->saveBankToCollection (2, -1, name));

    // After the delete only two BANKs remain, so index 2 no longer exists.
    EXPECT_TRUE (service->deleteCollectionBank (1));
    EXPECT_FALSE (service->deleteCollectionBank (2));
    EXPECT_EQ (itemNames (*browse), juce::StringArray ("a", "c"));

    const auto fifty = juce::String::repeatedString ("r", 50);
    EXPECT_TRUE (service->renameCollectionBank (1, fifty));
    expectNoMessage();
    // A 51-character name is cut to 50 and stored, with a textTruncated notice, and the rename
    // still returns true.
    EXPECT_TRUE (service->renameCollectionBank (1, fifty + "s"));
    expectOneMessage (MessageCode::textTruncated, notice);
    EXPECT_EQ (collectionOf (*service).getBank (1)->getName(), fifty);
    EXPECT_EQ (browse->getItems()[1].name, fifty);
    EXPECT_FALSE (service->renameCollectionBank (2, "x"));
}

TEST_F (VantorServiceBanks, LoadingAStoredBankFillsTheModelAndTheViews)
{
    fillSlot (6, 2, 1.5, "stored kick", 12000);
    modelBank (6).setName ("drums");
    ASSERT_TRUE (service->saveBankToCollection (6, -1, {}));
    // SLOT 2 is selected first, and the change count is reset, so only the changes caused by
    // assignCollectionBank are counted.
    ASSERT_TRUE (service->selectSlot (2));
    detailRecorder.changes = 0;

    // Loads stored BANK 0 into model BANK 4 under the given name. BANK 4 becomes current, the
    // views show its SLOTs, and the detail view reports exactly one change with a new audio file.
    EXPECT_TRUE (service->assignCollectionBank (0, 4, "drums(2)"));
    expectNoMessage();

    EXPECT_EQ (modelBank (4).getName(), "drums(2)");
    EXPECT_EQ (banks->getRow (4).name, "drums(2)");
    EXPECT_NEAR (banks->getRow (4).totalSeconds, 1.5, 1.0e-9);
    EXPECT_EQ (banks->getCurrentBank(), 4);
    EXPECT_EQ (slots->getRow (2).name, "stored kick");
    EXPECT_TRUE (pads->getPad (2).audioFile.existsAsFile());
    // The loaded SLOT gets its own WAV, not BANK 6's file.
    EXPECT_NE (pads->getPad (2).audioFile, modelSlot (6, 2).getFile());
    EXPECT_EQ (detail->getState().slotIndex, 2);
    EXPECT_DOUBLE_EQ (detail->getState().bpm, 120.0);
    EXPECT_EQ (detailRecorder.changes, 1);
    EXPECT_TRUE (detailRecorder.audioFileChanged);

    // A stored BANK whose file went missing is not loaded.
    ASSERT_TRUE (collectionOf (*service).getBank (0)->getSlotList()[2]->getFile().deleteFile());
    EXPECT_FALSE (service->assignCollectionBank (0, 7, {}));
    expectOneMessage (MessageCode::fileMissing, error);
    EXPECT_EQ (modelBank (7).getSlotList()[2]->getFile(), juce::File());
    EXPECT_EQ (banks->getCurrentBank(), 4);

    // Only one BANK is stored, so stored index 1 is refused; model BANK 15 is refused too. Neither
    // posts a message.
    EXPECT_FALSE (service->assignCollectionBank (1, 7, {}));
    EXPECT_FALSE (service->assignCollectionBank (0, 15, {}));
    expectNoMessage();
}

TEST_F (VantorServiceBanks, FavouriteSelectionAndSwap)
{
    fillSlot (4, 2, 0.5, "four-two");
    fillSlot (5, 0, 0.75, "five");
    ASSERT_TRUE (service->selectSlot (2));

    EXPECT_TRUE (service->setFavoriteBank (0));
    EXPECT_EQ (service->getDataSet().getModel()->getFavoriteBank(), 0);
    EXPECT_FALSE (service->setFavoriteBank (15));

    // The favourite stays with its row; the BANK now at 5 becomes current.
    EXPECT_TRUE (service->swapBanks (0, 5));
    EXPECT_EQ (banks->getFavoriteBank(), 0);
    EXPECT_EQ (service->getDataSet().getModel()->getFavoriteBank(), 0);
    EXPECT_EQ (banks->getCurrentBank(), 5);
    // BANK 5's SLOT moved to row 0, so the rows swapped contents while the favourite index stayed
    // 0.
    EXPECT_EQ (modelSlot (0, 0).getName(), "five");
    EXPECT_NEAR (banks->getRow (0).totalSeconds, 0.75, 1.0e-9);
    EXPECT_NEAR (banks->getRow (5).totalSeconds, 0.0, 1.0e-9);

    // Selecting BANK 4 keeps SLOT 2 selected and shows BANK 4's SLOT 2.
    EXPECT_TRUE (service->selectBank (4));
    EXPECT_EQ (banks->getCurrentBank(), 4);
    EXPECT_EQ (slots->getSelectedSlot(), 2);
    EXPECT_EQ (slots->getRow (2).name, "four-two");
    EXPECT_EQ (detail->getState().audioFile, modelSlot (4, 2).getFile());

    // Swapping two other BANKs makes one of them current: the SLOT views follow it.
    EXPECT_TRUE (service->swapBanks (4, 0));
    EXPECT_EQ (banks->getCurrentBank(), 0);
    EXPECT_EQ (slots->getRow (2).name, "four-two");
    // Row 1 now holds row 5's former content, the BANK emptied by the first swap. SLOT 2 therefore
    // shows no name and the detail view no file.
    EXPECT_TRUE (service->swapBanks (5, 1));
    EXPECT_EQ (banks->getCurrentBank(), 1);
    EXPECT_EQ (slots->getRow (2).name, juce::String());
    EXPECT_EQ (detail->getState().audioFile, juce::File());

    EXPECT_FALSE (service->selectBank (15));
    EXPECT_FALSE (service->swapBanks (0, 15));
    expectNoMessage();
}

TEST_F (VantorServiceBanks, ClearingABankEmptiesItsRowsAndFiles)
{
    fillSlot (0, 1, 0.5, "current");
    fillSlot (3, 1, 0.5, "other");
    const auto otherFile = modelSlot (3, 1).getFile();
    ASSERT_TRUE (service->selectBank (0));
    ASSERT_TRUE (service->selectSlot (1));

    // Another BANK: its row empties, the SLOT views keep showing the current BANK.
    EXPECT_TRUE (service->clearBank (3));
    EXPECT_TRUE (otherFile.existsAsFile()) << "the saved model still names it";
    // Saving drops the cleared SLOT's WAV, since the saved model no longer names it.
    saveModel();
    EXPECT_FALSE (otherFile.existsAsFile());
    EXPECT_NEAR (banks->getRow (3).totalSeconds, 0.0, 1.0e-9);
    EXPECT_EQ (slots->getRow (1).name, "current");
    EXPECT_EQ (detail->getState().audioFile, modelSlot (0, 1).getFile());

    // Clearing the current BANK also empties the SLOT row, the pad and the detail view.
    EXPECT_TRUE (service->clearBank (0));
    EXPECT_FALSE (slots->getRow (1).hasAudio);
    EXPECT_EQ (pads->getPad (1).audioFile, juce::File());
    EXPECT_EQ (detail->getState().audioFile, juce::File());
    EXPECT_FALSE (service->clearBank (-3));
}

TEST_F (VantorServiceBanks, RenamingABankCutsAtFiftyCharacters)
{
    const auto fifty = juce::String::repeatedString ("b", 50);

    EXPECT_TRUE (service->renameBank (9, fifty));
    expectNoMessage();
    // The same 50-character cut as for stored BANKs, with a notice and a true result.
    EXPECT_TRUE (service->renameBank (9, fifty + "!"));
    expectOneMessage (MessageCode::textTruncated, notice);
    EXPECT_EQ (modelBank (9).getName(), fifty);
    EXPECT_EQ (banks->getRow (9).name, fifty);
    EXPECT_FALSE (service->renameBank (15, "x"));
}

//==============================================================================
TEST_F (VantorServiceBanks, ClipboardObserversHearOfEveryNewClip)
{
    ClipboardRecorder first, second;
    // Adding an observer sends it the current clipboard state at once. Registering first twice
    // gives it two entries, both empty clips, and a null observer must be accepted without effect.
    service->addClipboardObserver (&first);
    service->addClipboardObserver (&first);
    service->addClipboardObserver (nullptr);

    ASSERT_EQ (first.seen.size(), 2u);
    EXPECT_EQ (first.seen[0], (ClipboardInfo{ClipboardInfo::empty, {}}));

    fillSlot (0, 0, 0.5, "snare");
    modelBank (1).setName ("grooves");

    EXPECT_TRUE (service->copySlot (0));
    // second is added after the copy, so its latest entry is the SLOT clip it was sent on
    // registration.
    service->addClipboardObserver (&second);
    EXPECT_EQ (second.seen.back(), (ClipboardInfo{ClipboardInfo::slot, "snare"}));

    EXPECT_TRUE (service->copyBank (1));
    // The clip keeps the name it had when copied, not this later one.
    modelBank (1).setName ("renamed later");

    const ClipboardInfo bankClip{ClipboardInfo::bank, "grooves"};
    EXPECT_EQ (first.seen.back(), bankClip);
    EXPECT_EQ (second.seen.back(), bankClip);
    EXPECT_EQ (first.seen.size(), 4u); // registered twice, told once each time
    EXPECT_EQ (service->getClipboardInfo(), bankClip);

    service->removeClipboardObserver (&first);
    service->removeClipboardObserver (&second);
    expectNoMessage();
}

TEST_F (VantorServiceBanks, CopiedSlotsPasteAsIndependentCopies)
{
    fillAndSelect (0, 3, 0.5, "clap", 11000);
    modelSlot (0, 3).setLoop (true);

    ASSERT_TRUE (service->copySlot (3));
    // The clipboard holds a SLOT whose WAV is a copy in the app's temp folder.
    auto* clip = dynamic_cast<WyxSlot*> (service->getDataSet().getClipboard()->content.get());
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->getFile().isAChildOf (common::AppInfo::getTempFolder()));
    EXPECT_TRUE (clip->getFile().existsAsFile());

    EXPECT_TRUE (service->pasteSlot (0));
    EXPECT_TRUE (service->pasteSlot (2));
    expectNoMessage();

    const auto first = modelSlot (0, 0).getFile();
    const auto second = modelSlot (0, 2).getFile();
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_NE (first, second);
    EXPECT_NE (first, modelSlot (0, 3).getFile());
    EXPECT_EQ (modelSlot (0, 0).getName(), "clap");
    EXPECT_FALSE (modelSlot (0, 0).isLoop()); // SLOTs 0 and 1 play one-shot
    EXPECT_TRUE (modelSlot (0, 2).isLoop());
    EXPECT_EQ (slots->getRow (0).name, "clap");
    EXPECT_EQ (pads->getPad (2).audioFile, second);
    // The 0.5 s original in SLOT 3 plus two pasted copies gives 1.5 s.
    EXPECT_NEAR (banks->getRow (0).totalSeconds, 1.5, 1.0e-9);

    // One copy changes alone.
    ASSERT_TRUE (service->clearSlot (0));
    // The save deletes only the cleared SLOT's WAV; the other copy and the clipboard's temp file
    // remain.
    saveModel();
    EXPECT_FALSE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_TRUE (clip->getFile().existsAsFile());

    // A SLOT clip is not a BANK clip.
    EXPECT_FALSE (service->pasteBank (5, {}));
    expectNoMessage();
}

TEST_F (VantorServiceBanks, CutMovesASlotThroughTheClipboard)
{
    fillAndSelect (0, 1, 0.5, "ride", 13000);
    const auto original = modelSlot (0, 1).getFile();
    ClipboardRecorder observer;
    service->addClipboardObserver (&observer);

    // A cut puts the SLOT on the clipboard under its name, empties the SLOT at once, and its WAV
    // goes at the next save.
    EXPECT_TRUE (service->cutSlot (1));
    EXPECT_EQ (observer.seen.back(), (ClipboardInfo{ClipboardInfo::slot, "ride"}));
    EXPECT_EQ (modelSlot (0, 1).getFile(), juce::File());
    saveModel();
    EXPECT_FALSE (original.existsAsFile());
    EXPECT_FALSE (slots->getRow (1).hasAudio);
    EXPECT_EQ (detail->getState().audioFile, juce::File());
    EXPECT_NEAR (banks->getRow (0).totalSeconds, 0.0, 1.0e-9);

    // Pasting brings back the name, BPM and a WAV, and the BANK's total returns to 0.5 s.
    EXPECT_TRUE (service->pasteSlot (3));
    EXPECT_EQ (modelSlot (0, 3).getName(), "ride");
    EXPECT_EQ (modelSlot (0, 3).getBpm(), 13000);
    EXPECT_TRUE (modelSlot (0, 3).getFile().existsAsFile());
    EXPECT_NEAR (banks->getRow (0).totalSeconds, 0.5, 1.0e-9);

    service->removeClipboardObserver (&observer);
    expectNoMessage();
}

TEST_F (VantorServiceBanks, AFailedSlotCopyKeepsTheClipboard)
{
    modelBank (2).setName ("kept");
    ASSERT_TRUE (service->copyBank (2));
    ClipboardRecorder observer;
    service->addClipboardObserver (&observer);

    fillSlot (0, 0, 0.5, "gone");
    ASSERT_TRUE (modelSlot (0, 0).getFile().deleteFile());

    // Both the failed copy and the failed cut post fileMissing and send no clipboard notification,
    // so the observer keeps only its registration entry.
    EXPECT_FALSE (service->copySlot (0));
    expectOneMessage (MessageCode::fileMissing, error);
    EXPECT_FALSE (service->cutSlot (0));
    expectOneMessage (MessageCode::fileMissing, error);

    EXPECT_EQ (service->getClipboardInfo(), (ClipboardInfo{ClipboardInfo::bank, "kept"}));
    EXPECT_EQ (observer.seen.size(), 1u);
    EXPECT_NE (dynamic_cast<WyxBank*> (service->getDataSet().getClipboard()->content.get()), nullptr);
    EXPECT_EQ (modelSlot (0, 0).getName(), "gone"); // the failed cut left the SLOT alone

    // A BANK clip is not a SLOT clip.
    EXPECT_FALSE (service->pasteSlot (1));
    expectNoMessage();
    service->removeClipboardObserver (&observer);
}

TEST_F (VantorServiceBanks, CopiedBanksPasteAsIndependentCopies)
{
    fillSlot (0, 0, 0.5, "one");
    fillSlot (0, 2, 0.25, "three");
    modelBank (0).setName ("kit");
    ASSERT_TRUE (service->selectSlot (2));

    ASSERT_TRUE (service->copyBank (0));
    // An empty name keeps the copied name "kit"; a given name replaces it.
    EXPECT_TRUE (service->pasteBank (2, {}));
    EXPECT_TRUE (service->pasteBank (7, "kit(2)"));
    expectNoMessage();

    EXPECT_EQ (modelBank (2).getName(), "kit");
    EXPECT_EQ (modelBank (7).getName(), "kit(2)");
    EXPECT_EQ (banks->getRow (7).name, "kit(2)");
    // 0.5 s plus 0.25 s from the two filled SLOTs.
    EXPECT_NEAR (banks->getRow (7).totalSeconds, 0.75, 1.0e-9);

    const auto a = modelBank (2).getSlotList()[0]->getFile();
    const auto b = modelBank (7).getSlotList()[0]->getFile();
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_TRUE (b.existsAsFile());
    EXPECT_NE (a, b);
    EXPECT_NE (a, modelSlot (0, 0).getFile());

    // Clearing one pasted copy leaves the other copy's WAV in place.
    ASSERT_TRUE (service->clearBank (2));
    EXPECT_TRUE (b.existsAsFile());

    // Pasting onto the current BANK refreshes the SLOT views.
    EXPECT_TRUE (service->clearBank (0));
    EXPECT_TRUE (service->pasteBank (0, {}));
    EXPECT_EQ (slots->getRow (2).name, "three");
    EXPECT_EQ (detail->getState().audioFile, modelSlot (0, 2).getFile());
    EXPECT_FALSE (service->pasteBank (15, {}));
}

TEST_F (VantorServiceBanks, RefreshReloadsEveryViewModel)
{
    fillSlot (0, 0, 0.5, "x");
    ASSERT_TRUE (service->saveBankToCollection (0, -1, "kept"));
    // The name is changed directly in the model, so the views learn of it only through a refresh.
    modelBank (0).setName ("quiet change");
    const auto listChanges = browseRecorder.listChanges;

    // refreshAll(false) reloads the BANK rows and the detail view but sends no browse list change;
    // true sends one as well.
    service->refreshAll (false);
    EXPECT_EQ (banks->getRow (0).name, "quiet change");
    EXPECT_EQ (browseRecorder.listChanges, listChanges);
    EXPECT_EQ (detailRecorder.reloads, 1);

    service->refreshAll (true);
    EXPECT_EQ (browseRecorder.listChanges, listChanges + 1);
    EXPECT_EQ (detailRecorder.reloads, 2);
}
} // namespace

namespace
{
TEST (VantorServiceWholeSet, ResultKindsBecomeMessageCodes)
{
    // Known kinds map to their codes. "unspecified" and any unknown kind fall back to
    // generalError.
    const std::pair<const char*, int> cases[] = {
        {"unspecified", MessageCode::generalError},  {"copy", MessageCode::copyFailed},
        {"notfound", MessageCode::fileMissing},      {"invalidformat", MessageCode::unsupportedFormat},
        {"disk on fire", MessageCode::generalError},
    };

    for (const auto& [kind, code] : cases)
        EXPECT_EQ (vantor::service::VantorService::toMessageCode (kind), code) << kind;
}
} // namespace

namespace
{
// Any object with the message manager's post: the service posts through it.
struct FakeMessageManager
{
    void post (const juce::String& text, int kind) { posted.push_back ({text, kind}); }
    std::vector<PostedMessage> posted;
};

TEST_F (VantorServiceBanks, MessagesNeedBothThePosterAndTheResolver)
{
    FakeMessageManager manager;
    // Once a manager is set, messages go to it: the fixture's poster list stays empty, as the
    // final expectNoMessage shows.
    service->setMessageManager (&manager);
    const auto longName = juce::String::repeatedString ("m", 51);

    // The 51-character name is cut to 50, and the notice is posted in the resolver's current
    // language, which here gives the English text.
    EXPECT_TRUE (service->renameBank (0, longName));
    ASSERT_EQ (manager.posted.size(), 1u);
    EXPECT_EQ (manager.posted[0].text, "Maximum character count exceeded. Text has been truncated.");
    EXPECT_EQ (manager.posted[0].kind, 1);

    // Without a resolver nothing is posted, but the rename still succeeds.
    service->setMessageResolver (nullptr);
    EXPECT_TRUE (service->renameBank (1, longName));
    EXPECT_EQ (manager.posted.size(), 1u);

    service->setMessageResolver (&resolver);
    // With the manager unset nothing is posted anywhere, yet the name is still cut to 50.
    service->setMessageManager<FakeMessageManager> (nullptr);
    EXPECT_TRUE (service->renameBank (2, longName));
    EXPECT_EQ (modelBank (2).getName().length(), 50);
    EXPECT_EQ (manager.posted.size(), 1u);
    expectNoMessage();
}
//==============================================================================
// A folder, FIFO or device where a SLOT's WAV should be counts as a missing WAV in and out of the
// bank collection: the user is told, as for a deleted file, and nothing is stored or loaded.

struct NonRegularCollectionWavCase
{
    const char* what;
    NonRegularPath kind;
};

// Lets gtest print a case by its what text instead of raw bytes.
void PrintTo (const NonRegularCollectionWavCase& c, std::ostream* out)
{
    *out << c.what;
}

const NonRegularCollectionWavCase nonRegularCollectionWavCases[] = {
    {"a folder", NonRegularPath::folder},
    {"a FIFO", NonRegularPath::fifo},
    {"a link to /dev/zero", NonRegularPath::linkToDevZero},
};

class CollectionWithNonRegularWav : public ServiceFixture,
                                    public ::testing::WithParamInterface<NonRegularCollectionWavCase>
{
protected:
    // The WAV is deleted first, and the non-regular path is made at the same location.
    void putInPlaceOf (const juce::File& wav)
    {
        ASSERT_TRUE (wav.deleteFile()) << wav.getFullPathName();
        ASSERT_TRUE (makeNonRegularPath (GetParam().kind, wav)) << wav.getFullPathName();
    }
};

TEST_P (CollectionWithNonRegularWav, StoringTheBankSaysTheFileIsMissing)
{
    fillSlot (0, 0, 0.5, "kept");
    fillSlot (0, 1, 0.5, "replaced");
    modelBank (0).setName ("drums");
    // ASSERT inside the helper returns only from the helper, so this stops the test if making the
    // path failed.
    ASSERT_NO_FATAL_FAILURE (putInPlaceOf (modelSlot (0, 1).getFile()));

    EXPECT_FALSE (service->saveBankToCollection (0, -1, {}));
    expectOneMessage (MessageCode::fileMissing, error);
    // Nothing is stored and the browse list stays empty.
    EXPECT_EQ (collectionOf (*service).size(), 0);
    EXPECT_TRUE (itemNames (*browse).isEmpty());
}

TEST_P (CollectionWithNonRegularWav, LoadingTheStoredBankSaysTheFileIsMissing)
{
    fillSlot (6, 2, 0.5, "stored kick");
    modelBank (6).setName ("drums");
    ASSERT_TRUE (service->saveBankToCollection (6, -1, {}));
    expectNoMessage();
    // Replaces the stored copy's WAV, not the model SLOT's file.
    ASSERT_NO_FATAL_FAILURE (putInPlaceOf (collectionOf (*service).getBank (0)->getSlotList()[2]->getFile()));

    EXPECT_FALSE (service->assignCollectionBank (0, 4, "drums(2)"));
    expectOneMessage (MessageCode::fileMissing, error);
    EXPECT_EQ (modelBank (4).getSlotList()[2]->getFile(), juce::File());
    // The failed load also leaves BANK 4's name unchanged.
    EXPECT_NE (modelBank (4).getName(), "drums(2)");
}

INSTANTIATE_TEST_SUITE_P (InPlaceOfAWav, CollectionWithNonRegularWav,
                          ::testing::ValuesIn (nonRegularCollectionWavCases),
                          [] (const auto& info)
                          {
                              // gtest parameter names may hold only letters, digits and
                              // underscores, so only ASCII letters are kept: "a link to /dev/zero"
                              // becomes "alinktodevzero".
                              return juce::String (info.param.what)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  .toStdString();
                          });
} // namespace
