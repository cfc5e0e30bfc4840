/*
 * Shows an audio file's waveform in a zoomable, scrollable time window, with start and end
 * markers, shading outside them, a beat grid between them and a play cursor. A
 * juce::AudioThumbnail backed by a cache reads the file. Every view change goes through
 * setVisibleRange, which updates the scrollbar, lays out the markers, repaints and sends a change
 * message. Mouse gestures report marker times through the onStartChanged and onEndChanged
 * callbacks, while the markers themselves move only when the owner calls setStartTime or
 * setEndTime. A 25 ms timer, started by setPlaying(true), moves the cursor to the transport's read
 * position.
 */
#include "vantor/slot_detail/AudioThumbnailComponent.h"

#include "common/RegularFileInputStream.h"
#include "common/player/LoopingSource.h"
#include "vantor/ui/IconTint.h"

#include <cmath>

namespace vantor::slot_detail
{
namespace
{
// Height of the scrollbar strip under the waveform; a component shorter than this gives all of its
// height to the scrollbar.
constexpr int scrollBarThickness = 9;
constexpr int sourceSamplesPerThumbSample = 512;
const juce::Colour shadeColour{0x80000000};
const juce::Colour waveColour{0xffdf8a20};
const juce::Colour gridColour{0xff666666};
// Beat lines closer than this many pixels are not drawn: markers 60 px apart with 16 beats give
// 3.75 px, so no grid is shown.
constexpr float minBeatSpacing = 6.0f;

void setRectangle (juce::DrawableRectangle& rectangle, juce::Rectangle<int> bounds)
{
    const juce::Parallelogram<float> wanted (bounds.toFloat());

    if (rectangle.getRectangle() != wanted)
        rectangle.setRectangle (wanted);
}
} // namespace

/** The dashed beat lines between the markers. The spacing follows every marker move, so the
    lines stay on the beats also while the markers are dragged or fitted. */
class AudioThumbnailComponent::Grid : public juce::Component
{
public:
    Grid() { setInterceptsMouseClicks (false, false); }

    void setBeats (double newBeats)
    {
        beats = newBeats;
        updateSpacing();
    }

    void setMarkers (int newStartX, int newEndX)
    {
        startX = newStartX;
        endX = newEndX;
        updateSpacing();
    }

    // Zero means no grid: either no beats are set or the lines would be too close. Both paint and
    // getBeatSpacing rely on this.
    float getSpacing() const noexcept { return beats > 0.0 && spacing >= minBeatSpacing ? spacing : 0.0f; }

    void paint (juce::Graphics& g) override
    {
        const auto step = getSpacing();

        if (step <= 0.0f)
            return;

        g.setColour (gridColour);
        const float dashLengths[2] = {2.0f, 2.0f};

        // Only the inner lines are drawn: startX 10, endX 110 and 4 beats give a step of 25 and
        // lines near 35, 60 and 85; the marker positions themselves are left to the marker lines.
        for (int k = 1; (float)startX + (float)k * step < (float)endX; ++k)
        {
            // The x is snapped to a whole pixel plus 0.5, so the one-pixel line covers a single
            // pixel column instead of blending over two.
            const auto x = (float)juce::roundToInt ((float)startX + (float)k * step - 0.5f) + 0.5f;
            g.drawDashedLine ({x, 0.0f, x, (float)getHeight()}, dashLengths, 2, 1.0f);
        }
    }

private:
    void updateSpacing()
    {
        // Pixel distance between the markers per beat: 200 px over 8 beats gives 25. Markers in
        // reverse order give a negative spacing, which getSpacing treats as no grid.
        const auto newSpacing = beats > 0.0 ? (float)((endX - startX) / beats) : 0.0f;

        if (newSpacing != spacing)
        {
            spacing = newSpacing;
            repaint();
        }
    }

    double beats = 0.0;
    int startX = 0, endX = 0;
    float spacing = 0.0f;
};

AudioThumbnailComponent::AudioThumbnailComponent (juce::AudioFormatManager& formatManager)
{
    addAndMakeVisible (scrollBar);
    scrollBar.setRangeLimits (visibleRange);
    scrollBar.setAutoHide (true);
    scrollBar.addListener (this);

    thumbnail = std::make_unique<AudioThumbnail> (sourceSamplesPerThumbSample, formatManager, thumbnailCache);
    thumbnail->addChangeListener (this);

    playCursor.setFill (juce::Colours::white);
    leftShade.setFill (shadeColour);
    rightShade.setFill (shadeColour);

    grid = std::make_unique<Grid>();
    addAndMakeVisible (*grid);
    addChildComponent (playCursor);
    addAndMakeVisible (leftShade);
    addAndMakeVisible (rightShade);
    addAndMakeVisible (startLine);
    addAndMakeVisible (endLine);
    // With a position outside the component no marker is highlighted, which sets the initial line
    // fills. The handles do not exist yet, which is why highlightMarkers and layoutMarkers check
    // them for null.
    highlightMarkers ({-1.0f, -1.0f});

    startHandle = ui::tintedIcon (vantor::ui::IconSvgs::Id::rangeArrows, ui::iconWhite, startColour);
    endHandle = ui::tintedIcon (vantor::ui::IconSvgs::Id::rangeArrows, ui::iconWhite, endColour);
    addChildComponent (*startHandle);
    addChildComponent (*endHandle);

    scrollBar.toFront (false);
}

AudioThumbnailComponent::~AudioThumbnailComponent()
{
    stopTimer();
    scrollBar.removeListener (this);
    thumbnail->removeChangeListener (this);
    // The thumbnail stops its level reading before the cache's thread goes away with the cache.
    thumbnail.reset();
}

void AudioThumbnailComponent::loadFile (const juce::URL& url)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (url.isEmpty())
        thumbnail->setSource (nullptr);
    else if (url.isLocalFile())
        thumbnail->setSource (new common::RegularFileInputSource (url.getLocalFile(), false));
    else
        thumbnail->setSource (new juce::URLInputSource (url));

    const auto total = juce::jmax (0.0, thumbnail->getTotalLength());

    if (scrollBar.getMinimumRangeLimit() != 0.0 || scrollBar.getMaximumRangeLimit() != total)
        scrollBar.setRangeLimits (0.0, total);

    // A new file always opens fully zoomed out, with the start marker selected for the
    // zoom-at-marker operations.
    setVisibleRange ({0.0, total});
    selectedMarker = 0;
    zoomLevel = 0;
    wheelAccumulator = 0.0f;
}

void AudioThumbnailComponent::removeCachedThumbnail (const juce::URL& url)
{
    if (!url.isLocalFile())
        return;

    // Non-local URLs have no cache entry to remove here; the entry is looked up by the hash of a
    // file source for the same file.
    juce::FileInputSource source (url.getLocalFile(), false);
    thumbnailCache.removeThumb (source.hashCode());
}

void AudioThumbnailComponent::clearCache()
{
    thumbnailCache.clear();
}

void AudioThumbnailComponent::setTransportSource (
    const std::shared_ptr<common::player::LoopingSource>& source)
{
    // Only a weak reference is kept: seeking and the play cursor do nothing once the owner has
    // released the transport.
    transport = source;
}

void AudioThumbnailComponent::resetTransportSource()
{
    transport.reset();
}

void AudioThumbnailComponent::setStartTime (double seconds)
{
    startSeconds = seconds;
    layoutMarkers();
}

void AudioThumbnailComponent::setEndTime (double seconds)
{
    endSeconds = seconds;
    layoutMarkers();
}

void AudioThumbnailComponent::setBeats (double beats)
{
    grid->setBeats (beats);
    grid->repaint();
}

void AudioThumbnailComponent::setPlaying (bool playing)
{
    if (playing)
    {
        startTimer (25);
    }
    else
    {
        stopTimer();
        playCursor.setVisible (false);
    }
}

void AudioThumbnailComponent::setCallbacks (MarkerCallback onStart, MarkerCallback onEnd)
{
    onStartChanged = std::move (onStart);
    onEndChanged = std::move (onEnd);
}

double AudioThumbnailComponent::getTotalLength() const
{
    return thumbnail->getTotalLength();
}

bool AudioThumbnailComponent::isFullyLoaded() const
{
    return thumbnail->isFullyLoaded();
}

float AudioThumbnailComponent::getBeatSpacing() const noexcept
{
    return grid->getSpacing();
}

juce::Rectangle<int> AudioThumbnailComponent::getStartLineBounds() const
{
    return startLine.getDrawableBounds().getSmallestIntegerContainer();
}

juce::Rectangle<int> AudioThumbnailComponent::getEndLineBounds() const
{
    return endLine.getDrawableBounds().getSmallestIntegerContainer();
}

//==============================================================================
void AudioThumbnailComponent::setVisibleRange (juce::Range<double> seconds)
{
    visibleRange = seconds;
    scrollBar.setCurrentRange (visibleRange);

    const auto showRange = visibleRange.getStart() != visibleRange.getEnd();
    startLine.setVisible (showRange);
    leftShade.setVisible (showRange);
    endLine.setVisible (showRange);
    rightShade.setVisible (showRange);

    layoutMarkers();
    repaint();
    sendChangeMessage();
}

bool AudioThumbnailComponent::canZoomIn() const
{
    const auto total = getTotalLength();
    // Each zoom level halves the view: with an 8 s file, level 3 shows 1 s, and one more step is
    // allowed only while that exceeds minVisibleSeconds.
    return total > 0.0 && total / std::pow (2.0, zoomLevel) > minVisibleSeconds;
}

bool AudioThumbnailComponent::canZoomOut() const
{
    return getTotalLength() > 0.0 && zoomLevel >= 1;
}

void AudioThumbnailComponent::zoomAround (float anchorX, bool zoomIn)
{
    const auto total = getTotalLength();
    const auto width = getWidth();

    if (zoomIn ? !canZoomIn() : !canZoomOut())
        return;

    zoomLevel += zoomIn ? 1 : -1;

    if (zoomLevel == 0)
    {
        setVisibleRange ({0.0, total});
        return;
    }

    // The length comes from zoomLevel and the file length, not from the current view, and never
    // drops below minVisibleSeconds.
    const auto length = juce::jmax (total / std::pow (2.0, zoomLevel), minVisibleSeconds);
    const auto proportion = width > 0 ? (double)anchorX / width : 0.0;
    // Keeps the time under anchorX at the same x. View 0..8 s of an 8 s file, width 800 and anchor
    // 200 give proportion 0.25 and time 2 s. At level 1 the length is 4 and start is 0 + 2 - 1 =
    // 1, so 2 s stays a quarter of the way across 1..5.
    auto start = visibleRange.getStart() + visibleRange.getLength() * proportion - length * proportion;
    // Near either end of the file the anchor cannot stay put: the view stays inside the file.
    start = juce::jlimit (0.0, juce::jmax (0.0, total - length), start);
    setVisibleRange ({start, start + length});
}

void AudioThumbnailComponent::zoomInAtSelectedMarker()
{
    if (selectedMarker == 0 || selectedMarker == 1)
        zoomAround ((float)timeToX (selectedMarker == 0 ? startSeconds : endSeconds), true);
}

void AudioThumbnailComponent::zoomOutAtSelectedMarker()
{
    if (selectedMarker == 0 || selectedMarker == 1)
        zoomAround ((float)timeToX (selectedMarker == 0 ? startSeconds : endSeconds), false);
}

void AudioThumbnailComponent::resetZoom()
{
    zoomLevel = 0;
    const auto total = getTotalLength();

    if (total > 0.0)
        setVisibleRange ({0.0, total});
}

void AudioThumbnailComponent::setZoom (double proportion)
{
    const auto total = getTotalLength();

    if (total <= 0.0)
        return;

    if (proportion == 0.0)
    {
        setVisibleRange ({0.0, total});
        return;
    }

    const auto p = juce::jlimit (0.0, 1.0 - minVisibleSeconds, proportion);
    // The view length is the share 1 - p of the file, centred on the current view: a 10 s file
    // with p 0.5 gives 5 s around the old centre. zoomLevel is left as it is.
    const auto length = juce::jmax (total * (1.0 - p), minVisibleSeconds);
    const auto centre = visibleRange.getStart() + visibleRange.getLength() / 2.0;
    setVisibleRange ({centre - length / 2.0, centre + length / 2.0});
}

double AudioThumbnailComponent::timeToX (double seconds) const
{
    const auto length = visibleRange.getLength();

    if (length <= 0.0)
        return 0.0;

    // Linear map from seconds to pixels: view 2..6 s, width 400 and 3 s give 100. Times outside
    // the view map below 0 or beyond the width.
    return (seconds - visibleRange.getStart()) / length * getWidth();
}

//==============================================================================
int AudioThumbnailComponent::getScrollBarHeight() const
{
    return juce::jmin (getHeight(), scrollBarThickness);
}

juce::Rectangle<int> AudioThumbnailComponent::getWaveArea() const
{
    return {0, 0, getWidth(), getHeight() - getScrollBarHeight()};
}

void AudioThumbnailComponent::resized()
{
    grid->setBounds (0, 0, getWidth(), juce::jmax (getHeight() - scrollBarThickness, 0));
    scrollBar.setBounds (0, getHeight() - getScrollBarHeight(), getWidth(), getScrollBarHeight());
    layoutMarkers();
}

void AudioThumbnailComponent::layoutMarkers()
{
    const auto w = getWidth();
    const auto h = getHeight() - getScrollBarHeight();
    // Each marker line is 2 px wide with its centre on the marker's x: view 0..4 s, width 400 and
    // start 1 s give x 100 and a line over pixels 99 and 100.
    const auto sx = juce::roundToInt (timeToX (startSeconds) - 1.0);
    const auto ex = juce::roundToInt (timeToX (endSeconds) - 1.0);

    setRectangle (startLine, {sx, 0, 2, h});
    setRectangle (leftShade, {0, 0, sx + 2, h});
    setRectangle (endLine, {ex, 0, 2, h});
    setRectangle (rightShade, {ex, 0, w - ex, h});

    if (startHandle != nullptr)
        startHandle->setTopLeftPosition (sx - 9, 0);

    if (endHandle != nullptr)
        endHandle->setTopLeftPosition (ex - 9, 0);

    // The grid is fed only once the component has a size, so layout before the first resize does
    // not give it marker positions from a zero width.
    if (w > 0 && h > 0)
        grid->setMarkers (sx, ex);
}

void AudioThumbnailComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (waveColour);

    // Only the area above the scrollbar shows the merged channels of the visible time range, and
    // only once the thumbnail knows a length.
    if (thumbnail->getTotalLength() > 0.0)
        thumbnail->drawMergedChannels (g, getWaveArea(), visibleRange.getStart(), visibleRange.getEnd(), 0,
                                       1.0f);
}

void AudioThumbnailComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == thumbnail.get())
        repaint();
}

//==============================================================================
bool AudioThumbnailComponent::isMarkerTimeVisible (double seconds) const
{
    // Visibility uses the scrollbar's range widened by 1 ms on each side, with the end excluded:
    // with 2..4 s shown, 1.9995 and 4.0005 count as visible and 4.002 does not.
    const auto shown = scrollBar.getCurrentRange();
    const auto from = shown.getStart() - 0.001;
    return from <= seconds && seconds < juce::jmax (shown.getEnd() + 0.001, from);
}

AudioThumbnailComponent::Marker AudioThumbnailComponent::pickMarker (float x, float y) const
{
    const juce::Point<float> position (x, y);
    const auto toStart = position.getDistanceFrom (startLine.getDrawableBounds().getTopLeft());
    const auto toEnd = position.getDistanceFrom (endLine.getDrawableBounds().getTopLeft());

    // Both lines on one pixel: left of them the start marker, at or right of them the end marker.
    if (std::abs (toStart - toEnd) <= 1.1920929e-7f)
        return startLine.getDrawableBounds().getX() > x ? Marker::start : Marker::end;

    const auto startVisible = isMarkerTimeVisible (startSeconds);
    const auto endVisible = isMarkerTimeVisible (endSeconds);

    // The nearer marker wins when its time is in view, otherwise the other one; none comes back
    // only when neither is in view.
    if (toStart < toEnd)
        return startVisible ? Marker::start : (endVisible ? Marker::end : Marker::none);

    return endVisible ? Marker::end : (startVisible ? Marker::start : Marker::none);
}

void AudioThumbnailComponent::highlightMarkers (juce::Point<float> position)
{
    auto marker = Marker::none;
    const auto inside = position.x >= 0.0f && position.x < (float)getWidth() && position.y >= 0.0f &&
                        position.y < (float)(getHeight() - getScrollBarHeight());

    // Outside the wave area, over the scrollbar or while disabled, nothing is highlighted; inside,
    // the nearer visible marker always is.
    if (inside && isEnabled())
        marker = pickMarker (position.x, position.y);

    // The highlighted line comes above the other one (the handles stay above both). Children are
    // reordered only when the order must change: every reorder makes JUCE send a fake mouse move,
    // which would come back here.
    if (marker != Marker::none && startHandle != nullptr)
    {
        auto& line = marker == Marker::start ? startLine : endLine;
        auto& other = marker == Marker::start ? endLine : startLine;

        if (getIndexOfChildComponent (&line) < getIndexOfChildComponent (&other))
            line.toBehind (startHandle.get());
    }

    startLine.setFill (marker == Marker::start ? startColour : startColour.contrasting (0.2f));
    endLine.setFill (marker == Marker::end ? endColour : endColour.contrasting (0.2f));

    if (startHandle != nullptr)
    {
        startHandle->setVisible (marker == Marker::start);
        endHandle->setVisible (marker == Marker::end);
    }
}

void AudioThumbnailComponent::mouseMove (const juce::MouseEvent& e)
{
    highlightMarkers (e.position);
}

void AudioThumbnailComponent::mouseEnter (const juce::MouseEvent& e)
{
    highlightMarkers (e.position);
}

void AudioThumbnailComponent::mouseExit (const juce::MouseEvent& e)
{
    highlightMarkers (e.position);
}

double AudioThumbnailComponent::eventTime (const juce::MouseEvent& e) const
{
    const auto w = getWidth();

    if (w <= 0)
        return visibleRange.getStart();

    // The integer x is clamped to the component, so drags past an edge give the view's start or
    // end; view 2..6 s, width 400 and x 100 give 3 s.
    const auto x = juce::jlimit (0, w, e.x);
    return (double)((float)x / (float)w) * visibleRange.getLength() + visibleRange.getStart();
}

void AudioThumbnailComponent::seekTransport (double seconds)
{
    // Negative times seek to 0. Seconds become samples with the transport's rate, so 1.5 s at
    // 48000 Hz is sample 72000. Nothing happens without a prepared transport.
    if (auto source = transport.lock())
        if (source->isPrepared())
            source->setNextReadPosition ((juce::int64) (juce::jmax (seconds, 0.0) * source->getSampleRate()));
}

void AudioThumbnailComponent::mouseDown (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    const auto t = eventTime (e);
    // The marker is chosen once per gesture. Since pickMarker gives none only when neither marker
    // is in view, a press anywhere in the wave grabs the nearer visible marker, and seeking
    // happens only with both markers scrolled out.
    const auto marker = pickMarker (e.position.x, e.position.y);
    draggingStart = marker == Marker::start;
    draggingEnd = marker == Marker::end;

    // While pressing and dragging, times go out without notification; the committed value follows
    // on mouse up.
    if (draggingStart && onStartChanged)
        onStartChanged (t, juce::dontSendNotification);
    else if (draggingEnd && onEndChanged)
        onEndChanged (t, juce::dontSendNotification);
    else if (marker == Marker::none)
        seekTransport (t);
}

void AudioThumbnailComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    const auto t = eventTime (e);

    if (draggingStart)
    {
        if (onStartChanged)
            onStartChanged (t, juce::dontSendNotification);
    }
    else if (draggingEnd)
    {
        if (onEndChanged)
            onEndChanged (t, juce::dontSendNotification);
    }
    else
    {
        seekTransport (t);
    }
}

void AudioThumbnailComponent::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabled())
    {
        const auto t = eventTime (e);

        if (draggingStart)
        {
            selectedMarker = 0;

            if (onStartChanged)
                onStartChanged (t, juce::sendNotification);
        }
        else if (draggingEnd)
        {
            selectedMarker = 1;

            if (onEndChanged)
                onEndChanged (t, juce::sendNotification);
        }
    }

    draggingStart = draggingEnd = false;
}

void AudioThumbnailComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto total = getTotalLength();

    if (total <= 0.0)
        return;

    if (e.mods.isCtrlDown())
    {
        if (!juce::approximatelyEqual (wheel.deltaY, 0.0f))
        {
            // Small wheel steps add up until they pass wheelZoomStep; then one zoom level is
            // applied around the pointer and the sum starts again from 0.
            wheelAccumulator += wheel.deltaY;

            if (wheelAccumulator > wheelZoomStep)
            {
                wheelAccumulator = 0.0f;
                zoomAround ((float)juce::roundToInt (e.position.x), true);
            }
            else if (wheelAccumulator < -wheelZoomStep)
            {
                wheelAccumulator = 0.0f;
                zoomAround ((float)juce::roundToInt (e.position.x), false);
            }
        }
    }
    else
    {
        // Scrolls along whichever axis moved more, by a tenth of the view per unit of delta: with
        // a 4 s view, a delta of 0.5 moves the start 0.2 s earlier, kept inside the file.
        const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        const auto length = visibleRange.getLength();
        const auto start = juce::jlimit (0.0, juce::jmax (total - length, 0.0),
                                         visibleRange.getStart() - delta * length / 10.0);
        setVisibleRange ({start, start + length});
    }

    repaint();
}

void AudioThumbnailComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (bar == &scrollBar)
        setVisibleRange ({newRangeStart, newRangeStart + visibleRange.getLength()});
}

void AudioThumbnailComponent::timerCallback()
{
    const auto source = transport.lock();
    playCursor.setVisible (!visibleRange.isEmpty() && source != nullptr && source->isPlaying());

    if (source == nullptr)
        return;

    const auto position =
        source->isPrepared() ? (double)source->getNextReadPosition() / source->getSampleRate() : 0.0;
    const auto length = visibleRange.getLength();
    const auto px = length <= 0.0 ? 0.0 : (position - visibleRange.getStart()) / length * getWidth();
    // Drawn 2 px wide and centred like the marker lines: next read sample 96000 at 48000 Hz is 2
    // s, which in view 1..5 s at width 400 gives x 100 and a rectangle starting at 99.
    setRectangle (playCursor, {juce::roundToInt (px - 1.0), 0, 2, getHeight() - getScrollBarHeight()});
}
} // namespace vantor::slot_detail
