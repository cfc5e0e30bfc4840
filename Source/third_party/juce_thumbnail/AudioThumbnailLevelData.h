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

// A copy of JUCE 7.0.5's juce_AudioThumbnail (GPLv3, as the JUCE this program links), kept as
// JUCE wrote it apart from the namespace and one addition: drawMergedChannels, which draws the
// level of all channels as one envelope standing on the bottom edge of the area. It has to sit
// inside the cached window beside drawChannel, which JUCE keeps private.
//
// The level-data reading and storage of the thumbnail, included only by AudioThumbnail.cpp.

#pragma once

#include "third_party/juce_thumbnail/AudioThumbnail.h"

namespace vantor::slot_detail
{
using namespace juce;

// One thumbnail point of one channel: its minimum and maximum on a signed 8-bit scale where 127
// stands for 1.0. A pair whose max is not above its min counts as holding no data, which is how
// ThumbData::getMinMax reports an empty range with (1, 0).
struct AudioThumbnail::MinMaxValue
{
    MinMaxValue() noexcept
    {
        values[0] = 0;
        values[1] = 0;
    }

    inline void set (const int8 newMin, const int8 newMax) noexcept
    {
        values[0] = newMin;
        values[1] = newMax;
    }

    inline int8 getMinValue() const noexcept { return values[0]; }
    inline int8 getMaxValue() const noexcept { return values[1]; }

    // Scales by 127, rounds and clamps to -128..127, so the range -0.4..0.2 becomes -51 (from
    // -50.8) and 25 (from 25.4). The Android branch clamps the input to -1..1 first and truncates
    // toward zero instead of rounding.
    inline void setFloat (Range<float> newRange) noexcept
    {
        // Workaround for an ndk armeabi compiler bug which crashes on signed saturation
#if JUCE_ANDROID
        Range<float> limitedRange (jlimit (-1.0f, 1.0f, newRange.getStart()),
                                   jlimit (-1.0f, 1.0f, newRange.getEnd()));
        values[0] = (int8)(limitedRange.getStart() * 127.0f);
        values[1] = (int8)(limitedRange.getEnd() * 127.0f);
#else
        values[0] = (int8)jlimit (-128, 127, roundToInt (newRange.getStart() * 127.0f));
        values[1] = (int8)jlimit (-128, 127, roundToInt (newRange.getEnd() * 127.0f));
#endif

        // A flat stretch would give equal bounds, which isNonZero reads as empty, so the pair is
        // widened by one step: (0, 0) becomes (0, 1), and (127, 127) becomes (126, 127) because
        // the max cannot rise past 127.
        if (values[0] == values[1])
        {
            if (values[1] == 127)
                values[0]--;
            else
                values[1]++;
        }
    }

    inline bool isNonZero() const noexcept
    {
        return values[1] > values[0];
    }

    // Largest magnitude of either bound, widened to int first so that -128 yields 128; the result
    // lies in 0..128.
    inline int getPeak() const noexcept
    {
        return jmax (std::abs ((int)values[0]), std::abs ((int)values[1]));
    }

    inline void read (InputStream& input)
    {
        input.read (values, 2);
    }
    inline void write (OutputStream& output)
    {
        output.write (values, 2);
    }

private:
    int8 values[2];
};

//==============================================================================
template <typename T>
class AudioBufferReader : public AudioFormatReader
{
public:
    // Lets an in-memory AudioBuffer be read through the AudioFormatReader interface, so its levels
    // come from the same readMaxLevels path as a file's. The buffer is held by pointer, not owned,
    // and its sizes are taken once here, so it must outlive the reader and keep its size.
    AudioBufferReader (const AudioBuffer<T>* bufferIn, double rate)
        : AudioFormatReader (nullptr, "AudioBuffer")
        , buffer (bufferIn)
    {
        sampleRate = rate;
        bitsPerSample = 32;
        lengthInSamples = buffer->getNumSamples();
        numChannels = (unsigned int)buffer->getNumChannels();
        usesFloatingPointData = std::is_floating_point_v<T>;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      int64 startSampleInFile, int numSamples) override
    {
        // Zeroes the part of the request that lies past lengthInSamples, so only the in-range part
        // needs copying below.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);

        // Samples left from the start point, clamped to the request: with 1000 samples, a start of
        // 900 and 256 wanted, 100 are copied; a start at or past the end gives 0 and the call
        // returns with only the clearing done.
        const auto numAvailableSamples = (int)((int64)buffer->getNumSamples() - startSampleInFile);
        const auto numSamplesToCopy = std::clamp (numAvailableSamples, 0, numSamples);

        if (numSamplesToCopy == 0)
            return true;

        for (int i = 0; i < numDestChannels; ++i)
        {
            // Null destination pointers are skipped.
            if (void* targetChannel = destChannels[i])
            {
                const auto dest = DestType (targetChannel) + startOffsetInDestBuffer;

                // Destination channels beyond the buffer's channel count get silence instead of
                // data.
                if (i < buffer->getNumChannels())
                    dest.convertSamples (SourceType (buffer->getReadPointer (i) + startSampleInFile),
                                         numSamplesToCopy);
                else
                    dest.clearSamples (numSamples);
            }
        }

        return true;
    }

private:
    using SourceNumericalType =
        std::conditional_t<std::is_same_v<T, int>, AudioData::Int32,
                           std::conditional_t<std::is_same_v<T, float>, AudioData::Float32, void>>;

    using DestinationNumericalType =
        std::conditional_t<std::is_floating_point_v<T>, AudioData::Float32, AudioData::Int32>;

    using DestType = AudioData::Pointer<DestinationNumericalType, AudioData::LittleEndian,
                                        AudioData::NonInterleaved, AudioData::NonConst>;
    using SourceType = AudioData::Pointer<SourceNumericalType, AudioData::LittleEndian,
                                          AudioData::NonInterleaved, AudioData::Const>;

    const AudioBuffer<T>* buffer;
};

//==============================================================================
class AudioThumbnail::LevelDataSource : public TimeSliceClient
{
public:
    // Supplies level data to its owning AudioThumbnail, from a reader handed over here or from an
    // InputSource it can reopen. While not fully loaded it runs on the cache's time-slice thread,
    // reading one block per call into owner.setLevels, then stores the finished thumbnail in the
    // cache under hashCode. This form has no source, so once its reader is released createReader
    // cannot make another.
    LevelDataSource (AudioThumbnail& thumb, AudioFormatReader* newReader, int64 hash)
        : hashCode (hash)
        , owner (thumb)
        , reader (newReader)
    {
    }

    LevelDataSource (AudioThumbnail& thumb, InputSource* src)
        : hashCode (src->hashCode())
        , owner (thumb)
        , source (src)
    {
    }

    ~LevelDataSource() override { owner.cache.getTimeSliceThread().removeTimeSliceClient (this); }

    enum
    {
        // Milliseconds a fully loaded, reopenable source keeps its reader after its last use
        // before useTimeSlice releases it.
        timeBeforeDeletingReader = 3000
    };

    // samplesFinished lets loading resume after levels that are already known. When the file is
    // empty or nothing is left to read the reader is dropped at once; otherwise the source joins
    // the thread, whose calls to useTimeSlice read the rest.
    void initialise (int64 samplesFinished)
    {
        const ScopedLock sl (readerLock);

        numSamplesFinished = samplesFinished;

        createReader();

        if (reader != nullptr)
        {
            lengthInSamples = reader->lengthInSamples;
            numChannels = reader->numChannels;
            sampleRate = reader->sampleRate;

            if (lengthInSamples <= 0 || isFullyLoaded())
                reader.reset();
            else
                owner.cache.getTimeSliceThread().addTimeSliceClient (this);
        }
    }

    // Reopens a released reader and rejoins the thread so the idle reader is released again later.
    // levels is grown to one entry per channel before readMaxLevels fills it; if no reader can be
    // made, levels is left untouched.
    void getLevels (int64 startSample, int numSamples, Array<Range<float>>& levels)
    {
        const ScopedLock sl (readerLock);

        if (reader == nullptr)
        {
            createReader();

            if (reader != nullptr)
            {
                lastReaderUseTime = Time::getMillisecondCounter();
                owner.cache.getTimeSliceThread().addTimeSliceClient (this);
            }
        }

        if (reader != nullptr)
        {
            if (levels.size() < (int)reader->numChannels)
                levels.insertMultiple (0, {}, (int)reader->numChannels - levels.size());

            reader->readMaxLevels (startSample, numSamples, levels.getRawDataPointer(),
                                   (int)reader->numChannels);

            lastReaderUseTime = Time::getMillisecondCounter();
        }
    }

    void releaseResources()
    {
        const ScopedLock sl (readerLock);
        reader.reset();
    }

    // Returns 0 to be called again at once while blocks remain, 200 ms to wait, also while the
    // reader cannot be opened, and -1 once loaded with nothing to release, which takes the source
    // off the thread.
    int useTimeSlice() override
    {
        if (isFullyLoaded())
        {
            if (reader != nullptr && source != nullptr)
            {
                if (Time::getMillisecondCounter() > lastReaderUseTime + timeBeforeDeletingReader)
                    releaseResources();
                else
                    return 200;
            }

            return -1;
        }

        bool justFinished = false;

        {
            const ScopedLock sl (readerLock);
            createReader();

            if (reader != nullptr)
            {
                if (!readNextBlock())
                    return 0;

                justFinished = true;
            }
        }

        // storeThumb runs once, after readerLock is released, on the call that read the last
        // block.
        if (justFinished)
            owner.cache.storeThumb (owner, hashCode);

        return 200;
    }

    bool isFullyLoaded() const noexcept { return numSamplesFinished >= lengthInSamples; }

    // Truncating division: with 512 samples per thumbnail point, sample 1300 maps to point 2.
    inline int sampleToThumbSample (const int64 originalSample) const noexcept
    {
        return (int)(originalSample / owner.samplesPerThumbSample);
    }

    int64 lengthInSamples = 0, numSamplesFinished = 0;
    double sampleRate = 0;
    unsigned int numChannels = 0;
    int64 hashCode = 0;

private:
    AudioThumbnail& owner;
    std::unique_ptr<InputSource> source;
    std::unique_ptr<AudioFormatReader> reader;
    CriticalSection readerLock;
    std::atomic<uint32> lastReaderUseTime{0};

    void createReader()
    {
        if (reader == nullptr && source != nullptr)
            if (auto* audioFileStream = source->createInputStream())
                reader.reset (owner.formatManagerToUse.createReaderFor (
                    std::unique_ptr<InputStream> (audioFileStream)));
    }

    bool readNextBlock()
    {
        jassert (reader != nullptr);

        if (!isFullyLoaded())
        {
            // At most 256 thumbnail points per call: with 512 samples per point, 131072 done and
            // 300000 in all, numToDo is 131072, covering points 256 to 511.
            auto numToDo =
                (int)jmin (256 * (int64)owner.samplesPerThumbSample, lengthInSamples - numSamplesFinished);

            if (numToDo > 0)
            {
                auto startSample = numSamplesFinished;

                auto firstThumbIndex = sampleToThumbSample (startSample);
                auto lastThumbIndex = sampleToThumbSample (startSample + numToDo);
                auto numThumbSamps = lastThumbIndex - firstThumbIndex;

                // One block holding numThumbSamps values per channel, channel after channel;
                // levels holds each channel's start, the shape setLevels takes.
                HeapBlock<MinMaxValue> levelData ((unsigned int)numThumbSamps * numChannels);
                HeapBlock<MinMaxValue*> levels (numChannels);

                for (int i = 0; i < (int)numChannels; ++i)
                    levels[i] = levelData + i * numThumbSamps;

                HeapBlock<Range<float>> levelsRead (numChannels);

                for (int i = 0; i < numThumbSamps; ++i)
                {
                    reader->readMaxLevels ((firstThumbIndex + i) * owner.samplesPerThumbSample,
                                           owner.samplesPerThumbSample, levelsRead, (int)numChannels);

                    for (int j = 0; j < (int)numChannels; ++j)
                        levels[j][i].setFloat (levelsRead[j]);
                }

                {
                    // readerLock is dropped while the owner takes the new levels, so that update
                    // does not run under it; the lock is held again before numSamplesFinished
                    // moves on.
                    const ScopedUnlock su (readerLock);
                    owner.setLevels (levels, firstThumbIndex, (int)numChannels, numThumbSamps);
                }

                numSamplesFinished += numToDo;
                lastReaderUseTime = Time::getMillisecondCounter();
            }
        }

        return isFullyLoaded();
    }
};

//==============================================================================
class AudioThumbnail::ThumbData
{
public:
    // Holds the thumbnail points of one channel in a growing array, with a cached peak that each
    // write clears.
    ThumbData (int numThumbSamples) { ensureSize (numThumbSamples); }

    inline MinMaxValue* getData (int thumbSampleIndex) noexcept
    {
        jassert (thumbSampleIndex < data.size());
        return data.getRawDataPointer() + thumbSampleIndex;
    }

    int getSize() const noexcept { return data.size(); }

    // Merges the inclusive range startSample..endSample with the end clipped to the last point, so
    // with 10 points, 8..20 scans 8 and 9. A negative start, a start past the end or no points
    // leaves mn above mx, and the result is the empty pair (1, 0).
    void getMinMax (int startSample, int endSample, MinMaxValue& result) const noexcept
    {
        if (startSample >= 0)
        {
            endSample = jmin (endSample, data.size() - 1);

            int8 mx = -128;
            int8 mn = 127;

            while (startSample <= endSample)
            {
                auto& v = data.getReference (startSample);

                if (v.getMinValue() < mn)
                    mn = v.getMinValue();
                if (v.getMaxValue() > mx)
                    mx = v.getMaxValue();

                ++startSample;
            }

            if (mn <= mx)
            {
                result.set (mn, mx);
                return;
            }
        }

        result.set (1, 0);
    }

    // Clears the cached peak, grows the array when the values reach past its end, then copies them
    // in at startIndex.
    void write (const MinMaxValue* values, int startIndex, int numValues)
    {
        resetPeak();

        if (startIndex + numValues > data.size())
            ensureSize (startIndex + numValues);

        auto* dest = getData (startIndex);

        for (int i = 0; i < numValues; ++i)
            dest[i] = values[i];
    }

    void resetPeak() noexcept { peakLevel = -1; }

    // Largest getPeak over all points, cached until the next write; with no points it stays -1 and
    // is rescanned on each call.
    int getPeak() noexcept
    {
        if (peakLevel < 0)
        {
            for (auto& s : data)
            {
                auto peak = s.getPeak();

                if (peak > peakLevel)
                    peakLevel = peak;
            }
        }

        return peakLevel;
    }

private:
    Array<MinMaxValue> data;
    int peakLevel = -1;

    void ensureSize (int thumbSamples)
    {
        auto extraNeeded = thumbSamples - data.size();

        if (extraNeeded > 0)
            data.insertMultiple (-1, MinMaxValue(), extraNeeded);
    }
};

} // namespace vantor::slot_detail
