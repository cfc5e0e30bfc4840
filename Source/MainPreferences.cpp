/*
 * Binds the tooltip, update-check and language controls to the settings store in both directions.
 * The constructor seeds three juce::Values from the store and registers them with listenTo.
 * createSections builds two sections whose controls share those Values. valueChanged writes a
 * control's change into the store, and settingChanged copies a store change back into its Value.
 */
#include "MainPreferences.h"

#include "common/SettingsKey.h"
#include "common/updater/Updater.h"
#include "preferences/PreferencesSection.h"

// Language holds the table row plus one: a stored index of 0 gives 1.
MainPreferences::MainPreferences (common::AppSettings* settingsToUse)
    : SettingsBoundFactory (settingsToUse)
    , showTooltips (initialValue (&common::AppSettings::getShowTooltips, true))
    , autoUpdate (initialValue (&common::AppSettings::getAutoUpdate, true))
    , language (initialValue (&common::AppSettings::getGuiLangIndex, 0).operator int() + 1)
{
    listenTo ({&showTooltips, &autoUpdate, &language});
}

juce::Array<juce::Component*> MainPreferences::createSections()
{
    juce::StringArray languageNames;
    // Names are listed in table order, so item n names row n − 1.
    for (const auto& row : common::AppSettings::getLanguageTable())
        languageNames.add (row.displayName);

    auto* interfaceSection = new preferences::PreferencesSection ("Interface");
    interfaceSection->addToggleButton ("Show tooltips", {}, showTooltips);

    auto* applicationSection = new preferences::PreferencesSection ("Application Settings");
    // The update toggle just added is greyed when this program offers no updater.
    applicationSection->addToggleButton ("Check for updates automatically", {}, autoUpdate)
        .enableLastControl (common::updater::Updater::isOfferedByThisProgram())
        .addLabel ("Language", juce::Justification::bottomLeft, {})
        .addComboBox (languageNames, {}, language);

    return {interfaceSection, applicationSection};
}

void MainPreferences::valueChanged (juce::Value& value)
{
    auto* settings = getSettings();
    if (settings == nullptr)
        return;

    if (value.refersToSameSourceAs (showTooltips))
        settings->setShowTooltips ((bool)value.getValue());
    else if (value.refersToSameSourceAs (autoUpdate))
        settings->setAutoUpdate ((bool)value.getValue());
    else if (value.refersToSameSourceAs (language))
    {
        const auto& table = common::AppSettings::getLanguageTable();
        // For example, id 3 gives row 2; id 0, meaning none chosen, gives −1.
        const auto row = (int)value.getValue() - 1;
        // An id outside the table (none chosen) falls back to the first row.
        settings->setGuiLangId (table[juce::isPositiveAndBelow (row, table.size()) ? row : 0].id);
    }
}

// Copies a store change into the matching Value so the open controls show it; a language id is
// turned back into its row plus one.
void MainPreferences::settingChanged (common::AppSettings* settings, const juce::Identifier& key)
{
    if (settings == nullptr)
        return;

    if (key == common::SettingsKey::ShowTooltips)
        showTooltips = settings->getShowTooltips();
    else if (key == common::SettingsKey::AutoUpdate)
        autoUpdate = settings->getAutoUpdate();
    else if (key == common::SettingsKey::GuiLangId)
        language = settings->getGuiLangIndex() + 1;
}
