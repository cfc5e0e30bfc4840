/*
 * Keeps the usage records of a run as encrypted JSON records in the "$session" file of the log
 * folder, and sends what earlier runs left there when the next run starts. start picks the
 * environment, opens the persistent status, session and uploader, uploads the pending records and
 * writes the header of a new session. stop logs the counters and any changed status values, parks
 * a start/quit record in the status, then releases the uploader, session and status in that order.
 * endProcess writes the seconds from stop to process end into "$shutdown", which the next start's
 * uploadPending joins with the parked record.
 */
#include "common/usage/UsageLogger.h"

#include "common/AppInfo.h"
#include "common/FileReplacer.h"
#include "common/RegularFileInputStream.h"
#include "common/TimeHelpers.h"
#include "common/usage/CryptoFile.h"
#include "common/usage/PersistentStatus.h"
#include "common/usage/WebUploader.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace common
{
namespace
{
// Status key under which stop parks the start/quit record until the next start fills in its
// shutdown seconds; take removes it, so it is used at most once.
const juce::Identifier startQuitKey ("$ActionStartQuitTime");

// Indexes both counterInfo and State::counters; numCounters must stay last because it sizes both
// arrays.
enum Counter
{
    bpmCalc,
    adjustLength,
    exportCount,
    importCount,
    backupCount,
    restoreCount,
    numCounters
};

// The category and name fields written into the count record of one counter.
struct CounterInfo
{
    const char* category;
    const char* name;
};

// In the order the counters are reported.
constexpr CounterInfo counterInfo[numCounters] = {{"SLOT", "BPM Calc"}, {"SLOT", "Adjust Length"},
                                                  {"MENU", "Export"},   {"MENU", "Import"},
                                                  {"MENU", "Backup"},   {"MENU", "Restore"}};

// A fresh random UUID as text, used both for each session id and for the Cid of a new client.
juce::String newId()
{
    return juce::Uuid().toString();
}

// Rebuilds the 8 bytes as a little-endian bit pattern of a double, whatever the machine's order:
// bytes 00 00 00 00 00 00 F0 3F give 0x3FF0000000000000, which is 1.0. A short read leaves bits at
// 0, so the result is 0 seconds.
double readShutdownSeconds (juce::InputStream& in)
{
    juce::uint8 bytes[8]{};
    juce::uint64 bits = 0;

    if (in.read (bytes, 8) == 8)
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | bytes[i];

    double seconds = 0;
    std::memcpy (&seconds, &bits, sizeof (seconds));
    return seconds;
}

// Mirror of readShutdownSeconds: the double's bit pattern goes out lowest byte first. A file that
// cannot be opened is skipped without notice.
void writeShutdownSeconds (const juce::File& file, double seconds)
{
    juce::FileOutputStream out (file, 16384);

    if (out.failedToOpen())
        return;

    // FileOutputStream starts at the end of an existing file; rewinding and truncating leaves only
    // these 8 bytes in it.
    out.setPosition (0);
    out.truncate();

    juce::uint64 bits = 0;
    std::memcpy (&bits, &seconds, sizeof (bits));
    juce::uint8 bytes[8];

    for (int i = 0; i < 8; ++i)
        bytes[i] = (juce::uint8) (bits >> (8 * i));

    out.write (bytes, sizeof (bytes));
}
} // namespace

//==============================================================================
// The "$session" file and the header of this run. Every member is called with the module's
// session lock held.
class UsageLogger::Session
{
public:
    // With keepRecords false every append is skipped; maxFileBytes is the size keepWithinCap holds
    // the file to.
    Session (juce::File sessionFile, bool keepRecords, juce::int64 maxFileBytes)
        : file (std::move (sessionFile))
        , recording (keepRecords)
        , maxBytes (maxFileBytes)
    {
    }

    // These values go into every record made after the call; startSession sets them before it logs
    // the first record of the run.
    void setHeader (const juce::String& newSessionId, const juce::String& newCid,
                    const std::optional<juce::String>& newUid, const juce::String& newAppName,
                    const juce::String& newAppVer)
    {
        sessionId = newSessionId;
        cid = newCid;
        uid = newUid;
        appName = newAppName;
        appVer = newAppVer;
    }

    // Builds a flat object: the header fields, then the texts as str1, str2, … and the numbers as
    // value1, value2, …; logBankInfo (3, 12.5, 4) gives str1 "3", value1 12.5 and value2 4. The
    // time is local wall-clock time, and a missing uid becomes JSON null.
    juce::var makeRecord (const juce::String& action, const juce::String& category, const juce::String& name,
                          const juce::StringArray& texts, const juce::Array<juce::var>& numbers) const
    {
        auto record = std::make_unique<juce::DynamicObject>();
        record->setProperty ("session_id", sessionId);
        record->setProperty ("time", juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S"));
        record->setProperty ("cid", cid);
        record->setProperty ("uid", uid.has_value() ? juce::var (*uid) : juce::var());
        record->setProperty ("app_name", appName);
        record->setProperty ("app_ver", appVer);
        record->setProperty ("action", action);
        record->setProperty ("category", category);
        record->setProperty ("name", name);

        for (int i = 0; i < texts.size(); ++i)
            record->setProperty ("str" + juce::String (i + 1), texts[i]);

        for (int i = 0; i < numbers.size(); ++i)
            record->setProperty ("value" + juce::String (i + 1), numbers[i]);

        // The var takes over the reference-counted object released from the unique_ptr.
        return record.release();
    }

    void logPcInfo (const juce::String& osName, const juce::String& osVersion)
    {
        append (makeRecord ("Static", "BASIC", "PC Info", {osName, osVersion}, {}));
    }

    void logNumberOfBanks (int numberOfBanks)
    {
        append (makeRecord ("Static", "BANK", "Number of BANKs", {}, {numberOfBanks}));
    }

    void logLanguage (const juce::String& guiLangId)
    {
        append (makeRecord ("Static", "MENU", "Language", {guiLangId}, {}));
    }

    // counterInfo is indexed by the enum, so its order must match Counter.
    void logCount (Counter counter, int count)
    {
        append (makeRecord ("Count", counterInfo[counter].category, counterInfo[counter].name, {}, {count}));
    }

    void logBankGeneral (int banksWithSamples, int favoriteBankNumber)
    {
        append (makeRecord ("Action", "BANK", "General", {}, {banksWithSamples, favoriteBankNumber}));
    }

    void logBankInfo (int bankNumber, double seconds, int slotCount)
    {
        append (
            makeRecord ("Action", "BANK", "BANK Info", {juce::String (bankNumber)}, {seconds, slotCount}));
    }

    void logSlotInfo (int bankNumber, int slotNumber, bool loop, double fileSeconds, double gainDb,
                      double bpm, double beats)
    {
        // Bank 2, slot 3, looping gives texts "2-3" and "LOOP"; slots 1 and 2 carry only the first
        // text.
        juce::StringArray texts{juce::String (bankNumber) + "-" + juce::String (slotNumber)};

        // Only the last two SLOTs of a BANK can loop.
        if (slotNumber == 3 || slotNumber == 4)
            texts.add (loop ? "LOOP" : "1SHOT");

        append (makeRecord ("Action", "SLOT", "SLOT Info", texts, {fileSeconds, gainDb, bpm, beats}));
    }

    void logFileInfo (bool isPreset, const juce::String& extension, int bitRate, double sampleRate,
                      int bitsPerSample)
    {
        // ".mp3" becomes "MP3"; every leading dot is trimmed.
        const auto type = extension.trimCharactersAtStart (".").toUpperCase();
        // 320000 gives "320kbps" by integer division; zero or a negative rate is reported as
        // "VBR".
        const auto rate = bitRate < 1 ? juce::String ("VBR") : juce::String (bitRate / 1000) + "kbps";

        // The sample rate goes out in whole kHz, truncated: 44100 gives 44.
        append (makeRecord ("Action", "SLOT", "File Info", {isPreset ? "PRESET" : "USER", type, rate},
                            {(int)(sampleRate * 0.001), bitsPerSample}));
    }

    // value1 is the seconds from process start to start(); value2 stays 0 until the next run knows
    // how long the process lived after stop.
    juce::var makeStartQuitRecord (double startOffset) const
    {
        return makeRecord ("Action", "BASIC", "Start and Quit time", {}, {startOffset, 0});
    }

    // The record was made in the previous run, so it keeps that run's session id, time and header;
    // a void record, which means the status held none, is ignored.
    void completeStartQuitRecord (juce::var record, double shutdownSeconds)
    {
        if (auto* object = record.getDynamicObject())
        {
            object->setProperty ("value2", shutdownSeconds);
            append (record);
        }
    }

    // The oldest records go when the file passes its cap, down to three quarters of it so that
    // the copy is not repeated at every append.
    void keepWithinCap()
    {
        // Trims to three quarters of the cap, dividing first: a cap of 1001 trims to 250 * 3 = 750
        // bytes.
        if (file.getSize() > maxBytes)
            trimmedBytes += CryptoFile::getInstance()->dropOldestRecords (file, maxBytes / 4 * 3);
    }

    const juce::File& getFile() const { return file; }
    bool isRecording() const { return recording; }

    // Bytes removed from the front of the file by the cap since this session began; an upload
    // that read the file earlier subtracts them from what it may drop.
    juce::int64 getTrimmedBytes() const { return trimmedBytes; }

private:
    // A failed append is ignored; the cap is checked after each record so the file never stays far
    // over it.
    void append (const juce::var& record)
    {
        if (!recording)
            return;

        CryptoFile::getInstance()->appendJsonRecord (file, record);
        keepWithinCap();
    }

    juce::File file;
    bool recording;
    juce::int64 maxBytes;
    // Only grows during a session; uploadPending's completion compares it with the value taken at
    // reading time.
    juce::int64 trimmedBytes = 0;

    juce::String sessionId, cid;
    std::optional<juce::String> uid;
    juce::String appName, appVer;
};

//==============================================================================
// What a run holds from start to stop that JUCE's leak checks count, on the message thread. stop
// deletes it; when stop never runs (the program quit by another path), JUCE's shut-down does, ahead
// of those checks: the module state, released at exit, would come after them.
struct UsageLogger::Resources : public juce::DeletedAtShutdown
{
    Resources() = default;

    ~Resources() override
    {
        // Without a stop the run leaves its status unsaved, as a killed one would.
        if (status != nullptr)
            status->discardChanges();

        // The uploader goes before the status it may outlive otherwise; both are released while
        // JUCE's leak checks can still count them.
        uploader.reset();
        status.reset();
        // Lets getInstance create a new Resources on a later start.
        clearSingletonInstance();
    }

    std::unique_ptr<PersistentStatus> status;
    std::unique_ptr<WebUploader> uploader;

    JUCE_DECLARE_SINGLETON (Resources, false)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Resources)
};

JUCE_IMPLEMENT_SINGLETON (UsageLogger::Resources)

//==============================================================================
struct UsageLogger::State
{
    // State is a function-local static, so this runs at program exit and still writes "$shutdown"
    // when endProcess was never called.
    ~State() { endProcess(); }

    // Writes "$shutdown" when stop has run, then forgets the run.
    void endProcess();

    // Set by setEnvironment; when present, start uses it instead of the system environment.
    std::optional<Environment> environmentOverride;
    Environment environment;

    juce::File shutdownFile;
    std::optional<juce::String> uid;

    std::mutex sessionLock;
    std::unique_ptr<Session> session; // guarded by sessionLock

    // Bumped from any thread without the session lock; zero-initialised and reported only by stop.
    std::array<std::atomic<int>, numCounters> counters{};
    // Seconds between process start and start(), kept for the start/quit record.
    double startOffset = 0;
    double quitTime = 0;
    // Atomic because the count methods read it from any thread.
    std::atomic<bool> enabled{false};
    // Keeps stop from running twice and tells endProcess that a quit time exists.
    bool stopped = false;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
UsageLogger::State& UsageLogger::state()
{
    static State s;
    return s;
}

UsageLogger::Environment UsageLogger::getSystemEnvironment()
{
    Environment environment;
    environment.logFolder = AppInfo::getLogFolder();
    environment.uploadUrl = AppInfo::getUsageLogUrl();

    // Tests of the whole program take the records at a server of their own.
    if (const auto loopbackAddress = AppInfo::loopbackAddressFromVariable ("GLORVAK_USAGE_LOG_URL");
        loopbackAddress.isNotEmpty())
        environment.uploadUrl = loopbackAddress;

    environment.productName = AppInfo::getProductName();
    environment.productVersion = AppInfo::getProductVersion();
    environment.osName = AppInfo::getOsName();
    environment.osVersion = AppInfo::getOsVersion();
    // Clocks as functions, so an environment given through setEnvironment can supply its own
    // times.
    environment.now = [] { return getSystemTimeSeconds(); };
    environment.processStart = [] { return getProcessStartTimeSeconds(); };
    return environment;
}

void UsageLogger::setEnvironment (std::optional<Environment> environment)
{
    state().environmentOverride = std::move (environment);
}

//==============================================================================
void UsageLogger::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = state();

    // Copies the override, which stays in place for later starts.
    s.environment = s.environmentOverride.has_value() ? *s.environmentOverride : getSystemEnvironment();
    s.enabled = true;

    // Order matters: uploadPending needs the status, session and uploader that initialise makes,
    // and it appends the previous run's start/quit record before startSession writes the new
    // header.
    initialise();
    uploadPending();
    startSession();

    // A process that began 2.5 s before this call gives 2.5.
    s.startOffset = s.environment.now() - s.environment.processStart();
}

void UsageLogger::initialise()
{
    auto& s = state();
    const auto& folder = s.environment.logFolder;

    AppInfo::createPrivateFolder (folder);
    s.shutdownFile = folder.getChildFile ("$shutdown");
    auto& resources = *Resources::getInstance();
    resources.status = std::make_unique<PersistentStatus> (folder);

    {
        const auto sessionFile = folder.getChildFile ("$session");
        // Nothing writes the file before the session below exists: a temporary found now is what
        // a crash left of a trim or an upload's removal of records.
        FileReplacer::removeTemporariesOf (sessionFile);

        const std::lock_guard<std::mutex> lock (s.sessionLock);
        // Records are kept only when there is an upload URL to send them to.
        s.session = std::make_unique<Session> (sessionFile, s.environment.uploadUrl.isNotEmpty(),
                                               s.environment.maxSessionBytes);
    }

    resources.uploader = std::make_unique<WebUploader>();
}

void UsageLogger::uploadPending()
{
    auto& s = state();
    auto& resources = *Resources::getInstance();
    // Taking the record marks the status changed, so a record is never completed twice even when
    // "$shutdown" is missing.
    const auto record = resources.status->take (startQuitKey);

    {
        const auto in = RegularFileInputStream::open (s.shutdownFile);

        // Both are needed: without "$shutdown" (a crash, or no stop) the parked record is dropped
        // instead of sent with a made-up end.
        if (in != nullptr && record.getDynamicObject() != nullptr)
        {
            const auto shutdownSeconds = readShutdownSeconds (*in);
            const std::lock_guard<std::mutex> lock (s.sessionLock);
            s.session->completeStartQuitRecord (record, shutdownSeconds);
        }
    }

    // Deleted every time, so an old value can never be paired with a later run's record.
    s.shutdownFile.deleteFile();

    std::shared_ptr<CryptoFile::JsonArrayData> data;
    juce::int64 trimmedAtRead = 0;

    {
        const std::lock_guard<std::mutex> lock (s.sessionLock);
        const auto& file = s.session->getFile();

        // Without an endpoint the records would only pile up, waiting for an upload that never comes.
        if (!s.session->isRecording())
        {
            file.deleteFile();
            return;
        }

        if (!file.existsAsFile())
            return;

        // Trimming before reading keeps one upload within the cap.
        s.session->keepWithinCap();
        data = CryptoFile::getInstance()->readJsonRecords (file);
        // The baseline against which the completion measures trims made while the upload ran.
        trimmedAtRead = s.session->getTrimmedBytes();
    }

    if (data == nullptr || data->text.isEmpty())
        return;

    // The lambda holds data through the shared_ptr, so the text stays alive for as long as the
    // upload needs it.
    resources.uploader->upload (s.environment.uploadUrl, s.environment.productName,
                                s.environment.productVersion, data->text,
                                [data, trimmedAtRead] (const juce::Result& result)
                                {
                                    if (result.failed())
                                        return;

                                    auto& st = state();
                                    const std::lock_guard<std::mutex> lock (st.sessionLock);

                                    // After stop the session is gone and the sent records are left
                                    // for the next run.
                                    if (st.session == nullptr)
                                        return;

                                    // Records the cap removed since the reading were part of what was sent.
                                    auto sent = *data;
                                    // Reading consumed 900 bytes and the cap then cut 300 from the
                                    // front: those were sent records already gone, so only 600
                                    // more bytes are dropped. Zero or less means the cap already
                                    // removed everything sent.
                                    sent.consumed -= st.session->getTrimmedBytes() - trimmedAtRead;

                                    if (sent.consumed > 0)
                                        CryptoFile::getInstance()->dropRecords (st.session->getFile(), sent);
                                });
}

void UsageLogger::startSession()
{
    auto& s = state();
    auto& status = *Resources::getInstance()->status;
    bool newClient = false;

    // An empty Cid means the status started afresh, so this run counts as a new client.
    if (status.getCid().isEmpty())
    {
        status.setIfChanged ("Cid", newId());
        newClient = true;
    }

    // setIfChanged returns true only when the stored value differs, and then marks the status for
    // saving.
    const auto nameChanged = status.setIfChanged ("OsName", s.environment.osName);
    const auto versionChanged = status.setIfChanged ("OsVersion", s.environment.osVersion);

    const std::lock_guard<std::mutex> lock (s.sessionLock);
    // Each run gets a new session id while the Cid stays with the client.
    s.session->setHeader (newId(), status.getCid(), s.uid, s.environment.productName,
                          s.environment.productVersion);

    // PC info is logged only for a new client or when the OS name or version changed since the
    // last run.
    if (newClient || nameChanged || versionChanged)
        s.session->logPcInfo (status.get ("OsName").toString(), status.get ("OsVersion").toString());
}

void UsageLogger::stop (int numberOfBanks, const juce::String& guiLangId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = state();

    // Does nothing before start and on a second call.
    if (!s.enabled || s.stopped)
        return;

    auto& resources = *Resources::getInstance();
    s.quitTime = s.environment.now();
    logCounters (numberOfBanks, guiLangId);

    {
        const std::lock_guard<std::mutex> lock (s.sessionLock);
        // Parked in the status rather than logged, because value2 is known only after the process
        // ends; made under the lock because it reads the session header.
        resources.status->set (startQuitKey, s.session->makeStartQuitRecord (s.startOffset));
    }

    // The uploader first: a pending upload ends without its completion, so "$session" keeps
    // everything it was sending.
    resources.uploader.reset();

    {
        const std::lock_guard<std::mutex> lock (s.sessionLock);
        s.session.reset();
    }

    resources.status.reset(); // saves
    // Resources' destructor finds status already null, so the saved changes are not discarded.
    Resources::deleteInstance();
    s.stopped = true;
}

void UsageLogger::logCounters (int numberOfBanks, const juce::String& guiLangId)
{
    auto& s = state();
    auto& status = *Resources::getInstance()->status;
    const std::lock_guard<std::mutex> lock (s.sessionLock);

    // Only counters that were hit are logged, each as a single record of its total.
    for (int i = 0; i < numCounters; ++i)
        if (const auto count = s.counters[(size_t)i].load(); count > 0)
            s.session->logCount ((Counter)i, count);

    // Bank count and language are logged only when they differ from what the status holds from
    // earlier runs.
    if (status.setIfChanged ("BankCollectionSize", numberOfBanks))
        s.session->logNumberOfBanks ((int)status.get ("BankCollectionSize"));

    if (status.setIfChanged ("GuiLangId", guiLangId))
        s.session->logLanguage (status.getGuiLangId());
}

void UsageLogger::endProcess()
{
    state().endProcess();
}

bool UsageLogger::isUploading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* resources = Resources::getInstanceWithoutCreating();
    // getInstanceWithoutCreating keeps this query from creating Resources before start or after
    // stop.
    return resources != nullptr && resources->uploader != nullptr && resources->uploader->isBusy();
}

void UsageLogger::State::endProcess()
{
    // The seconds from stop to the end of the process, which the next start reads back from
    // "$shutdown".
    if (enabled && stopped)
        writeShutdownSeconds (shutdownFile, environment.now() - quitTime);

    // Already gone at exit: JUCE's shut-down deleted it.
    Resources::deleteInstance();

    {
        const std::lock_guard<std::mutex> lock (sessionLock);
        session.reset();
    }

    // Resets everything so that a later start begins with zero counts and no quit time.
    for (auto& counter : counters)
        counter = 0;

    startOffset = 0;
    quitTime = 0;
    enabled = false;
    stopped = false;
}

//==============================================================================
namespace
{
// Every public log call takes the session lock through this, so records never interleave with a
// trim or an upload's removal.
template <typename Log>
void withSession (std::mutex& lock, std::unique_ptr<UsageLogger::Session>& session, Log&& log)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Before start and after stop there is no session, and the record is dropped.
    if (session != nullptr)
        log (*session);
}
} // namespace

// Counts only between start and the end of the process; the totals reach the file only at stop.
void UsageLogger::countBpmCalc()
{
    if (state().enabled)
        ++state().counters[bpmCalc];
}

void UsageLogger::countAdjustLength()
{
    if (state().enabled)
        ++state().counters[adjustLength];
}

void UsageLogger::countExport()
{
    if (state().enabled)
        ++state().counters[exportCount];
}

void UsageLogger::countImport()
{
    if (state().enabled)
        ++state().counters[importCount];
}

void UsageLogger::countBackup()
{
    if (state().enabled)
        ++state().counters[backupCount];
}

void UsageLogger::countRestore()
{
    if (state().enabled)
        ++state().counters[restoreCount];
}

// Unlike the counters, these are written to "$session" at once, under the lock.
void UsageLogger::logBankGeneral (int banksWithSamples, int favoriteBankNumber)
{
    withSession (state().sessionLock, state().session,
                 [&] (Session& session) { session.logBankGeneral (banksWithSamples, favoriteBankNumber); });
}

void UsageLogger::logBankInfo (int bankNumber, double seconds, int slotCount)
{
    withSession (state().sessionLock, state().session,
                 [&] (Session& session) { session.logBankInfo (bankNumber, seconds, slotCount); });
}

void UsageLogger::logSlotInfo (int bankNumber, int slotNumber, bool loop, double fileSeconds, double gainDb,
                               double bpm, double beats)
{
    withSession (state().sessionLock, state().session,
                 [&] (Session& session)
                 { session.logSlotInfo (bankNumber, slotNumber, loop, fileSeconds, gainDb, bpm, beats); });
}

void UsageLogger::logFileInfo (bool isPreset, const juce::String& extension, int bitRate, double sampleRate,
                               int bitsPerSample)
{
    withSession (state().sessionLock, state().session,
                 [&] (Session& session)
                 { session.logFileInfo (isPreset, extension, bitRate, sampleRate, bitsPerSample); });
}
} // namespace common
