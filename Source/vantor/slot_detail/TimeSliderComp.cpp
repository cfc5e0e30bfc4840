/*
 * A time entry: a bar slider showing a playback time as text, between a "-" button on the left and
 * a "+" button on the right. The nested Slider parses typed text as plain seconds or as
 * minutes:seconds and shows values through ui::formatPlaybackTime. The owner sets and reads the
 * time through setValue, getValue and setRange; a drag reports one change, on release, while each
 * step button press reports at once.
 */
#include "vantor/slot_detail/TimeSliderComp.h"

#include "vantor/slot_detail/StepButton.h"
#include "vantor/ui/LookAndFeel.h"
#include "vantor/ui/TimeText.h"

namespace vantor::slot_detail
{
double TimeSliderComp::Slider::getValueFromText (const juce::String& text)
{
    // Any other character keeps the current value, so a bad entry reverts.
    if (!text.containsOnly ("0123456789:."))
        return getValue();

    juce::StringArray parts;
    // For example, "1:30.5" splits into "1" and "30.5", giving 30.5 + 1 × 60 = 90.5 seconds.
    parts.addTokens (text, ":", {});

    // No colon: the text is read as seconds, so "12.5" gives 12.5.
    if (parts.size() == 1)
        return text.getDoubleValue();

    if (parts.size() == 2)
        return parts[1].getDoubleValue() + parts[0].getDoubleValue() * 60.0;

    // Three or more parts, such as "1:2:3", keep the current value.
    return getValue();
}

juce::String TimeSliderComp::Slider::getTextFromValue (double value)
{
    return ui::formatPlaybackTime (value);
}

//==============================================================================
TimeSliderComp::TimeSliderComp (const juce::String& componentName)
    : juce::Component (componentName)
{
    increaseButton = std::make_unique<juce::DrawableButton> ("+", juce::DrawableButton::ImageFitted);
    decreaseButton = std::make_unique<juce::DrawableButton> ("-", juce::DrawableButton::ImageFitted);

    slider = std::make_unique<Slider>();
    slider->setSliderStyle (juce::Slider::LinearBar);
    slider->setTextBoxStyle (juce::Slider::TextBoxAbove, false, slider->getTextBoxWidth(),
                             slider->getTextBoxHeight());
    slider->setChangeNotificationOnlyOnRelease (true);
    slider->setColour (juce::Label::backgroundColourId, juce::Colour (0xff181818));
    slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff181818));
    addAndMakeVisible (*slider);
    // A continuous range of 0 to 1 second until the owner calls setRange.
    slider->setRange (0.0, 1.0, 0.0);

    lookAndFeel = std::make_unique<vantor::LookAndFeel>();
    slider->setLookAndFeel (lookAndFeel.get());

    for (auto* button : {increaseButton.get(), decreaseButton.get()})
    {
        addAndMakeVisible (*button);
        // "+" steps by +step and "-" by -step; each press goes through stepBy.
        const auto delta = button == increaseButton.get() ? step : -step;
        setUpStepButton (*button, [this, delta] { stepBy (delta); });
        // Copies the slider's tooltip; updateTooltips later replaces both with translated text.
        button->setTooltip (slider->getTooltip());
    }
}

TimeSliderComp::~TimeSliderComp()
{
    // The slider is detached from its look-and-feel before that object is destroyed, so it never
    // refers to a deleted one; the slider itself goes last.
    slider->setLookAndFeel (nullptr);
    increaseButton.reset();
    decreaseButton.reset();
    lookAndFeel.reset();
    slider.reset();
}

void TimeSliderComp::stepBy (double delta)
{
    // Sent synchronously so listeners hear each step at once, unlike drags; the slider limits the
    // new value to its range.
    slider->setValue (slider->getValue() + delta, juce::sendNotificationSync);
}

void TimeSliderComp::setValue (double seconds, juce::NotificationType notification)
{
    slider->setValue (seconds, notification);
}

double TimeSliderComp::getValue() const
{
    return slider->getValue();
}

void TimeSliderComp::setRange (double minimum, double maximum, double interval)
{
    slider->setRange (minimum, maximum, interval);
}

void TimeSliderComp::updateTooltips()
{
    increaseButton->setTooltip (TRANS ("Increase"));
    decreaseButton->setTooltip (TRANS ("Decrease"));
}

void TimeSliderComp::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // For example, at 120 × 31 the slider sits at (24, 3), 72 × 25, and the 16-pixel buttons sit
    // at x 0 and 104, y 7.
    slider->setBounds ((w - 72) / 2, (h - 25) / 2, 72, 25);
    increaseButton->setBounds (w - 16, (h - 16) / 2, 16, 16);
    decreaseButton->setBounds (0, (h - 16) / 2, 16, 16);
}
} // namespace vantor::slot_detail
