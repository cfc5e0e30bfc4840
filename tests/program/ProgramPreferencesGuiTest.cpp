// The preferences of the real program, set as a user sets them: File > Preferences, a click on
// each switch and a language chosen in the list, the overlay closed, the program quit. What the
// program keeps is read from "settings.json"; what it shows after a new start from captures of the
// screen, compared with what the overlay showed when it was opened again after the choices.

#include "program/ProgramSteps.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <map>

using namespace glorvak::test;

namespace
{
struct Switch
{
    const char* text; // as the overlay shows it in English
    const char* key;  // in "settings.json"
};

const Switch switches[] = {
    {"Confirm when overwriting", "WarnOverwriting"},
    {"Confirm when deleting", "WarnDeleting"},
    {"Show tooltips", "ShowTooltips"},
    {"Check for updates automatically", "AutoUpdate"},
};

// Rows of the language list, in the order the program lists them.
constexpr size_t englishRow = 0;
constexpr size_t germanRow = 2;
constexpr size_t languageCount = 9;

class ProgramPreferences : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The update-check switch is offered only with an update address; this one refuses, so
        // the automatic check ends quietly.
        user.setVariable (programVariables::updateInfoUrl,
                          "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findRefusingPort()) +
                              "/update-info.json");
    }

    void start()
    {
        run = std::make_unique<ProgramRun> (user);
        ASSERT_TRUE (run->started());
        window = run->waitForMainWindow();
        ASSERT_TRUE (window.isValid()) << run->output();
        layout = std::make_unique<WindowLayout> (window.bounds);
        ASSERT_TRUE (run->activate());
    }

    void quit()
    {
        expectCleanEnd (*run, Closing::withKeyboard);
        run.reset();
    }

    juce::Image captureInWindow (juce::Rectangle<int> area) const { return captureInMainWindow (*run, area); }

    bool rest() { return restMouse (*run, *layout); }

    bool waitUntilShown (const std::function<juce::Image()>& captureNow, const juce::Image& expected)
    {
        return rest() && run->waitUntil ([&] { return differingShare (captureNow(), expected) == 0.0; });
    }

    juce::Image waitUntilChanged (const std::function<juce::Image()>& captureNow, const juce::Image& before)
    {
        return waitUntilAreaChanged (*run, *layout, captureNow, before);
    }

    void openPreferences() { ASSERT_TRUE (::glorvak::test::openPreferences (*run, *layout)); }
    void closePreferences() { ASSERT_TRUE (::glorvak::test::closePreferences (*run, *layout)); }

    // The switch picture at the left of a toggle (1.5 times as wide as the toggle is high),
    // without its text, which changes with the language.
    juce::Image captureSwitch (const Switch& s) const
    {
        const auto toggle = layout->preferencesToggle (s.text);
        return captureInWindow (toggle.withWidth (toggle.getHeight() * 3 / 2));
    }

    juce::Image captureLanguage() const { return captureInWindow (layout->preferencesLanguageBox()); }

    /** Clicks a switch; true once it shows otherwise than before. */
    bool flip (const Switch& s)
    {
        const auto before = captureSwitch (s);
        return clickSwitch (s) && waitUntilChanged ([&] { return captureSwitch (s); }, before).isValid();
    }

    bool clickSwitch (const Switch& s) { return run->click (layout->preferencesToggle (s.text).getCentre()); }

    /** Picks a row of the language list; true once the list shows otherwise than before. */
    bool chooseLanguage (size_t row)
    {
        const auto before = captureLanguage();
        return pickLanguage (row) && waitUntilChanged ([&] { return captureLanguage(); }, before).isValid();
    }

    bool pickLanguage (size_t row)
    {
        return pickMenuItem (*run, layout->preferencesLanguageBox().getCentre(), languageCount, row);
    }

    juce::var readSettings() const { return juce::JSON::parse (user.settingsFile().loadFileAsString()); }

    std::unique_ptr<ProgramRun> run;
    ProgramWindow window;
    std::unique_ptr<WindowLayout> layout;
};
} // namespace

TEST_F (ProgramPreferences, EachPreferenceIsKeptInSettingsJsonAndShownAgainAfterANewStart)
{
    // First run: every switch from its default (on) to off, the language from English to German.
    std::map<juce::String, juce::Image> shownOn, shownOff;
    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_NO_FATAL_FAILURE (openPreferences());
    run->screenshot ("program-preferences-defaults");

    // Taken before any click: no switch is lit under the pointer, no tooltip shows.
    for (const auto& s : switches)
        shownOn[s.text] = captureSwitch (s);
    const auto shownEnglish = captureLanguage();

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.text);
        ASSERT_TRUE (flip (s)) << "the switch shows the click";
    }

    ASSERT_TRUE (chooseLanguage (germanRow)) << "the list shows the choice";
    run->screenshot ("program-preferences-changed");

    // What the second run must show, taken from the overlay opened anew as the second run opens
    // it. Right after a click the overlay can still show what only lasts a moment: the switch
    // lit under the pointer that has just left it, the shade of the language list's closing
    // menu. On a busy machine such a look can hold through any number of captures.
    ASSERT_NO_FATAL_FAILURE (closePreferences());
    ASSERT_NO_FATAL_FAILURE (openPreferences());

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.text);
        shownOff[s.text] = captureSwitch (s);
        EXPECT_GT (differingShare (shownOff[s.text], shownOn[s.text]), 0.0) << "still off";
    }

    const auto shownGerman = captureLanguage();
    EXPECT_GT (differingShare (shownGerman, shownEnglish), 0.0) << "still German";
    ASSERT_NO_FATAL_FAILURE (closePreferences());
    ASSERT_NO_FATAL_FAILURE (quit());

    auto settings = readSettings();
    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.key);
        ASSERT_TRUE (settings.hasProperty (s.key)) << user.settingsFile().loadFileAsString();
        EXPECT_FALSE ((bool)settings[s.key]);
    }
    EXPECT_EQ (settings["GuiLangId"].toString(), "de");

    // Second run: the overlay shows what was stored; every choice is undone, and each shows as it
    // did before it was made once the pointer has left it.
    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_NO_FATAL_FAILURE (openPreferences());
    run->screenshot ("program-preferences-kept");

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.text);
        EXPECT_TRUE (waitUntilShown ([&] { return captureSwitch (s); }, shownOff[s.text]))
            << "shown as stored";
        EXPECT_TRUE (clickSwitch (s));
        EXPECT_TRUE (waitUntilShown ([&] { return captureSwitch (s); }, shownOn[s.text])) << "on again";
    }

    EXPECT_TRUE (waitUntilShown ([&] { return captureLanguage(); }, shownGerman)) << "shown as stored";
    EXPECT_TRUE (pickLanguage (englishRow));
    EXPECT_TRUE (waitUntilShown ([&] { return captureLanguage(); }, shownEnglish)) << "English again";
    ASSERT_NO_FATAL_FAILURE (closePreferences());
    ASSERT_NO_FATAL_FAILURE (quit());

    settings = readSettings();
    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.key);
        EXPECT_TRUE ((bool)settings[s.key]) << user.settingsFile().loadFileAsString();
    }
    EXPECT_EQ (settings["GuiLangId"].toString(), "en");
}
