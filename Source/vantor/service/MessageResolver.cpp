/*
 * Keeps the user messages as a table from MessageCode to translated text, guarded by one lock.
 * localeChanged builds the whole table with TRANS and swaps it in, and getMessage looks up one
 * text under the same lock, so a sender on any thread reads either the old table or the new one,
 * never a half-built one. A code the table lacks gives an empty String.
 */
#include "vantor/service/MessageResolver.h"

#include "vantor/service/MessageCode.h"

namespace vantor::service
{
juce::String MessageResolver::getMessage (int code) const
{
    const juce::ScopedLock sl (lock);
    const auto found = texts.find (code);
    // An unknown code, such as 0 or one above MessageCode::last, yields an empty String rather
    // than failing.
    return found != texts.end() ? found->second : juce::String();
}

void MessageResolver::localeChanged()
{
    // Translated outside the lock: a sender on the worker thread waits only for the swap.
    std::unordered_map<int, juce::String> translated{
        {MessageCode::copyFailed, TRANS ("Failed to copy file.")},
        {MessageCode::fileMissing, TRANS ("The required file is missing.")},
        {MessageCode::unsupportedFormat, TRANS ("Unsupported file format.")},
        {MessageCode::audioTooShort,
         TRANS ("Audio file is too short. Please select a file that is at least 10 ms long.")},
        {MessageCode::audioTooLong,
         TRANS ("Audio file is too long. Please select a file that is 30 minutes or less.")},
        {MessageCode::bankTooLong,
         TRANS ("There is a BANK that exceeds 16 seconds. Please adjust to fit within "
                "the time limit and try again.")},
        {MessageCode::beatsRequired, TRANS ("Please enter the number of beats.")},
        {MessageCode::insufficientStorage,
         TRANS ("Insufficient storage space. Please free up space and try again.")},
        {MessageCode::collectionFull, TRANS ("The maximum number of saves has been reached.")},
        {MessageCode::textTruncated, TRANS ("Maximum character count exceeded. Text has been truncated.")},
        {MessageCode::generalError, TRANS ("An error has occurred.")},
        {MessageCode::noAudioOutput, TRANS ("No audio output is available.")},
    };

    const juce::ScopedLock sl (lock);
    // Only the swap happens under the lock. The old table ends up in translated, which is declared
    // before sl and so is destroyed after the lock is released.
    texts.swap (translated);
}
} // namespace vantor::service
