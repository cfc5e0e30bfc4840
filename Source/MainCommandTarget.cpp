/*
 * Serves the program's own menu commands and passes the rest on through getNextCommandTarget. The
 * constructor builds the preferences overlay from the two factories' sections and a single About
 * box, then registers its commands with the manager. Each showAbout puts a new licence viewer into
 * that box and enters its modal state. The modal callback reaches aboutClosed, which hides the box
 * and lets the viewer go. The destructor takes these apart in reverse, always ending any modal
 * state and detaching the viewer before either object is freed.
 */
#include "MainCommandTarget.h"

#include "common/AppInfo.h"
#include "common/updater/Updater.h"
#include "platform/DialogWindows.h"
#include "vantor/VantorCommandTarget.h"

//==============================================================================
namespace
{
// Breaks each line longer than the columns at its last space within them (a word longer than
// that at the columns), so that every word shows.
juce::String wrapNoticeLines (const juce::String& text, int columns)
{
    // Lines already within the columns pass through whole, and blank lines stay as they are.
    juce::StringArray wrapped;

    for (auto line : juce::StringArray::fromLines (text))
    {
        while (line.length() > columns)
        {
            // Searching up to columns + 1 lets a space just after the last column count as a
            // break: with columns 10, "alpha beta gamma" gives cut 10, so "alpha beta" is kept and
            // "gamma" goes on to the next round.
            auto cut = line.substring (0, columns + 1).lastIndexOfChar (' ');

            // No usable space (or one only at the start) gives a hard cut at the columns, so the
            // loop always shortens the line.
            if (cut <= 0)
                cut = columns;

            wrapped.add (line.substring (0, cut).trimEnd());
            line = line.substring (cut).trimStart();
        }

        // What is left fits, and it may be empty.
        wrapped.add (line);
    }

    return wrapped.joinIntoString ("\n");
}
} // namespace

MainCommandTarget::LicenseTextEditor::LicenseTextEditor()
{
    editor = std::make_unique<juce::CodeEditorComponent> (document, nullptr);
    editor->setReadOnly (true);
    editor->setLineNumbersShown (false);
    addAndMakeVisible (*editor);

    juce::String text;
    const auto file = common::AppInfo::getLicenseNoticeFile();
    // With no file, or with a folder, the text stays empty and the viewer shows nothing.
    if (file != juce::File() && !file.isDirectory())
        if (juce::FileInputStream stream (file); stream.openedOk())
            text = stream.readEntireStreamAsString();

    // Colours are taken from the alert window so that the viewer blends into the About box.
    editor->setColour (juce::CodeEditorComponent::backgroundColourId,
                       findColour (juce::AlertWindow::backgroundColourId));
    editor->setColour (juce::CodeEditorComponent::highlightColourId,
                       findColour (juce::TextEditor::highlightColourId));
    // The size is set before the columns are counted, because the count reads this width.
    setSize (480, 300);

    // A code editor never wraps, and a notice's lines can be longer than the viewer is wide: they
    // are broken to the columns it shows beside its scroll bar, or their ends would be cut off.
    const auto textLeft = editor->getCharacterBounds ({document, 0, 0}).getX();
    // With, say, a text left of 4, a scroll bar of 18 and characters 7.5 wide, the count is (480 -
    // 4 - 18) / 7.5 = 61.07, truncated to 61; the jmax below keeps at least one column.
    const auto columns =
        (int)((float)(getWidth() - textLeft - editor->getScrollbarThickness()) / editor->getCharWidth());
    editor->loadContent (wrapNoticeLines (text, juce::jmax (1, columns)));
}

int MainCommandTarget::LicenseTextEditor::getTitleHeight() const
{
    // The title row is the alert font's height plus 5 pixels; resized and paint both use it.
    return (int)getLookAndFeel().getAlertWindowFont().getHeight() + 5;
}

void MainCommandTarget::LicenseTextEditor::paint (juce::Graphics& g)
{
    const auto titleHeight = getTitleHeight();
    g.setFont (getLookAndFeel().getAlertWindowFont());
    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.drawText ("Licenses", 5, 0, juce::jmax (0, getWidth() - 10), juce::jmax (0, titleHeight),
                juce::Justification::centredLeft, true);

    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    // The rule under the title is drawn only when the component is wider than its two 5-pixel
    // margins.
    if (getWidth() - 5 > 5)
        g.drawHorizontalLine (titleHeight, 5.0f, (float)getWidth() - 5.0f);
}

void MainCommandTarget::LicenseTextEditor::resized()
{
    // The viewer starts 10 pixels below the rule, so it never covers the title.
    const auto top = getTitleHeight() + 10;
    editor->setBounds (0, top, getWidth(), juce::jmax (0, getHeight() - top));
}

//==============================================================================
MainCommandTarget::MainCommandTarget (juce::ApplicationCommandManager& manager,
                                      vantor::VantorCommandTarget* nextTarget)
    : commandManager (manager)
    , next (nextTarget)
{
    preferences = std::make_unique<preferences::PreferencesComponent>();
    preferences->setAlwaysOnTop (true);
    vantorPreferences = std::make_unique<vantor::VantorPreferences>();
    mainPreferences = std::make_unique<MainPreferences>();
    // Sections are added in this order: the factory's first, then the program's.
    preferences->addSections (*vantorPreferences);
    preferences->addSections (*mainPreferences);

    aboutWindow = std::make_unique<juce::AlertWindow> (common::AppInfo::getProductName(),
                                                       common::AppInfo::getProductVersion() + "\r\n\r\n" +
                                                           common::AppInfo::getLegalCopyright(),
                                                       juce::MessageBoxIconType::NoIcon, nullptr);
    aboutWindow->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

    commandManager.registerAllCommandsForTarget (this);
}

MainCommandTarget::~MainCommandTarget()
{
    // Any modal state is ended and the viewer detached before either object goes, because the box
    // only points at the viewer.
    if (aboutWindow != nullptr && aboutWindow->isCurrentlyModal (false))
        aboutWindow->exitModalState (0);
    if (aboutWindow != nullptr && licenseEditor != nullptr)
        aboutWindow->removeCustomComponent (0);
    licenseEditor.reset();
    aboutWindow.reset();
    // The overlay's controls are bound to the factories' values: they go first.
    if (auto* parent = preferences->getParentComponent())
        parent->removeChildComponent (preferences.get());
    preferences.reset();
    vantorPreferences.reset();
    mainPreferences.reset();
}

juce::ApplicationCommandTarget* MainCommandTarget::getNextCommandTarget()
{
    return next;
}

void MainCommandTarget::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({preferencesCommand, exitCommand, manualCommand, privacyPolicyCommand,
                        checkForUpdatesCommand, aboutCommand});
}

void MainCommandTarget::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Categories name the menus and are never translated.
    switch (commandID)
    {
        case preferencesCommand:
            result.setInfo (TRANS ("Preferences"), TRANS (juce::String()), "File", 0);
            // Preferences is greyed out while the overlay shows; perform calls
            // commandStatusChanged so that the menu reads this again.
            result.setActive (!preferences->isVisible());
            break;
        case exitCommand:
            result.setInfo (TRANS ("Exit"), TRANS (juce::String()), "File", 0);
            break;
        case manualCommand:
            result.setInfo (TRANS ("Manual"), TRANS (juce::String()), "Help", 0);
            break;
        case privacyPolicyCommand:
            result.setInfo (TRANS ("Privacy Policy"), TRANS (juce::String()), "Help", 0);
            break;
        case checkForUpdatesCommand:
        {
            result.setInfo (TRANS ("Check for Updates"), TRANS (juce::String()), "Help", 0);
            // Looking the updater up without creating it means that merely opening the menu never
            // starts one.
            auto* updater = common::updater::Updater::getInstanceWithoutCreating();
            result.setActive (common::updater::Updater::isOfferedByThisProgram() &&
                              (updater == nullptr || !updater->isBusy()));
            break;
        }
        case aboutCommand:
            result.setInfo (
                TRANS ("About {appName}").replace ("{appName}", common::AppInfo::getProductName()),
                TRANS (juce::String()), "Help", 0);
            break;
        default:
            break;
    }
}

bool MainCommandTarget::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case preferencesCommand:
            preferences->setVisible (true);
            commandManager.commandStatusChanged();
            return true;
        case exitCommand:
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
            return true;
        case manualCommand:
            openWebPage (common::AppInfo::getProductPageUrl());
            return true;
        case privacyPolicyCommand:
            openWebPage (common::AppInfo::getPrivacyPolicyUrl());
            return true;
        case checkForUpdatesCommand:
            // getInstance may create the updater here, and commandStatusChanged then lets the menu
            // grey the item out while it is busy.
            if (auto* updater = common::updater::Updater::getInstance())
                updater->checkNow();
            commandManager.commandStatusChanged();
            return true;
        case aboutCommand:
            showAbout();
            return true;
        default:
            return false;
    }
}

juce::String MainCommandTarget::translatedAddress (const juce::URL& page)
{
    const auto address = page.toString (true);
    // An empty address stays empty instead of being looked up in the translation table.
    return address.isEmpty() ? juce::String() : TRANS (address);
}

void MainCommandTarget::openWebPage (const juce::URL& page)
{
    webPageOpener.open (translatedAddress (page));
}

void MainCommandTarget::showAbout()
{
    if (aboutWindow == nullptr)
        return;

    // Its window is made anew once the viewer is in, at the size the viewer gives it (see
    // putOnDesktopAsBuilt); a box still showing stays.
    if (!aboutWindow->isVisible())
        platform::holdOffDesktop (*aboutWindow);

    // One viewer at a time: the previous one (if the box was never closed) leaves the box first.
    if (licenseEditor != nullptr)
        aboutWindow->removeCustomComponent (0);
    licenseEditor = std::make_unique<LicenseTextEditor>();
    aboutWindow->addCustomComponent (licenseEditor.get());
    // The box was built with "OK" before any language change, so its first text button gets the
    // current translation at each opening.
    for (auto* child : aboutWindow->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setButtonText (TRANS ("OK"));
            break;
        }

    // The weak reference makes a late answer a no-op once this target is gone.
    platform::enterModalState (*aboutWindow,
                               [weakThis = juce::WeakReference<MainCommandTarget> (this)] (int result)
                               {
                                   if (weakThis != nullptr)
                                       weakThis->aboutClosed (result);
                               });
}

void MainCommandTarget::aboutClosed (int result)
{
    if (aboutWindow == nullptr)
        return;
    // The viewer is detached before it is freed, since the box keeps only a pointer to it.
    aboutWindow->exitModalState (result);
    aboutWindow->setVisible (false);
    if (licenseEditor != nullptr)
        aboutWindow->removeCustomComponent (0);
    licenseEditor.reset();
}
