#include "common/reader/qm/FFmpegLibrary.h"
#include "common/audiofile/AudioFileTools.h"
#include "common/reader/qm/FFmpegLoad.h"
#include "support/AacFixtures.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using qm::WindowsMediaCodec::FFmpegLibrary;
using qm::WindowsMediaCodec::FFmpegLoad;

/** What the program writes to its log, from any thread, while it is installed. */
class CapturedLog : public juce::Logger
{
public:
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::String text() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return lines.joinIntoString ("\n");
    }

private:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (message);
    }

    mutable std::mutex mutex;
    juce::StringArray lines;
};

bool processHasThreadNamed (const juce::String& name)
{
    for (const auto& task : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                           juce::File::findDirectories))
        if (task.getFile().getChildFile ("comm").loadFileAsString().trimCharactersAtEnd ("\n") == name)
            return true;

    return false;
}

const auto avcodecName = "libavcodec.so." + std::to_string (LIBAVCODEC_VERSION_MAJOR);
const auto avformatName = "libavformat.so." + std::to_string (LIBAVFORMAT_VERSION_MAJOR);

//==============================================================================
// Without FFmpeg's libraries a compressed file is one that no reader reads, never a missing one,
// and the log says why in the system's words.
struct CompressedCase
{
    const char* name;
    const char* muxer;
};

void PrintTo (const CompressedCase& c, std::ostream* out)
{
    *out << c.name;
}

const CompressedCase compressedCases[] = {{"aac.m4a", "ipod"}, {"aac.mp4", "mp4"}, {"adts.aac", "adts"}};

class WithoutFFmpeg : public testing::TestWithParam<CompressedCase>
{
};

TEST_P (WithoutFFmpeg, ACompressedFileIsUnreadableNotMissingAndTheLogSaysWhy)
{
    const auto file = aacfixtures::makeTempFile (GetParam().name);
    aacfixtures::AacOptions options;
    options.muxer = GetParam().muxer;
    ASSERT_TRUE (aacfixtures::writeAacFile (file, options));

    {
        // With the libraries there, the file reads.
        ASSERT_NE (common::AudioFileTools::createPositionableAudioSource (file), nullptr);
    }

    const auto missingLibrary =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("nowhere/libavutil.so.57");
    CapturedLog log;
    {
        const FFmpegLibrary::ScopedLibraryNamesForTest names (missingLibrary.getFullPathName().toRawUTF8(),
                                                              avcodecName.c_str(), avformatName.c_str());

        EXPECT_EQ (common::AudioFileTools::createPositionableAudioSource (file), nullptr);
        EXPECT_EQ (common::AudioFileTools::openAudioFile (file, nullptr), nullptr);
        EXPECT_EQ (FFmpegLibrary::get(), nullptr);
    }

    const auto logged = log.text();
    EXPECT_TRUE (logged.contains (missingLibrary.getFullPathName())) << logged;
    EXPECT_TRUE (logged.contains ("No such file or directory")) << logged;
    EXPECT_EQ (logged.indexOf ("FFmpeg"), logged.lastIndexOf ("FFmpeg")) << "told once: " << logged;

    // The program's own load is back.
    EXPECT_NE (common::AudioFileTools::createPositionableAudioSource (file), nullptr);
    file.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (EachContainer, WithoutFFmpeg, testing::ValuesIn (compressedCases),
                          [] (const testing::TestParamInfo<CompressedCase>& info)
                          { return juce::File::createLegalFileName (info.param.muxer).toStdString(); });

//==============================================================================
// The libraries load on a thread of their own, never on the message thread: whether the program
// starts the load (as its window shows) or a file asks for them first, the message thread only
// waits for its end. The library is a FIFO here, so that the load stays in its first read until
// the test writes: the loading thread is then seen at work, and the wait ends on the test's word,
// not on the clock.
struct StartCase
{
    const char* name;
    bool startedInBackground; // else the first get() starts it
};

void PrintTo (const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

const StartCase startCases[] = {{"StartedInBackground", true}, {"StartedByTheFirstFile", false}};

class FFmpegLoadThread : public testing::TestWithParam<StartCase>
{
};

TEST_P (FFmpegLoadThread, LoadsOffTheMessageThreadWhichOnlyWaitsForIt)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("ffmpeg-load", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("libavutil.so.57");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    CapturedLog log;
    bool loaderSeenAtWork = false;

    {
        const FFmpegLibrary::ScopedLibraryNamesForTest names (fifo.getFullPathName().toRawUTF8(),
                                                              avcodecName.c_str(), avformatName.c_str());

        // Opens the FIFO's other end, which waits for the load to open the library, looks for the
        // loading thread while it waits on the library's first bytes, then gives it bytes that
        // are no library.
        const auto feed = [&]
        {
            const auto end = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY);

            if (end < 0)
                return;

            loaderSeenAtWork = processHasThreadNamed ("FFmpegLoad");
            const char notALibrary[] = "not a shared library";
            [[maybe_unused]] const auto written = ::write (end, notALibrary, sizeof (notALibrary));
            ::close (end);
        };

        if (GetParam().startedInBackground)
        {
            // Returns at once: the library's first read cannot end before the feed below.
            FFmpegLoad::startInBackground();
            feed();
            EXPECT_EQ (FFmpegLibrary::get(), nullptr);
        }
        else
        {
            std::thread feeder (feed);
            EXPECT_EQ (FFmpegLibrary::get(), nullptr);
            feeder.join();
        }

        // Ended: nothing is left to wait for.
        FFmpegLoad::waitForEnd();
    }

    EXPECT_TRUE (loaderSeenAtWork);
    EXPECT_TRUE (log.text().contains (fifo.getFullPathName())) << log.text();
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (EachStart, FFmpegLoadThread, testing::ValuesIn (startCases),
                          [] (const testing::TestParamInfo<StartCase>& info) { return info.param.name; });
} // namespace
