/*
 * Checks MessageResolver: its texts stay empty until the first localeChanged, then hold the
 * current language's text for every message code, and are rebuilt only on the next localeChanged.
 * ScopedLanguage installs a translation file through JUCE's global LocalisedStrings mappings and
 * clears them when it goes out of scope, so the untranslated English texts in codeTexts come back
 * for later checks. The last test changes the language over and over on the main thread while
 * another thread reads every code, and expects no read to return an empty text.
 */
#include "vantor/service/MessageResolver.h"

#include "common/AppInfo.h"
#include "vantor/service/MessageCode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using vantor::service::MessageCode;
using vantor::service::MessageResolver;

// Installs the mappings of one translation file for the life of the object.
class ScopedLanguage
{
public:
    explicit ScopedLanguage (const juce::String& fileName) { use (fileName); }
    // Clearing the mappings brings back the English source texts. JUCE owns and deletes the object
    // that use hands to setCurrentMappings, so nothing here frees it.
    ~ScopedLanguage() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    static void use (const juce::String& fileName)
    {
        const auto file = common::AppInfo::getTranslationsFolder().getChildFile (fileName);
        // The full path is printed when the file is absent, so a failure shows which translations
        // folder was searched.
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        // The false argument keeps key matching case-sensitive.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (file, false));
    }
};

struct CodeText
{
    int code;
    const char* text;
};

// Each code's text when no mappings are installed. The later tests also use these texts as the
// ones a translation must differ from.
const CodeText codeTexts[] = {
    {MessageCode::copyFailed, "Failed to copy file."},
    {MessageCode::fileMissing, "The required file is missing."},
    {MessageCode::unsupportedFormat, "Unsupported file format."},
    {MessageCode::audioTooShort,
     "Audio file is too short. Please select a file that is at least 10 ms long."},
    {MessageCode::audioTooLong, "Audio file is too long. Please select a file that is 30 minutes or less."},
    {MessageCode::bankTooLong,
     "There is a BANK that exceeds 16 seconds. Please adjust to fit within the time limit and try again."},
    {MessageCode::beatsRequired, "Please enter the number of beats."},
    {MessageCode::insufficientStorage, "Insufficient storage space. Please free up space and try again."},
    {MessageCode::collectionFull, "The maximum number of saves has been reached."},
    {MessageCode::textTruncated, "Maximum character count exceeded. Text has been truncated."},
    {MessageCode::generalError, "An error has occurred."},
    {MessageCode::noAudioOutput, "No audio output is available."},
};

TEST (MessageResolver, HoldsEveryTextOnceTheLanguageIsKnown)
{
    // Drops any mappings a previous test left behind, so the first announcement yields the English
    // texts.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    MessageResolver resolver;

    // Empty until the first language announcement.
    EXPECT_EQ (resolver.getMessage (MessageCode::fileMissing), juce::String());

    resolver.localeChanged();

    for (const auto& entry : codeTexts)
    {
        SCOPED_TRACE (entry.code);
        EXPECT_EQ (resolver.getMessage (entry.code), juce::String (entry.text));
    }

    // Zero, one past the last code, negatives and a large number are expected to give an empty
    // text, not a fallback.
    for (const auto code : {0, MessageCode::last + 1, -1, -2, 1000})
        EXPECT_EQ (resolver.getMessage (code), juce::String()) << code;
}

TEST (MessageResolver, ANewLanguageRebuildsTheTexts)
{
    MessageResolver resolver;
    ScopedLanguage german ("de.txt");
    // The language is installed before the announcement, because the resolver reads the mappings
    // only when it hears of a change.
    resolver.localeChanged();

    // The expected bytes are wrapped as UTF-8, so the non-ASCII character compares as one
    // character and not as raw bytes.
    EXPECT_EQ (resolver.getMessage (MessageCode::fileMissing),
               juce::String (juce::CharPointer_UTF8 ("Die ben\xc3\xb6tigte Datei fehlt.")));

    // Texts stay as they were until the resolver hears of the change.
    ScopedLanguage::use ("fr.txt");
    // French mappings are already in place, but no localeChanged has run yet, so this still
    // returns the German text built earlier.
    const auto stillGerman = resolver.getMessage (MessageCode::generalError);
    resolver.localeChanged();
    const auto french = resolver.getMessage (MessageCode::generalError);

    EXPECT_NE (stillGerman, french);
    // The French text must differ from English too, which shows the French file was really read.
    EXPECT_NE (french, juce::String ("An error has occurred."));

    juce::LocalisedStrings::setCurrentMappings (nullptr);
    resolver.localeChanged();

    for (const auto& entry : codeTexts)
        EXPECT_EQ (resolver.getMessage (entry.code), juce::String (entry.text)) << entry.code;
}

TEST (MessageResolver, EveryTranslationFileTranslatesEveryCode)
{
    for (const auto* fileName :
         {"de.txt", "es.txt", "fr.txt", "it.txt", "ja.txt", "nl.txt", "pt.txt", "zh-CN.txt"})
    {
        SCOPED_TRACE (fileName);
        ScopedLanguage language (fileName);
        // Even a resolver created after the language is installed holds no texts until
        // localeChanged.
        MessageResolver resolver;
        resolver.localeChanged();

        for (const auto& entry : codeTexts)
        {
            const auto text = resolver.getMessage (entry.code);
            EXPECT_TRUE (text.isNotEmpty()) << entry.code;
            // JUCE's translate falls back to the English key when a file has no entry for it. An
            // equal text therefore means the file lacks that message.
            EXPECT_NE (text, juce::String (entry.text)) << entry.code;
        }
    }
}

TEST (MessageResolver, ReadsFromAnotherThreadWhileTheLanguageChanges)
{
    MessageResolver resolver;
    resolver.localeChanged();

    std::atomic<bool> stop{false};
    std::atomic<int> emptyTexts{0};
    std::atomic<int> reads{0};

    std::thread sender (
        [&]
        {
            while (!stop)
            {
                for (const auto& entry : codeTexts)
                    if (resolver.getMessage (entry.code).isEmpty())
                        ++emptyTexts;

                ++reads;
            }
        });

    const char* files[] = {"de.txt", "ja.txt", "en.txt", "zh-CN.txt"};

    // The loop makes at least 200 changes and keeps going until the reader has finished 100
    // passes, so the two threads overlap even if the reader starts late.
    for (int round = 0; round < 200 || reads < 100; ++round)
    {
        // Four files, English among them, are used in turn, so every rebuild differs from the
        // previous one.
        ScopedLanguage::use (files[round % 4]);
        resolver.localeChanged();
    }

    stop = true;
    sender.join();
    // Mappings are cleared only after join, once the reader has stopped calling getMessage.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // A reader never sees a half-built map.
    EXPECT_EQ (emptyTexts.load(), 0);
}
} // namespace
