#include "vantor/dataset/BackupArchive.h"

#include "common/RegularFile.h"

#include "vantor/dataset/BankCollectionJsonKeys.h"
#include "vantor/dataset/ByteProgress.h"
#include "vantor/dataset/DiskSync.h"
#include "vantor/dataset/JsonFileStore.h"
#include "vantor/dataset/Leftovers.h"
#include "vantor/dataset/ModelJsonKeys.h"
#include "vantor/dataset/SampleFiles.h"
#include "vantor/dataset/TemporaryItem.h"
#include "vantor/dataset/WyxBankCollection.h"
#include "vantor/dataset/WyxModel.h"

#include <cerrno>
#include <limits>
#include <memory>
#include <set>
#include <unistd.h>

namespace vantor::dataset
{
namespace
{
struct ArchiveDiscarder
{
    void operator() (zip_t* archive) const { zip_discard (archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct EntryCloser
{
    void operator() (zip_file_t* entry) const { zip_fclose (entry); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

juce::File modelFileIn (const juce::File& dataFolder)
{
    return dataFolder.getChildFile (modelkeys::folderName).getChildFile (modelkeys::fileName);
}

juce::File collectionFileIn (const juce::File& dataFolder)
{
    return dataFolder.getChildFile (collectionkeys::folderName).getChildFile (collectionkeys::fileName);
}

ArchivePtr openForReading (const juce::File& zipFile)
{
    int error = 0;
    // The consistency check compares every local header with the central directory: a truncated
    // or patched archive is refused here, before anything is extracted.
    return ArchivePtr (zip_open (zipFile.getFullPathName().toRawUTF8(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
}

// A Unix symbolic link, or a Windows reparse point recorded in the DOS attribute byte.
bool isLinkEntry (zip_uint8_t opsys, zip_uint32_t attributes)
{
    if (opsys == ZIP_OPSYS_UNIX)
        return ((attributes >> 16) & 0170000u) == 0120000u;

    constexpr zip_uint32_t reparsePoint = 0x400u;
    return (opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_WINDOWS_NTFS) && (attributes & reparsePoint) != 0;
}

// While the archive is written beside its target, a note in the data folder names it, so that
// the next start removes it when the program dies before the end.
class OutsideTemporaryRecord
{
public:
    OutsideTemporaryRecord (const juce::File& dataFolderToUse, const juce::File& temporary)
        : dataFolder (dataFolderToUse)
    {
        if (dataFolder != juce::File())
            Leftovers::recordOutsideTemporary (dataFolder, temporary);
    }

    ~OutsideTemporaryRecord()
    {
        if (dataFolder != juce::File())
            Leftovers::forgetOutsideTemporary (dataFolder);
    }

private:
    const juce::File dataFolder;

    JUCE_DECLARE_NON_COPYABLE (OutsideTemporaryRecord)
};

juce::String entryNameOf (const juce::File& file, const juce::File& dataFolder)
{
    if (!file.isAChildOf (dataFolder))
        return {};

    return file.getRelativePathFrom (dataFolder).replaceCharacter ('/', '\\');
}

juce::String normalisedPath (const juce::String& entryName)
{
    return BackupArchive::splitEntryName (entryName).joinIntoString ("/").toLowerCase();
}
/** A file source for libzip that reads through a RegularFile, and counts what deflating reads.

    libzip's own file source opens the path itself, blocking: a FIFO put in a WAV's place after
    the entries were collected would hold the backup until a writer came. This one opens the path
    once, without blocking, and reads the descriptor it checked; it opens at libzip's first look at
    the file (the size and time it asks for before reading) and lets go once that file is read, so
    one descriptor is open at a time however many files the archive takes. It reports what libzip's
    own file source reports (size and time of change), so the archive is the same.

    Counting: each file is read once, front to back, so the bytes read are the work done; libzip's
    own progress gives every entry the same share whatever its size, and a few large WAVs among many
    small files then read as nearly done long before they are. */
class CheckedFileSource
{
public:
    static zip_source_t* create (zip_t* archive, const juce::File& file, ByteProgress& bytes)
    {
        auto* checked = new CheckedFileSource (file, bytes);
        auto* source = zip_source_function (archive, &CheckedFileSource::command, checked);

        if (source == nullptr)
            delete checked;

        return source;
    }

private:
    CheckedFileSource (const juce::File& fileToRead, ByteProgress& progress)
        : file (fileToRead)
        , bytes (progress)
    {
        zip_error_init (&error);
    }

    ~CheckedFileSource() { zip_error_fini (&error); }

    bool openOnce()
    {
        if (opened.isOpen())
            return true;

        opened = common::RegularFile::open (file);

        if (!opened.isOpen())
        {
            zip_error_set (&error, ZIP_ER_OPEN, opened.wasRefused() ? EINVAL : errno);
            return false;
        }

        size = opened.getSize();
        modified = opened.getModificationTime();
        return true;
    }

    zip_int64_t read (void* data, zip_uint64_t length)
    {
        const auto wanted = (size_t)juce::jmin (length, (zip_uint64_t)std::numeric_limits<ssize_t>::max());
        ssize_t got = -1;

        do
            got = ::read (opened.getDescriptor(), data, wanted);
        while (got < 0 && errno == EINTR);

        if (got < 0)
        {
            zip_error_set (&error, ZIP_ER_READ, errno);
            return -1;
        }

        bytes.add ((juce::uint64)got);
        return (zip_int64_t)got;
    }

    zip_int64_t stat (void* data)
    {
        // Asked again after the file is read: what the open found still holds.
        if (!statted && !openOnce())
            return -1;

        statted = true;
        auto* info = static_cast<zip_stat_t*> (data);
        zip_stat_init (info);
        info->size = (zip_uint64_t)size;
        info->mtime = modified;
        info->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return (zip_int64_t)sizeof (zip_stat_t);
    }

    static zip_int64_t command (void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd)
    {
        auto& self = *static_cast<CheckedFileSource*> (state);

        switch (cmd)
        {
            case ZIP_SOURCE_OPEN:
                return self.openOnce() ? 0 : -1;
            case ZIP_SOURCE_READ:
                return self.read (data, length);
            case ZIP_SOURCE_CLOSE:
                self.opened = common::RegularFile();
                return 0;
            case ZIP_SOURCE_STAT:
                return self.stat (data);
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data (&self.error, data, length);
            case ZIP_SOURCE_FREE:
                delete &self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap (ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                       ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                       -1);
            default:
                zip_error_set (&self.error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    const juce::File file;
    ByteProgress& bytes;
    common::RegularFile opened;
    bool statted = false;
    juce::int64 size = 0;
    std::time_t modified = 0;
    zip_error_t error;
};

} // namespace

//==============================================================================
ErrorKind BackupArchive::collectEntries (const WyxModel& model, const WyxBankCollection& collection,
                                         const juce::File& dataFolder, juce::Array<Entry>& entries)
{
    entries.clear();

    const auto add = [&] (const juce::File& file)
    {
        const auto name = entryNameOf (file, dataFolder);

        // A folder, FIFO or device in a file's place makes the backup fail as a missing file does.
        if (!common::isRegularFile (file) || name.isEmpty())
            return false;

        // Two SLOTs naming one WAV (never made by the program) need it only once.
        for (const auto& entry : entries)
            if (entry.name == name)
                return true;

        entries.add ({file, name});
        return true;
    };

    const auto addSlots = [&] (const WyxBank& bank)
    {
        for (auto* slot : bank.getSlotList().slots)
            if (slot != nullptr && slot->getFile() != juce::File() && !add (slot->getFile()))
                return false;

        return true;
    };

    if (!add (modelFileIn (dataFolder)))
        return errorkind::notFound;

    for (auto* bank : model.getBankList().banks)
        if (!addSlots (*bank))
            return errorkind::notFound;

    if (!add (collectionFileIn (dataFolder)))
        return errorkind::notFound;

    for (auto* bank : collection)
        if (bank != nullptr && !addSlots (*bank))
            return errorkind::notFound;

    return {};
}

//==============================================================================
ErrorKind BackupArchive::write (const juce::Array<Entry>& entries, const juce::File& zipFile,
                                JobProgress* progress, const juce::File& dataFolder)
{
    const auto folder = zipFile.getParentDirectory();
    const TemporaryItem temp (folder);
    const OutsideTemporaryRecord record (dataFolder, temp.get());

    if (JobProgress::shouldStop (progress))
        return errorkind::cancelled;

    int error = 0;
    ArchivePtr archive (zip_open (temp.get().getFullPathName().toRawUTF8(), ZIP_CREATE | ZIP_EXCL, &error));

    if (archive == nullptr)
        return errorkind::copy;

    // Reading the files is nearly all of the work; the last hundredth of the bar is the archive's
    // check, its sync and its move into place, so the bar is full only when the archive is.
    juce::uint64 totalBytes = 0;
    for (const auto& entry : entries)
        totalBytes += (juce::uint64)juce::jmax ((juce::int64)0, entry.file.getSize());
    ByteProgress bytes (progress, totalBytes, 0.99);

    for (const auto& entry : entries)
    {
        auto* source = CheckedFileSource::create (archive.get(), entry.file, bytes);

        if (source == nullptr)
            return errorkind::copy;

        const auto index = zip_file_add (archive.get(), entry.name.toRawUTF8(), source, ZIP_FL_ENC_UTF_8);

        if (index < 0)
        {
            zip_source_free (source);
            return errorkind::copy;
        }

        if (zip_set_file_compression (archive.get(), (zip_uint64_t)index, ZIP_CM_DEFLATE, compressionLevel) !=
            0)
            return errorkind::copy;
    }

    zip_register_cancel_callback_with_state (
        archive.get(),
        [] (zip_t*, void* state)
        { return JobProgress::shouldStop (static_cast<JobProgress*> (state)) ? 1 : 0; },
        nullptr, progress);

    if (zip_close (archive.get()) != 0)
    {
        const bool cancelled = zip_error_code_zip (zip_get_error (archive.get())) == ZIP_ER_CANCELLED;
        return cancelled ? errorkind::cancelled : errorkind::copy;
    }

    archive.release(); // closed

    // Read back what was written before it may replace a good archive.
    {
        auto check = openForReading (temp.get());

        if (check == nullptr || zip_get_num_entries (check.get(), 0) != (zip_int64_t)entries.size())
            return errorkind::copy;
    }

    if (!DiskSync::item (temp.get()))
        return errorkind::copy;

    if (JobProgress::shouldStop (progress))
        return errorkind::cancelled;

    // There is no moment without a complete archive.
    if (!FileSwap::replaceInOneStep (temp.get(), zipFile))
        return errorkind::copy;

    JobProgress::report (progress, 1.0);
    return {};
}

//==============================================================================
juce::StringArray BackupArchive::splitEntryName (const juce::String& name)
{
    if (name.startsWithChar ('/') || name.startsWithChar ('\\'))
        return {};

    juce::StringArray parts;

    for (const auto& part : juce::StringArray::fromTokens (name, "/\\", ""))
    {
        if (part.isEmpty() || part == ".")
            continue;

        // ".." climbs out; a ':' is a drive letter or a Windows stream name, never one of ours.
        if (part == ".." || part.containsChar (':'))
            return {};

        parts.add (part);
    }

    return parts;
}

bool BackupArchive::leadsThroughLink (const juce::File& root, const juce::File& folder)
{
    for (auto current = folder; current != root;)
    {
        if (current.isSymbolicLink())
            return true;

        const auto parent = current.getParentDirectory();

        if (parent == current)
            break;

        current = parent;
    }

    return false;
}

juce::String BackupArchive::extractZipEntry (zip_t* archive, zip_int64_t index,
                                             const juce::File& targetFolder, ByteProgress* bytes)
{
    const auto* rawName = zip_get_name (archive, (zip_uint64_t)index, ZIP_FL_ENC_GUESS);

    if (rawName == nullptr)
        return "Failed to open the zip file for reading";

    const auto name = juce::String::fromUTF8 (rawName);

    if (name.isEmpty())
        return {};

    const auto parts = splitEntryName (name);
    auto target = targetFolder;

    for (const auto& part : parts)
        target = getBareChildFile (target, part);

    if (parts.isEmpty() || !target.isAChildOf (targetFolder))
        return "Entry " + name + " is outside the target directory";

    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;

    if (zip_file_get_external_attributes (archive, (zip_uint64_t)index, 0, &opsys, &attributes) == 0 &&
        isLinkEntry (opsys, attributes))
        return "Entry " + name + " is a link";

    if (leadsThroughLink (targetFolder, target.getParentDirectory()))
        return "Parent directory leads through symlink for target file: " + target.getFullPathName();

    if (name.endsWithChar ('/') || name.endsWithChar ('\\'))
        return target.createDirectory().getErrorMessage();

    zip_stat_t stat;
    zip_stat_init (&stat);

    if (zip_stat_index (archive, (zip_uint64_t)index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return "Failed to open the zip file for reading";

    EntryPtr entry (zip_fopen_index (archive, (zip_uint64_t)index, 0));

    if (entry == nullptr)
        return "Failed to open the zip file for reading";

    if (target.exists() && !target.deleteFile())
        return "Failed to write to target file: " + target.getFullPathName();

    const auto parent = target.getParentDirectory();

    if (!parent.isDirectory() && parent.createDirectory().failed())
        return "Failed to create target folder: " + parent.getFullPathName();

    juce::String failure;
    zip_uint64_t written = 0;

    {
        juce::FileOutputStream out (target, 16384);

        if (!out.openedOk())
            return "Failed to write to target file: " + target.getFullPathName();

        constexpr int chunk = 65536;
        juce::HeapBlock<char> buffer (chunk);

        for (;;)
        {
            // libzip checks the CRC and the length when the data ends: a damaged entry reads as
            // an error here instead of as a short file.
            const auto count = zip_fread (entry.get(), buffer.get(), chunk);

            if (count < 0)
            {
                failure = "Entry " + name + " is damaged";
                break;
            }

            if (count == 0)
                break;

            written += (zip_uint64_t)count;

            if (written > stat.size)
            {
                failure = "Entry " + name + " is longer than recorded";
                break;
            }

            if (!out.write (buffer.get(), (size_t)count))
            {
                failure = "write";
                break;
            }

            if (bytes != nullptr)
                bytes->add ((juce::uint64)count);
        }

        out.flush();

        if (failure.isEmpty() && out.getStatus().failed())
            failure = "write";
    }

    if (failure.isEmpty() && written != stat.size)
        failure = "Entry " + name + " is shorter than recorded";

    if (failure.isNotEmpty())
    {
        target.deleteFile();
        return failure;
    }

    if ((stat.valid & ZIP_STAT_MTIME) != 0)
    {
        const juce::Time time ((juce::int64)stat.mtime * 1000);
        target.setLastModificationTime (time);
        target.setLastAccessTime (time);
    }

    return {};
}

//==============================================================================
ErrorKind BackupArchive::restore (const juce::File& zipFile, const juce::File& dataFolder,
                                  JobProgress* progress, FileSwap::Mover mover)
{
    const TemporaryItem temp (dataFolder);

    auto archive = zipFile.existsAsFile() ? openForReading (zipFile) : nullptr;

    if (archive == nullptr)
        return errorkind::invalidFormat;

    const auto count = zip_get_num_entries (archive.get(), 0);
    std::set<juce::String> seenPaths;
    const auto modelPath = juce::String (modelkeys::folderName) + "/" + modelkeys::fileName;
    const auto collectionPath = juce::String (collectionkeys::folderName) + "/" + collectionkeys::fileName;
    bool hasModel = false, hasCollection = false;
    constexpr auto maxTotal = (juce::uint64)std::numeric_limits<juce::int64>::max();
    juce::uint64 totalSize = 0;

    for (zip_int64_t i = 0; i < count; ++i)
    {
        if (const auto* rawName = zip_get_name (archive.get(), (zip_uint64_t)i, ZIP_FL_ENC_GUESS))
        {
            const auto name = juce::String::fromUTF8 (rawName);

            // "model/model.json" and "model\model.json" are one file here: with both in the
            // archive, which one wins would be an accident of the order.
            if (!seenPaths.insert (BackupArchive::splitEntryName (name).joinIntoString ("/")).second)
                return errorkind::invalidFormat;

            const auto path = normalisedPath (name);
            hasModel = hasModel || path == modelPath;
            hasCollection = hasCollection || path == collectionPath;
        }

        zip_stat_t stat;
        zip_stat_init (&stat);

        // Recorded sizes are the archive's word only: a sum that wrapped round would let a zip
        // bomb past the check below.
        if (zip_stat_index (archive.get(), (zip_uint64_t)i, 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE) != 0)
            totalSize = stat.size > maxTotal - totalSize ? maxTotal : totalSize + stat.size;
    }

    if (!hasModel || !hasCollection)
        return errorkind::invalidFormat;

    // The old folders stay until the new ones are complete: both must fit at once.
    if ((juce::int64)totalSize > dataFolder.getBytesFreeOnVolume())
        return errorkind::copy;

    if (!temp.get().createDirectory())
        return errorkind::copy;

    // The bar follows the bytes written, not the count of entries: a restore of a few large
    // WAVs among many small files would otherwise race ahead and then stall. It is full only
    // once the new folders are in place.
    ByteProgress bytes (progress, totalSize, 0.99);

    for (zip_int64_t i = 0; i < count; ++i)
    {
        if (JobProgress::shouldStop (progress))
            return errorkind::cancelled;

        if (extractZipEntry (archive.get(), i, temp.get(), &bytes).isNotEmpty())
            return errorkind::copy;
    }

    if (JobProgress::shouldStop (progress))
        return errorkind::cancelled;

    const auto newModel = temp.get().getChildFile (modelkeys::folderName);
    const auto newCollection = temp.get().getChildFile (collectionkeys::folderName);

    // Both files must be understood before the live data goes: a restore that would start the
    // program with an empty model is no restore.
    if (JsonFileStore::read (modelFileIn (temp.get()), modelkeys::bank).status !=
            JsonFileStore::ReadStatus::ok ||
        JsonFileStore::read (collectionFileIn (temp.get()), collectionkeys::bankCollection).status !=
            JsonFileStore::ReadStatus::ok)
        return errorkind::invalidFormat;

    const auto aside = temp.get().getNonexistentChildFile ("previous", {}, true);
    const auto liveModel = dataFolder.getChildFile (modelkeys::folderName);
    const auto liveCollection = dataFolder.getChildFile (collectionkeys::folderName);

    FileSwap swap (std::move (mover));
    swap.setJournalFolder (dataFolder);
    swap.setAside (liveModel, aside.getChildFile (modelkeys::folderName));
    swap.setAside (liveCollection, aside.getChildFile (collectionkeys::folderName));
    swap.install (newModel, liveModel);
    swap.install (newCollection, liveCollection);

    if (!swap.commit())
        return errorkind::copy;

    JobProgress::report (progress, 1.0);
    return {};
}
} // namespace vantor::dataset
