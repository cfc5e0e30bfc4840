/*
 * Builds the SLOT detail editor: the waveform with Start and End markers, time boxes, preview
 * play, one-shot and loop mode, gain, BPM, beats and the BPM calculation mode with its guided
 * tour. User edits go to the command dispatcher. The view model answers through the listener
 * methods (slotDetailChanged, startTimeChanged and the like), which set every widget without
 * notification so nothing echoes back. The view also listens to the AudioPlayer singleton for play
 * state and to the waveform for zoom changes, and hands keyboard focus back to a registered table
 * after each typed entry or press.
 */
#include "vantor/slot_detail/SlotDetailView.h"

#include "common/BeatChoices.h"
#include "common/player/AudioPlayer.h"
#include "vantor/dataset/BpmLimits.h"
#include "vantor/slot_detail/viewmodel/SlotDetailViewModel.h"
#include "vantor/ui/DialogHelper.h"
#include "vantor/ui/IconSvgs.h"
#include "vantor/ui/IconTint.h"
#include "vantor/ui/PadLook.h"
#include "vantor/ui/PreviewGain.h"
#include "vantor/ui/Spotlight.h"
#include "vantor/ui/TableEditFocus.h"
#include "vantor/ui/TimeText.h"

#include <cmath>

namespace vantor::slot_detail
{
using common::player::AudioPlayer;
using ui::iconGrey;
using ui::iconWhite;
using ui::tintedIcon;
using vantor::ui::IconSvgs;

namespace
{
// This is the smallest distance kept between the markers when one is dragged onto or past the
// other. It equals the 0.001 s interval given to the time boxes.
constexpr double markerGap = 0.001;
const juce::Colour background{0xff232323};
const juce::Colour captionColour{0xff999999};

juce::String twoDecimals (double value)
{
    // For example, 120 becomes "120.00" and 3.456 becomes "3.46".
    return juce::String::formatted ("%.2f", value);
}

/** A button showing only its text, drawn by the application look-and-feel. */
std::unique_ptr<juce::DrawableButton> makeTextButton (const juce::String& name, const juce::String& text)
{
    auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
    button->setButtonText (text);
    return button;
}

void setTintedImages (juce::DrawableButton& button, IconSvgs::Id id, juce::Colour normal, juce::Colour over,
                      juce::Colour down)
{
    // The plain icon serves the normal state. The hover and pressed images come from tintedIcon,
    // going from the normal colour to that state's colour.
    const auto normalImage = IconSvgs::createDrawable (id);
    const auto overImage = tintedIcon (id, normal, over);
    const auto downImage = tintedIcon (id, normal, down);
    button.setImages (normalImage.get(), overImage.get(), downImage.get());
}
} // namespace

//==============================================================================
SlotDetailView::PlayButton::PlayButton()
    : juce::Button ("playButton")
    , playIcon (IconSvgs::createDrawable (IconSvgs::Id::play))
    , stopIcon (IconSvgs::createDrawable (IconSvgs::Id::stop))
{
}

void SlotDetailView::PlayButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The top and bottom colours of the gradient are adjusted by PadLook for the hover and press
    // states.
    const auto top = ui::PadLook::adjust (juce::Colour (0xff424242), *this, over, down);
    const auto bottom = ui::PadLook::adjust (juce::Colour (0xff232323), *this, over, down);

    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float)h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float)w, (float)h, 2.0f);
    g.setColour (juce::Colours::black);
    // The black outline is inset by 1 px. jmax stops a button narrower than 2 px from giving a
    // negative size.
    g.drawRoundedRectangle (1.0f, 1.0f, (float)juce::jmax (0, w - 2), (float)juce::jmax (0, h - 2), 2.0f,
                            2.0f);

    // A toggled-on button means this SLOT is playing, so it shows the stop icon. The 14 x 14 icon
    // is centred and drawn at half opacity while disabled.
    if (auto* icon = getToggleState() ? stopIcon.get() : playIcon.get())
        icon->drawAt (g, (float)((w - 14) / 2), (float)((h - 14) / 2), isEnabled() ? 1.0f : 0.5f);
}

SlotDetailView::BpmLabel::BpmLabel (const juce::String& name, const juce::String& text)
    : juce::Label (name, text)
{
    setFont (juce::Font (14.0f, juce::Font::plain));
    setJustificationType (juce::Justification::centred);
    // The label opens on a single click, not a double-click, and losing the focus commits the
    // typed text rather than discarding it.
    setEditable (true, false, false);
}

void SlotDetailView::BpmLabel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    getLookAndFeel().drawLabel (g, *this);
}

void SlotDetailView::BpmLabel::editorShown (juce::TextEditor* editor)
{
    editor->setJustification (juce::Justification::centred);
    // The editor takes only digits and a point, so a minus sign cannot be typed. The 0 length
    // means no length limit.
    editor->setInputRestrictions (0, "0123456789.");
    juce::Label::editorShown (editor);
}

//==============================================================================
SlotDetailView::SlotDetailView (SlotDetailViewModel& viewModel)
    : SlotDetailView (static_cast<ISlotDetailCommandDispathcer*> (&viewModel))
{
    // Only this constructor registers for state updates. registeredWith lets the destructor
    // unregister only when registration took place.
    registeredWith = &viewModel;
    viewModel.addListener (this);
}

SlotDetailView::SlotDetailView (ISlotDetailCommandDispathcer* dispatcherToUse)
    : dispatcher (dispatcherToUse)
    , zoomSlider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    timeLabel = std::make_unique<juce::Label> ("timeLabel", juce::String());
    addAndMakeVisible (*timeLabel);
    timeLabel->setJustificationType (juce::Justification::centred);
    timeLabel->setFont (juce::Font (20.0f, juce::Font::bold));

    zoomInButton = std::make_unique<juce::DrawableButton> ("zoomInButton", juce::DrawableButton::ImageRaw);
    zoomOutButton = std::make_unique<juce::DrawableButton> ("zoomOutButton", juce::DrawableButton::ImageRaw);
    zoomResetButton =
        std::make_unique<juce::DrawableButton> ("zoomResetButton", juce::DrawableButton::ImageRaw);
    const std::pair<juce::DrawableButton*, IconSvgs::Id> zoomButtons[] = {
        {zoomInButton.get(), IconSvgs::Id::zoomIn},
        {zoomOutButton.get(), IconSvgs::Id::zoomOut},
        {zoomResetButton.get(), IconSvgs::Id::zoomReset}};

    // The three zoom buttons share this setup. Their text is empty, their background transparent,
    // and they take no keyboard focus, so a click leaves the keys where they were.
    for (const auto& [button, icon] : zoomButtons)
    {
        addAndMakeVisible (*button);
        button->setButtonText ({});
        button->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        button->addListener (this);
        button->setWantsKeyboardFocus (false);
        setTintedImages (*button, icon, iconWhite, juce::Colour (0xfff3f3f3), juce::Colour (0xffd5d5d5));
    }

    startTime = std::make_unique<TimeSliderComp> ("startTime");
    endTime = std::make_unique<TimeSliderComp> ("endTime");
    addAndMakeVisible (*startTime);
    addAndMakeVisible (*endTime);
    for (auto* entry : {startTime.get(), endTime.get()})
    {
        entry->getSlider()->addListener (this);
        // Closing a typed Start or End entry hands the keys back to the registered table.
        entry->getSlider()->onTextEntryClosed = [this] { giveKeysHome(); };
    }

    playButton = std::make_unique<PlayButton>();
    addAndMakeVisible (*playButton);
    playButton->addListener (this);
    playButton->setWantsKeyboardFocus (false);

    oneShotButton = std::make_unique<juce::DrawableButton> ("oneShotButton",
                                                            juce::DrawableButton::ImageOnButtonBackground);
    loopButton = std::make_unique<juce::DrawableButton> (
        "loopButton", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
    const std::tuple<juce::DrawableButton*, IconSvgs::Id, IconSvgs::Id> modeButtons[] = {
        {oneShotButton.get(), IconSvgs::Id::oneShotOff, IconSvgs::Id::oneShotOn},
        {loopButton.get(), IconSvgs::Id::loopOff, IconSvgs::Id::loopOn}};

    for (const auto& [button, off, on] : modeButtons)
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setWantsKeyboardFocus (false);
        const auto offImage = IconSvgs::createDrawable (off);
        const auto onImage = IconSvgs::createDrawable (on);
        // The off picture is the normal image and the on picture is the toggled-on image, so each
        // mode button shows its state without hover or press images.
        button->setImages (offImage.get(), nullptr, nullptr, nullptr, onImage.get());
    }

    oneShotButton->setEdgeIndent (10);

    gainSlider = std::make_unique<GainSliderComp> ("gainSlider");
    addAndMakeVisible (*gainSlider);
    gainSlider->getSlider()->addListener (this);
    gainSlider->getSlider()->onTextEntryClosed = [this] { giveKeysHome(); };

    bpmLabel = std::make_unique<BpmLabel> ("bpmLabel", juce::String());
    addAndMakeVisible (*bpmLabel);
    bpmLabel->addListener (this);
    bpmLabel->onEditorHide = [this] { giveKeysHome(); };

    beatComboBox = std::make_unique<MouseOrTypedEntry<juce::ComboBox>> ("beatComboBox");
    addAndMakeVisible (*beatComboBox);
    // The beat box stays disabled until the calculation mode turns on through showCalcMode.
    beatComboBox->setEnabled (false);
    beatComboBox->setEditableText (true);
    beatComboBox->setJustificationType (juce::Justification::centredLeft);
    beatComboBox->setTextWhenNothingSelected ("Unknown");
    beatComboBox->addItemList (common::BeatChoices, 1);
    // The choices are numbered from 1. Id 0 selects none of them, and the shown number is set
    // later as free text by beatsChanged.
    beatComboBox->setSelectedId (0, juce::dontSendNotification);
    beatComboBox->addListener (this);
    beatComboBox->onTextEntryClosed = [this] { giveKeysHome(); };

    halfBeatButton = makeTextButton ("halfBeatButton", "1/2x");
    doubleBeatButton = makeTextButton ("doubleBeatButton", "2x");

    for (auto* button : {halfBeatButton.get(), doubleBeatButton.get()})
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setWantsKeyboardFocus (false);
    }

    bpmCalcButton = std::make_unique<juce::ToggleButton> ("bpmCalcButton");
    bpmCalcButton->setButtonText ("BPM Calculation");
    addAndMakeVisible (*bpmCalcButton);
    bpmCalcButton->addListener (this);
    bpmCalcButton->setWantsKeyboardFocus (false);

    hintButton = std::make_unique<juce::DrawableButton> ("hintButton", juce::DrawableButton::ImageRaw);
    addAndMakeVisible (*hintButton);
    hintButton->addListener (this);
    hintButton->setWantsKeyboardFocus (false);
    hintButton->setButtonText ({});
    hintButton->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setTintedImages (*hintButton, IconSvgs::Id::help, iconGrey, juce::Colour (0xffa2a2a2),
                     juce::Colour (0xff8e8e8e));

    calcBpmButton = makeTextButton ("calcBpmButton", juce::String());
    // The Calculate button is added hidden and disabled. It appears only in calculation mode or
    // during the tour, and localeChanged gives it its text.
    addChildComponent (*calcBpmButton);
    calcBpmButton->addListener (this);
    calcBpmButton->setWantsKeyboardFocus (false);
    calcBpmButton->setEnabled (false);

    // The formats are registered before the waveform component is built on this manager.
    formatManager.registerBasicFormats();
    zoomSlider.setRange (0.0, 1.0, 0.1);
    // The slider's value p goes straight to setZoom. 0 shows the whole file and p shows total × (1
    // − p), at least 0.4 s.
    zoomSlider.onValueChange = [this] { thumbnail->setZoom (zoomSlider.getValue()); };

    thumbnail = std::make_unique<AudioThumbnailComponent> (formatManager);
    addAndMakeVisible (*thumbnail);
    thumbnail->addChangeListener (this);
    // A marker drag is routed through moveStartMarker / moveEndMarker, which keep the two markers
    // apart and decide when the dispatcher hears of it.
    thumbnail->setCallbacks ([this] (double t, juce::NotificationType n) { moveStartMarker (t, n); },
                             [this] (double t, juce::NotificationType n) { moveEndMarker (t, n); });

    // The view starts disabled. slotDetailChanged enables it once a state with an audio file
    // arrives.
    setEnabled (false);

    tabImage = IconSvgs::createDrawable (IconSvgs::Id::slotEditTitle);
    headerLineImage = IconSvgs::createDrawable (IconSvgs::Id::slotEditTitleRule);
    updateZoomButtons();

    auto* player = AudioPlayer::getInstance();
    player->addChangeListener (this);
    // The waveform follows the player's transport for its play cursor.
    thumbnail->setTransportSource (player->getTransportSource());

    registerTourTargets();
    // With the nested flag set, presses on any child also reach pressWatcher.
    addMouseListener (&pressWatcher, true);
}

SlotDetailView::~SlotDetailView()
{
    removeMouseListener (&pressWatcher);

    if (registeredWith != nullptr)
        registeredWith->removeListener (this);

    // Leaving the player must not create one during shut-down.
    if (auto* player = AudioPlayer::getInstanceWithoutCreating())
        player->removeChangeListener (this);

    // The waveform drops the transport and stops reporting before the view's members go away.
    thumbnail->resetTransportSource();
    thumbnail->removeChangeListener (this);
}

void SlotDetailView::registerTourTargets()
{
    // Without a Spotlight instance no tour targets are registered.
    auto* spotlight = vantor::ui::Spotlight::getInstance();

    if (spotlight == nullptr)
        return;

    constexpr int left = juce::BubbleComponent::left;
    constexpr int anywhere = juce::BubbleComponent::above | juce::BubbleComponent::below |
                             juce::BubbleComponent::left | juce::BubbleComponent::right;
    // The four names must match the list that startTour passes to the Spotlight, in the same order
    // as the numbering 1/4 to 4/4.
    spotlight->addTarget ("bpmCalculation", bpmCalcButton.get(), true,
                          "You can calculate the BPM when you don't know the track's BPM. (1/4)", left);
    spotlight->addTarget ("audioThumbnail", thumbnail.get(), true,
                          "Adjust the Start and End according to the beat of the track. (2/4)", anywhere);
    spotlight->addTarget ("beat", beatComboBox.get(), true,
                          "Enter the number of beats in the playback range. (3/4)", left);
    spotlight->addTarget ("calcBpm", calcBpmButton.get(), true, "Click [Calculate]. (4/4)", left);
}

void SlotDetailView::setKeysHome (juce::Component& table)
{
    // keysHome is read through getComponent, so once the table is deleted giveKeysHome and
    // keepKeysHomeAfterPress do nothing.
    keysHome = &table;
}

void SlotDetailView::giveKeysHome()
{
    // The entry's editor still has the focus here; the table takes it once the editor has gone,
    // unless a click elsewhere ended the entry and chose its own target.
    if (auto* table = keysHome.getComponent())
        ui::TableEditFocus::returnAfterEdit (*table);
}

void SlotDetailView::keepKeysHomeAfterPress (const juce::MouseEvent& press)
{
    // JUCE has already given the keys to the first part here that takes them, such as the text box
    // of Start or of the gain, whose slider would then step its value on each arrow key. Only an
    // entry keeps them: the editor of one open for typing, or a text box that this press opens
    // (BPM, BEAT, Start, End, gain), whose editor takes them as the button goes up.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // This catches a press that lands inside, or on, the text editor that currently holds the
    // focus.
    const auto pressedIntoEditor =
        dynamic_cast<juce::TextEditor*> (focused) != nullptr &&
        (press.eventComponent == focused || focused->isParentOf (press.eventComponent));
    auto* textBox = dynamic_cast<juce::Label*> (press.eventComponent);
    // This catches a press on an enabled label that opens for typing on a single click.
    const auto pressedOntoEntry =
        textBox != nullptr && textBox->isEnabled() && textBox->isEditableOnSingleClick();

    if (pressedIntoEditor || pressedOntoEntry)
        return;

    if (auto* table = keysHome.getComponent())
        ui::TableEditFocus::keepAfterPress (*table);
}

//==============================================================================
void SlotDetailView::slotDetailChanged (const SlotDetailState& state, bool audioFileChanged)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::URL newUrl = state.audioFile == juce::File() ? juce::URL() : juce::URL (state.audioFile);

    // The player is unloaded and the cached levels are dropped before loadSample, so the rewritten
    // file is read afresh.
    if (audioFileChanged)
    {
        // The file was written anew: the player lets go of it and its levels are read again.
        AudioPlayer::getInstance()->load ({}, false);
        thumbnail->removeCachedThumbnail (newUrl);
    }

    loadSample (newUrl);

    // The time boxes get the file's length as their range with a 0.001 s interval. A zero length
    // keeps the previous range.
    if (state.fileLengthSeconds > 0.0)
    {
        startTime->setRange (0.0, state.fileLengthSeconds, 0.001);
        endTime->setRange (0.0, state.fileLengthSeconds, 0.001);
    }

    // Each value is pushed through the same setters the view model calls one by one, all without
    // notification.
    startTimeChanged (state.startSeconds);
    endTimeChanged (state.endSeconds);
    loopModeChanged (state.loop);
    gainDbChanged (state.gainDb);
    beatsChanged (state.beats);
    bpmChanged (state.bpm);

    // url has just been set by loadSample, so the view is enabled only when a file is shown.
    setEnabled (!url.isEmpty());

    if (!isEnabled())
    {
        oneShotButton->setToggleState (false, juce::dontSendNotification);
        loopButton->setToggleState (false, juce::dontSendNotification);
    }

    // Loop mode is offered only for SLOT indexes 2 and 3.
    loopAllowed = state.slotIndex == 2 || state.slotIndex == 3;
    loopButton->setEnabled (loopAllowed);
    loopButton->setTooltip (loopAllowed ? TRANS ("Loop playback in sync with BPM")
                                        : TRANS ("This SLOT does not support loop playback."));

    // Leaves the calculation mode (one changeCalcBpmMode (false), only when it was on) ...
    bpmCalcButton->setToggleState (false, juce::sendNotificationSync);
    // ... and puts "Calculate" back in step with the switch, also after a tour that was left
    // half-way and never restored it.
    showCalcMode (bpmCalcButton->getToggleState());
}

void SlotDetailView::slotDetailReloaded (const SlotDetailState& state)
{
    // Unloading the player and clearing every cached thumbnail makes all files read again, not
    // only the current one.
    AudioPlayer::getInstance()->load ({}, false);
    thumbnail->clearCache();
    slotDetailChanged (state, false);
}

void SlotDetailView::startTimeChanged (double seconds)
{
    // The box is set first, because updateTimeLabel reads both boxes and also moves a running
    // preview's range. The waveform marker follows last.
    startTime->setValue (seconds, juce::dontSendNotification);
    updateTimeLabel();
    thumbnail->setStartTime (seconds);
}

void SlotDetailView::endTimeChanged (double seconds)
{
    endTime->setValue (seconds, juce::dontSendNotification);
    updateTimeLabel();
    thumbnail->setEndTime (seconds);
}

void SlotDetailView::loopModeChanged (bool loop)
{
    oneShotButton->setToggleState (!loop, juce::dontSendNotification);
    // The two mode buttons always show opposite states.
    loopButton->setToggleState (loop, juce::dontSendNotification);

    // A running preview of this SLOT follows at once.
    if (playerHoldsThisSlot())
        AudioPlayer::getInstance()->setLooping (loop);
}

void SlotDetailView::gainDbChanged (float gainDb)
{
    gainSlider->setValue (gainDb);
}

void SlotDetailView::beatsChanged (double beats)
{
    // The beats are shown as free text with two decimals, for example 4 as "4.00", whether or not
    // that number is one of the choices.
    beatComboBox->setText (twoDecimals (beats), juce::dontSendNotification);
    thumbnail->setBeats (beats);
}

void SlotDetailView::bpmChanged (double bpm)
{
    bpmLabel->setText (twoDecimals (bpm), juce::dontSendNotification);
}

// A result that arrives after the calculation mode was left is ignored.
void SlotDetailView::bpmCalculated (double bpm)
{
    if (!bpmCalcButton->getToggleState())
        return;

    // The dialog's callback can run after this view is gone, so it reaches the view through a
    // SafePointer and does nothing if the view has been deleted.
    juce::Component::SafePointer<SlotDetailView> self (this);
    vantor::ui::DialogHelper::showBpmCalculationResult (
        bpm,
        [self, bpm]
        {
            auto* view = self.getComponent();

            if (view == nullptr)
                return;

            // Sent also when the label already shows this BPM: a label that does not change would
            // not tell its listeners, and leaving the mode would then restore the old BPM and range.
            view->bpmLabel->setText (twoDecimals (bpm), juce::dontSendNotification);
            view->dispatcher->changeBpm (ui::parseHundredths (view->bpmLabel->getText()));
            // Switching the mode off with a notification runs buttonClicked and then
            // calcModeToggled (false).
            view->bpmCalcButton->setToggleState (false, juce::sendNotificationSync);
        });
}

//==============================================================================
void SlotDetailView::sliderValueChanged (juce::Slider* slider)
{
    // Only user edits and marker releases reach here, because every state push sets the widgets
    // without notification. The gain knob reports only after a drag ends.
    if (slider == startTime->getSlider())
        dispatcher->changeStartTime (startTime->getValue());
    else if (slider == endTime->getSlider())
        dispatcher->changeEndTime (endTime->getValue());
    else if (slider == gainSlider->getSlider())
        dispatcher->changeGainDb ((float)gainSlider->getValue());
}

void SlotDetailView::labelTextChanged (juce::Label* label)
{
    if (label == bpmLabel.get())
        dispatcher->changeBpm (ui::parseHundredths (bpmLabel->getText()));
}

void SlotDetailView::comboBoxChanged (juce::ComboBox* box)
{
    if (box == beatComboBox.get())
        dispatcher->changeBeats (ui::parseHundredths (beatComboBox->getText()));
}

// Each button is matched by identity. Loop, half beats, play and the mode switch go through
// helpers that add checks or several steps.
void SlotDetailView::buttonClicked (juce::Button* button)
{
    if (button == zoomInButton.get())
        thumbnail->zoomInAtSelectedMarker();
    else if (button == zoomOutButton.get())
        thumbnail->zoomOutAtSelectedMarker();
    else if (button == zoomResetButton.get())
        thumbnail->resetZoom();
    else if (button == playButton.get())
        startPreview();
    else if (button == oneShotButton.get())
        dispatcher->changeLoopMode (false);
    else if (button == loopButton.get())
        clickLoop();
    else if (button == halfBeatButton.get())
        clickHalfBeats();
    else if (button == doubleBeatButton.get())
        dispatcher->doubleBeats (ui::parseHundredths (beatComboBox->getText()));
    else if (button == bpmCalcButton.get())
        calcModeToggled();
    else if (button == hintButton.get())
        startTour();
    else if (button == calcBpmButton.get())
        dispatcher->calcBpm (ui::parseHundredths (beatComboBox->getText()));
}

void SlotDetailView::startPreview()
{
    auto* player = AudioPlayer::getInstance();

    // The player reloads only when it holds a different file.
    if (player->getCurrentUrl() != url)
        player->load (url, false);

    player->setLooping (loopButton->getToggleState());
    const auto start = startTime->getValue();
    // The loop end is clamped to be no earlier than the start. For example, Start 1.5 and End 1.2
    // give the range {1.5, 1.5}.
    player->setLoopRange ({start, juce::jmax (start, endTime->getValue())});
    player->setGain (ui::previewGain (gainSlider->getValue()));
    player->startOrStop (false);
}

void SlotDetailView::clickLoop()
{
    // Any BPM text above 0 turns loop mode on directly.
    if (bpmLabel->getText().getDoubleValue() > 0.0)
    {
        dispatcher->changeLoopMode (true);
        return;
    }

    // Loop playback always has a BPM: ask for one first.
    juce::Component::SafePointer<SlotDetailView> self (this);
    vantor::ui::DialogHelper::showBpmInputDialog (
        [self] (const juce::String& text)
        {
            // The callback returns false for a BPM outside BpmLimits and does nothing else. It
            // returns true once the BPM and loop mode have been dispatched, and also when the view
            // is already gone.
            const auto bpm = text.getDoubleValue();

            if (bpm < dataset::BpmLimits::minimum || bpm > dataset::BpmLimits::maximum)
                return false;

            if (auto* view = self.getComponent())
            {
                view->dispatcher->changeBpm (ui::parseHundredths (text));
                view->dispatcher->changeLoopMode (true);
            }

            return true;
        });
}

void SlotDetailView::clickHalfBeats()
{
    // "0.00" sends 0 and leaves the asking to the service. Any text at or below 0.01 other than 0,
    // such as "0.01" or a negative number, sends nothing.
    const auto beats = beatComboBox->getText().getDoubleValue();

    if (beats == 0.0)
        dispatcher->halveBeats (0); // the service asks for the number of beats
    else if (beats > 0.01)
        dispatcher->halveBeats (ui::parseHundredths (beatComboBox->getText()));
}

void SlotDetailView::startTour()
{
    // The Calculate button is made visible so that the tour's last target can be shown. When the
    // tour ends, the callback restores the earlier visibility through a weak reference, in case
    // the button has been deleted by then.
    const auto calcWasVisible = calcBpmButton->isVisible();
    calcBpmButton->setVisible (true);

    juce::WeakReference<juce::Component> calc (calcBpmButton.get());

    if (auto* spotlight = vantor::ui::Spotlight::getInstance())
        spotlight->start ({"bpmCalculation", "audioThumbnail", "beat", "calcBpm"},
                          [calc, calcWasVisible]
                          {
                              if (auto* button = calc.get())
                                  button->setVisible (calcWasVisible);
                          });
}

void SlotDetailView::showCalcMode (bool on)
{
    // BPM entry and beat entry take turns: in calculation mode the beats are editable and the BPM
    // is not.
    bpmLabel->setEnabled (!on);
    beatComboBox->setEnabled (on);
    calcBpmButton->setVisible (on);
    calcBpmButton->setEnabled (on);
}

void SlotDetailView::calcModeToggled()
{
    const auto on = bpmCalcButton->getToggleState();
    showCalcMode (on);
    dispatcher->changeCalcBpmMode (on);
}

void SlotDetailView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A change message from the waveform means its visible range moved, so only the zoom buttons
    // need updating.
    if (source == thumbnail.get())
    {
        updateZoomButtons();
        return;
    }

    auto* player = AudioPlayer::getInstanceWithoutCreating();

    // Only the existing player is checked, so a late message never creates one.
    if (player == nullptr || source != player)
        return;

    // The play button, its tooltip and the waveform's cursor timer follow whether the player is
    // playing this SLOT's file.
    const auto playing = isPlayingThisSlot();
    playButton->setToggleState (playing, juce::dontSendNotification);
    playButton->setTooltip (playing ? TRANS ("Stop") : TRANS ("Play"));
    thumbnail->setPlaying (playing);
}

//==============================================================================
void SlotDetailView::moveStartMarker (double seconds, juce::NotificationType notification)
{
    const auto end = endTime->getValue();

    // A start dragged onto or past End is held just before it. With End at 2.0, a drag to 2.5
    // gives 1.999.
    if (seconds >= end)
        seconds = end - markerGap;

    // While dragging, the box, the time label and the marker move silently, and the dispatcher
    // hears nothing.
    if (notification == juce::dontSendNotification)
    {
        startTime->setValue (seconds, juce::dontSendNotification);
        updateTimeLabel();
        thumbnail->setStartTime (seconds);
        return;
    }

    // The box first takes another value silently, so the release always reports a change and
    // sends exactly one changeStartTime, also when the marker ends where it started.
    startTime->setValue (end, juce::dontSendNotification);
    startTime->setValue (seconds, juce::sendNotificationSync);
}

void SlotDetailView::moveEndMarker (double seconds, juce::NotificationType notification)
{
    const auto start = startTime->getValue();

    // An end dragged onto or before Start is held just after it. With Start at 1.0, a drag to 0.5
    // gives 1.001.
    if (seconds <= start)
        seconds = start + markerGap;

    if (notification == juce::dontSendNotification)
    {
        endTime->setValue (seconds, juce::dontSendNotification);
        updateTimeLabel();
        thumbnail->setEndTime (seconds);
        return;
    }

    // The end box is first set silently to Start, which differs from the clamped value, so the
    // second setValue always reports exactly one changeEndTime on release.
    endTime->setValue (start, juce::dontSendNotification);
    endTime->setValue (seconds, juce::sendNotificationSync);
}

void SlotDetailView::loadSample (const juce::URL& newUrl)
{
    auto* player = AudioPlayer::getInstance();

    // Reloading only when the URL differs lets a preview of the same file continue.
    if (player->getCurrentUrl() != newUrl)
        player->load (newUrl, false);

    url = newUrl;
    // When the view was zoomed, setting 0 runs onValueChange and shows the whole file before the
    // new one loads.
    zoomSlider.setValue (0.0, juce::sendNotificationSync);
    thumbnail->loadFile (url);
}

void SlotDetailView::updateTimeLabel()
{
    const auto start = startTime->getValue();
    const auto end = endTime->getValue();
    // The shown length is End − Start, clamped at 0, so crossed boxes show zero rather than a
    // negative time.
    timeLabel->setText (ui::formatPlaybackTime (juce::jmax (0.0, end - start)), juce::dontSendNotification);

    // A running preview of this SLOT follows every range change at once.
    if (playerHoldsThisSlot())
        AudioPlayer::getInstance()->setLoopRange ({start, juce::jmax (start, end)});
}

void SlotDetailView::updateZoomButtons()
{
    // Only the zoom-in button follows the waveform's zoom limits.
    zoomInButton->setEnabled (thumbnail->canZoomIn());
}

// This is true whenever the existing player has this file loaded, playing or not.
// isPlayingThisSlot also requires it to be playing.
bool SlotDetailView::playerHoldsThisSlot() const
{
    auto* player = AudioPlayer::getInstanceWithoutCreating();
    return player != nullptr && player->getCurrentUrl() == url;
}

bool SlotDetailView::isPlayingThisSlot() const
{
    auto* player = AudioPlayer::getInstanceWithoutCreating();
    return player != nullptr && player->getCurrentUrl() == url && player->isPlaying();
}

// Every translated text is set again, including the play and loop tooltips, which depend on the
// current state.
void SlotDetailView::localeChanged()
{
    zoomInButton->setTooltip (TRANS ("Zoom in"));
    zoomOutButton->setTooltip (TRANS ("Zoom out"));
    zoomResetButton->setTooltip (TRANS ("Reset zoom"));
    startTime->updateTooltips();
    endTime->updateTooltips();
    playButton->setTooltip (isPlayingThisSlot() ? TRANS ("Stop") : TRANS ("Play"));
    oneShotButton->setTooltip (TRANS ("Play one shot"));
    loopButton->setTooltip (loopAllowed ? TRANS ("Loop playback in sync with BPM")
                                        : TRANS ("This SLOT does not support loop playback."));
    gainSlider->updateTooltips();
    bpmLabel->setTooltip (TRANS ("Enter BPM.\r\nValid range is 40.00-999.99."));
    beatComboBox->setTooltip (TRANS ("Enter number of beats for playback range."));
    halfBeatButton->setTooltip (TRANS ("Halve the number of beats"));
    doubleBeatButton->setTooltip (TRANS ("Double the number of beats"));
    hintButton->setTooltip (TRANS ("How to use BPM Calculation"));
    calcBpmButton->setButtonText (TRANS ("Calculate"));
}

//==============================================================================
void SlotDetailView::resized()
{
    // iw is the width inside the 10 px margins, and the controls sit in a centre column at most
    // 393 wide. For a width of 500, iw is 480, cl is 10 + 87 / 2 = 53 and cr is 446.
    const auto w = getWidth();
    const auto iw = juce::jmax (0, w - 20);
    const auto cw = juce::jmin (iw, 393);
    const auto cl = 10 + (iw - cw) / 2;
    const auto cr = cl + cw;

    thumbnail->setBounds (10, 60, iw, 85);
    // The three 13 px zoom icons are placed from the right edge leftwards, 23 px apart, above the
    // waveform.
    zoomInButton->setBounds (juce::jmax (iw - 4, 0) - 1, 46, 13, 13);
    zoomResetButton->setBounds (zoomInButton->getX() - 23, 46, 13, 13);
    zoomOutButton->setBounds (zoomResetButton->getX() - 23, 46, 13, 13);
    startTime->setBounds (25, thumbnail->getBottom() + 5, 114, 25);
    endTime->setBounds (juce::jmax (iw - 30, 0) - 89, thumbnail->getBottom() + 5, 114, 25);

    // The time label fills the gap between the Start and End boxes, centred in the inner width.
    const auto gap = endTime->getX() - startTime->getRight();
    timeLabel->setBounds (10 + (iw - gap) / 2, thumbnail->getBottom() + 4, gap, 26);

    playButton->setBounds (cl, timeLabel->getBottom() + 47, 110, 42);
    oneShotButton->setBounds (playButton->getX(), playButton->getBottom() + 25, 46, 20);
    loopButton->setBounds (playButton->getRight() - 46, playButton->getBottom() + 25, 46, 20);
    bpmLabel->setBounds (cr - 163, timeLabel->getBottom() + 38, 163, 30);
    beatComboBox->setBounds (bpmLabel->getX(), bpmLabel->getBottom() + 22, 80, 20);
    doubleBeatButton->setBounds (bpmLabel->getRight() - 36, bpmLabel->getBottom() + 22, 36, 20);
    halfBeatButton->setBounds (doubleBeatButton->getX() - 36 - 5, doubleBeatButton->getY(), 36, 20);
    bpmCalcButton->setBounds (cr - 163, beatComboBox->getBottom() + 9, 142, 16);
    hintButton->setBounds (cr - 16, bpmCalcButton->getY() + (bpmCalcButton->getHeight() - 16) / 2, 16, 16);
    calcBpmButton->setBounds (cr - 163, bpmCalcButton->getBottom() + 5, 163, 20);
    // The 70 px gain knob is centred in the space between the play button and the BPM label.
    gainSlider->setBounds (playButton->getRight() + (bpmLabel->getX() - playButton->getRight() - 70) / 2,
                           playButton->getY(), 70, 90);

    // The markers are set again after a resize so that their positions follow the waveform's new
    // width.
    thumbnail->setStartTime (startTime->getValue());
    thumbnail->setEndTime (endTime->getValue());
}

void SlotDetailView::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto iw = juce::jmax (0, w - 20);

    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (juce::Colours::black);
    // A black band behind the waveform and the time row, 150 px high from y 44.
    g.fillRect (10, 44, iw, 150);

    ui::PadLook::drawHeader (g, tabImage.get(), headerLineImage.get(), w);

    g.setColour (captionColour);
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    // The captions are drawn just outside each control's own bounds: under Start and End, and
    // above 1Shot, Loop, BPM and BEAT.
    const auto caption = [&g] (const char* text, juce::Rectangle<int> area, juce::Justification justification)
    { g.drawText (text, area, justification, true); };
    caption ("Start", {startTime->getX(), startTime->getBottom(), startTime->getWidth(), 12},
             juce::Justification::centred);
    caption ("End", {endTime->getX(), endTime->getBottom(), endTime->getWidth(), 12},
             juce::Justification::centred);
    caption (
        "1Shot",
        {oneShotButton->getX(), oneShotButton->getY() - 14, juce::jmax (0, oneShotButton->getWidth()), 10},
        juce::Justification::centred);
    caption ("Loop", {loopButton->getX(), loopButton->getY() - 14, loopButton->getWidth(), 10},
             juce::Justification::centred);
    caption ("BPM", {bpmLabel->getX(), bpmLabel->getY() - 13, bpmLabel->getWidth(), 10},
             juce::Justification::centredLeft);
    caption ("BEAT", {beatComboBox->getX(), beatComboBox->getY() - 13, beatComboBox->getWidth(), 10},
             juce::Justification::centredLeft);

    ui::PadLook::drawShadows (g, playButton->getBounds());
}
} // namespace vantor::slot_detail
