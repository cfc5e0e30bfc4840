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

#include "third_party/juce_thumbnail/AudioThumbnail.h"

namespace vantor::slot_detail
{
using namespace juce;

// One channel's minimum and maximum over one thumb sample, kept as two signed bytes: −1..1 scaled
// by 127. An entry whose maximum is not above its minimum holds no data: the default (0, 0) and
// the (1, 0) that getMinMax returns are both empty.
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

    // Rounds and clamps each end: (0.2, 0.4) becomes (25, 51), and 1.5 becomes 191, clamped to
    // 127.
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

        // Equal ends are pulled one step apart, so a read block always draws: silence (0, 0)
        // becomes (0, 1), and full scale (127, 127) becomes (126, 127).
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

    // The larger magnitude of the two ends: (−100, 40) gives 100.
    inline int getPeak() const noexcept
    {
        return jmax (std::abs ((int)values[0]), std::abs ((int)values[1]));
    }

    // Two raw bytes, minimum then maximum; this pair is the per-channel record of the format that
    // loadFrom and saveTo use.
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
    // Presents an in-memory buffer as an AudioFormatReader, so that buffers take the same
    // LevelDataSource path as files. Only the pointer is kept, so the buffer must stay alive while
    // the reader is used.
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
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);

        // Negative once the start lies past the buffer's end, so it is clamped to 0. A 1000-sample
        // buffer read from sample 900 for 256 samples copies 100.
        const auto numAvailableSamples = (int)((int64)buffer->getNumSamples() - startSampleInFile);
        const auto numSamplesToCopy = std::clamp (numAvailableSamples, 0, numSamples);

        if (numSamplesToCopy == 0)
            return true;

        for (int i = 0; i < numDestChannels; ++i)
        {
            // Null destination channels are skipped; destination channels beyond the buffer's
            // count are cleared instead.
            if (void* targetChannel = destChannels[i])
            {
                const auto dest = DestType (targetChannel) + startOffsetInDestBuffer;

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
    // Takes ownership of the reader. With no InputSource, createReader can never rebuild this
    // reader, so useTimeSlice never releases it.
    LevelDataSource (AudioThumbnail& thumb, AudioFormatReader* newReader, int64 hash)
        : hashCode (hash)
        , owner (thumb)
        , reader (newReader)
    {
    }

    // The hash comes from the source; the reader is opened lazily by createReader.
    LevelDataSource (AudioThumbnail& thumb, InputSource* src)
        : hashCode (src->hashCode())
        , owner (thumb)
        , source (src)
    {
    }

    // Unregistering here means the time-slice thread never calls back into a deleted client.
    ~LevelDataSource() override { owner.cache.getTimeSliceThread().removeTimeSliceClient (this); }

    enum
    {
        // Milliseconds a source-backed reader may sit unused after loading before useTimeSlice
        // releases it.
        timeBeforeDeletingReader = 3000
    };

    // Under readerLock, it takes length, channels and rate from the reader. An empty or already
    // finished source drops its reader and needs no background work; any other source joins the
    // time-slice thread and fills in block by block.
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

    // Exact levels for a span of source samples, used by CachedWindow when a pixel covers less
    // than one thumb sample. It reopens a released reader and registers again, so that the reader
    // can be released later once it is idle.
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
            // Pads at the front with empty ranges until there is one range per channel.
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

    // The return value paces the thread: 200 asks for the next call in 200 ms, 0 asks for one at
    // once, and a negative value ends the calls. After loading, a source-backed reader is kept
    // while getLevels used it within the last 3 s, and is then released.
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
            // Reopens a reader that releaseResources dropped, as long as there is a source to open
            // it from.
            createReader();

            if (reader != nullptr)
            {
                // More blocks remain: asks to be called again at once.
                if (!readNextBlock())
                    return 0;

                justFinished = true;
            }
        }

        // The cache is told outside readerLock, once the last block is in.
        if (justFinished)
            owner.cache.storeThumb (owner, hashCode);

        return 200;
    }

    bool isFullyLoaded() const noexcept { return numSamplesFinished >= lengthInSamples; }

    // Integer division: with 512 samples per thumb sample, source sample 1300 falls in thumb
    // sample 2.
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
    // Guards reader between the message thread (getLevels, releaseResources) and the time-slice
    // thread (useTimeSlice).
    CriticalSection readerLock;
    // Atomic, since both threads write it and useTimeSlice reads it outside readerLock.
    std::atomic<uint32> lastReaderUseTime{0};

    // Only a source-backed object can open a reader; the stream passes to the format manager, and
    // when no format reads it, reader stays null.
    void createReader()
    {
        if (reader == nullptr && source != nullptr)
            if (auto* audioFileStream = source->createInputStream())
                reader.reset (owner.formatManagerToUse.createReaderFor (
                    std::unique_ptr<InputStream> (audioFileStream)));
    }

    // Reads up to 256 thumb samples per call. With 512 samples per thumb sample, 200000 samples in
    // all and none done, numToDo = min(131072, 200000) = 131072, which covers thumb indices 0 to
    // 256: 256 values per channel.
    bool readNextBlock()
    {
        jassert (reader != nullptr);

        if (!isFullyLoaded())
        {
            auto numToDo =
                (int)jmin (256 * (int64)owner.samplesPerThumbSample, lengthInSamples - numSamplesFinished);

            if (numToDo > 0)
            {
                auto startSample = numSamplesFinished;

                auto firstThumbIndex = sampleToThumbSample (startSample);
                auto lastThumbIndex = sampleToThumbSample (startSample + numToDo);
                auto numThumbSamps = lastThumbIndex - firstThumbIndex;

                // One block, channel-major: channel i's values start at i × numThumbSamps.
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
                    // readerLock is released while setLevels takes the thumbnail's lock. Drawing
                    // holds that lock and may then call getLevels, which takes readerLock, so
                    // holding both here in the opposite order could deadlock.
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
    // One channel's MinMaxValues, one per thumb sample, grown on demand.
    ThumbData (int numThumbSamples) { ensureSize (numThumbSamples); }

    inline MinMaxValue* getData (int thumbSampleIndex) noexcept
    {
        // Only asserted: a release build does not check the index.
        jassert (thumbSampleIndex < data.size());
        return data.getRawDataPointer() + thumbSampleIndex;
    }

    int getSize() const noexcept { return data.size(); }

    // Merges an inclusive range of thumb samples, with its end clamped to the last one. (−10, 20)
    // and (−30, 5) give (−30, 20). A negative start or an empty range gives (1, 0), which draws
    // nothing.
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

    void write (const MinMaxValue* values, int startIndex, int numValues)
    {
        // New data makes the cached peak stale.
        resetPeak();

        // A write past the end grows the array first, so writes may arrive beyond the size the
        // thumbnail was created with.
        if (startIndex + numValues > data.size())
            ensureSize (startIndex + numValues);

        auto* dest = getData (startIndex);

        for (int i = 0; i < numValues; ++i)
            dest[i] = values[i];
    }

    // −1 marks the peak as not yet computed.
    void resetPeak() noexcept { peakLevel = -1; }

    // Recomputed lazily over all entries only after a write or reset; otherwise the stored value
    // is returned.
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

    // Appends empty entries; it never shrinks.
    void ensureSize (int thumbSamples)
    {
        auto extraNeeded = thumbSamples - data.size();

        if (extraNeeded > 0)
            data.insertMultiple (-1, MinMaxValue(), extraNeeded);
    }
};

//==============================================================================
class AudioThumbnail::CachedWindow
{
public:
    // Caches one MinMaxValue per pixel column and channel for the last area and time span drawn,
    // so that repaints of an unchanged view skip the data. The entries are channel-major,
    // numSamplesCached per channel.
    CachedWindow() {}

    void invalidate() { cacheNeedsRefilling = true; }

    void drawChannel (Graphics& g, const Rectangle<int>& area, const double startTime, const double endTime,
                      const int channelNum, const float verticalZoomFactor, const double rate,
                      const int numChans, const int sampsPerThumbSample, LevelDataSource* levelData,
                      const OwnedArray<ThumbData>& chans)
    {
        if (refillCache (area.getWidth(), startTime, endTime, rate, numChans, sampsPerThumbSample, levelData,
                         chans) &&
            isPositiveAndBelow (channelNum, numChannelsCached))
        {
            // Drawing is limited to the clip and to the columns actually cached.
            auto clip =
                g.getClipBounds().getIntersection (area.withWidth (jmin (numSamplesCached, area.getWidth())));

            if (!clip.isEmpty())
            {
                auto topY = (float)area.getY();
                auto bottomY = (float)area.getBottom();
                auto midY = (topY + bottomY) * 0.5f;
                // The 256 byte steps span the area's height. At 100 px and a zoom of 1 that is
                // 0.39 px per step, so a maximum of 127 reaches 49.6 px above the middle.
                auto vscale = verticalZoomFactor * (bottomY - topY) / 256.0f;

                // The cache index counts from the area's left edge, not from the clip's.
                auto* cacheData = getData (channelNum, clip.getX() - area.getX());

                RectangleList<float> waveform;
                waveform.ensureStorageAllocated (clip.getWidth());

                auto x = (float)clip.getX();

                for (int w = clip.getWidth(); --w >= 0;)
                {
                    if (cacheData->isNonZero())
                    {
                        // The 0.3 px added on each side keeps a thin span covering its pixel, and
                        // the clamps keep it inside the area.
                        auto top = jmax (midY - cacheData->getMaxValue() * vscale - 0.3f, topY);
                        auto bottom = jmin (midY - cacheData->getMinValue() * vscale + 0.3f, bottomY);

                        waveform.addWithoutMerging (Rectangle<float> (x, top, 1.0f, bottom - top));
                    }

                    x += 1.0f;
                    ++cacheData;
                }

                g.fillRectList (waveform);
            }
        }
    }

    // Our addition: every column stands on the bottom edge, as high as the average over all
    // channels of each channel's peak-to-peak extent (a silent channel adds nothing but still
    // counts in the average), so a stereo file with one silent side shows at half height.
    void drawMergedChannels (Graphics& g, const Rectangle<int>& area, const double startTime,
                             const double endTime, const float verticalZoomFactor, const double rate,
                             const int numChans, const int sampsPerThumbSample, LevelDataSource* levelData,
                             const OwnedArray<ThumbData>& chans)
    {
        if (!refillCache (area.getWidth(), startTime, endTime, rate, numChans, sampsPerThumbSample, levelData,
                          chans) ||
            numChannelsCached <= 0)
            return;

        auto clip =
            g.getClipBounds().getIntersection (area.withWidth (jmin (numSamplesCached, area.getWidth())));

        if (clip.isEmpty())
            return;

        auto topY = (float)area.getY();
        auto bottomY = (float)area.getBottom();
        auto midY = (topY + bottomY) * 0.5f;
        auto vscale = verticalZoomFactor * (bottomY - topY) / 256.0f;
        // Channels without data still count in the average. Over 100 px with one channel at (−64,
        // 64) and one empty: sumTop = 24.7 and sumBottom = 75.3, so the column is 75.3/2 − 24.7/2
        // = 25.3 px high, half of the 50.6 px that one full channel draws.
        auto channelCount = (float)numChannelsCached;

        RectangleList<float> waveform;
        waveform.ensureStorageAllocated (clip.getWidth());

        for (int x = clip.getX(); x < clip.getRight(); ++x)
        {
            float sumTop = 0.0f, sumBottom = 0.0f;

            for (int chan = 0; chan < numChannelsCached; ++chan)
            {
                auto* value = getData (chan, x - area.getX());

                if (value->getMaxValue() > value->getMinValue())
                {
                    sumTop += jmax (topY, midY - value->getMaxValue() * vscale - 0.3f);
                    sumBottom += jmin (bottomY, midY - value->getMinValue() * vscale + 0.3f);
                }
            }

            auto height = sumBottom / channelCount - sumTop / channelCount;

            if (height > 0.0f)
                waveform.addWithoutMerging (Rectangle<float> ((float)x, bottomY - height, 1.0f, height));
        }

        g.fillRectList (waveform);
    }

private:
    Array<MinMaxValue> data;
    double cachedStart = 0, cachedTimePerPixel = 0;
    int numChannelsCached = 0, numSamplesCached = 0;
    bool cacheNeedsRefilling = true;

    // Fills the cache for the given width and time span; it answers false, and stays invalid, when
    // the width, the span or the rate is not positive.
    bool refillCache (int numSamples, double startTime, double endTime, double rate, int numChans,
                      int sampsPerThumbSample, LevelDataSource* levelData, const OwnedArray<ThumbData>& chans)
    {
        auto timePerPixel = (endTime - startTime) / numSamples;

        if (numSamples <= 0 || timePerPixel <= 0.0 || rate <= 0)
        {
            invalidate();
            return false;
        }

        // The same view as last time, and nothing written since, reuses the cache as it stands.
        if (numSamples == numSamplesCached && numChannelsCached == numChans && startTime == cachedStart &&
            timePerPixel == cachedTimePerPixel && !cacheNeedsRefilling)
        {
            return !cacheNeedsRefilling;
        }

        numSamplesCached = numSamples;
        numChannelsCached = numChans;
        cachedStart = startTime;
        cachedTimePerPixel = timePerPixel;
        cacheNeedsRefilling = false;

        ensureSize (numSamples);

        // Chooses the source when one pixel spans no more source samples than one thumb sample
        // holds. At 44100 Hz, 1 s over 1000 px is 44.1 samples per pixel, at most 512, so the
        // source is read; 60 s over 1000 px is 2646 samples per pixel, so the thumb data is used.
        if (timePerPixel * rate <= sampsPerThumbSample && levelData != nullptr)
        {
            auto sample = roundToInt (startTime * rate);
            Array<Range<float>> levels;

            int i;
            for (i = 0; i < numSamples; ++i)
            {
                auto nextSample = roundToInt ((startTime + timePerPixel) * rate);

                if (sample >= 0)
                {
                    // Columns past the source's end get empty entries, which draw nothing.
                    if (sample >= levelData->lengthInSamples)
                    {
                        for (int chan = 0; chan < numChannelsCached; ++chan)
                            *getData (chan, i) = MinMaxValue();
                    }
                    else
                    {
                        // Asks for at least one sample, even when rounding makes a pixel span
                        // none.
                        levelData->getLevels (sample, jmax (1, nextSample - sample), levels);

                        // Only the channels the reader delivered are filled.
                        auto totalChans = jmin (levels.size(), numChannelsCached);

                        for (int chan = 0; chan < totalChans; ++chan)
                            getData (chan, i)->setFloat (levels.getReference (chan));
                    }
                }

                startTime += timePerPixel;
                sample = nextSample;
            }

            numSamplesCached = i;
        }
        else
        {
            jassert (chans.size() == numChannelsCached);

            for (int channelNum = 0; channelNum < numChannelsCached; ++channelNum)
            {
                ThumbData* channelData = chans.getUnchecked (channelNum);
                MinMaxValue* cacheData = getData (channelNum, 0);

                // Converts seconds to thumb indices: 44100 Hz with 512 samples per thumb sample
                // gives about 86.13 thumb samples per second.
                auto timeToThumbSampleFactor = rate / (double)sampsPerThumbSample;

                startTime = cachedStart;
                auto sample = roundToInt (startTime * timeToThumbSampleFactor);

                for (int i = numSamples; --i >= 0;)
                {
                    auto nextSample = roundToInt ((startTime + timePerPixel) * timeToThumbSampleFactor);

                    // getMinMax includes nextSample, so neighbouring columns share their boundary
                    // thumb sample.
                    channelData->getMinMax (sample, nextSample, *cacheData);

                    ++cacheData;
                    startTime += timePerPixel;
                    sample = nextSample;
                }
            }
        }

        return true;
    }

    // Channel-major: channel c's column i sits at c × numSamplesCached + i.
    MinMaxValue* getData (const int channelNum, const int cacheIndex) noexcept
    {
        jassert (isPositiveAndBelow (channelNum, numChannelsCached) &&
                 isPositiveAndBelow (cacheIndex, data.size()));

        return data.getRawDataPointer() + channelNum * numSamplesCached + cacheIndex;
    }

    void ensureSize (const int numSamples)
    {
        // Grows only, so a narrower refill reuses the larger block.
        auto itemsRequired = numSamples * numChannelsCached;

        if (data.size() < itemsRequired)
            data.insertMultiple (-1, MinMaxValue(), itemsRequired - data.size());
    }
};

//==============================================================================
AudioThumbnail::AudioThumbnail (const int originalSamplesPerThumbnailSample,
                                AudioFormatManager& formatManager, Cache& cacheToUse)
    : formatManagerToUse (formatManager)
    , cache (cacheToUse)
    , window (new CachedWindow())
    , samplesPerThumbSample (originalSamplesPerThumbnailSample)
{
}

AudioThumbnail::~AudioThumbnail()
{
    clear();
}

// The source goes before lock is taken. Its destructor unregisters it from the time-slice thread,
// whose readNextBlock may itself be waiting in setLevels for that lock.
void AudioThumbnail::clear()
{
    source.reset();
    const ScopedLock sl (lock);
    clearChannelData();
}

// Callers hold lock. Listeners get a change message, so a cleared thumbnail repaints empty.
void AudioThumbnail::clearChannelData()
{
    window->invalidate();
    channels.clear();
    totalSamples = numSamplesFinished = 0;
    numChannels = 0;
    sampleRate = 0;

    sendChangeMessage();
}

// Prepares empty channels for data pushed through addBlock: 100000 samples at 512 per thumb sample
// give 1 + 195 = 196 entries per channel.
void AudioThumbnail::reset (int newNumChannels, double newSampleRate, int64 totalSamplesInSource)
{
    clear();

    const ScopedLock sl (lock);
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    totalSamples = totalSamplesInSource;

    createChannels (1 + (int)(totalSamplesInSource / samplesPerThumbSample));
}

// Only adds the channels still missing; existing ones keep their data and size.
void AudioThumbnail::createChannels (const int length)
{
    while (channels.size() < numChannels)
        channels.add (new ThumbData (length));
}

//==============================================================================
bool AudioThumbnail::loadFrom (InputStream& rawInput)
{
    BufferedInputStream input (rawInput, 4096);

    // Anything without the four-byte "jatm" tag is refused before any state changes.
    if (input.readByte() != 'j' || input.readByte() != 'a' || input.readByte() != 't' ||
        input.readByte() != 'm')
        return false;

    const ScopedLock sl (lock);
    clearChannelData();

    // The file's resolution replaces the one given to the constructor.
    samplesPerThumbSample = input.readInt();
    totalSamples = input.readInt64(); // Total number of source samples.
    numSamplesFinished =
        input.readInt64(); // Number of valid source samples that have been read into the thumbnail.
    int32 numThumbnailSamples = input.readInt(); // Number of samples in the thumbnail data.
    numChannels = input.readInt();               // Number of audio channels.
    sampleRate = input.readInt();                // Source sample rate.
    input.skipNextBytes (16);                    // (reserved)

    createChannels (numThumbnailSamples);

    // Entries are interleaved: for each thumb sample, every channel's two bytes in turn, as saveTo
    // writes them.
    for (int i = 0; i < numThumbnailSamples; ++i)
        for (int chan = 0; chan < numChannels; ++chan)
            channels.getUnchecked (chan)->getData (i)->read (input);

    return true;
}

void AudioThumbnail::saveTo (OutputStream& output) const
{
    const ScopedLock sl (lock);

    // The entry count comes from the first channel alone.
    const int numThumbnailSamples = channels.size() == 0 ? 0 : channels.getUnchecked (0)->getSize();

    output.write ("jatm", 4);
    output.writeInt (samplesPerThumbSample);
    output.writeInt64 (totalSamples);
    output.writeInt64 (numSamplesFinished);
    output.writeInt (numThumbnailSamples);
    output.writeInt (numChannels);
    // The rate is stored as a whole number, so any fraction is lost.
    output.writeInt ((int)sampleRate);
    // Two zero int64s fill the 16 reserved bytes that loadFrom skips.
    output.writeInt64 (0);
    output.writeInt64 (0);

    for (int i = 0; i < numThumbnailSamples; ++i)
        for (int chan = 0; chan < numChannels; ++chan)
            channels.getUnchecked (chan)->getData (i)->write (output);
}

//==============================================================================
bool AudioThumbnail::setDataSource (LevelDataSource* newSource)
{
    // Takes ownership of newSource on every path.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    numSamplesFinished = 0;
    // Success means a rate and a length are known afterwards.
    auto wasSuccessful = [&] { return sampleRate > 0 && totalSamples > 0; };

    // A fully loaded cache entry, which loadThumb writes into this object, saves reading the audio
    // again.
    if (cache.loadThumb (*this, newSource->hashCode) && isFullyLoaded())
    {
        source.reset (newSource); // (make sure this isn't done before loadThumb is called)

        // The source is told the loaded facts, so it counts as finished and useTimeSlice never
        // reads anything.
        source->lengthInSamples = totalSamples;
        source->sampleRate = sampleRate;
        source->numChannels = (unsigned int)numChannels;
        source->numSamplesFinished = numSamplesFinished;

        return wasSuccessful();
    }

    source.reset (newSource);

    const ScopedLock sl (lock);
    // initialise may register the source with the time-slice thread, which then feeds setLevels
    // block by block.
    source->initialise (numSamplesFinished);

    totalSamples = source->lengthInSamples;
    sampleRate = source->sampleRate;
    numChannels = (int32)source->numChannels;

    createChannels (1 + (int)(totalSamples / samplesPerThumbSample));

    return wasSuccessful();
}

bool AudioThumbnail::setSource (InputSource* const newSource)
{
    clear();

    // Clearing happens even for a null source, which then answers false.
    return newSource != nullptr && setDataSource (new LevelDataSource (*this, newSource));
}

void AudioThumbnail::setReader (AudioFormatReader* newReader, int64 hash)
{
    clear();

    // The new LevelDataSource owns the reader; a null reader just leaves the thumbnail cleared.
    if (newReader != nullptr)
        setDataSource (new LevelDataSource (*this, newReader, hash));
}

void AudioThumbnail::setSource (const AudioBuffer<float>* newSource, double rate, int64 hash)
{
    // The hash is the caller's cache key for this buffer; the rate becomes the reader's sample
    // rate.
    setReader (new AudioBufferReader<float> (newSource, rate), hash);
}

void AudioThumbnail::setSource (const AudioBuffer<int>* newSource, double rate, int64 hash)
{
    setReader (new AudioBufferReader<int> (newSource, rate), hash);
}

int64 AudioThumbnail::getHashCode() const
{
    // 0 while no source is set.
    return source == nullptr ? 0 : source->hashCode;
}

// The last index rounds up, so a partial final block still gets a value. With 512 samples per
// thumb sample, samples 1000 to 2999 give first = 1 and last = 3511 / 512 = 6: five entries.
void AudioThumbnail::addBlock (int64 startSample, const AudioBuffer<float>& incoming, int startOffsetInBuffer,
                               int numSamples)
{
    jassert (startSample >= 0 && startOffsetInBuffer >= 0 &&
             startOffsetInBuffer + numSamples <= incoming.getNumSamples());

    auto firstThumbIndex = (int)(startSample / samplesPerThumbSample);
    auto lastThumbIndex =
        (int)((startSample + numSamples + (samplesPerThumbSample - 1)) / samplesPerThumbSample);
    auto numToDo = lastThumbIndex - firstThumbIndex;

    if (numToDo > 0)
    {
        // Only the channels both the thumbnail and the buffer have are written.
        auto numChans = jmin (channels.size(), incoming.getNumChannels());

        const HeapBlock<MinMaxValue> thumbData (numToDo * numChans);
        const HeapBlock<MinMaxValue*> thumbChannels (numChans);

        for (int chan = 0; chan < numChans; ++chan)
        {
            auto* sourceData = incoming.getReadPointer (chan, startOffsetInBuffer);
            auto* dest = thumbData + numToDo * chan;
            thumbChannels[chan] = dest;

            for (int i = 0; i < numToDo; ++i)
            {
                // The jmin shortens the last group to the samples actually given.
                auto start = i * samplesPerThumbSample;
                dest[i].setFloat (FloatVectorOperations::findMinAndMax (
                    sourceData + start, jmin (samplesPerThumbSample, numSamples - start)));
            }
        }

        setLevels (thumbChannels, firstThumbIndex, numChans, numToDo);
    }
}

// numSamplesFinished advances only when the written run touches or overlaps it. With 512 samples
// per thumb sample and 1024 finished, writing entries 2 to 4 (1024 to 2560) moves it to 2560,
// while writing entries 5 to 6 leaves it at 1024.
void AudioThumbnail::setLevels (const MinMaxValue* const* values, int thumbIndex, int numChans, int numValues)
{
    const ScopedLock sl (lock);

    for (int i = jmin (numChans, channels.size()); --i >= 0;)
        channels.getUnchecked (i)->write (values[i], thumbIndex, numValues);

    auto start = thumbIndex * (int64)samplesPerThumbSample;
    auto end = (thumbIndex + numValues) * (int64)samplesPerThumbSample;

    if (numSamplesFinished >= start && end > numSamplesFinished)
        numSamplesFinished = end;

    // The length never falls below what has been written.
    totalSamples = jmax (numSamplesFinished, totalSamples);
    // The window's cache is stale and listeners should repaint.
    window->invalidate();
    sendChangeMessage();
}

//==============================================================================
int AudioThumbnail::getNumChannels() const noexcept
{
    const ScopedLock sl (lock);
    return numChannels;
}

double AudioThumbnail::getTotalLength() const noexcept
{
    const ScopedLock sl (lock);
    return sampleRate > 0 ? ((double)totalSamples / sampleRate) : 0.0;
}

bool AudioThumbnail::isFullyLoaded() const noexcept
{
    const ScopedLock sl (lock);
    // Counts as loaded within one thumb sample of the end: 100000 samples at 512 per thumb sample
    // need at least 99488 finished.
    return numSamplesFinished >= totalSamples - samplesPerThumbSample;
}

double AudioThumbnail::getProportionComplete() const noexcept
{
    const ScopedLock sl (lock);
    // The jmax keeps an empty thumbnail from dividing by zero.
    return jlimit (0.0, 1.0, (double)numSamplesFinished / (double)jmax ((int64)1, totalSamples));
}

int64 AudioThumbnail::getNumSamplesFinished() const noexcept
{
    const ScopedLock sl (lock);
    return numSamplesFinished;
}

float AudioThumbnail::getApproximatePeak() const
{
    const ScopedLock sl (lock);
    int peak = 0;

    for (auto* c : channels)
        peak = jmax (peak, c->getPeak());

    // 127 maps to 1.0.
    return (float)jlimit (0, 127, peak) / 127.0f;
}

void AudioThumbnail::getApproximateMinMax (double startTime, double endTime, int channelIndex,
                                           float& minValue, float& maxValue) const noexcept
{
    const ScopedLock sl (lock);
    MinMaxValue result;
    // An index out of range gives null, and then both results are 0.
    auto* data = channels[channelIndex];

    if (data != nullptr && sampleRate > 0)
    {
        // The first index rounds down and the last rounds up, so the span covers the whole time
        // range.
        auto firstThumbIndex = (int)((startTime * sampleRate) / samplesPerThumbSample);
        auto lastThumbIndex =
            (int)(((endTime * sampleRate) + samplesPerThumbSample - 1) / samplesPerThumbSample);

        data->getMinMax (jmax (0, firstThumbIndex), lastThumbIndex, result);
    }

    // Divided by 128, so −128 gives −1.0 and 127 gives about 0.992.
    minValue = result.getMinValue() / 128.0f;
    maxValue = result.getMaxValue() / 128.0f;
}

void AudioThumbnail::drawChannel (Graphics& g, const Rectangle<int>& area, double startTime, double endTime,
                                  int channelNum, float verticalZoomFactor)
{
    const ScopedLock sl (lock);

    // The source goes along so that the window can read exact levels when zoomed in.
    window->drawChannel (g, area, startTime, endTime, channelNum, verticalZoomFactor, sampleRate, numChannels,
                         samplesPerThumbSample, source.get(), channels);
}

void AudioThumbnail::drawMergedChannels (Graphics& g, const Rectangle<int>& area, double startTime,
                                         double endTime, int /*channelNum*/, float verticalZoomFactor)
{
    const ScopedLock sl (lock);

    window->drawMergedChannels (g, area, startTime, endTime, verticalZoomFactor, sampleRate, numChannels,
                                samplesPerThumbSample, source.get(), channels);
}

void AudioThumbnail::drawChannels (Graphics& g, const Rectangle<int>& area, double startTimeSeconds,
                                   double endTimeSeconds, float verticalZoomFactor)
{
    // Splits the area into one strip per channel with integer division: 100 px for 3 channels
    // gives edges 0, 33, 66 and 100, so strips of 33, 33 and 34 px.
    for (int i = 0; i < numChannels; ++i)
    {
        auto y1 = roundToInt ((i * area.getHeight()) / numChannels);
        auto y2 = roundToInt (((i + 1) * area.getHeight()) / numChannels);

        drawChannel (g, {area.getX(), area.getY() + y1, area.getWidth(), y2 - y1}, startTimeSeconds,
                     endTimeSeconds, i, verticalZoomFactor);
    }
}

} // namespace vantor::slot_detail
