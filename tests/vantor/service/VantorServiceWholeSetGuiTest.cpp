/*
 * Runs the service's whole-set jobs (backup, restore, import from a device volume and export to
 * one) on a worker thread against the real user data folder. It then checks what each job returns,
 * the messages it posts, and what the data set and view models show afterwards. ServiceFixture
 * writes fresh model and collection folders, builds the service, and turns each posted text back
 * into its message code. OtherData prepares a second data set, as a zip and as a unit folder, for
 * the restore and import jobs. Reloads reach the message thread later, so tests pump messages
 * until the new favourite BANK appears.
 */
#include "vantor/service/VantorService.h"

#include "common/AppInfo.h"
#include "common/usage/CryptoFile.h"
#include "common/usage/UsageLogger.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/WholeSetFixtures.h"
#include "vantor/bank/viewmodel/BankViewModel.h"
#include "vantor/browse/viewmodel/BrowseViewModel.h"
#include "vantor/dataset/BackupArchive.h"
#include "vantor/dataset/UnitExport.h"
#include "vantor/dataset/WyxBankCollectionImpl.h"
#include "vantor/dataset/WyxModelImpl.h"
#include "vantor/service/MessageCode.h"
#include "vantor/slot/viewmodel/SlotPadViewModel.h"
#include "vantor/slot/viewmodel/SlotViewModel.h"
#include "vantor/slot_detail/viewmodel/SlotDetailViewModel.h"
#include "vantor/ui/ProgressWindowJobProgress.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <mutex>

namespace
{
using namespace vantor;
using namespace glorvak::test;
using service::MessageCode;
using service::VantorService;

// The service over the user data folder, with the messages it sends collected as codes.
struct ServiceFixture
{
    // The third argument to writeModelFolder is the favourite BANK index; these tests read it back
    // as 2, and the statistics report it as number 3.
    explicit ServiceFixture (const std::vector<SlotFixture>& modelSlots)
    {
        // Wipes the user data folder so each test starts from only what the fixture writes;
        // anything already there is lost.
        dataFolder.deleteRecursively();
        writeModelFolder (dataFolder, modelSlots, 2);
        // One stored BANK with no SLOTs, so a restore that brings three is visible in the count.
        writeCollectionFolder (dataFolder, 1, {});
        service = std::make_unique<VantorService>();
        resolver.localeChanged();
        service->setMessageResolver (&resolver);
        // Jobs run through runOnWorker, so the poster can be called off the test thread; the lock
        // keeps it and sent() from touching messages at once.
        service->setMessagePoster (
            [this] (const juce::String& text, int kind)
            {
                const std::lock_guard<std::mutex> guard (lock);

                // Recovers the code by comparing the text with every code from 1 to 11. A text
                // matching none is dropped, and one shared by two codes is recorded twice.
                for (int code = 1; code <= 11; ++code)
                    if (resolver.getMessage (code) == text)
                        messages.push_back ({code, kind});
            });
    }

    ~ServiceFixture()
    {
        // The service goes first, then the folder it was built over is removed.
        service.reset();
        dataFolder.deleteRecursively();
    }

    // Returns a copy taken under the lock, so callers can compare it while a job may still be
    // posting.
    std::vector<std::pair<int, int>> sent()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return messages;
    }

    // Default member initialisers run before the constructor body, so this is set before the body
    // wipes and rewrites it.
    juce::File dataFolder = common::AppInfo::getUserDataFolder();
    service::MessageResolver resolver;
    std::unique_ptr<VantorService> service;
    // Holds job inputs and outputs (zips, volumes, log folders) apart from the data folder.
    ScratchFolder scratch;
    std::mutex lock;
    std::vector<std::pair<int, int>> messages;
};

using Messages = std::vector<std::pair<int, int>>;

// Another data folder (a SLOT in the eighth BANK, the tenth BANK the favourite, three stored BANKs)
// as a backup archive and as a unit folder.
struct OtherData
{
    // Only names the paths; nothing exists on disk until write() runs.
    explicit OtherData (const ScratchFolder& scratch)
        : folder (scratch.child ("other"))
        , zipFile (scratch.child ("b.zip"))
        , volume (scratch.child ("other volume"))
    {
    }

    // Uses ASSERT_EQ, so it must return void, and callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test when a step fails.
    void write() const
    {
        // One SLOT at BANK index 7, SLOT index 2, with favourite index 9; the tests wait for
        // getFavoriteBank() to read 9.
        writeModelFolder (folder, {{7, 2, "Restored.wav", 1200}}, 9);
        writeCollectionFolder (folder, 3, {{2, 0, "Stored.wav", 500}});
        // The archive and the unit export are built from loaded model and collection objects, so
        // the folders must be written first.
        dataset::WyxModelImpl model;
        dataset::WyxBankCollectionImpl collection;
        model.load (folder.getChildFile ("model/model.json"));
        collection.load (folder.getChildFile ("bankcollection/bankcollection.json"));
        juce::Array<dataset::BackupArchive::Entry> entries;
        // Each writer's returned text must be empty for the step to pass.
        ASSERT_EQ (dataset::BackupArchive::collectEntries (model, collection, folder, entries), "");
        ASSERT_EQ (dataset::BackupArchive::write (entries, zipFile, nullptr), "");
        // Exports the model's samples into the volume folder that the import runs read from.
        ASSERT_EQ (dataset::UnitExport::write (model.toVar(), folder.getChildFile ("model/samples"), volume,
                                               nullptr),
                   "");
    }

    juce::File folder, zipFile, volume;
};

// A progress window that is never shown; only its thread flag and bar are used, through the
// adapter the File menu's jobs hand to the service.
struct HiddenProgressWindow : juce::ThreadWithProgressWindow
{
    // Title "job", with a progress bar and a Cancel button; the thread itself is never started.
    HiddenProgressWindow()
        : juce::ThreadWithProgressWindow ("job", true, true)
    {
    }

    // Nothing runs here; tests set the exit flag by hand to stand for a press of Cancel.
    void run() override {}

    // Built over this window, so the service's progress calls read its exit flag and move its bar.
    vantor::ui::ProgressWindowJobProgress jobProgress{this};
};

//==============================================================================
TEST (VantorServiceWholeSet, FailuresSendOneErrorAndCancelSendsNothing)
{
    // A single SLOT, at BANK index 0, whose A.wav the backup below needs.
    ServiceFixture f ({{0, 0, "A.wav", 1000}});
    auto& service = *f.service;
    const auto missingZip = f.scratch.child ("missing.zip");

    // Each failing job returns false and posts exactly one error of kind 0. A missing zip gives
    // unsupportedFormat; a missing volume, and a backup with a SLOT file gone, each give
    // fileMissing, in that order.
    EXPECT_FALSE (runOnWorker ([&] { return service.restore (missingZip, nullptr); }));
    EXPECT_FALSE (
        runOnWorker ([&] { return service.importFromDevice (f.scratch.child ("no volume"), nullptr); }));
    // Removing the SLOT's file is what makes the backup fail.
    f.dataFolder.getChildFile ("model/samples/A.wav").deleteFile();
    EXPECT_FALSE (runOnWorker ([&] { return service.backup (f.scratch.child ("b.zip"), nullptr); }));
    EXPECT_EQ (f.sent(), (Messages{{MessageCode::unsupportedFormat, 0},
                                   {MessageCode::fileMissing, 0},
                                   {MessageCode::fileMissing, 0}}));

    HiddenProgressWindow window;
    // With the exit flag already set, both jobs return false without posting anything, so the
    // count below stays at 3.
    window.signalThreadShouldExit(); // the user pressed Cancel
    EXPECT_FALSE (
        runOnWorker ([&] { return service.backup (f.scratch.child ("b.zip"), &window.jobProgress); }));
    EXPECT_FALSE (runOnWorker (
        [&] { return service.exportToDevice (f.scratch.child ("volume"), &window.jobProgress); }));
    EXPECT_EQ (f.sent().size(), 3u);
    // The cancelled export must not even create the volume folder.
    EXPECT_FALSE (f.scratch.child ("volume").exists());
}

TEST (VantorServiceWholeSet, ExportRefusesABankLongerThanSixteenSecondsBeforeTouchingTheDrive)
{
    // 96000 * 16 + 48000 frames is 16.5 s (the later comment gives 1536000 frames as 16 s), half a
    // second over the limit.
    ServiceFixture f ({{4, 0, "Long.wav", 96000 * 16 + 48000}});
    const auto volume = f.scratch.child ("volume");

    // The length check runs before anything is written: exactly one bankTooLong message and no
    // volume folder.
    EXPECT_FALSE (runOnWorker ([&] { return f.service->exportToDevice (volume, nullptr); }));
    EXPECT_EQ (f.sent(), (Messages{{MessageCode::bankTooLong, 0}}));
    EXPECT_FALSE (volume.exists());
}

TEST (VantorServiceWholeSet, ExportOfSixteenSecondsExactlyPassesAndReportsWhatItWrote)
{
    // One SLOT of 96000 * 16 frames, exactly 16 s, at BANK index 0, SLOT index 1, and one at BANK
    // index 2, SLOT index 3.
    ServiceFixture f ({{0, 1, "Full.wav", 96000 * 16, 0, -1, "Full", 12000, -2.0}, {2, 3, "B.wav", 9600}});
    const auto volume = f.scratch.child ("volume");
    HiddenProgressWindow window;

    EXPECT_TRUE (runOnWorker ([&] { return f.service->exportToDevice (volume, &window.jobProgress); }));
    EXPECT_TRUE (f.sent().empty());
    // BANK indexes 0 and 2 land in folders 01 and 03.
    EXPECT_TRUE (volume.getChildFile ("Quorvane/GLORVAK/01/Full.wav").existsAsFile());
    EXPECT_TRUE (volume.getChildFile ("Quorvane/GLORVAK/03/B.wav").existsAsFile());

    // Facts list the SLOTs that have files, in BANK order, with one-based numbers: index pair (0,
    // 1) becomes BANK 1, SLOT 2. favoriteBank keeps the index 2.
    const auto facts = VantorService::gatherExportFacts (*f.service->getDataSet().getModel());
    ASSERT_EQ (facts.slots.size(), 2u);
    EXPECT_EQ (facts.favoriteBank, 2);
    EXPECT_DOUBLE_EQ (facts.longestBank, 16.0);
    EXPECT_EQ (facts.slots[0].bankNumber, 1);
    EXPECT_EQ (facts.slots[0].slotNumber, 2);
    EXPECT_DOUBLE_EQ (facts.slots[0].fileSeconds, 16.0);
    EXPECT_DOUBLE_EQ (facts.slots[0].bpm, 120.0);
    EXPECT_EQ (facts.slots[1].bankNumber, 3);
    EXPECT_EQ (facts.slots[1].slotNumber, 4);
}

TEST (VantorServiceWholeSet, ExportPassesSixteenSecondsOfFramesWhoseSecondsAddUpAHairAbove)
{
    // 4.889 + 3.580 + 4.844 + 2.687 s: 1536000 frames, 16.000000000000004 s when added in double.
    ServiceFixture f ({{6, 0, "Q0.wav", 469344},
                       {6, 1, "Q1.wav", 343680},
                       {6, 2, "Q2.wav", 465024},
                       {6, 3, "Q3.wav", 257952}});
    const auto volume = f.scratch.child ("volume");

    // The summed double is above 16.0, yet the export must still pass, so the limit cannot be
    // decided by this double alone.
    EXPECT_GT (VantorService::gatherExportFacts (*f.service->getDataSet().getModel()).longestBank, 16.0);
    EXPECT_TRUE (runOnWorker ([&] { return f.service->exportToDevice (volume, nullptr); }));
    EXPECT_TRUE (f.sent().empty());
    // BANK index 6 lands in folder 07.
    EXPECT_TRUE (volume.getChildFile ("Quorvane/GLORVAK/07/Q3.wav").existsAsFile());
}

TEST (VantorServiceWholeSet, ASuccessfulRestoreReloadsTheDataOnTheMessageThread)
{
    ServiceFixture f ({{0, 0, "A.wav", 1000}});

    const OtherData other (f.scratch);
    ASSERT_NO_FATAL_FAILURE (other.write());

    // restore returns true on the worker, but the data set reloads on the message thread, so
    // messages are pumped until favourite 9 shows.
    EXPECT_TRUE (runOnWorker ([&] { return f.service->restore (other.zipFile, nullptr); }));
    auto& dataSet = f.service->getDataSet();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dataSet.getModel()->getFavoriteBank() == 9; }));
    // A restore replaces the collection too: three stored BANKs instead of one.
    EXPECT_EQ (dataSet.getBankCollection()->size(), 3);
    EXPECT_EQ (dataSet.getModel()->getBankList()[7]->getSlotList()[2]->getFile().getFileName(),
               "Restored.wav");
    EXPECT_TRUE (f.sent().empty());
}

//==============================================================================
// The real view models wired to the service as the program wires them. They detach on the way
// out, so a refresh still queued for the service finds none.
struct WiredViewModels
{
    // `service` is declared first, so it is bound before each view model is constructed with its
    // address.
    explicit WiredViewModels (VantorService& serviceToUse)
        : service (serviceToUse)
        , browse (&service)
        , banks (&service)
        , slots (&service)
        , pads (&service)
        , detail (&service)
    {
        service.setBrowseViewModel (&browse);
        service.setBankViewModel (&banks);
        service.setSlotViewModel (&slots);
        service.setSlotPadViewModel (&pads);
        service.setSlotDetailViewModel (&detail);
    }

    // Runs while the view models are still alive, since members are destroyed only after this
    // body, and detaches in reverse order of attaching.
    ~WiredViewModels()
    {
        service.setSlotDetailViewModel (nullptr);
        service.setSlotPadViewModel (nullptr);
        service.setSlotViewModel (nullptr);
        service.setBankViewModel (nullptr);
        service.setBrowseViewModel (nullptr);
    }

    VantorService& service;
    browse::BrowseViewModel browse;
    bank::BankViewModel banks;
    slot::SlotViewModel slots;
    slot::SlotPadViewModel pads;
    slot_detail::SlotDetailViewModel detail;
};

// One job that swaps in OtherData, with whether it also replaces the stored BANK collection.
struct ReplacingOperation
{
    const char* what;
    std::function<bool (VantorService&, const OtherData&)> run;
    bool replacesCollection;
};

// Restore brings back the archive's three stored BANKs; import from the unit folder leaves the
// collection, so the browse count stays as it was.
const ReplacingOperation replacingOperations[] = {
    {"restore", [] (VantorService& s, const OtherData& other) { return s.restore (other.zipFile, nullptr); },
     true},
    {"import",
     [] (VantorService& s, const OtherData& other) { return s.importFromDevice (other.volume, nullptr); },
     false},
};

TEST (VantorServiceWholeSet, ASuccessfulRestoreOrImportShowsTheReloadedDataInEveryViewModel)
{
    for (const auto& operation : replacingOperations)
    {
        SCOPED_TRACE (operation.what);
        // Each operation gets its own fixture, views and data, so nothing carries over between the
        // two runs.
        ServiceFixture f ({{0, 0, "A.wav", 1000}});
        WiredViewModels views (*f.service);
        const OtherData other (f.scratch);
        ASSERT_NO_FATAL_FAILURE (other.write());
        // BANK index 7, SLOT index 2 is empty before and filled by OtherData, so the checks see
        // the views follow the reload with the selection left in place.
        ASSERT_TRUE (f.service->selectBank (7));
        ASSERT_TRUE (f.service->selectSlot (2));
        ASSERT_EQ (views.banks.getFavoriteBank(), 2);
        ASSERT_FALSE (views.slots.getRow (2).hasAudio);
        const auto storedBanks = views.browse.getItems().size();

        ASSERT_TRUE (runOnWorker ([&] { return operation.run (*f.service, other); }));
        // Waits on the bank view model rather than the model, so it passes only once the refresh
        // has reached the views.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return views.banks.getFavoriteBank() == 9; }));
        EXPECT_TRUE (f.sent().empty());

        const auto& bankList = f.service->getDataSet().getModel()->getBankList();

        // Every BANK row's name and total must match the reloaded model, with totals from
        // getBankLength.
        for (int b = 0; b < dataset::WyxModel::bankCount; ++b)
        {
            SCOPED_TRACE (b);
            EXPECT_EQ (views.banks.getRow (b).name, bankList[b]->getName());
            EXPECT_DOUBLE_EQ (views.banks.getRow (b).totalSeconds,
                              VantorService::getBankLength (bankList[b]->getSlotList()));
        }

        const auto& slotList = bankList[7]->getSlotList();

        for (int s = 0; s < dataset::WyxSlotList::slotCount; ++s)
        {
            SCOPED_TRACE (s);
            EXPECT_EQ (views.slots.getRow (s).name, slotList[s]->getName());
            EXPECT_DOUBLE_EQ (views.slots.getRow (s).lengthSeconds, slotList[s]->getTimeLength());
            EXPECT_EQ (views.pads.getPad (s).audioFile, slotList[s]->getFile());
        }

        EXPECT_TRUE (views.slots.getRow (2).hasAudio);
        EXPECT_TRUE (slotList[2]->getFile().existsAsFile());
        // The detail view keeps SLOT index 2 and now points at the reloaded file.
        EXPECT_EQ (views.detail.getState().slotIndex, 2);
        EXPECT_EQ (views.detail.getState().audioFile, slotList[2]->getFile());
        EXPECT_EQ (views.browse.getItems().size(), operation.replacesCollection ? 3u : storedBanks);
    }
}

// Session records as the statistics keep them, one JSON object a line.
juce::Array<juce::var> sessionRecords (const juce::File& logFolder)
{
    juce::Array<juce::var> records;
    const auto data =
        common::CryptoFile::getInstance()->readJsonRecords (logFolder.getChildFile ("$session"));

    // An unreadable or missing log gives an empty array.
    if (data == nullptr)
        return records;

    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (data->text.getData()), (int)data->text.getSize());

    // Splitting on CR and on LF separately leaves an empty token inside each CRLF pair; those are
    // skipped, so each record is one parsed line.
    for (const auto& line : juce::StringArray::fromTokens (text, "\r\n", ""))
        if (line.isNotEmpty())
            records.add (juce::JSON::parse (line));

    return records;
}

// Statistics kept in a test folder for one run; the program's own come back afterwards.
struct UsageRun
{
    explicit UsageRun (const juce::File& folder)
        : logFolder (folder)
    {
        common::UsageLogger::Environment environment;
        environment.logFolder = logFolder;
        // A loopback address on a port from findRefusingPort, so uploads never leave the machine.
        environment.uploadUrl =
            "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findRefusingPort()) + "/api/log/v1/log";
        environment.productName = "GLORVAK Sample Manager";
        environment.productVersion = "1.0.0.0001";
        environment.osName = "Debian GNU/Linux 12 (bookworm)";
        environment.osVersion = "6.1.0";
        // A fixed clock (now 2000, process start 1000), so the records do not depend on the wall
        // clock.
        environment.now = [] { return 2000.0; };
        environment.processStart = [] { return 1000.0; };
        common::UsageLogger::setEnvironment (environment);
        common::UsageLogger::start();
    }

    ~UsageRun()
    {
        // Ends the session before dropping the test environment; nullopt hands back the program's
        // own.
        common::UsageLogger::endProcess();
        common::UsageLogger::setEnvironment (std::nullopt);
    }

    juce::File logFolder;
};

TEST (VantorServiceWholeSet, AnExportReachesTheUsageStatistics)
{
    // The layout of the 16-second export test, but the first SLOT holds 96000 * 2 frames (2 s),
    // well under the limit.
    ServiceFixture f ({{0, 1, "Full.wav", 96000 * 2, 0, -1, "Full", 12000, -2.0}, {2, 3, "B.wav", 9600}});
    UsageRun run (f.scratch.child ("log"));

    ASSERT_TRUE (
        runOnWorker ([&] { return f.service->exportToDevice (f.scratch.child ("volume"), nullptr); }));

    // After the start's "PC Info": each SLOT with a file, each BANK, then the general record.
    const auto records = sessionRecords (run.logFolder);
    // One PC Info record, two SLOT records, one record for every BANK and one General record.
    ASSERT_EQ (records.size(), 1 + 2 + dataset::WyxModel::bankCount + 1);
    juce::StringArray names;

    for (const auto& record : records)
        names.add (record["name"].toString() + " " + record["str1"].toString());

    // SLOT records give one-based BANK-SLOT numbers and come just before their BANK's record;
    // BANKs without SLOTs still get one.
    juce::StringArray expected{"PC Info Debian GNU/Linux 12 (bookworm)",
                               "SLOT Info 1-2",
                               "BANK Info 1",
                               "BANK Info 2",
                               "SLOT Info 3-4",
                               "BANK Info 3"};

    for (int bankNumber = 4; bankNumber <= dataset::WyxModel::bankCount; ++bankNumber)
        expected.add ("BANK Info " + juce::String (bankNumber));

    expected.add ("General ");
    EXPECT_EQ (names, expected);

    EXPECT_EQ (records[1]["value1"], juce::var (2.0));      // file seconds
    EXPECT_EQ (records[1]["value3"], juce::var (120.0));    // BPM
    EXPECT_EQ (records[2]["value2"], juce::var (1));        // SLOTs in BANK 1
    EXPECT_EQ (records.getLast()["value1"], juce::var (2)); // BANKs with samples
    EXPECT_EQ (records.getLast()["value2"], juce::var (3)); // favourite BANK number
}
} // namespace
