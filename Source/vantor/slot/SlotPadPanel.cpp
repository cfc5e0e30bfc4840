/*
 * Builds one pad under the SLOT table: a button that previews its SLOT through the shared
 * AudioPlayer, a gain fader drawn from SVG pictures, and a label showing the stored gain. Every
 * panel receives every SlotPadObserver notification, keeps only those for its own slotIndex, and
 * caches that SLOT's URL, start, end, loop flag and gain. A click loads the cached URL into the
 * player when the player holds another, applies range, loop and gain, then starts or stops
 * playback. The player's change messages set the button's toggle state. Drops on the button reach
 * the dispatcher through fileDropped, which first asks for confirmation when the pad already holds
 * audio.
 */
#include "vantor/slot/SlotPadPanel.h"

#include "common/player/AudioPlayer.h"
#include "vantor/dataset/GainLimits.h"
#include "vantor/slot/SlotDrop.h"
#include "vantor/ui/DialogHelper.h"
#include "vantor/ui/IconSvgs.h"
#include "vantor/ui/PadLook.h"
#include "vantor/ui/PreviewGain.h"

namespace vantor::slot
{
using common::player::AudioPlayer;
using vantor::ui::IconSvgs;

namespace
{
// The button is square; resized() centres it horizontally in the panel.
constexpr int padSize = 70;
constexpr int faderAreaWidth = 73; // the fader's drawing area at the panel width of 87
// This must equal the fader height set in resized(); otherwise drawLinearSlider falls back to the
// stock drawing.
constexpr int faderHeight = 23;
} // namespace

//==============================================================================
SlotPadPanel::PadButton::PadButton (const juce::String& name, const juce::String& letter)
    : juce::TextButton (name)
{
    setButtonText (letter);
}

void SlotPadPanel::PadButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();

    // While a drag hovers, the outer rim takes the button-on colour; this is the only drop
    // feedback the pad gives.
    g.setColour (dragOver ? findColour (juce::TextButton::buttonOnColourId) : juce::Colours::black);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 2.0f);

    // The face is white while the toggle state is on, which changeListenerCallback sets while this
    // pad's file plays, and grey otherwise; PadLook then adjusts it for hover and press.
    const auto face = ui::PadLook::adjust (juce::Colour (getToggleState() ? 0xffffffff : 0xffaaaaaa), *this,
                                           highlighted, down);
    g.setColour (face);
    g.drawRoundedRectangle (4.0f, 4.0f, w - 8.0f, h - 8.0f, 2.0f, 4.0f);

    g.setGradientFill (juce::ColourGradient (
        ui::PadLook::adjust (juce::Colour (0xff303030), *this, highlighted, down), 0.0f, 0.0f,
        ui::PadLook::adjust (juce::Colour (0xff1c1c1c), *this, highlighted, down), 0.0f, h, false));
    g.fillRect (5.0f, 5.0f, w - 10.0f, h - 10.0f);

    g.setColour (face);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    // The letter is clipped to a box inset 9 px horizontally and 7 px vertically, in the top-left
    // corner.
    g.drawText (getButtonText(), juce::Rectangle<float> (9.0f, 7.0f, w - 18.0f, h - 14.0f),
                juce::Justification::topLeft, true);
}

void SlotPadPanel::PadButton::setDragOver (bool over)
{
    dragOver = over;
    repaint();
}

bool SlotPadPanel::PadButton::isInterestedInDragSource (const SourceDetails& details)
{
    return SlotDrop::isSampleTreeDrag (details);
}

void SlotPadPanel::PadButton::itemDragEnter (const SourceDetails&)
{
    setDragOver (true);
}

void SlotPadPanel::PadButton::itemDragExit (const SourceDetails&)
{
    setDragOver (false);
}

void SlotPadPanel::PadButton::itemDropped (const SourceDetails& details)
{
    // This repeats the test from isInterestedInDragSource, so only sample-tree drags are used even
    // if a drop arrives some other way.
    if (SlotDrop::isSampleTreeDrag (details))
        if (const auto path = SlotDrop::selectedTreeFile (details); path && onFileDropped)
            onFileDropped (*path);

    // The highlight is cleared whether or not the drop was used, so it cannot remain lit.
    setDragOver (false);
}

bool SlotPadPanel::PadButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    return SlotDrop::isAudioFileDrop (files);
}

void SlotPadPanel::PadButton::fileDragEnter (const juce::StringArray&, int, int)
{
    setDragOver (true);
}

void SlotPadPanel::PadButton::fileDragExit (const juce::StringArray&)
{
    setDragOver (false);
}

void SlotPadPanel::PadButton::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first file is used; isInterestedInFileDrag has already checked that it is an audio
    // file.
    if (!files.isEmpty() && onFileDropped)
        onFileDropped (files[0]);

    setDragOver (false);
}

//==============================================================================
SlotPadPanel::SliderLookAndFeel::SliderLookAndFeel()
    : track (IconSvgs::createDrawable (IconSvgs::Id::sliderTrack))
    , thumb (IconSvgs::createDrawable (IconSvgs::Id::sliderThumb))
    , scale (IconSvgs::createDrawable (IconSvgs::Id::sliderScale))
{
    setColour (juce::Slider::trackColourId, juce::Colours::white);
}

SlotPadPanel::SliderLookAndFeel::~SliderLookAndFeel() = default;

void SlotPadPanel::SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width,
                                                        int height, float sliderPos, float minSliderPos,
                                                        float maxSliderPos, juce::Slider::SliderStyle style,
                                                        juce::Slider& slider)
{
    // The pictures are used only at the exact 73×23 horizontal size they fit, and only when all
    // three loaded; any other case uses LookAndFeel_V4.
    if (width != faderAreaWidth || height != faderHeight || style != juce::Slider::LinearHorizontal ||
        track == nullptr || thumb == nullptr || scale == nullptr)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    const auto enabled = slider.isEnabled();
    // A disabled fader draws every picture at half alpha and leaves out the value line.
    const auto alpha = enabled ? 1.0f : 0.5f;
    const auto trackWidth = track->getWidth();
    const auto thumbWidth = thumb->getWidth();

    // Track and scale are centred in the 73 px area; their vertical offsets match the pictures.
    track->drawAt (g, (float)x + (faderAreaWidth - trackWidth) * 0.5f, (float)y + 7.5f, alpha);
    scale->drawAt (g, (float)x + (faderAreaWidth - scale->getWidth()) * 0.5f, (float)y + 16.5f, alpha);

    // The line starts at x + 36.5, the middle of the travel. With a thumb radius of 7, sliderPos
    // runs from x + 7 to x + 66, and setSkewFactorFromMidPoint(0.0) puts 0 dB at that middle.
    if (enabled)
    {
        juce::Path line;
        line.startNewSubPath ((float)x + 36.5f, (float)y + 10.0f);
        line.lineTo (sliderPos, (float)y + 10.0f);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.strokePath (line,
                      juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // Keeps the cap over the track at both ends of the travel.
    const auto thumbX = (float)(thumbWidth - trackWidth + faderAreaWidth) * 0.5f *
                            ((36.5f - (sliderPos - (float)x)) / (float)faderAreaWidth) +
                        sliderPos - (float)thumbWidth * 0.5f;
    // In thumbX above, when sliderPos is x + 36.5 the correction term is zero and the cap is
    // centred on sliderPos. At a distance d from there, the cap is pulled back toward the middle
    // by d / 73 of half (thumbWidth − trackWidth + 73).
    const auto thumbY = (float)y;

    // The shadow is drawn 5 px lower than the cap and before it, so the cap covers the top of its
    // own shadow.
    juce::DropShadow (juce::Colour (0x90000000), 10, {})
        .drawForRectangle (g, {(int)thumbX, (int)thumbY + 5, thumbWidth, thumb->getHeight()});
    thumb->drawAt (g, thumbX, thumbY, alpha);
}

//==============================================================================
SlotPadPanel::SlotPadPanel (ISlotPadCommandDispatcher* dispatcherToUse, int index)
    : dispatcher (dispatcherToUse)
    , slotIndex (index)
{
    // Index 0 gives 'A', 1 gives 'B', and so on. The letter forms the button name, the button text
    // and the tooltips.
    const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + slotIndex));

    padButton = std::make_unique<PadButton> ("PAD_" + letter, letter);
    padButton->setSize (padSize, padSize);
    padButton->addListener (this);
    // Clicking a pad leaves the keyboard focus where it was instead of moving it to the button.
    padButton->setWantsKeyboardFocus (false);
    addAndMakeVisible (*padButton);

    padButton->onFileDropped = [this] (const juce::String& path) { fileDropped (path); };
    // Out-of-range indices are clamped by shortcutFor, so every pad gets one of the four keys.
    padButton->addShortcut (shortcutFor (slotIndex));

    sliderLookAndFeel = std::make_unique<SliderLookAndFeel>();
    gainSlider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // The fader steps in whole dB between the GainLimits bounds. An Alt double-click returns it to
    // 0 dB, and the skew puts 0 dB at the middle of the travel.
    gainSlider->setRange (dataset::GainLimits::minimumDb, dataset::GainLimits::maximumDb, 1.0);
    gainSlider->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    gainSlider->setSkewFactorFromMidPoint (0.0);
    gainSlider->addListener (this);
    addAndMakeVisible (*gainSlider);
    // Set after the look-and-feel exists; the destructor detaches it before either object is
    // destroyed.
    gainSlider->setLookAndFeel (sliderLookAndFeel.get());

    gainLabel = std::make_unique<juce::Label> ("gainLabel", juce::String());
    gainLabel->setFont (juce::Font (10.0f, juce::Font::plain));
    gainLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*gainLabel);

    // This creates the player if it does not exist yet, so the button's toggle state follows
    // playback from the start.
    AudioPlayer::getInstance()->addChangeListener (this);

    setSize (panelWidth, panelHeight);
}

SlotPadPanel::~SlotPadPanel()
{
    // Leaving the player must not create one during shut-down.
    if (auto* player = AudioPlayer::getInstanceWithoutCreating())
        player->removeChangeListener (this);

    // The fader must stop referring to the look-and-feel before sliderLookAndFeel is reset further
    // down.
    gainSlider->setLookAndFeel (nullptr);
    gainLabel.reset();
    gainSlider.reset();
    sliderLookAndFeel.reset();
    padButton.reset();
}

juce::KeyPress SlotPadPanel::shortcutFor (int index)
{
    static constexpr char keys[] = {'z', 'x', 'c', 'v'};
    // Indices are clamped to 0..3, so 5 gets 'v' and -1 gets 'z'.
    return juce::KeyPress (keys[juce::jlimit (0, 3, index)]);
}

void SlotPadPanel::updateTooltips()
{
    const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + slotIndex));
    // TRANS runs on the text that still holds the placeholder, so a translation can place the
    // letter anywhere.
    padButton->setTooltip (TRANS ("Play SLOT {slot} sample audio").replace ("{slot}", letter));
    gainSlider->setTooltip (TRANS ("Adjust SLOT {slot} gain").replace ("{slot}", letter));
}

//==============================================================================
void SlotPadPanel::padChanged (int index, const SlotPadState& state)
{
    // An empty File maps to an empty URL. The other fields go through the per-field handlers,
    // which repeat the index check, so a full update and a single change follow the same path.
    if (index == slotIndex)
        url = state.audioFile == juce::File() ? juce::URL() : juce::URL (state.audioFile);

    padStartTimeChanged (index, state.startSeconds);
    padEndTimeChanged (index, state.endSeconds);
    padLoopModeChanged (index, state.loop);
    padGainDbChanged (index, state.gainDb);
}

void SlotPadPanel::padStartTimeChanged (int index, double seconds)
{
    if (index == slotIndex)
        startSeconds = seconds;
}

void SlotPadPanel::padEndTimeChanged (int index, double seconds)
{
    if (index == slotIndex)
        endSeconds = seconds;
}

void SlotPadPanel::padLoopModeChanged (int index, bool shouldLoop)
{
    if (index == slotIndex)
        loop = shouldLoop;
}

void SlotPadPanel::padGainDbChanged (int index, float gainDb)
{
    if (index != slotIndex)
        return;

    // dontSendNotification keeps a value coming from the model from reaching sliderValueChanged
    // and being dispatched back.
    gainSlider->setValue (gainDb, juce::dontSendNotification);
    // For example, -3.5 shows as "-3.50dB" and 2 shows as "+2.00dB".
    gainLabel->setText (juce::String::formatted ("%+.2lfdB", (double)gainDb), juce::dontSendNotification);

    // A running preview of this pad follows the gain at once.
    if (playerHoldsThisPad())
        AudioPlayer::getInstance()->setGain (ui::previewGain (gainSlider->getValue()));
}

bool SlotPadPanel::playerHoldsThisPad() const
{
    auto* player = AudioPlayer::getInstanceWithoutCreating();
    // Checking without creating the player means a gain change alone never starts one. The
    // comparison is by URL only.
    return player != nullptr && player->getCurrentUrl() == url;
}

//==============================================================================
void SlotPadPanel::buttonClicked (juce::Button* button)
{
    if (button != padButton.get())
        return;

    auto* player = AudioPlayer::getInstance();

    // A repeat click on the same pad keeps the loaded file, so the click only restarts or stops
    // playback.
    if (player->getCurrentUrl() != url)
        player->load (url, false);

    player->setLooping (loop);
    // jmax keeps the range from being inverted: a start of 2.0 and an end of 1.5 give the range
    // 2.0..2.0.
    player->setLoopRange ({startSeconds, juce::jmax (endSeconds, startSeconds)});
    player->setGain (ui::previewGain (gainSlider->getValue()));
    // A looping pad starts and stops; a one-shot pad starts again from the range start.
    player->startOrStop (!loop);

    // The message is sent synchronously, so listeners such as the SLOT table select the row before
    // the click handler returns.
    sendSynchronousChangeMessage();
}

void SlotPadPanel::sliderValueChanged (juce::Slider* slider)
{
    // Values set by padGainDbChanged arrive without notification, so only user changes reach the
    // dispatcher.
    if (slider == gainSlider.get())
        dispatcher->changeGainDb (slotIndex, (float)gainSlider->getValue());
}

void SlotPadPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* player = AudioPlayer::getInstanceWithoutCreating();

    // Only the player's messages matter here; any other broadcaster is ignored.
    if (player == nullptr || source != player)
        return;

    // The toggle is on only while the player holds this pad's URL and is playing, which also turns
    // the face white.
    padButton->setToggleState (player->getCurrentUrl() == url && player->isPlaying(),
                               juce::dontSendNotification);
}

void SlotPadPanel::fileDropped (const juce::String& path)
{
    const juce::File file (path);

    // This runs before the assignment or the dialog, so the table takes the focus even if the
    // overwrite is later declined.
    if (onDropTaken)
        onDropTaken();

    // An empty SLOT (the pad is disabled then) takes the file at once.
    if (!padButton->isEnabled())
    {
        dispatcher->assignAudio (slotIndex, file);
        return;
    }

    // If the panel is deleted while the dialog is open, the weak reference is null and the
    // confirmation does nothing.
    juce::WeakReference<SlotPadPanel> self (this);
    vantor::ui::DialogHelper::confirmOverwriteSlot (
        [self, file]
        {
            if (auto* panel = self.get())
                panel->dispatcher->assignAudio (panel->slotIndex, file);
        });
}

//==============================================================================
void SlotPadPanel::paint (juce::Graphics& g)
{
    // The panel draws the shadows around the button's bounds, because the button can only paint
    // inside itself.
    ui::PadLook::drawShadows (g, padButton->getBounds());
}

void SlotPadPanel::resized()
{
    const auto w = getWidth();
    // At the panel width of 87, the fader's drawing area is 87 minus twice the thumb radius of 7,
    // which is 73. A panel of any other width makes drawLinearSlider use the stock drawing.
    padButton->setBounds ((w - padSize) / 2, 11, padSize, padSize);
    gainSlider->setBounds (0, padButton->getBottom() + 12, w, faderHeight);
    gainLabel->setBounds (0, gainSlider->getBottom() + 3, w, 11);
}
} // namespace vantor::slot
