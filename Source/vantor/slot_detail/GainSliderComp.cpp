/*
 * Draws and drives the SLOT gain knob. The nested Slider turns typed text into a value and back
 * again. The nested LookAndFeel paints the knob's ring, arc, pointer and unit, places the value
 * box, and writes the "-" and "+" signs on buttons that have no pictures. The component itself
 * sets the knob's range and rotary sweep, wires both buttons to a step, and draws the range
 * captions under the knob. Its destructor detaches the shared look-and-feel from every widget
 * before that look-and-feel is destroyed.
 */
#include "vantor/slot_detail/GainSliderComp.h"

#include "vantor/dataset/GainLimits.h"
#include "vantor/slot_detail/StepButton.h"

namespace vantor::slot_detail
{
double GainSliderComp::Slider::getValueFromText (const juce::String& text)
{
    // Text with any character outside digits, minus and point returns the current value, so a
    // typed "abc" leaves the gain as it was.
    if (!text.containsOnly ("-0123456789."))
        return getValue();

    return juce::Slider::getValueFromText (text);
}

juce::String GainSliderComp::Slider::getTextFromValue (double value)
{
    if (textFromValueFunction != nullptr)
        return textFromValueFunction (value);

    // With the 0.01 interval set in the constructor, JUCE reports two decimals here, so -3.5 shows
    // as "-3.50".
    const auto decimals = getNumDecimalPlacesToDisplay();

    if (decimals >= 1)
        return juce::String (value, decimals);

    return juce::String (juce::roundToInt (value));
}

//==============================================================================
void GainSliderComp::LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float startAngle, float endAngle,
                                                    juce::Slider& slider)
{
    // The radius comes from the larger half-side less 2 px. For a 70 x 60 area it is 33, which
    // puts the centre at (x + 34, y + 33).
    const auto radius = (float)juce::jmax (width / 2, height / 2) - 2.0f;
    const auto centreX = (float)x + radius + 1.0f;
    const auto centreY = (float)y + radius;
    const juce::Rectangle<float> square ((float)x + 1.0f, (float)y, radius * 2.0f, radius * 2.0f);

    juce::Path ring;
    ring.addPieSegment (square, startAngle, endAngle, 0.8f);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.fillPath (ring);

    // sliderPos runs from 0 to 1 across the sweep. With the skew set from the 0 dB midpoint, 0 dB
    // lands at 0.5, the middle of the sweep.
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);

    if (slider.isEnabled())
    {
        // The arc grows from 0 dB at the top: left for cuts, right for boosts.
        juce::Path arc;
        // The arc starts at the sweep's midpoint, which is straight up for the 1.25π to 2.75π
        // sweep, and ends at the value's angle.
        arc.addPieSegment (square, startAngle + (endAngle - startAngle) * 0.5f, angle, 0.8f);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.fillPath (arc);
    }

    juce::Path pointer;
    // The pointer is a 2 px bar in the outer 30 % of the radius, built pointing up from the
    // origin. It is then rotated to the value's angle and moved to the centre.
    pointer.addRectangle (-1.0f, -radius, 2.0f, radius * 0.3f);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centreX, centreY));

    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.setColour (findColour (juce::Slider::textBoxTextColourId));
    // The unit suffix goes 16 px below the vertical middle, under the 40 x 14 value box that
    // getSliderLayout places there.
    g.drawFittedText (slider.getTextValueSuffix(), (width - 40) / 2, (height - 14) / 2 + 16, 40, 13,
                      juce::Justification::centred, 1);
}

juce::Label* GainSliderComp::LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = vantor::LookAndFeel::createSliderTextBox (slider);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    return label;
}

juce::Slider::SliderLayout GainSliderComp::LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    // The value box is 40 x 14, centred horizontally and 2 px below the middle, inside the ring.
    // The slider keeps its whole bounds for the knob.
    layout.textBoxBounds = {(slider.getWidth() - 40) / 2, (slider.getHeight() - 14) / 2 + 2, 40, 14};
    return layout;
}

void GainSliderComp::LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                        const juce::Colour& background, bool over, bool down)
{
    vantor::LookAndFeel::drawButtonBackground (g, button, background, over, down);

    auto* drawable = dynamic_cast<juce::DrawableButton*> (&button);

    // Buttons that have a current picture keep the standard look. Only a drawable button without
    // one gets its name written on it.
    if (drawable == nullptr || drawable->getCurrentImage() != nullptr)
        return;

    // The font height is 80 % of the button height, capped at 15. A 16 px button gets round(12.8)
    // = 13.
    g.setFont ((float)juce::jmin (15, juce::roundToInt ((float)button.getHeight() * 0.8f)));
    g.setColour (button.findColour (juce::DrawableButton::textColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

//==============================================================================
GainSliderComp::GainSliderComp (const juce::String& componentName)
    : juce::Component (componentName)
{
    increaseButton =
        std::make_unique<juce::DrawableButton> ("+", juce::DrawableButton::ImageOnButtonBackground);
    decreaseButton =
        std::make_unique<juce::DrawableButton> ("-", juce::DrawableButton::ImageOnButtonBackground);

    knob = std::make_unique<Slider>();
    addAndMakeVisible (*knob);
    knob->setSliderStyle (juce::Slider::Rotary);
    // The range comes from GainLimits with a 0.01 dB interval. That interval also sets the two
    // decimals shown by getTextFromValue.
    knob->setRange (dataset::GainLimits::minimumDb, dataset::GainLimits::maximumDb, 0.01);
    // An Alt+click, or a double-click, sets the knob back to 0 dB.
    knob->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    // This gives cuts and boosts half of the sweep each, even though the range is not symmetric
    // around 0 dB.
    knob->setSkewFactorFromMidPoint (0.0);
    // A drag reports only once, on release; other value changes report at once.
    knob->setChangeNotificationOnlyOnRelease (true);
    knob->setTextValueSuffix ("dB");
    // The sweep runs clockwise from 1.25π to 2.75π, which leaves the gap at the bottom. The final
    // true stops the knob at its ends instead of wrapping around.
    knob->setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f,
                               true);

    lookAndFeel = std::make_unique<LookAndFeel>();
    knob->setLookAndFeel (lookAndFeel.get());

    for (auto* button : {increaseButton.get(), decreaseButton.get()})
    {
        addAndMakeVisible (*button);
        const auto delta = button == increaseButton.get() ? step : -step;
        // Each button steps the knob by ±step (0.1 dB) through stepBy.
        setUpStepButton (*button, [this, delta] { stepBy (delta); });
        button->setLookAndFeel (lookAndFeel.get());
    }
}

GainSliderComp::~GainSliderComp()
{
    // Every widget drops the look-and-feel before it is reset, because JUCE asserts when a
    // look-and-feel is deleted while a component still uses it.
    knob->setLookAndFeel (nullptr);
    increaseButton->setLookAndFeel (nullptr);
    decreaseButton->setLookAndFeel (nullptr);
    decreaseButton.reset();
    increaseButton.reset();
    lookAndFeel.reset();
    knob.reset();
}

void GainSliderComp::stepBy (double delta)
{
    // setValue clamps to the range, so a step at +9 dB leaves the value unchanged. A real change
    // reports synchronously to the knob's listeners.
    knob->setValue (knob->getValue() + delta, juce::sendNotificationSync);
}

void GainSliderComp::setValue (double gainDb)
{
    knob->setValue (gainDb, juce::dontSendNotification);
}

double GainSliderComp::getValue() const
{
    return knob->getValue();
}

void GainSliderComp::updateTooltips()
{
    knob->setTooltip (TRANS ("Adjust gain"));
    increaseButton->setTooltip (TRANS ("Increase"));
    decreaseButton->setTooltip (TRANS ("Decrease"));
}

void GainSliderComp::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto bottom = knob->getBottom();
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.setColour (juce::Colour (0xffaaaaaa));
    const auto caption = [this] (double value)
    { return juce::String::formatted ("%+d", (int)value) + knob->getTextValueSuffix(); };
    g.drawFittedText (caption (knob->getMinimum()), 3, bottom, w / 2 - 6, 10, juce::Justification::centredTop,
                      1, 1.0f);
    g.drawFittedText (caption (knob->getMaximum()), w / 2 + 3, bottom, w / 2 - 6, 10,
                      juce::Justification::centredTop, 1, 1.0f);
}

void GainSliderComp::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The knob is a 70 x 60 box centred at the top. The step buttons sit in the bottom corners, 8
    // px in from each side.
    knob->setBounds ((w - 70) / 2, 0, 70, 60);
    increaseButton->setBounds (w - 24, h - 17, 16, 16);
    decreaseButton->setBounds (8, h - 17, 16, 16);
}
} // namespace vantor::slot_detail
