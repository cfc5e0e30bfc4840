#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <future>

namespace common::AudioFileToolsImpl
{
// The threads of the conversion pipeline's stages, started on first use and kept for the next
// conversions: a dropped file then pays no thread start-ups (a stack to map and fault in, a
// scheduler entry, each time three or more of them). Every piece of work gets a thread of its own
// at once, a waiting one or a new one, since the stages wait for each other and must all run
// together. The threads wait without polling and are joined when the process ends.
//
// Threads: run() from any thread; the work runs on a worker.
class ConversionWorkers
{
public:
    // Starts work on a worker; the future is ready once it has returned.
    static std::future<void> run (std::function<void()> work);

    // How many workers exist, busy or waiting (for tests).
    static int countWorkers();
};
} // namespace common::AudioFileToolsImpl
