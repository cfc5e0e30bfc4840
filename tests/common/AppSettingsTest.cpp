/*
 * Exercises AppSettings, a store that keeps settings in a JSON file, announces each change to
 * listeners asynchronously, delays and merges its saves, and sets aside a damaged file. It also
 * picks the interface language from the stored id or the locale and installs that language's
 * translation, and the tests cover the process-wide AppSettingsSingleton as well. Each fixture
 * test gets a fresh temporary folder holding settings/settings.json. Because notifications and the
 * delayed first save arrive through the JUCE message loop, tests pump that loop before checking
 * results. TearDown and the singleton tests clear the global translation mappings so that TRANS
 * starts untranslated in the next test.
 */
#include "common/AppSettings.h"
#include "common/AppInfo.h"
#include "common/AppSettingsSingleton.h"
#include "support/MessagePump.h"
#include "support/NonRegularPaths.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using common::AppSettings;
using glorvak::test::pumpMessagesUntil;
namespace Key = common::SettingsKey;

namespace
{
// Runs the message loop until every notification posted so far has been delivered.
void deliverPending()
{
    // Messages are handled in the order they are posted, so when this marker runs, every message
    // posted before it has already been handled.
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    // ASSERT_TRUE in a void helper returns only from this helper on failure, and the calling test
    // goes on with a fatal failure recorded.
    ASSERT_TRUE (pumpMessagesUntil ([&reached] { return reached; }));
}

// Sets LANG alone of the locale variables for the life of the object, then puts them back.
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* lang)
    {
        // All four variables are cleared because LANGUAGE, LC_ALL and LC_MESSAGES take precedence
        // over LANG, as the locale cases below show, and would otherwise decide the language.
        for (auto* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        {
            // The text is copied at once into a std::string, because a later setenv or unsetenv
            // may invalidate the pointer that getenv returned.
            if (auto* old = std::getenv (name))
                saved[name] = old;
            else
                saved[name] = std::nullopt;

            unsetenv (name);
        }

        setenv ("LANG", lang, 1);
    }

    // Copying is deleted because two copies would each restore the environment in their
    // destructors.
    ScopedLocale (const ScopedLocale&) = delete;
    ScopedLocale& operator= (const ScopedLocale&) = delete;

    ~ScopedLocale()
    {
        // Each name is restored on its own, so the map's alphabetical order does not matter.
        for (auto& [name, value] : saved)
        {
            if (value)
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }
    }

private:
    // std::nullopt marks a variable that was unset, as distinct from one set to an empty string,
    // so each variable comes back in exactly its earlier state.
    std::map<std::string, std::optional<std::string>> saved;
};

// Records every delivery in order. onCall lets a test run code during a delivery, such as removing
// the listener from inside its own callback.
struct RecordingListener : public AppSettings::Listener
{
    void settingChanged (AppSettings* settings, const juce::Identifier& key) override
    {
        // The call is recorded before onCall runs, so a listener that removes itself still has its
        // last delivery logged.
        calls.push_back ({settings, key});

        if (onCall)
            onCall();
    }

    struct Call
    {
        AppSettings* settings;
        juce::Identifier key;
    };

    std::vector<juce::Identifier> keys() const
    {
        std::vector<juce::Identifier> result;

        for (auto& c : calls)
            result.push_back (c.key);

        return result;
    }

    std::vector<Call> calls;
    std::function<void()> onCall;
};

// juce::JSON::parse gives a void var for a missing or unparsable file, and indexing a void var
// gives void values.
juce::var readJson (const juce::File& file)
{
    return juce::JSON::parse (file.loadFileAsString());
}

// Names come out in the object's property order, which for parsed JSON follows the file, so tests
// can check where keys were placed. A value that is not an object gives an empty array.
juce::StringArray propertyNames (const juce::var& object)
{
    juce::StringArray names;

    if (auto* o = object.getDynamicObject())
        for (auto& p : o->getProperties())
            names.add (p.name.toString());

    return names;
}

juce::File translationsOfRepository()
{
    // Goes two levels above the test data folder to reach the Translations folder, which holds the
    // translation files that makeStore uses by default.
    return juce::File (glorvak::test::dataFolder())
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile ("Translations");
}

class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks an unused name, so a folder left over from an earlier run
        // is never reused.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("AppSettingsTest", {}, false);
        ASSERT_TRUE (folder.createDirectory());
        // The settings subfolder is not created here, so the first-run test can check that the
        // store creates it itself.
        settingsFile = folder.getChildFile ("settings").getChildFile ("settings.json");
    }

    void TearDown() override
    {
        // The store installs global JUCE translation mappings that outlive it; clearing them keeps
        // TRANS untranslated in later tests.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        folder.deleteRecursively();
    }

    std::unique_ptr<AppSettings> makeStore (const juce::File& translations = translationsOfRepository())
    {
        return std::make_unique<AppSettings> (settingsFile, translations);
    }

    void writeSettings (const juce::String& text)
    {
        // The parent folder is created here because SetUp leaves it absent.
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile.replaceWithText (text));
    }

    juce::File folder, settingsFile;
};

//==============================================================================
TEST_F (AppSettingsTest, FirstRunWritesTheDefaultsAboutThreeSecondsLater)
{
    // With a Japanese locale and no stored file, the default GuiLangId written below must be "ja".
    ScopedLocale locale ("ja_JP.UTF-8");
    // The clock is read before the store exists, so the measured delay covers the whole wait up to
    // the first save.
    const auto start = juce::Time::getMillisecondCounter();
    auto store = makeStore();
    RecordingListener listener;
    store->addListener (&listener);

    EXPECT_TRUE (settingsFile.getParentDirectory().isDirectory());
    EXPECT_FALSE (settingsFile.exists());
    EXPECT_TRUE (listener.calls.empty()) << "notifications are asynchronous";

    ASSERT_TRUE (pumpMessagesUntil ([this] { return settingsFile.existsAsFile(); }));
    // 2900 ms rather than 3000 allows for timer granularity in a delay of about three seconds.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 2900u);

    const auto json = readJson (settingsFile);
    // On first run only these three keys are written, in this order, and none of the other
    // settings appear.
    EXPECT_EQ (propertyNames (json), juce::StringArray ({"WarnOverwriting", "WarnDeleting", "GuiLangId"}));
    EXPECT_TRUE ((bool)json["WarnOverwriting"]);
    EXPECT_TRUE ((bool)json["WarnDeleting"]);
    EXPECT_EQ (json["GuiLangId"].toString(), "ja");

    EXPECT_EQ (listener.keys(),
               (std::vector<juce::Identifier>{Key::WarnOverwriting, Key::WarnDeleting, Key::GuiLangId}));
    EXPECT_EQ (listener.calls.front().settings, store.get());
    EXPECT_EQ (store->getNumberOfSaves(), 1);
    store->removeListener (&listener);
}

TEST_F (AppSettingsTest, UnknownKeysSurviveASaveInTheirPlace)
{
    // The file holds unknown keys and a nested array of mixed types, which must pass through a
    // save unchanged.
    writeSettings (
        R"({ "Zeta": 42, "WarnDeleting": false, "Nested": { "list": [1, "two", 3.5] }, "GuiLangId": "fr" })");
    const auto original = readJson (settingsFile);

    {
        // The store lives only inside this block; its destruction saves the AutoUpdate change
        // without any message pumping.
        auto store = makeStore();
        EXPECT_FALSE (store->getWarnDeleting());
        EXPECT_EQ (store->getGuiLangId(), "fr");
        store->setAutoUpdate (false);
    }

    const auto saved = readJson (settingsFile);
    // Keys already in the file keep their positions, and the missing defaults and the newly set
    // key are appended after them.
    EXPECT_EQ (propertyNames (saved), juce::StringArray ({"Zeta", "WarnDeleting", "Nested", "GuiLangId",
                                                          "WarnOverwriting", "AutoUpdate"}));
    EXPECT_EQ ((int)saved["Zeta"], 42);
    // The nested values are compared through their serialized JSON text.
    EXPECT_EQ (juce::JSON::toString (saved["Nested"]), juce::JSON::toString (original["Nested"]));

    auto reloaded = makeStore();
    EXPECT_FALSE (reloaded->getAutoUpdate());
    EXPECT_FALSE (reloaded->getWarnDeleting());
    EXPECT_EQ ((int)reloaded->getValue ("Zeta", {}), 42);
}

TEST_F (AppSettingsTest, TenSetterCallsGiveTenNotificationsAndOneWrite)
{
    writeSettings ("{}");
    auto store = makeStore();
    RecordingListener listener;
    store->addListener (&listener);

    juce::var pinned;
    // Appending to a void var turns it into an array, so PinnedFolders is stored as a JSON list.
    pinned.append ("/home/user/Music");

    store->setAutoUpdate (true);
    store->setAutoUpdate (true); // same value: still announced
    store->setShowTooltips (false);
    store->setWarnOverwriting (false);
    store->setWarnDeleting (false);
    store->setValue (Key::BankCollectionOpen, true);
    store->setValue (Key::PinnedFolders, pinned);
    store->setValue (Key::SkipThisVersion, "1.0.1.0001");
    // Setting index 2 and then id "fr-CA" announces GuiLangId twice. The final index is 1 because
    // "fr-CA" falls back to the "fr" row.
    store->setGuiLangIndex (2);
    store->setGuiLangId ("fr-CA");

    // Setters only post their announcements, so nothing arrives until the loop is pumped.
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_TRUE (store->hasUnsavedChanges());

    // The 13 announcements are the 3 posted at start-up plus 1 for each of the 10 setter calls.
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return store->getNumberOfSaves() > 0 && listener.calls.size() >= 13; }));
    EXPECT_EQ (store->getNumberOfSaves(), 1);
    EXPECT_FALSE (store->hasUnsavedChanges()) << "nothing is left that could cause a second write";

    // The three announcements of the start, then one per call, in order.
    EXPECT_EQ (listener.keys(),
               (std::vector<juce::Identifier>{
                   Key::WarnOverwriting, Key::WarnDeleting, Key::GuiLangId, Key::AutoUpdate, Key::AutoUpdate,
                   Key::ShowTooltips, Key::WarnOverwriting, Key::WarnDeleting, Key::BankCollectionOpen,
                   Key::PinnedFolders, Key::SkipThisVersion, Key::GuiLangId, Key::GuiLangId}));

    const auto json = readJson (settingsFile);
    EXPECT_FALSE ((bool)json["ShowTooltips"]);
    EXPECT_EQ (json["PinnedFolders"][0].toString(), "/home/user/Music");
    EXPECT_EQ (json["SkipThisVersion"].toString(), "1.0.1.0001");
    EXPECT_EQ (json["GuiLangId"].toString(), "fr-CA");
    EXPECT_EQ (store->getGuiLangIndex(), 1);
    store->removeListener (&listener);
}

TEST_F (AppSettingsTest, ASaveReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    // A file of about 100 kB with a padding value makes a partial in-place rewrite visible to the
    // reader opened below.
    writeSettings (R"({ "GuiLangId": "de", "Padding": ")" + juce::String::repeatedString ("x", 100000) +
                   "\" }");
    const auto before = settingsFile.loadFileAsString();
    // On POSIX an open stream keeps reading the old file after a rename replaces its directory
    // entry.
    std::ifstream oldReader (settingsFile.getFullPathName().toStdString()); // open while the file is replaced
    ASSERT_TRUE (oldReader.good());

    {
        auto store = makeStore();
        store->setValue ("Padding", "short");
    }

    // The old file was renamed over, not rewritten in place: its reader still sees it whole.
    const std::string seenByOldReader{std::istreambuf_iterator<char> (oldReader), {}};
    EXPECT_TRUE (juce::String (seenByOldReader) == before) << seenByOldReader.size() << " bytes";
    EXPECT_EQ (readJson (settingsFile)["Padding"].toString(), "short");
    // The first count skips hidden files and the second includes them, so together they show that
    // no temporary file, hidden or visible, is left beside settings.json.
    EXPECT_EQ (settingsFile.getParentDirectory().getNumberOfChildFiles (
                   juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               1);
    EXPECT_EQ (
        settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"),
        1);
}

// A save cut short by a crash left its hidden temporary; the next start removes it, and only it.
TEST_F (AppSettingsTest, TheStartRemovesTheTemporaryOfASaveCutShort)
{
    writeSettings (R"({ "GuiLangId": "de" })");
    const auto folderOfFile = settingsFile.getParentDirectory();
    // The leftover follows the temporary naming pattern, while notOurs shares the prefix but not
    // the pattern and must survive.
    const auto leftover = folderOfFile.getChildFile (".settings_temp5d2c1b0a.json");
    const auto notOurs = folderOfFile.getChildFile (".settings_notes.json");
    // The leftover holds another language, and an unterminated object, so a read of it would show
    // up as a wrong GuiLangId.
    ASSERT_TRUE (leftover.replaceWithText (R"({ "GuiLangId": "fr")"));
    ASSERT_TRUE (notOurs.replaceWithText ("kept"));

    const auto store = makeStore();

    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (notOurs.existsAsFile());
    // The value comes from settings.json, not from the removed temporary.
    EXPECT_EQ (store->getGuiLangId(), "de");
}

TEST_F (AppSettingsTest, ADamagedFileIsKeptAsideAndTheStoreStartsFromDefaults)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const auto text = [] (const juce::String& s)
    { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    const unsigned char badUtf8[] = {'{', '"', 'a', '"', ':', '"', 0xff, 0xfe, '"', '}'};

    // Each case is written raw, checked, and then removed together with its folder before the next
    // case.
    const Case cases[] = {
        {"not JSON", text ("{ \"WarnDeleting\": false, ")},
        {"an array", text ("[1, 2, 3]")},
        {"a number", text ("42")},
        {"invalid UTF-8", juce::MemoryBlock (badUtf8, sizeof (badUtf8))},
        {"nested far too deep", text (juce::String::repeatedString ("[", 100000))},
        // JUCE also reads single-quoted strings, in which a '"' opens nothing
        {"nested too deep behind a quote",
         text ("{\"a\": '\"', \"b\": " + juce::String::repeatedString ("[", 100000) +
               juce::String::repeatedString ("]", 100000) + "}")},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        {
            auto store = makeStore();
            EXPECT_TRUE (store->getWarnDeleting());
            // Nothing from the damaged content, such as the key "a" in the invalid UTF-8 case, may
            // reach the store.
            EXPECT_FALSE (store->getValue ("a", {}).isString());
        }

        const auto aside = settingsFile.getSiblingFile ("settings.damaged.json");
        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_TRUE (kept == c.bytes) << "the damaged file is kept byte for byte";
        EXPECT_TRUE (readJson (settingsFile).getDynamicObject() != nullptr)
            << "defaults written in its place";
        EXPECT_TRUE ((bool)readJson (settingsFile)["WarnDeleting"]);

        // Removing the folder also removes the copy kept aside, so the next case finds
        // settings.damaged.json under its plain name again.
        settingsFile.getParentDirectory().deleteRecursively();
    }
}

// What stands there is set aside as a damaged file is, and the start neither waits for a FIFO's
// writer nor reads /dev/zero until the memory runs out.
TEST_F (AppSettingsTest, AFolderFifoOrDeviceInPlaceOfTheFileCountsAsDamaged)
{
    using glorvak::test::NonRegularPath;

    const glorvak::test::NonRegularPathCase cases[] = {
        {"a folder", NonRegularPath::folder, "settings.json"},
        {"a FIFO without a writer", NonRegularPath::fifo, "settings.json"},
        {"a link to /dev/zero", NonRegularPath::linkToDevZero, "settings.json"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        // Replaces settings.json with the non-regular kind of path this case names.
        ASSERT_TRUE (makeNonRegularPath (c.kind, settingsFile));

        {
            auto store = makeStore();
            EXPECT_TRUE (store->getWarnDeleting());
            EXPECT_TRUE (store->getWarnOverwriting());
        }

        const auto aside = settingsFile.getSiblingFile ("settings.damaged.json");
        // The item kept aside may be a folder, a FIFO or a symbolic link, so either check is
        // accepted.
        EXPECT_TRUE (aside.exists() || aside.isSymbolicLink()) << "what stood there is kept aside";
        // A new regular file holding the defaults takes the place of the link.
        EXPECT_FALSE (settingsFile.isSymbolicLink());
        EXPECT_TRUE ((bool)readJson (settingsFile)["WarnDeleting"]) << "defaults written in its place";

        settingsFile.getParentDirectory().deleteRecursively();
    }
}

TEST_F (AppSettingsTest, ASecondDamagedFileDoesNotReplaceTheFirstOneKeptAside)
{
    writeSettings ("first damage");
    // reset destroys each store at once, so the second damaged file meets a folder that already
    // holds the first copy.
    makeStore().reset();
    writeSettings ("second damage");
    makeStore().reset();

    const auto folderOfFile = settingsFile.getParentDirectory();
    juce::StringArray kept;

    // The wildcard catches the second copy, which is kept under a different name than the first.
    for (auto& f : folderOfFile.findChildFiles (juce::File::findFiles, false, "settings.damaged*.json"))
        kept.add (f.loadFileAsString());

    // A case-sensitive ascending sort puts "first damage" before "second damage", whatever order
    // the files were found in.
    kept.sort (false);
    EXPECT_EQ (kept, juce::StringArray ({"first damage", "second damage"}));
}

TEST_F (AppSettingsTest, AnEmptyFileHoldsNothingToKeepAndIsRewrittenWithDefaults)
{
    writeSettings ("");
    // An empty file counts as holding nothing: no copy is kept aside, and the first-run defaults
    // are written in its place.
    makeStore().reset();

    EXPECT_FALSE (settingsFile.getSiblingFile ("settings.damaged.json").exists());
    EXPECT_EQ (propertyNames (readJson (settingsFile)),
               juce::StringArray ({"WarnOverwriting", "WarnDeleting", "GuiLangId"}));
}

//==============================================================================
TEST (AppSettingsLanguages, TableRowsAndLookup)
{
    const auto& table = AppSettings::getLanguageTable();
    // The table has nine rows, and each file name is the row id followed by ".txt".
    ASSERT_EQ (table.size(), 9);

    const char* ids[] = {"en", "fr", "de", "es", "it", "nl", "pt", "zh-CN", "ja"};

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (table[i].id, ids[i]);
        EXPECT_EQ (table[i].fileName, juce::String (ids[i]) + ".txt");
        EXPECT_TRUE (table[i].displayName.isNotEmpty());
    }

    // The zh-CN display name is compared against its UTF-8 bytes.
    EXPECT_EQ (table[7].displayName,
               juce::String (juce::CharPointer_UTF8 ("\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87")));

    // A region suffix is dropped ("en-US" gives 0, "pt-BR" gives 6), and any zh variant maps to
    // row 7. Unknown, empty, partial ("j") and upper-case ("JA") ids all fall back to row 0, so a
    // match must be a full, case-sensitive code.
    const std::pair<const char*, int> lookups[] = {{"en-US", 0}, {"zh-TW", 7}, {"zh-CN", 7}, {"pt-BR", 6},
                                                   {"ja-JP", 8}, {"fr-CA", 1}, {"sv-SE", 0}, {"", 0},
                                                   {"j", 0},     {"JA", 0},    {"nl", 5}};

    for (auto& [id, row] : lookups)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (AppSettings::findLanguageIndex (id), row);
    }
}

TEST (AppSettingsLanguages, LocaleVariablesGiveTheDefaultLanguage)
{
    struct Case
    {
        std::map<std::string, std::string> environment;
        const char* language; // what the locale names
        const char* tableId;  // the row it selects
    };

    // The cases fix several rules. LC_ALL beats LC_MESSAGES, which beats LANG, and an empty LC_ALL
    // is skipped. Codeset and "@" modifier suffixes are stripped, and only zh keeps its region. C
    // and POSIX give no language. LANGUAGE is consulted only when another variable names a real
    // locale; its first entry with a table row wins, empty entries are skipped, and when no entry
    // has a row the first entry is returned ("sv").
    const Case cases[] = {
        {{{"LANG", "ja_JP.UTF-8"}}, "ja", "ja"},
        {{{"LANG", "zh_CN"}}, "zh-CN", "zh-CN"},
        {{{"LANG", "zh_TW.UTF-8"}}, "zh-TW", "zh-CN"},
        {{{"LANG", "pt_BR"}}, "pt", "pt"},
        {{{"LANG", "pt_PT.UTF-8"}}, "pt", "pt"},
        {{{"LANG", "de_DE@euro"}}, "de", "de"},
        {{{"LANG", "nl_BE.ISO-8859-1"}}, "nl", "nl"},
        {{{"LANG", "sv_SE.UTF-8"}}, "sv", "en"},
        {{{"LANG", "C.UTF-8"}}, "", "en"},
        {{{"LANG", "POSIX"}}, "", "en"},
        {{}, "", "en"},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}}, "fr", "fr"},
        {{{"LC_MESSAGES", "it_IT.UTF-8"}, {"LANG", "de_DE"}}, "it", "it"},
        {{{"LC_ALL", ""}, {"LANG", "es_ES.UTF-8"}}, "es", "es"},
        {{{"LANGUAGE", "ja"}, {"LC_ALL", "C"}}, "", "en"},
        {{{"LANGUAGE", "ja"}}, "", "en"},
        {{{"LANGUAGE", "sv:nl:de"}, {"LANG", "en_US.UTF-8"}}, "nl", "nl"},
        {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, "zh-CN", "zh-CN"},
        {{{"LANGUAGE", "sv"}, {"LANG", "de_DE.UTF-8"}}, "sv", "en"},
        {{{"LANGUAGE", "::ja_JP"}, {"LANG", "de_DE.UTF-8"}}, "ja", "ja"},
    };

    for (auto& c : cases)
    {
        juce::String description;

        for (auto& [name, value] : c.environment)
            description << name << "=" << value << " ";

        SCOPED_TRACE (description);
        // The lookup reads the case's map instead of the process environment, so no real variable
        // is touched.
        const auto language = AppSettings::languageFromLocale (
            [&c] (const char* name)
            {
                const auto it = c.environment.find (name);
                return it == c.environment.end() ? juce::String() : juce::String (it->second);
            });

        EXPECT_EQ (language, c.language);
        // Checks both the name the locale gives and the table row that name selects.
        EXPECT_EQ (AppSettings::getLanguageTable()[AppSettings::findLanguageIndex (language)].id, c.tableId);
    }
}

TEST_F (AppSettingsTest, WithoutAStoredLanguageTheLocaleDecides)
{
    writeSettings ("{}");
    // The locale is set before the store is made, because the store reads it when it is
    // constructed.
    ScopedLocale locale ("zh_TW.UTF-8");
    auto store = makeStore();
    // A default taken from the locale is stored as the row id, so "zh-TW" becomes "zh-CN". An
    // explicit setGuiLangId keeps the id as given.
    EXPECT_EQ (store->getGuiLangId(), "zh-CN");
    EXPECT_EQ (store->getGuiLangIndex(), 7);
}

TEST_F (AppSettingsTest, ChoosingALanguageInstallsItsTranslationAndStoresTheIdAsGiven)
{
    auto store = makeStore();

    store->setGuiLangId ("fr-CA");
    EXPECT_EQ (store->getGuiLangId(), "fr-CA");
    EXPECT_EQ (store->getGuiLangIndex(), 1);
    // "Fermer" comes from the fr.txt file in the Translations folder.
    EXPECT_EQ (TRANS ("Close"), "Fermer");

    for (int outside : {9, -1})
    {
        // Selecting row 8 first makes the switch to an out-of-range index a real change back to
        // English.
        store->setGuiLangIndex (8);
        store->setGuiLangIndex (outside);
        EXPECT_EQ (store->getGuiLangId(), "en");
        EXPECT_EQ (TRANS ("Close"), "Close");
    }
}

TEST_F (AppSettingsTest, AMissingTranslationFallsBackToEnglishThenToUntranslated)
{
    const auto translations = folder.getChildFile ("Translations");
    ASSERT_TRUE (translations.createDirectory());
    ASSERT_TRUE (translations.getChildFile ("en.txt").replaceWithText (
        "language: English\n\"Close\" = \"Close (en)\"\n"));
    ASSERT_TRUE (
        translations.getChildFile ("fr.txt").replaceWithText ("language: French\n\"Close\" = \"Fermer\"\n"));
    ASSERT_TRUE (translations.getChildFile ("de.txt").createDirectory()); // a folder is not a file
    // Nor is a FIFO, which would hold the start until a writer came.
    ASSERT_TRUE (
        makeNonRegularPath (glorvak::test::NonRegularPath::fifo, translations.getChildFile ("it.txt")));

    auto store = makeStore (translations);
    store->setGuiLangId ("fr");
    EXPECT_EQ (TRANS ("Close"), "Fermer");

    store->setGuiLangId ("de");
    // de.txt is a folder, so the English file is used instead.
    EXPECT_EQ (TRANS ("Close"), "Close (en)");

    store->setGuiLangId ("it");
    EXPECT_EQ (TRANS ("Close"), "Close (en)");

    ASSERT_TRUE (translations.getChildFile ("en.txt").deleteFile());
    store->setGuiLangId ("de");
    // With no en.txt either, TRANS returns the text untranslated, while the chosen id stays "de".
    EXPECT_EQ (TRANS ("Close"), "Close");
    EXPECT_EQ (store->getGuiLangId(), "de");
}

//==============================================================================
TEST_F (AppSettingsTest, ListenersFollowRegistrationAtDeliveryTime)
{
    auto store = makeStore();
    // The start-up announcements are flushed first so that none of them reach the listeners added
    // below.
    deliverPending(); // the start's own announcements

    RecordingListener early, late, selfRemoving;
    store->addListener (&early);
    store->addListener (&early); // no duplicates
    store->addListener (&selfRemoving);
    // Removing itself during the ShowTooltips delivery keeps this listener from receiving
    // AutoUpdate.
    selfRemoving.onCall = [&] { store->removeListener (&selfRemoving); };

    store->setShowTooltips (true);
    store->addListener (&late); // after the post, before the delivery
    store->setAutoUpdate (true);
    deliverPending();

    EXPECT_EQ (early.keys(), (std::vector<juce::Identifier>{Key::ShowTooltips, Key::AutoUpdate}));
    // late still gets ShowTooltips, which was posted before it registered, because listeners are
    // looked up when a message is delivered.
    EXPECT_EQ (late.keys(), (std::vector<juce::Identifier>{Key::ShowTooltips, Key::AutoUpdate}));
    EXPECT_EQ (selfRemoving.keys(), (std::vector<juce::Identifier>{Key::ShowTooltips}));

    store->removeListener (&early);
    store->removeListener (&late);
    store->removeListener (&early); // not in the list any more: nothing happens
}

TEST_F (AppSettingsTest, NotificationsStillQueuedWhenTheStoreGoesAreDropped)
{
    RecordingListener listener;

    {
        auto store = makeStore();
        store->addListener (&listener);
        store->setAutoUpdate (false);
        store->removeListener (&listener);
        store->addListener (&listener);
        // The four queued announcements are the three from start-up plus the AutoUpdate change.
        // Re-registering the listener does not bring back the earlier ones.
        store.reset(); // destroyed with four announcements still queued
    }

    deliverPending();
    EXPECT_TRUE (listener.calls.empty());
    // The store's destruction still writes the pending change, even though its announcements are
    // dropped.
    EXPECT_FALSE ((bool)readJson (settingsFile)["AutoUpdate"]) << "saved at destruction";
}

//==============================================================================
TEST (AppSettingsSingletonTest, OneStoreForTheProcessSavedWhenDeleted)
{
    using common::AppSettingsSingleton;

    // Requires that no earlier test left a singleton behind.
    EXPECT_EQ (AppSettingsSingleton::getInstanceWithoutCreating(), nullptr);
    auto* store = AppSettingsSingleton::getInstance();
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (AppSettingsSingleton::getInstance(), store);
    EXPECT_EQ (AppSettingsSingleton::getInstanceWithoutCreating(), store);

    store->setValue (Key::BankCollectionOpen, true);
    AppSettingsSingleton::deleteInstance();
    EXPECT_EQ (AppSettingsSingleton::getInstanceWithoutCreating(), nullptr);

    // The singleton uses AppInfo's settings folder, not the fixture's temporary folder.
    const auto file = common::AppInfo::getSettingsFolder().getChildFile ("settings.json");
    EXPECT_TRUE ((bool)readJson (file)["BankCollectionOpen"]);

    deliverPending(); // the dropped announcements reach nobody
    // Clears the translation mappings that the singleton installed, so later tests start
    // untranslated.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

// The updater reads the store on its own thread, so that may be the first use.
TEST (AppSettingsSingletonTest, FirstUseOnAWorkerThreadIsSafe)
{
    using common::AppSettingsSingleton;
    ASSERT_EQ (AppSettingsSingleton::getInstanceWithoutCreating(), nullptr);

    AppSettingsSingleton* made = nullptr;
    bool warnsOnDelete = false;
    // stderr is captured so that any JUCE assertion triggered by creating the store off the
    // message thread can be detected.
    testing::internal::CaptureStderr();
    std::thread worker (
        [&]
        {
            made = AppSettingsSingleton::getInstance();
            warnsOnDelete = made->getWarnDeleting();
        });
    worker.join();
    const auto complaints = testing::internal::GetCapturedStderr();

    EXPECT_THAT (complaints, testing::Not (testing::HasSubstr ("JUCE Assertion failure")));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (AppSettingsSingleton::getInstance(), made);
    EXPECT_TRUE (warnsOnDelete);

    // The start-up values reach the file from the message thread, as with a store made there.
    const auto file = common::AppInfo::getSettingsFolder().getChildFile ("settings.json");
    // The delayed first save runs only while the message loop is pumped on this thread.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return made->getNumberOfSaves() > 0; }));
    EXPECT_TRUE ((bool)readJson (file)["WarnDeleting"]);
    EXPECT_EQ (readJson (file)["GuiLangId"].toString(), made->getGuiLangId());

    AppSettingsSingleton::deleteInstance();
    // Flushes announcements left queued by the deleted singleton before the test ends.
    deliverPending();
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
} // namespace
