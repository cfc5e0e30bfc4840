/*
  ==============================================================================

   This file is part of the JUCE library.
   Copyright (c) 2022 - Raw Material Software Limited

   JUCE is an open source library subject to commercial or open-source
   licensing.

   By using JUCE, you agree to the terms of both the JUCE 7 End-User License
   Agreement and JUCE Privacy Policy.

   End User License Agreement: www.juce.com/juce-7-licence
   Privacy Policy: www.juce.com/juce-privacy-policy

   Or: You may also use this code under the terms of the GPL v3 (see
   www.gnu.org/licenses).

   JUCE IS PROVIDED "AS IS" WITHOUT ANY WARRANTY, AND ALL WARRANTIES, WHETHER
   EXPRESSED OR IMPLIED, INCLUDING MERCHANTABILITY AND FITNESS FOR PURPOSE, ARE
   DISCLAIMED.

  ==============================================================================
*/

// Origin, licence and what differs from JUCE: README.md beside this file.

#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace vantor::slot_detail
{
/** The waveform data of an audio file, read on the cache's time-slice thread and drawn scaled.
    Threads: set-up and drawing on the message thread; the level data is filled on the cache's
    thread; every access to the channel data holds the thumbnail's lock. */
class AudioThumbnail : public juce::AudioThumbnailBase
{
public:
    /** What the thumbnail asks of its cache: the thread that reads the levels, and the levels of
        sources read before. The thread must outlive every thumbnail that uses it. */
    class Cache
    {
    public:
        virtual ~Cache() = default;
        virtual juce::TimeSliceThread& getTimeSliceThread() noexcept = 0;
        virtual bool loadThumb (juce::AudioThumbnailBase& thumb, juce::int64 hashCode) = 0;
        virtual void storeThumb (const juce::AudioThumbnailBase& thumb, juce::int64 hashCode) = 0;
    };

    AudioThumbnail (int sourceSamplesPerThumbnailSample, juce::AudioFormatManager& formatManagerToUse,
                    Cache& cacheToUse);
    ~AudioThumbnail() override;

    void clear() override;
    bool setSource (juce::InputSource* newSource) override;
    void setReader (juce::AudioFormatReader* newReader, juce::int64 hashCode) override;
    void setSource (const juce::AudioBuffer<float>* newSource, double sampleRate, juce::int64 hashCode);
    void setSource (const juce::AudioBuffer<int>* newSource, double sampleRate, juce::int64 hashCode);
    void reset (int numChannels, double sampleRate, juce::int64 totalSamplesInSource = 0) override;
    void addBlock (juce::int64 sampleNumberInSource, const juce::AudioBuffer<float>& newData,
                   int startOffsetInBuffer, int numSamples) override;
    bool loadFrom (juce::InputStream& input) override;
    void saveTo (juce::OutputStream& output) const override;
    int getNumChannels() const noexcept override;
    double getTotalLength() const noexcept override;

    void drawChannel (juce::Graphics& g, const juce::Rectangle<int>& area, double startTimeSeconds,
                      double endTimeSeconds, int channelNum, float verticalZoomFactor) override;
    void drawChannels (juce::Graphics& g, const juce::Rectangle<int>& area, double startTimeSeconds,
                       double endTimeSeconds, float verticalZoomFactor) override;

    /** All channels as one envelope standing on the bottom edge of the area: each column is as
        high as the average of the channels' peak-to-peak extents (a silent channel counts as
        zero). channelNum is ignored. */
    void drawMergedChannels (juce::Graphics& g, const juce::Rectangle<int>& area, double startTimeSeconds,
                             double endTimeSeconds, int channelNum, float verticalZoomFactor);

    bool isFullyLoaded() const noexcept override;
    double getProportionComplete() const noexcept;
    juce::int64 getNumSamplesFinished() const noexcept override;
    float getApproximatePeak() const override;
    void getApproximateMinMax (double startTime, double endTime, int channelIndex, float& minValue,
                               float& maxValue) const noexcept override;
    juce::int64 getHashCode() const override;

private:
    juce::AudioFormatManager& formatManagerToUse;
    Cache& cache;

    class LevelDataSource;
    struct MinMaxValue;
    class ThumbData;
    class CachedWindow;

    std::unique_ptr<LevelDataSource> source;
    std::unique_ptr<CachedWindow> window;
    juce::OwnedArray<ThumbData> channels;

    juce::int32 samplesPerThumbSample = 0;
    juce::int64 totalSamples{0};
    juce::int64 numSamplesFinished = 0;
    juce::int32 numChannels = 0;
    double sampleRate = 0;
    juce::CriticalSection lock;

    void clearChannelData();
    bool setDataSource (LevelDataSource* newSource);
    void setLevels (const MinMaxValue* const* values, int thumbIndex, int numChans, int numValues);
    void createChannels (int length);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioThumbnail)
};
} // namespace vantor::slot_detail
