/*
 * Tests for BackupArchive, which packs a data folder's model and BANK collection, with their
 * samples, into a zip and restores such a zip into a data folder. A backup has two steps:
 * collectEntries checks the sources and lists them, then write builds the archive. The backUp
 * helper chains them the way the program does. Helpers build archives with libzip, or byte by byte
 * for zip64, and read them back with each entry's local header flags. The tests check the order
 * and compression of entries, a faithful round trip, refusal of hostile or damaged input with the
 * data left untouched, rollback after a failed move, cancellation at every poll, and progress by
 * bytes. Results are strings: empty for success, otherwise "copy", "invalidformat", "notfound" or
 * "cancelled".
 */
#include "vantor/dataset/BackupArchive.h"

#include "support/NonRegularPaths.h"
#include "support/WholeSetFixtures.h"
#include "vantor/dataset/WyxBankCollectionImpl.h"
#include "vantor/dataset/WyxModelImpl.h"

namespace
{
using namespace vantor::dataset;
using namespace glorvak::test;

// A data folder with a model of three SLOTs (one BANK apart, one name with a counter) and a
// collection of two BANKs.
struct DataFolder
{
    explicit DataFolder (const juce::File& folder)
        : folder (folder)
    {
        // Writes the folder's model JSON and samples, with 4 as its last argument; the tuple
        // fields follow writeModelFolder's own layout.
        writeModelFolder (folder,
                          {{0, 0, "Kick.wav", 1200, 0, -1, "Kick", 12000, -3.0, false, true},
                           {0, 3, "Kick(2).wav", 2400, 100, 2000, "Loop", 9000, 2.5, true},
                           {2, 1, "Snare.wav", 900}},
                          4);
        writeCollectionFolder (folder, 2, {{0, 2, "Hat.wav", 700}, {1, 0, "Clap.wav", 1500, 10, 1400}});
    }

    void load (WyxModelImpl& model, WyxBankCollectionImpl& collection) const
    {
        loadFrom (folder, model, collection);
    }

    // The model and the collection as the program holds them.
    static void loadFrom (const juce::File& dataFolder, WyxModelImpl& model,
                          WyxBankCollectionImpl& collection)
    {
        // The same two JSON files the archive stores as model\model.json and
        // bankcollection\bankcollection.json.
        model.load (dataFolder.getChildFile ("model/model.json"));
        collection.load (dataFolder.getChildFile ("bankcollection/bankcollection.json"));
    }

    juce::File folder;
};

// A non-empty result from collectEntries is returned without calling write, so a failed check
// never touches an existing archive at zipFile.
ErrorKind backUp (const juce::File& dataFolder, const juce::File& zipFile, JobProgress* progress = nullptr)
{
    WyxModelImpl model;
    WyxBankCollectionImpl collection;
    DataFolder::loadFrom (dataFolder, model, collection);
    juce::Array<BackupArchive::Entry> entries;
    const auto collected = BackupArchive::collectEntries (model, collection, dataFolder, entries);
    return collected.isNotEmpty() ? collected : BackupArchive::write (entries, zipFile, progress);
}

struct ZipEntrySpec
{
    juce::String name;
    juce::String data;
    bool link = false;
};

// Builds a zip whose entries are stored uncompressed, so an entry's bytes appear verbatim in the
// file for damage() to find.
void makeZip (const juce::File& file, const std::vector<ZipEntrySpec>& entries)
{
    // ZIP_TRUNCATE already empties an existing archive; the delete also clears any non-zip file
    // left at that path.
    file.deleteFile();
    int error = 0;
    auto* archive = zip_open (file.getFullPathName().toRawUTF8(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE (archive, nullptr);

    std::vector<std::string> contents; // libzip reads them at zip_close
    // zip_source_buffer keeps a pointer into each string until zip_close. Reserving up front stops
    // push_back from reallocating, which would move short strings' bytes and leave those pointers
    // dangling.
    contents.reserve (entries.size());

    for (const auto& entry : entries)
    {
        contents.push_back (entry.data.toStdString());
        // A final argument of 0 means libzip does not free the buffer; contents owns it.
        auto* source = zip_source_buffer (archive, contents.back().data(), contents.back().size(), 0);
        const auto index = zip_file_add (archive, entry.name.toRawUTF8(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE (index, 0) << entry.name;
        zip_set_file_compression (archive, (zip_uint64_t)index, ZIP_CM_STORE, 0);

        // Puts Unix mode 0120777 in the upper 16 bits of the external attributes: the
        // symbolic-link file type with all permissions. The entry's data is then the link's
        // target.
        if (entry.link)
            zip_file_set_external_attributes (archive, (zip_uint64_t)index, 0, ZIP_OPSYS_UNIX,
                                              0120777u << 16);
    }

    // The archive is only written here, and any failure to write it is caught at this point.
    ASSERT_EQ (zip_close (archive), 0);
}

// The smallest model and collection documents a restore accepts: no favourite set and no BANKs.
const juce::String goodModel = R"({"favorite": 0, "bank": []})";
const juce::String goodCollection = R"({"bankcollection": []})";

struct ReadEntry
{
    juce::String name;
    zip_uint16_t method;
    zip_uint16_t flags;
    juce::MemoryBlock data;
};

// The archive as libzip reads it, with the general-purpose flags of each local header.
std::vector<ReadEntry> readArchive (const juce::File& zipFile)
{
    std::vector<ReadEntry> result;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency, so an inconsistent archive
    // yields an empty result.
    auto* archive = zip_open (zipFile.getFullPathName().toRawUTF8(), ZIP_RDONLY | ZIP_CHECKCONS, &error);

    if (archive == nullptr)
        return result;

    juce::MemoryBlock bytes;
    zipFile.loadFileAsData (bytes);

    // Each entry's name, compression method and decompressed bytes are kept; the flags come from
    // the raw file.
    for (zip_int64_t i = 0; i < zip_get_num_entries (archive, 0); ++i)
    {
        zip_stat_t stat;
        zip_stat_index (archive, (zip_uint64_t)i, 0, &stat);
        ReadEntry entry{juce::String::fromUTF8 (stat.name), stat.comp_method, 0, {}};

        // The local header's flags sit 6 bytes into it; its offset is found by its name.
        const auto* raw = static_cast<const char*> (bytes.getData());
        const std::string name (stat.name);
        // 30 is the fixed size of a local header; the name follows it. The match must have the
        // "PK\3\4" signature followed by this entry's name.
        for (size_t at = 0; at + 30 + name.size() <= bytes.getSize(); ++at)
            if (memcmp (raw + at, "PK\3\4", 4) == 0 && memcmp (raw + at + 30, name.data(), name.size()) == 0)
            {
                // The flags are stored little-endian.
                entry.flags = (zip_uint16_t)((unsigned char)raw[at + 6] | ((unsigned char)raw[at + 7] << 8));
                break;
            }

        auto* file = zip_fopen_index (archive, (zip_uint64_t)i, 0);
        char buffer[8192];
        zip_int64_t count;

        // Reads the decompressed data in chunks of up to 8192 bytes until zip_fread returns 0 or
        // less.
        while ((count = zip_fread (file, buffer, sizeof (buffer))) > 0)
            entry.data.append (buffer, (size_t)count);

        zip_fclose (file);
        result.push_back (entry);
    }

    zip_discard (archive);
    return result;
}

//==============================================================================
TEST (BackupArchive, EntriesComeInModelThenCollectionOrderWithBackslashNamesAtLevelNine)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto zipFile = scratch.child ("out/backup.zip");
    zipFile.getParentDirectory().createDirectory();

    ASSERT_EQ (backUp (data.folder, zipFile), "");

    const auto entries = readArchive (zipFile);
    std::vector<juce::String> names;

    for (const auto& entry : entries)
    {
        names.push_back (entry.name);
        EXPECT_EQ (entry.method, ZIP_CM_DEFLATE) << entry.name;
        // Deflate's option bits: 01 in bits 1-2 is "maximum compression", level 9.
        EXPECT_EQ ((entry.flags >> 1) & 3, 1) << entry.name;

        juce::MemoryBlock original;
        // Archive names use backslashes; they are turned back into '/' to find the source file
        // under the data folder.
        data.folder.getChildFile (entry.name.replaceCharacter ('\\', '/')).loadFileAsData (original);
        EXPECT_EQ (entry.data, original) << entry.name;
    }

    EXPECT_EQ (names, (std::vector<juce::String>{
                          "model\\model.json", "model\\samples\\Kick.wav", "model\\samples\\Kick(2).wav",
                          "model\\samples\\Snare.wav", "bankcollection\\bankcollection.json",
                          "bankcollection\\samples\\Hat.wav", "bankcollection\\samples\\Clap.wav"}));
    // Only backup.zip remains in the output folder, so no temporary file was left behind.
    EXPECT_EQ (scratch.child ("out").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (BackupArchive, RestoreIntoAnEmptyDataFolderGivesTheSameModelAndCollectionSampleForSample)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto zipFile = scratch.child ("backup.zip");
    ASSERT_EQ (backUp (data.folder, zipFile), "");

    const auto empty = scratch.child ("empty");
    empty.createDirectory();
    // The target folder starts empty: the restore must create both the model and bankcollection
    // folders.
    ASSERT_EQ (BackupArchive::restore (zipFile, empty, nullptr), "");

    WyxModelImpl originalModel, restoredModel;
    WyxBankCollectionImpl originalCollection, restoredCollection;
    data.load (originalModel, originalCollection);
    DataFolder::loadFrom (empty, restoredModel, restoredCollection);

    // Comparing the serialised JSON covers every field the model writes out.
    EXPECT_EQ (juce::JSON::toString (restoredModel.toVar()), juce::JSON::toString (originalModel.toVar()));
    ASSERT_EQ (restoredCollection.size(), originalCollection.size());

    const auto compareBanks = [] (const WyxBank& a, const WyxBank& b)
    {
        EXPECT_EQ (a.getName(), b.getName());

        for (int s = 0; s < 4; ++s)
        {
            const auto* x = a.getSlotList()[s];
            const auto* y = b.getSlotList()[s];
            EXPECT_EQ (x->getName(), y->getName());
            EXPECT_EQ (x->getRange(), y->getRange());
            EXPECT_EQ (x->getFile().getFileName(), y->getFile().getFileName());
            if (x->getFile() != juce::File())
            {
                // A restored sample lives in the other folder, so the paths must differ while the
                // decoded frames match.
                EXPECT_NE (x->getFile(), y->getFile());
                EXPECT_TRUE (sameFrames (readFrames (x->getFile()), readFrames (y->getFile())));
            }
        }
    };

    for (int b = 0; b < 15; ++b)
        compareBanks (*originalModel.getBankList()[b], *restoredModel.getBankList()[b]);

    for (int b = 0; b < originalCollection.size(); ++b)
        compareBanks (*originalCollection.getBank (b), *restoredCollection.getBank (b));

    // The path lists are compared first, then the whole snapshots, which also take in the
    // contents.
    EXPECT_EQ (pathsOf (snapshotOf (empty)), pathsOf (snapshotOf (data.folder)));
    EXPECT_EQ (snapshotOf (empty), snapshotOf (data.folder));
}

//==============================================================================
// Archives that must never change the data folder.
enum class Damage
{
    none,
    truncate,     // the file ends early
    corruptEntry, // a byte of a stored entry's data is changed, its checksum is not
};

// One hostile archive: a label for the trace, the entries to zip, the damage done afterwards, and
// the result restore must give.
struct HostileCase
{
    const char* what;
    std::vector<ZipEntrySpec> entries;
    Damage damage;
    const char* expected;
};

std::vector<HostileCase> hostileCases()
{
    // The model's name uses backslashes and the collection's uses '/', so both separators are
    // accepted in every case.
    const ZipEntrySpec model{"model\\model.json", goodModel};
    const ZipEntrySpec collection{"bankcollection/bankcollection.json", goodCollection};

    // Names that leave the folder and link entries are refused with "copy". An unreadable archive
    // or a missing or malformed JSON file is refused with "invalidformat", and so is any path that
    // appears twice once its separators are treated alike. The corrupt entry is refused with
    // "copy".
    return {
        {"parent step out of the data folder",
         {model, collection, {"model/../../evil.txt", "x"}},
         Damage::none,
         "copy"},
        {"parent step with backslashes",
         {model, collection, {"..\\..\\evil.txt", "x"}},
         Damage::none,
         "copy"},
        {"absolute name", {model, collection, {"/tmp/glorvak-evil.txt", "x"}}, Damage::none, "copy"},
        {"absolute backslash name", {model, collection, {"\\evil.txt", "x"}}, Damage::none, "copy"},
        {"drive letter", {model, collection, {"C:\\evil.txt", "x"}}, Damage::none, "copy"},
        {"link entry",
         {model, collection, {"model/samples/link.wav", "/etc/passwd", true}},
         Damage::none,
         "copy"},
        {"truncated file",
         {model, collection, {"model/samples/a.wav", "sample data"}},
         Damage::truncate,
         "invalidformat"},
        {"corrupt entry",
         {model, collection, {"model/samples/a.wav", "CORRUPTME sample data"}},
         Damage::corruptEntry,
         "copy"},
        {"no collection file",
         {model, {"bankcollection/other.json", goodCollection}},
         Damage::none,
         "invalidformat"},
        {"no model file", {collection, {"model/samples/a.wav", "x"}}, Damage::none, "invalidformat"},
        {"model file is no JSON object",
         {{"model\\model.json", "not json {"}, collection},
         Damage::none,
         "invalidformat"},
        {"model file without its BANK array",
         {{"model\\model.json", R"({"favorite": 1})"}, collection},
         Damage::none,
         "invalidformat"},
        {"collection file is no JSON",
         {model, {"bankcollection\\bankcollection.json", "[]"}},
         Damage::none,
         "invalidformat"},
        // Which of the two would win is an accident of the order: neither does.
        {"the model file twice, with \\ and with /",
         {model, collection, {"model/model.json", R"({"favorite": 3, "bank": []})"}},
         Damage::none,
         "invalidformat"},
        {"a sample twice, with / and with \\",
         {model, collection, {"model/samples/a.wav", "one"}, {"model\\samples\\a.wav", "two"}},
         Damage::none,
         "invalidformat"},
    };
}

void damage (const juce::File& zipFile, Damage how)
{
    juce::MemoryBlock bytes;
    zipFile.loadFileAsData (bytes);

    if (how == Damage::truncate)
        bytes.setSize (bytes.getSize() - 30);

    if (how == Damage::corruptEntry)
    {
        auto* raw = static_cast<char*> (bytes.getData());
        // The marker can be found because makeZip stores entries uncompressed. Changing its first
        // byte leaves the recorded CRC-32 stale.
        auto* found = std::search (raw, raw + bytes.getSize(), "CORRUPTME", "CORRUPTME" + 9);
        ASSERT_NE (found, raw + bytes.getSize());
        found[0] = 'X';
    }

    zipFile.replaceWithData (bytes.getData(), bytes.getSize());
}

TEST (BackupArchiveRestore, HostileOrDamagedArchivesAreRefusedWithTheDataUntouched)
{
    for (const auto& hostile : hostileCases())
    {
        SCOPED_TRACE (hostile.what);
        ScratchFolder scratch;
        const DataFolder data (scratch.child ("data"));
        const auto zipFile = scratch.child ("hostile.zip");
        makeZip (zipFile, hostile.entries);
        damage (zipFile, hostile.damage);
        // The snapshot covers the whole scratch folder, so a file written beside the data folder
        // would also show.
        const auto before = snapshotOf (scratch.get());

        EXPECT_EQ (BackupArchive::restore (zipFile, data.folder, nullptr), hostile.expected);
        EXPECT_EQ (snapshotOf (scratch.get()), before);
        // The absolute-name case aims at this path outside the scratch folder.
        EXPECT_FALSE (juce::File ("/tmp/glorvak-evil.txt").exists());
    }
}

// The CRC-32 used by zip: reflected, with polynomial 0xedb88320, starting at all ones and inverted
// at the end. The empty string gives ~0xffffffff, which is 0.
juce::uint32 crc32Of (const juce::String& text)
{
    juce::uint32 crc = 0xffffffffu;

    for (const auto byte : text.toStdString())
    {
        crc ^= (juce::uint8)byte;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}

// A zip64 archive of stored entries whose recorded uncompressed sizes are given: libzip cannot
// write a size its data does not have, so the bytes are laid out here.
void makeZip64 (const juce::File& file, const std::vector<std::pair<ZipEntrySpec, juce::uint64>>& entries)
{
    juce::MemoryOutputStream out, directory;

    for (const auto& [entry, recordedSize] : entries)
    {
        const auto name = entry.name.toStdString();
        const auto data = entry.data.toStdString();
        const auto offset = (juce::uint64)out.getPosition();
        const auto crc = crc32Of (entry.data);

        out.writeInt (0x04034b50);
        // Version needed 45 (zip64), flag 0x0800 for a UTF-8 name, method 0 (stored), then the
        // time and date fields.
        for (const int value : {45, 0x0800, 0, 0, 0x21})
            out.writeShort ((short)value);
        out.writeInt ((int)crc);
        // Both 32-bit sizes are 0xffffffff, which sends a reader to the zip64 extra field for the
        // real values.
        out.writeInt (-1);
        out.writeInt (-1);
        out.writeShort ((short)name.size());
        // The extra field is 20 bytes long: a header ID of 1 (zip64) and a size of 16, then the
        // recorded uncompressed size and the true compressed size.
        out.writeShort (20);
        out.write (name.data(), name.size());
        out.writeShort (1);
        out.writeShort (16);
        out.writeInt64 ((juce::int64)recordedSize);
        out.writeInt64 ((juce::int64)data.size());
        out.write (data.data(), data.size());

        directory.writeInt (0x02014b50);
        // Version made by and version needed, both 45, followed by the same flags, method, time
        // and date as the local header.
        for (const int value : {45, 45, 0x0800, 0, 0, 0x21})
            directory.writeShort ((short)value);
        directory.writeInt ((int)crc);
        directory.writeInt (-1);
        directory.writeInt (-1);
        // Name length, a 28-byte extra field, no comment, disk 0 and no internal attributes; the
        // external attributes and an offset of 0xffffffff follow.
        for (const int value : {(int)name.size(), 28, 0, 0, 0})
            directory.writeShort ((short)value);
        directory.writeInt (0);
        directory.writeInt (-1);
        directory.write (name.data(), name.size());
        directory.writeShort (1);
        // The 24 bytes hold the uncompressed size, the compressed size and the local header
        // offset, each 8 bytes long.
        directory.writeShort (24);
        directory.writeInt64 ((juce::int64)recordedSize);
        directory.writeInt64 ((juce::int64)data.size());
        directory.writeInt64 ((juce::int64)offset);
    }

    const auto directoryOffset = out.getPosition();
    out << directory.getMemoryBlock();
    // A plain end record with no zip64 end record; the zip64 values live only in each entry's
    // extra fields.
    out.writeInt (0x06054b50);
    for (const int value : {0, 0, (int)entries.size(), (int)entries.size()})
        out.writeShort ((short)value);
    out.writeInt ((int)directory.getDataSize());
    out.writeInt ((int)directoryOffset);
    out.writeShort (0);

    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// A zip bomb's recorded sizes must not add up to less than they are: the restore refuses what
// cannot fit before it extracts anything.
TEST (BackupArchiveRestore, RecordedSizesBeyondTheFreeSpaceAreRefusedBeforeExtracting)
{
    const ZipEntrySpec model{"model/model.json", goodModel};
    const ZipEntrySpec collection{"bankcollection/bankcollection.json", goodCollection};
    const ZipEntrySpec big{"model/samples/big.wav", "x"};
    const ZipEntrySpec other{"model/samples/other.wav", "y"};
    const auto small = [] (const ZipEntrySpec& entry)
    { return std::make_pair (entry, (juce::uint64)entry.data.length()); };

    // The readable case records true sizes. Two values of 0x4000000000000001 add up past the
    // largest signed 64-bit value. Two values of 0x7fffffffffffffff add up to 0xfffffffffffffffe,
    // and adding 4 wraps an unsigned sum to 2; with the two JSON sizes the total would seem to be
    // only a few dozen bytes.
    const std::pair<const char*, std::vector<std::pair<ZipEntrySpec, juce::uint64>>> cases[] = {
        {"readable", {small (model), small (collection)}},
        {"two halves past the signed range",
         {small (model), small (collection), {big, 0x4000000000000001ull}, {other, 0x4000000000000001ull}}},
        {"a sum that wraps to almost nothing",
         {small (model),
          small (collection),
          {big, 0x7fffffffffffffffull},
          {other, 0x7fffffffffffffffull},
          {{"model/samples/third.wav", "z"}, 0x0000000000000004ull}}},
    };

    for (const auto& [what, entries] : cases)
    {
        SCOPED_TRACE (what);
        ScratchFolder scratch;
        const DataFolder data (scratch.child ("data"));
        const auto zipFile = scratch.child ("crafted.zip");
        makeZip64 (zipFile, entries);
        const auto before = snapshotOf (scratch.get());
        CountingProgress progress;

        // Only the readable case has two entries. It shows the hand-made layout restores, so the
        // other refusals come from the sizes and not from the format.
        if (entries.size() == 2)
        {
            EXPECT_EQ (BackupArchive::restore (zipFile, data.folder, &progress), "")
                << "the layout is a valid archive";
            continue;
        }

        EXPECT_EQ (BackupArchive::restore (zipFile, data.folder, &progress), "copy");
        // The refusal happens before the first progress poll.
        EXPECT_EQ (progress.pollCount(), 0) << "nothing was extracted";
        EXPECT_EQ (snapshotOf (scratch.get()), before);
    }
}

TEST (BackupArchiveRestore, AMissingOrForeignFileIsNoArchive)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto before = snapshotOf (data.folder);
    // The file begins with the zip signature letters but is no archive.
    scratch.child ("text.zip").replaceWithText ("PK but not really");

    EXPECT_EQ (BackupArchive::restore (scratch.child ("missing.zip"), data.folder, nullptr), "invalidformat");
    EXPECT_EQ (BackupArchive::restore (scratch.child ("text.zip"), data.folder, nullptr), "invalidformat");
    EXPECT_EQ (snapshotOf (data.folder), before);
}

TEST (BackupArchiveRestore, ForwardSlashArchivesRestoreAndStrayEntriesAreDropped)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto zipFile = scratch.child ("slashes.zip");
    // A leading "./" is dropped, a directory entry creates its folder, and an entry outside model
    // and bankcollection is not restored.
    makeZip (zipFile, {{"model/model.json", goodModel},
                       {"./bankcollection/bankcollection.json", goodCollection},
                       {"model/samples/", ""},
                       {"elsewhere/readme.txt", "stray"}});

    ASSERT_EQ (BackupArchive::restore (zipFile, data.folder, nullptr), "");
    EXPECT_EQ (data.folder.getChildFile ("model/model.json").loadFileAsString(), goodModel);
    EXPECT_TRUE (data.folder.getChildFile ("model/samples").isDirectory());
    EXPECT_EQ (pathsOf (snapshotOf (data.folder)),
               juce::StringArray ({"bankcollection", "bankcollection/bankcollection.json", "model",
                                   "model/model.json", "model/samples"}));
}

TEST (BackupArchiveRestore, AFailedMoveRollsBackToTheLiveFolders)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto zipFile = scratch.child ("backup.zip");
    ASSERT_EQ (backUp (data.folder, zipFile), "");
    // The live model now differs from the archive, so a restore that went through would show in
    // the snapshot.
    data.folder.getChildFile ("model/model.json").replaceWithText (goodModel); // differs from the archive
    const auto before = snapshotOf (data.folder);

    // Moves: model aside, collection aside, new model in, new collection in.
    for (int failingMove = 1; failingMove <= 4; ++failingMove)
    {
        SCOPED_TRACE (failingMove);
        int moves = 0;
        // The chosen move fails without being tried, since && stops at the false count check;
        // every other move goes through FileSwap.
        const auto mover = [&] (const juce::File& from, const juce::File& to)
        { return ++moves != failingMove && FileSwap::moveWithoutOverwriting (from, to); };

        EXPECT_EQ (BackupArchive::restore (zipFile, data.folder, nullptr, mover), "copy");
        EXPECT_EQ (snapshotOf (data.folder), before);
    }
}

TEST (BackupArchiveRestore, CancelAtEveryPollLeavesTheDataAsItWas)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto zipFile = scratch.child ("backup.zip");
    ASSERT_EQ (backUp (data.folder, zipFile), "");
    data.folder.getChildFile ("model/model.json").replaceWithText (goodModel);
    const auto before = snapshotOf (data.folder);

    // A full restore into a separate folder counts the polls one restore makes, without changing
    // the folder under test.
    CountingProgress dryRun;
    {
        ScratchFolder other;
        DataFolder otherData (other.child ("data"));
        ASSERT_EQ (BackupArchive::restore (zipFile, otherData.folder, &dryRun), "");
        EXPECT_FALSE (dryRun.wentBackwards);
        EXPECT_EQ (dryRun.last(), 1.0);
    }
    ASSERT_GT (dryRun.pollCount(), 7);

    for (int poll = 1; poll <= dryRun.pollCount(); ++poll)
    {
        SCOPED_TRACE (poll);
        // The poll count given here is the poll at which the restore is asked to stop, as the
        // "cancelled" result shows. Each loop stops at a different poll, first to last.
        CountingProgress cancelling (poll);
        EXPECT_EQ (BackupArchive::restore (zipFile, data.folder, &cancelling), "cancelled");
        EXPECT_EQ (snapshotOf (data.folder), before);
    }
}

//==============================================================================
TEST (BackupArchiveWrite, AMissingSampleFailsBeforeTheOldArchiveIsTouched)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto zipFile = scratch.child ("backup.zip");
    zipFile.replaceWithText ("the old archive");
    // collectEntries finds the sample missing, so write never runs.
    data.folder.getChildFile ("bankcollection/samples/Clap.wav").deleteFile();

    EXPECT_EQ (backUp (data.folder, zipFile), "notfound");
    EXPECT_EQ (zipFile.loadFileAsString(), "the old archive");
}

// libzip opens each file itself: a FIFO at a sample's place held the backup until a writer came.
TEST (BackupArchiveWrite, AFolderFifoOrDeviceInPlaceOfASampleIsAMissingSample)
{
    for (const auto kind : {NonRegularPath::folder, NonRegularPath::fifo, NonRegularPath::linkToDevZero})
    {
        SCOPED_TRACE ((int)kind);
        ScratchFolder scratch;
        const DataFolder data (scratch.child ("data"));
        const auto zipFile = scratch.child ("backup.zip");
        zipFile.replaceWithText ("the old archive");
        const auto sample = data.folder.getChildFile ("bankcollection/samples/Clap.wav");
        ASSERT_TRUE (sample.deleteFile());
        // A folder, a FIFO, or a link to a device in the sample's place must all count as a
        // missing sample.
        ASSERT_TRUE (makeNonRegularPath (kind, sample));

        EXPECT_EQ (backUp (data.folder, zipFile), "notfound");
        EXPECT_EQ (zipFile.loadFileAsString(), "the old archive");
    }
}

// The entries are collected, and checked, before the archive is written: a FIFO put in a sample's
// place meanwhile fails the backup at once instead of holding it until a writer comes.
TEST (BackupArchiveWrite, AFifoPutInPlaceOfASampleAfterTheCheckFailsTheBackupWithoutWaiting)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto zipFile = scratch.child ("backup.zip");
    zipFile.replaceWithText ("the old archive");

    WyxModelImpl model;
    WyxBankCollectionImpl collection;
    DataFolder::loadFrom (data.folder, model, collection);
    juce::Array<BackupArchive::Entry> entries;
    // The check passes here, while Clap.wav is still a regular file.
    ASSERT_EQ (BackupArchive::collectEntries (model, collection, data.folder, entries), "");

    const auto sample = data.folder.getChildFile ("bankcollection/samples/Clap.wav");
    ASSERT_TRUE (sample.deleteFile());
    ASSERT_TRUE (makeNonRegularPath (NonRegularPath::fifo, sample));

    EXPECT_EQ (BackupArchive::write (entries, zipFile, nullptr), "copy");
    EXPECT_EQ (zipFile.loadFileAsString(), "the old archive");
    // The two children are the data folder and the old archive.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2)
        << "no temporary archive left beside the old one";
}

TEST (BackupArchiveWrite, CancelAtEveryPollKeepsTheOldArchiveAndLeavesNoTemporaryFile)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto out = scratch.child ("out");
    const auto zipFile = out.getChildFile ("backup.zip");
    // The user's "tmp" and our own leftover of that name: the archive goes through ".glorvak-tmp2".
    out.getChildFile ("tmp").createDirectory();
    out.getChildFile (".glorvak-tmp").createDirectory();

    CountingProgress dryRun;
    ASSERT_EQ (backUp (data.folder, zipFile, &dryRun), "");
    EXPECT_EQ (dryRun.last(), 1.0);
    EXPECT_FALSE (dryRun.wentBackwards);
    ASSERT_GT (dryRun.pollCount(), 2);

    // Set only after the successful dry run, so each cancelled run must keep this text in place.
    zipFile.replaceWithText ("the old archive");

    for (int poll = 1; poll <= dryRun.pollCount(); ++poll)
    {
        SCOPED_TRACE (poll);
        CountingProgress cancelling (poll);
        EXPECT_EQ (backUp (data.folder, zipFile, &cancelling), "cancelled");
        EXPECT_EQ (zipFile.loadFileAsString(), "the old archive");
        // Only the names that were there before remain.
        EXPECT_EQ (pathsOf (snapshotOf (out)), juce::StringArray ({".glorvak-tmp", "backup.zip", "tmp"}));
    }
}

// A progress window stand-in that keeps every value the bar was given and, whenever it is
// full, whether the job's result was already in place.
class RecordingProgress : public JobProgress
{
public:
    explicit RecordingProgress (std::function<bool()> resultInPlace)
        : isInPlace (std::move (resultInPlace))
    {
    }

    // Never asks the job to stop, so every run goes to the end.
    bool threadShouldExit() const override { return false; }

    void setProgress (double value) override
    {
        values.push_back (value);
        // The flag latches: one full value while the result is not yet in place marks the whole
        // run.
        if (value >= 1.0)
            fullBeforeTheEnd = fullBeforeTheEnd || !isInPlace();
    }

    // The bar never goes back, moves in small steps, and is full once, at the very end.
    void expectItFollowedTheBytes() const
    {
        ASSERT_FALSE (values.empty());
        EXPECT_EQ (values.back(), 1.0);
        EXPECT_FALSE (fullBeforeTheEnd) << "full before the result was complete";
        EXPECT_EQ (std::count (values.begin(), values.end(), 1.0), 1);
        // The first step is measured from zero, so a first value of 1.0 counts as one step of 1.0.
        double largestStep = values.front();
        for (size_t i = 1; i < values.size(); ++i)
        {
            EXPECT_GE (values[i], values[i - 1]) << "value " << i;
            largestStep = juce::jmax (largestStep, values[i] - values[i - 1]);
        }
        // With one large file among small ones, a bar that moved by entry count would jump by
        // about a fifth per entry.
        EXPECT_LT (largestStep, 0.05) << "the small files are a hair of the bytes";
    }

    std::vector<double> values;
    bool fullBeforeTheEnd = false;

private:
    std::function<bool()> isInPlace;
};

// One large WAV among small files: the bar moves by the bytes, not by the count of entries.
struct LargeAndSmallData
{
    explicit LargeAndSmallData (const juce::File& dataFolder)
        : folder (dataFolder)
    {
        writeModelFolder (
            folder, {{0, 0, "Small A.wav", 300}, {0, 1, "Large.wav", 400000}, {1, 2, "Small B.wav", 300}});
        writeCollectionFolder (folder, 2, {{0, 0, "Small C.wav", 300}, {1, 3, "Small D.wav", 300}});
    }

    juce::File folder;
};

TEST (BackupArchiveWrite, TheBarFollowsTheBytesReadAndIsFullOnlyWithTheArchiveInPlace)
{
    ScratchFolder scratch;
    const LargeAndSmallData data (scratch.child ("data"));
    const auto zipFile = scratch.child ("backup.zip");
    zipFile.replaceWithText ("the old archive");

    // The archive counts as in place once backup.zip no longer holds the old text.
    RecordingProgress progress ([&] { return zipFile.loadFileAsString() != "the old archive"; });
    ASSERT_EQ (backUp (data.folder, zipFile, &progress), "");
    progress.expectItFollowedTheBytes();
}

TEST (BackupArchiveRestore, TheBarFollowsTheBytesWrittenAndIsFullOnlyWithTheFoldersInPlace)
{
    ScratchFolder scratch;
    const LargeAndSmallData source (scratch.child ("source"));
    const auto zipFile = scratch.child ("backup.zip");
    ASSERT_EQ (backUp (source.folder, zipFile), "");

    const DataFolder data (scratch.child ("data"));
    const auto largeSample = data.folder.getChildFile ("model/samples/Large.wav");
    ASSERT_FALSE (largeSample.exists());
    // The data folder made by DataFolder has no Large.wav, so it exists only once the restored
    // folders are in place.
    RecordingProgress progress ([&] { return largeSample.existsAsFile(); });
    ASSERT_EQ (BackupArchive::restore (zipFile, data.folder, &progress), "");
    progress.expectItFollowedTheBytes();
}

TEST (BackupArchiveWrite, AnUnwritableTargetIsAFailureAndNotASuccess)
{
    ScratchFolder scratch;
    const DataFolder data (scratch.child ("data"));
    const auto zipFile = scratch.child ("backup.zip");
    // A directory at the target path cannot be replaced by a file, so write must report "copy" and
    // leave its contents alone.
    zipFile.createDirectory(); // a folder cannot be replaced by the archive
    zipFile.getChildFile ("inside").replaceWithText ("kept");

    EXPECT_EQ (backUp (data.folder, zipFile), "copy");
    EXPECT_EQ (zipFile.getChildFile ("inside").loadFileAsString(), "kept");
    EXPECT_EQ (backUp (data.folder, scratch.child ("no/such/folder/backup.zip")), "copy");
    // Neither failure leaves a temporary file anywhere under the scratch folder.
    EXPECT_EQ (pathsOf (snapshotOf (scratch.get())).joinIntoString (",").contains ("tmp"), false);
}

//==============================================================================
struct NameCase
{
    const char* name;
    const char* parts; // joined by "|"; empty: refused
};

// Both separators split a name. Empty and "." parts are dropped. A ".." part, a leading separator,
// a UNC prefix, a drive letter or any colon refuses the whole name. "..." is an ordinary name, and
// "./" leaves no parts, so it is refused.
const NameCase nameCases[] = {
    {"model\\model.json", "model|model.json"},
    {"model/samples/Kick.wav", "model|samples|Kick.wav"},
    {"./model//x", "model|x"},
    {"model/../x", ""},
    {"..", ""},
    {"/etc/passwd", ""},
    {"\\\\server\\share", ""},
    {"C:/x", ""},
    {"d:x", ""},
    {"model/a:b", ""},
    {"...", "..."},
    {"./", ""},
};

TEST (BackupArchive, EntryNamesThatLeaveTheFolderAreRefused)
{
    for (const auto& c : nameCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (BackupArchive::splitEntryName (c.name).joinIntoString ("|"), c.parts);
    }
}

TEST (BackupArchive, ExtractionNeverGoesThroughALinkedFolder)
{
    ScratchFolder scratch;
    const auto target = scratch.child ("target");
    const auto outside = scratch.child ("outside");
    target.createDirectory();
    outside.createDirectory();
    // target/model is a symbolic link to outside, so writing model/x.wav would land outside the
    // target.
    ASSERT_TRUE (outside.createSymbolicLink (target.getChildFile ("model"), true));
    const auto zipFile = scratch.child ("a.zip");
    makeZip (zipFile, {{"model/x.wav", "data"}});

    int error = 0;
    auto* archive = zip_open (zipFile.getFullPathName().toRawUTF8(), ZIP_RDONLY, &error);
    ASSERT_NE (archive, nullptr);
    // The entry is refused with a message naming the symlink, and nothing is written through it.
    EXPECT_TRUE (BackupArchive::extractZipEntry (archive, 0, target)
                     .startsWith ("Parent directory leads through symlink"));
    zip_discard (archive);
    EXPECT_FALSE (outside.getChildFile ("x.wav").exists());
}
} // namespace
