#include "common/audiofile/AudioFileToolsConversionWorkers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace common::AudioFileToolsImpl
{
namespace
{
// Not JUCE's leak detector: the pool is a static that outlives the leak check at shut-down.
class Pool
{
public:
    ~Pool()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }

        wake.notify_all();

        for (auto& thread : threads)
            thread.join();
    }

    std::future<void> run (std::function<void()> work)
    {
        Task task{std::move (work), {}};
        auto done = task.done.get_future();
        std::unique_lock<std::mutex> guard (lock);
        tasks.push_back (std::move (task));

        // Each idle worker takes one task; more tasks than that need a new worker, since a task
        // left to wait for a busy one could wait for itself (a stage for the next stage).
        if (tasks.size() > idle)
            threads.emplace_back ([this] { serve(); });
        else
        {
            guard.unlock();
            wake.notify_one();
        }

        return done;
    }

    int count()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return (int)threads.size();
    }

private:
    struct Task
    {
        std::function<void()> work;
        std::promise<void> done;
    };

    void serve()
    {
        std::unique_lock<std::mutex> guard (lock);
        ++idle;

        for (;;)
        {
            while (tasks.empty() && !stopping)
                wake.wait (guard);

            if (tasks.empty())
                return;

            auto task = std::move (tasks.front());
            tasks.pop_front();
            --idle;
            guard.unlock();

            task.work();

            // Idle again before the owner hears of it: the owner's next conversion finds this
            // worker rather than starting another.
            guard.lock();
            ++idle;
            guard.unlock();
            task.done.set_value();
            guard.lock();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Task> tasks;
    std::vector<std::thread> threads;
    size_t idle = 0; // workers not running a task
    bool stopping = false;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}
} // namespace

std::future<void> ConversionWorkers::run (std::function<void()> work)
{
    return pool().run (std::move (work));
}

int ConversionWorkers::countWorkers()
{
    return pool().count();
}
} // namespace common::AudioFileToolsImpl
