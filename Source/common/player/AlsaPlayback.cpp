/*
  ==============================================================================

   This file is part of the JUCE library.
   Copyright (c) 2022 - Raw Material Software Limited

   JUCE is an open source library subject to commercial or open-source
   licensing.

   The code included in this file is provided under the terms of the ISC license
   http://www.isc.org/downloads/software-support-policy/isc-license. Permission
   To use, copy, modify, and/or distribute this software for any purpose with or
   without fee is hereby granted provided that the above copyright notice and
   this permission notice appear in all copies.

   JUCE IS PROVIDED "AS IS" WITHOUT ANY WARRANTY, AND ALL WARRANTIES, WHETHER
   EXPRESSED OR IMPLIED, INCLUDING MERCHANTABILITY AND FITNESS FOR PURPOSE, ARE
   DISCLAIMED.

  ==============================================================================
*/

// A copy of JUCE 7.0.5's ALSA device (juce_audio_devices/native/juce_linux_ALSA.cpp), under the
// ISC licence above, kept as JUCE wrote it (laid out by the program's .clang-format) apart from:
// - playback only: no input device, no "ALSA HW" type of sound cards; the type lists ALSA's PCM
//   devices as JUCE's "ALSA" type does;
// - the buffer holds alsaPlaybackBufferMs rather than 4 periods (setParameters);
// - the PCM is opened non-blocking, and the thread waits for room in it in short slices between
//   looks at threadShouldExit (writeBlock), so that no write ever blocks without bound;
// - open() takes a thread still running but not yet called back after 5 s for late, not failed;
// - close() ends the thread without a deadline (stopThread (-1)) instead of closing the PCM under
//   it after 400 ms and killing it after 6 s;
// - the xrun count is atomic, for the message thread to read while the device runs;
// - the namespace, JUCE's logging macros left out, and the list of sample rates to try copied in
//   from JUCE's module-private SampleRateHelpers.

#include "common/player/AlsaPlayback.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace common::player
{
namespace
{
using namespace juce;

// How long the device's thread waits for room in the PCM before it looks again at whether it
// should end: the longest a close waits for it, beside the block it may be rendering.
constexpr int alsaPlaybackWaitSliceMs = 50;

// How much the PCM's buffer holds: more than the thread waits for the CPU on a busy machine, and
// little enough that a press is heard at once (the blocks queued before it play first).
constexpr double alsaPlaybackBufferMs = 200.0;

// JUCE's SampleRateHelpers::getAllSampleRates (juce_SampleRateHelpers.cpp), which is private to
// its module: 8000, 11025 and 12000 Hz and their doublings up to 768 kHz, in order.
const std::vector<double>& getAllAlsaPlaybackSampleRates()
{
    static auto sampleRates = []
    {
        std::vector<double> result;
        constexpr double baseRates[] = {8000.0, 11025.0, 12000.0};
        constexpr double maxRate = 768000.0;

        for (auto rate : baseRates)
            for (; rate <= maxRate; rate *= 2)
                result.insert (std::upper_bound (result.begin(), result.end(), rate), rate);

        return result;
    }();

    return sampleRates;
}

void getAlsaPlaybackSampleRates (snd_pcm_t* handle, Array<double>& rates)
{
    snd_pcm_hw_params_t* hwParams;
    snd_pcm_hw_params_alloca (&hwParams);

    for (const auto rateToTry : getAllAlsaPlaybackSampleRates())
    {
        if (snd_pcm_hw_params_any (handle, hwParams) >= 0 &&
            snd_pcm_hw_params_test_rate (handle, hwParams, (unsigned int)rateToTry, 0) == 0)
        {
            rates.addIfNotAlreadyThere (rateToTry);
        }
    }
}

void getAlsaPlaybackNumChannels (snd_pcm_t* handle, unsigned int* minChans, unsigned int* maxChans)
{
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca (&params);

    if (snd_pcm_hw_params_any (handle, params) >= 0)
    {
        snd_pcm_hw_params_get_channels_min (params, minChans);
        snd_pcm_hw_params_get_channels_max (params, maxChans);

        // some virtual devices (dmix for example) report 10000 channels , we have to clamp these values
        *maxChans = jmin (*maxChans, 256u);
        *minChans = jmin (*minChans, *maxChans);
    }
}

void getAlsaPlaybackProperties (const String& deviceID, unsigned int& minChansOut, unsigned int& maxChansOut,
                                Array<double>& rates)
{
    minChansOut = maxChansOut = 0;

    if (deviceID.isEmpty())
        return;

    snd_pcm_t* pcmHandle;

    if (snd_pcm_open (&pcmHandle, deviceID.toUTF8().getAddress(), SND_PCM_STREAM_PLAYBACK,
                      SND_PCM_NONBLOCK) >= 0)
    {
        getAlsaPlaybackNumChannels (pcmHandle, &minChansOut, &maxChansOut);
        getAlsaPlaybackSampleRates (pcmHandle, rates);

        snd_pcm_close (pcmHandle);
    }
}

void ensureMinimumNumAlsaPlaybackBitsSet (BigInteger& chans, int minNumChans)
{
    int i = 0;

    while (chans.countNumberOfSetBits() < minNumChans)
        chans.setBit (i++);
}

void silentAlsaPlaybackErrorHandler (const char*, int, const char*, int, const char*, ...) {}

//==============================================================================
class AlsaPlaybackPcm
{
public:
    explicit AlsaPlaybackPcm (const String& devID)
        : deviceID (devID)
    {
        // Non-blocking: the thread waits for room itself, in slices it can leave (writeBlock).
        int err = snd_pcm_open (&handle, deviceID.toUTF8(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);

        if (err < 0)
        {
            if (-err == EBUSY)
                error << "The device \"" << deviceID << "\" is busy (another application is using it).";
            else if (-err == ENOENT)
                error << "The device \"" << deviceID << "\" is not available.";
            else
                error << "Could not open output device \"" << deviceID << "\": " << snd_strerror (err) << " ("
                      << err << ")";
        }
    }

    ~AlsaPlaybackPcm()
    {
        if (handle != nullptr)
            snd_pcm_close (handle);
    }

    bool setParameters (unsigned int sampleRate, int numChannels, int bufferSize)
    {
        if (handle == nullptr)
            return false;

        snd_pcm_hw_params_t* hwParams;
        snd_pcm_hw_params_alloca (&hwParams);

        if (snd_pcm_hw_params_any (handle, hwParams) < 0)
        {
            // this is the error message that aplay returns when an error happens here,
            // it is a bit more explicit that "Invalid parameter"
            error = "Broken configuration for this PCM: no configurations available";
            return false;
        }

        if (snd_pcm_hw_params_set_access (handle, hwParams, SND_PCM_ACCESS_RW_INTERLEAVED) >=
            0) // works better for plughw..
            isInterleaved = true;
        else if (snd_pcm_hw_params_set_access (handle, hwParams, SND_PCM_ACCESS_RW_NONINTERLEAVED) >= 0)
            isInterleaved = false;
        else
        {
            jassertfalse;
            return false;
        }

        enum
        {
            isFloatBit = 1 << 16,
            isLittleEndianBit = 1 << 17,
            onlyUseLower24Bits = 1 << 18
        };

        const int formatsToTry[] = {SND_PCM_FORMAT_FLOAT_LE, 32 | isFloatBit | isLittleEndianBit,
                                    SND_PCM_FORMAT_FLOAT_BE, 32 | isFloatBit,
                                    SND_PCM_FORMAT_S32_LE,   32 | isLittleEndianBit,
                                    SND_PCM_FORMAT_S32_BE,   32,
                                    SND_PCM_FORMAT_S24_3LE,  24 | isLittleEndianBit,
                                    SND_PCM_FORMAT_S24_3BE,  24,
                                    SND_PCM_FORMAT_S24_LE,   32 | isLittleEndianBit | onlyUseLower24Bits,
                                    SND_PCM_FORMAT_S16_LE,   16 | isLittleEndianBit,
                                    SND_PCM_FORMAT_S16_BE,   16};
        bitDepth = 0;

        for (int i = 0; i < numElementsInArray (formatsToTry); i += 2)
        {
            if (snd_pcm_hw_params_set_format (handle, hwParams, (_snd_pcm_format)formatsToTry[i]) >= 0)
            {
                const int type = formatsToTry[i + 1];
                bitDepth = type & 255;

                converter.reset (
                    createConverter (bitDepth, (type & isFloatBit) != 0, (type & isLittleEndianBit) != 0,
                                     (type & onlyUseLower24Bits) != 0, numChannels, isInterleaved));
                break;
            }
        }

        if (bitDepth == 0)
        {
            error = "device doesn't support a compatible PCM format";
            return false;
        }

        int dir = 0;
        // JUCE asks for 4 periods. A preview needs no low latency, and a buffer that short runs
        // dry whenever the thread waits for the CPU a little (a busy machine): through ALSA's pulse
        // plug-in each underrun re-creates the server's stream, which then plays nothing for about
        // 2 s. The buffer holds alsaPlaybackBufferMs instead.
        unsigned int periods = (unsigned int)jmax (
            4, roundToInt (std::ceil (alsaPlaybackBufferMs * sampleRate / (1000.0 * jmax (1, bufferSize)))));
        snd_pcm_uframes_t samplesPerPeriod = (snd_pcm_uframes_t)bufferSize;

        if (failed (snd_pcm_hw_params_set_rate_near (handle, hwParams, &sampleRate, nullptr)) ||
            failed (snd_pcm_hw_params_set_channels (handle, hwParams, (unsigned int)numChannels)) ||
            failed (snd_pcm_hw_params_set_periods_near (handle, hwParams, &periods, &dir)) ||
            failed (snd_pcm_hw_params_set_period_size_near (handle, hwParams, &samplesPerPeriod, &dir)) ||
            failed (snd_pcm_hw_params (handle, hwParams)))
        {
            return false;
        }

        snd_pcm_uframes_t frames = 0;

        if (failed (snd_pcm_hw_params_get_period_size (hwParams, &frames, &dir)) ||
            failed (snd_pcm_hw_params_get_periods (hwParams, &periods, &dir)))
            latency = 0;
        else
            latency =
                (int)frames * ((int)periods - 1); // (this is the method JACK uses to guess the latency..)

        snd_pcm_sw_params_t* swParams;
        snd_pcm_sw_params_alloca (&swParams);
        snd_pcm_uframes_t boundary;

        if (failed (snd_pcm_sw_params_current (handle, swParams)) ||
            failed (snd_pcm_sw_params_get_boundary (swParams, &boundary)) ||
            failed (snd_pcm_sw_params_set_silence_threshold (handle, swParams, 0)) ||
            failed (snd_pcm_sw_params_set_silence_size (handle, swParams, boundary)) ||
            failed (snd_pcm_sw_params_set_start_threshold (handle, swParams, samplesPerPeriod)) ||
            failed (snd_pcm_sw_params_set_stop_threshold (handle, swParams, boundary)) ||
            failed (snd_pcm_sw_params (handle, swParams)))
        {
            return false;
        }

        numChannelsRunning = numChannels;

        return true;
    }

    //==============================================================================
    // Writes a block, waiting for room in slices of alsaPlaybackWaitSliceMs between looks at
    // whether the thread should end: a sound server whose sink is suspended takes nothing for as
    // long as it stays so. Returns false when the PCM cannot be written (a card gone), which ends
    // the thread as it does JUCE's; true also when the thread was told to end mid-block.
    bool writeBlock (AudioBuffer<float>& outputChannelBuffer, const int numSamples, Thread& thread)
    {
        jassert (numChannelsRunning <= outputChannelBuffer.getNumChannels());
        float* const* const data = outputChannelBuffer.getArrayOfWritePointers();

        if (isInterleaved)
        {
            scratch.ensureSize ((size_t)((int)sizeof (float) * numSamples * numChannelsRunning), false);

            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (scratch.getData(), i, data[i], 0, numSamples);
        }
        else
        {
            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (data[i], data[i], numSamples);
        }

        const auto bytesPerFrame = (size_t)snd_pcm_frames_to_bytes (handle, 1);
        int framesDone = 0;

        while (framesDone < numSamples)
        {
            if (thread.threadShouldExit())
                return true;

            const auto ready = snd_pcm_wait (handle, alsaPlaybackWaitSliceMs);

            if (ready == 0)
                continue;

            if (ready < 0)
            {
                if (ready == -EPIPE)
                    ++underrunCount;

                if (failed (snd_pcm_recover (handle, ready, 1 /* silent */)))
                    return false;

                continue;
            }

            const auto framesLeft = (snd_pcm_uframes_t)(numSamples - framesDone);
            snd_pcm_sframes_t numDone;

            if (isInterleaved)
            {
                numDone = snd_pcm_writei (
                    handle, addBytesToPointer (scratch.getData(), bytesPerFrame * (size_t)framesDone),
                    framesLeft);
            }
            else
            {
                // The converter wrote each channel in place, one sample per frame.
                void* channels[256];

                for (int i = 0; i < numChannelsRunning; ++i)
                    channels[i] = data[i] + framesDone;

                numDone = snd_pcm_writen (handle, channels, framesLeft);
            }

            if (numDone == -EAGAIN)
            {
                // Ready, and still no room: never spin on it.
                thread.wait (1);
                continue;
            }

            if (numDone < 0)
            {
                if (numDone == -(EPIPE))
                    ++underrunCount;

                if (failed (snd_pcm_recover (handle, (int)numDone, 1 /* silent */)))
                    return false;

                continue;
            }

            framesDone += (int)numDone;
        }

        return true;
    }

    //==============================================================================
    snd_pcm_t* handle = nullptr;
    String error;
    int bitDepth = 16, numChannelsRunning = 0, latency = 0;
    // Read by the message thread as the device's xrun count.
    std::atomic<int> underrunCount{0};

private:
    //==============================================================================
    String deviceID;
    bool isInterleaved = true;
    MemoryBlock scratch;
    std::unique_ptr<AudioData::Converter> converter;

    //==============================================================================
    template <class SampleType>
    struct ConverterHelper
    {
        static AudioData::Converter* createConverter (const bool isLittleEndian,
                                                      const int numInterleavedChannels, bool interleaved)
        {
            if (interleaved)
                return create<AudioData::Interleaved> (isLittleEndian, numInterleavedChannels);

            return create<AudioData::NonInterleaved> (isLittleEndian, numInterleavedChannels);
        }

    private:
        template <class InterleavedType>
        static AudioData::Converter* create (const bool isLittleEndian, const int numInterleavedChannels)
        {
            using SourceType = AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian,
                                                  AudioData::NonInterleaved, AudioData::Const>;

            if (isLittleEndian)
                return new AudioData::ConverterInstance<
                    SourceType, AudioData::Pointer<SampleType, AudioData::LittleEndian, InterleavedType,
                                                   AudioData::NonConst>> (1, numInterleavedChannels);

            return new AudioData::ConverterInstance<
                SourceType,
                AudioData::Pointer<SampleType, AudioData::BigEndian, InterleavedType, AudioData::NonConst>> (
                1, numInterleavedChannels);
        }
    };

    static AudioData::Converter* createConverter (int bitDepth, bool isFloat, bool isLittleEndian,
                                                  bool useOnlyLower24Bits, int numInterleavedChannels,
                                                  bool interleaved)
    {
        if (isFloat)
            return ConverterHelper<AudioData::Float32>::createConverter (isLittleEndian,
                                                                         numInterleavedChannels, interleaved);
        if (bitDepth == 16)
            return ConverterHelper<AudioData::Int16>::createConverter (isLittleEndian, numInterleavedChannels,
                                                                       interleaved);
        if (bitDepth == 24)
            return ConverterHelper<AudioData::Int24>::createConverter (isLittleEndian, numInterleavedChannels,
                                                                       interleaved);

        jassert (bitDepth == 32);

        if (useOnlyLower24Bits)
            return ConverterHelper<AudioData::Int24in32>::createConverter (
                isLittleEndian, numInterleavedChannels, interleaved);

        return ConverterHelper<AudioData::Int32>::createConverter (isLittleEndian, numInterleavedChannels,
                                                                   interleaved);
    }

    //==============================================================================
    bool failed (const int errorNum)
    {
        if (errorNum >= 0)
            return false;

        error = snd_strerror (errorNum);
        return true;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaPlaybackPcm)
};

//==============================================================================
class AlsaPlaybackThread : public Thread
{
public:
    explicit AlsaPlaybackThread (const String& outputDeviceID)
        : Thread ("JUCE ALSA") // the name JUCE's device gives its thread
        , outputId (outputDeviceID)
    {
        initialiseRatesAndChannels();
    }

    ~AlsaPlaybackThread() override { close(); }

    void open (BigInteger outputChannels, double newSampleRate, int newBufferSize)
    {
        close();

        error.clear();
        sampleRate = newSampleRate;
        bufferSize = newBufferSize;

        ensureMinimumNumAlsaPlaybackBitsSet (outputChannels, (int)minChansOut);

        int maxOutputsRequested = outputChannels.getHighestBit() + 1;
        maxOutputsRequested = jmax ((int)minChansOut, jmin ((int)maxChansOut, maxOutputsRequested));

        outputChannelBuffer.setSize (maxOutputsRequested, bufferSize);
        outputChannelBuffer.clear();
        outputChannelDataForCallback.clear();
        currentOutputChans.clear();

        if (outputChannels.getHighestBit() >= 0)
        {
            for (int i = 0; i < maxOutputsRequested; ++i)
            {
                if (outputChannels[i])
                {
                    outputChannelDataForCallback.add (outputChannelBuffer.getWritePointer (i));
                    currentOutputChans.setBit (i);
                }
            }
        }

        if (outputChannelDataForCallback.size() > 0 && outputId.isNotEmpty())
        {
            outputDevice.reset (new AlsaPlaybackPcm (outputId));

            if (outputDevice->error.isNotEmpty())
            {
                error = outputDevice->error;
                outputDevice.reset();
                return;
            }

            if (!outputDevice->setParameters (
                    (unsigned int)sampleRate,
                    jlimit ((int)minChansOut, (int)maxChansOut, currentOutputChans.getHighestBit() + 1),
                    bufferSize))
            {
                error = outputDevice->error;
                outputDevice.reset();
                return;
            }

            outputLatency = outputDevice->latency;
        }

        if (outputDevice == nullptr)
        {
            error = "no channels";
            return;
        }

        if (failed (snd_pcm_prepare (outputDevice->handle)))
            return;

        startThread (Priority::high);

        int count = 1000;

        while (numCallbacks == 0)
        {
            sleep (5);

            if (!isThreadRunning())
            {
                error = "device didn't start";
                break;
            }

            // A thread still running that has not called back yet is only late (it waits for the
            // CPU): the device is open. Failing it would make its owner close it, which waits
            // for that thread.
            if (--count < 0)
                break;
        }
    }

    void close()
    {
        // The thread never blocks longer than a wait slice and the block it renders: no deadline
        // is needed, and none is set, so that a thread held off the CPU (a busy machine) is
        // waited for rather than killed.
        stopThread (-1);

        outputDevice.reset();
        outputChannelBuffer.setSize (1, 1);

        numCallbacks = 0;
    }

    void setCallback (AudioIODeviceCallback* const newCallback) noexcept
    {
        const ScopedLock sl (callbackLock);
        callback = newCallback;
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            {
                const ScopedLock sl (callbackLock);
                ++numCallbacks;

                if (callback != nullptr)
                {
                    callback->audioDeviceIOCallbackWithContext (
                        nullptr, 0, outputChannelDataForCallback.getRawDataPointer(),
                        outputChannelDataForCallback.size(), bufferSize, {});
                }
                else
                {
                    for (int i = 0; i < outputChannelDataForCallback.size(); ++i)
                        zeromem (outputChannelDataForCallback[i], (size_t)bufferSize * sizeof (float));
                }
            }

            if (threadShouldExit())
                break;

            if (outputDevice != nullptr && outputDevice->handle != nullptr)
                if (!outputDevice->writeBlock (outputChannelBuffer, bufferSize, *this))
                    break;
        }
    }

    int getBitDepth() const noexcept { return outputDevice != nullptr ? outputDevice->bitDepth : 16; }

    int getXRunCount() const noexcept
    {
        return outputDevice != nullptr ? outputDevice->underrunCount.load() : 0;
    }

    //==============================================================================
    String error;
    double sampleRate = 0;
    int bufferSize = 0, outputLatency = 0;
    BigInteger currentOutputChans;

    Array<double> sampleRates;
    StringArray channelNamesOut;
    AudioIODeviceCallback* callback = nullptr;

private:
    //==============================================================================
    const String outputId;
    std::unique_ptr<AlsaPlaybackPcm> outputDevice;
    std::atomic<int> numCallbacks{0};

    CriticalSection callbackLock;

    AudioBuffer<float> outputChannelBuffer;
    Array<float*> outputChannelDataForCallback;

    unsigned int minChansOut = 0, maxChansOut = 0;

    bool failed (const int errorNum)
    {
        if (errorNum >= 0)
            return false;

        error = snd_strerror (errorNum);
        return true;
    }

    void initialiseRatesAndChannels()
    {
        sampleRates.clear();
        channelNamesOut.clear();
        minChansOut = 0;
        maxChansOut = 0;

        getAlsaPlaybackProperties (outputId, minChansOut, maxChansOut, sampleRates);

        for (unsigned int i = 0; i < maxChansOut; ++i)
            channelNamesOut.add ("channel " + String ((int)i + 1));
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaPlaybackThread)
};

//==============================================================================
class AlsaPlaybackDevice : public AudioIODevice
{
public:
    AlsaPlaybackDevice (const String& deviceName, const String& deviceTypeName, const String& outputDeviceID)
        : AudioIODevice (deviceName, deviceTypeName)
        , outputId (outputDeviceID)
        , internal (outputDeviceID)
    {
    }

    ~AlsaPlaybackDevice() override { close(); }

    StringArray getOutputChannelNames() override { return internal.channelNamesOut; }
    StringArray getInputChannelNames() override { return {}; }

    Array<double> getAvailableSampleRates() override { return internal.sampleRates; }

    Array<int> getAvailableBufferSizes() override
    {
        Array<int> r;
        int n = 16;

        for (int i = 0; i < 50; ++i)
        {
            r.add (n);
            n += n < 64 ? 16 : (n < 512 ? 32 : (n < 1024 ? 64 : (n < 2048 ? 128 : 256)));
        }

        return r;
    }

    int getDefaultBufferSize() override { return 512; }

    String open (const BigInteger&, const BigInteger& outputChannels, double sampleRate,
                 int bufferSizeSamples) override
    {
        close();

        if (bufferSizeSamples <= 0)
            bufferSizeSamples = getDefaultBufferSize();

        if (sampleRate <= 0)
        {
            for (int i = 0; i < internal.sampleRates.size(); ++i)
            {
                double rate = internal.sampleRates[i];

                if (rate >= 44100)
                {
                    sampleRate = rate;
                    break;
                }
            }
        }

        internal.open (outputChannels, sampleRate, bufferSizeSamples);

        isOpen_ = internal.error.isEmpty();
        return internal.error;
    }

    void close() override
    {
        stop();
        internal.close();
        isOpen_ = false;
    }

    bool isOpen() override { return isOpen_; }
    bool isPlaying() override { return isStarted && internal.error.isEmpty(); }
    String getLastError() override { return internal.error; }

    int getCurrentBufferSizeSamples() override { return internal.bufferSize; }
    double getCurrentSampleRate() override { return internal.sampleRate; }
    int getCurrentBitDepth() override { return internal.getBitDepth(); }

    BigInteger getActiveOutputChannels() const override { return internal.currentOutputChans; }
    BigInteger getActiveInputChannels() const override { return {}; }

    int getOutputLatencyInSamples() override { return internal.outputLatency; }
    int getInputLatencyInSamples() override { return 0; }

    int getXRunCount() const noexcept override { return internal.getXRunCount(); }

    void start (AudioIODeviceCallback* callback) override
    {
        if (!isOpen_)
            callback = nullptr;

        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);

        internal.setCallback (callback);

        isStarted = (callback != nullptr);
    }

    /** Ends the thread, waiting for it without a deadline, and leaves the device open. While it
        renders a block the thread holds its callback lock and, inside the callback, the device
        manager's: stop(), close() and the manager's removeAudioCallback take those locks, so
        they would wait on a lock for a thread held off the CPU, where its owner means to wait
        for the thread itself. */
    void endThread() { internal.stopThread (-1); }

    void stop() override
    {
        auto oldCallback = internal.callback;

        start (nullptr);

        if (oldCallback != nullptr)
            oldCallback->audioDeviceStopped();
    }

    String outputId;

private:
    bool isOpen_ = false, isStarted = false;
    AlsaPlaybackThread internal;
};

//==============================================================================
class AlsaPlaybackType : public AudioIODeviceType
{
public:
    AlsaPlaybackType()
        : AudioIODeviceType ("ALSA")
    {
        snd_lib_error_set_handler (&silentAlsaPlaybackErrorHandler);
    }

    ~AlsaPlaybackType() override
    {
        snd_lib_error_set_handler (nullptr);

        snd_config_update_free_global(); // prevent valgrind from screaming about alsa leaks
    }

    //==============================================================================
    void scanForDevices() override
    {
        if (hasScanned)
            return;

        hasScanned = true;
        outputNames.clear();
        outputIds.clear();

        enumerateAlsaPCMDevices();

        outputNames.appendNumbersToDuplicates (false, true);
    }

    StringArray getDeviceNames (bool wantInputNames) const override
    {
        jassert (hasScanned); // need to call scanForDevices() before doing this

        return wantInputNames ? StringArray() : outputNames;
    }

    int getDefaultDeviceIndex (bool forInput) const override
    {
        jassert (hasScanned); // need to call scanForDevices() before doing this

        auto idx = forInput ? -1 : outputIds.indexOf ("default");
        return idx >= 0 ? idx : 0;
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    int getIndexOfDevice (AudioIODevice* device, bool asInput) const override
    {
        jassert (hasScanned); // need to call scanForDevices() before doing this

        if (auto* d = dynamic_cast<AlsaPlaybackDevice*> (device))
            return asInput ? -1 : outputIds.indexOf (d->outputId);

        return -1;
    }

    AudioIODevice* createDevice (const String& outputDeviceName, const String&) override
    {
        jassert (hasScanned); // need to call scanForDevices() before doing this

        auto outputIndex = outputNames.indexOf (outputDeviceName);

        if (outputIndex >= 0)
            return new AlsaPlaybackDevice (outputDeviceName, getTypeName(), outputIds[outputIndex]);

        return nullptr;
    }

private:
    //==============================================================================
    StringArray outputNames, outputIds;
    bool hasScanned = false;

    bool testDevice (const String& id, const String& outputName)
    {
        unsigned int minChansOut = 0, maxChansOut = 0;
        Array<double> rates;

        getAlsaPlaybackProperties (id, minChansOut, maxChansOut, rates);

        if (maxChansOut > 0 && rates.size() > 0)
        {
            outputNames.add (outputName);
            outputIds.add (id);
            return true;
        }

        return false;
    }

    /* Enumerates all ALSA output devices (as output by the command aplay -L)
       Does not try to open the devices (with "testDevice" for example),
       so that it also finds devices that are busy and not yet available.
    */
    void enumerateAlsaPCMDevices()
    {
        void** hints = nullptr;

        if (snd_device_name_hint (-1, "pcm", &hints) == 0)
        {
            for (char** h = (char**)hints; *h; ++h)
            {
                const String id (hintToString (*h, "NAME"));
                const String description (hintToString (*h, "DESC"));
                const String ioid (hintToString (*h, "IOID"));

                if (id.isEmpty() || id.startsWith ("default:") || id.startsWith ("sysdefault:") ||
                    id.startsWith ("plughw:") || id == "null")
                    continue;

                String name (description.replace ("\n", "; "));

                if (name.isEmpty())
                    name = id;

                // alsa advertises dsnoop as an output device, but opening it as one fails
                if (ioid != "Input" && !id.startsWith ("dsnoop"))
                {
                    outputNames.add (name);
                    outputIds.add (id);
                }
            }

            snd_device_name_free_hint (hints);
        }

        // sometimes the "default" device is not listed, but it is nice to see it explicitly in the list
        if (!outputIds.contains ("default"))
            testDevice ("default", "Default ALSA Output");

        // same for the pulseaudio plugin
        if (!outputIds.contains ("pulse"))
            testDevice ("pulse", "Pulseaudio output");

        // make sure the default device is listed first, and followed by the pulse device (if present)
        auto idx = outputIds.indexOf ("pulse");
        outputIds.move (idx, 0);
        outputNames.move (idx, 0);

        idx = outputIds.indexOf ("default");
        outputIds.move (idx, 0);
        outputNames.move (idx, 0);
    }

    static String hintToString (const void* hints, const char* type)
    {
        char* hint = snd_device_name_get_hint (hints, type);
        auto s = String::fromUTF8 (hint);
        ::free (hint);
        return s;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaPlaybackType)
};
} // namespace

std::unique_ptr<juce::AudioIODeviceType> createAlsaPlaybackType()
{
    return std::make_unique<AlsaPlaybackType>();
}

void endAlsaPlaybackThread (juce::AudioIODevice& device)
{
    if (auto* playback = dynamic_cast<AlsaPlaybackDevice*> (&device))
        playback->endThread();
}
} // namespace common::player
