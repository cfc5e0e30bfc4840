// ALSA's external plug-in "glorvak_test_pcm" (AlsaTestPcm.h says what it does), built as a module
// that ALSA loads by the path a test's configuration names.

#include "AlsaTestPcm.h"

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
// The one state that the device's thread and the test share. Every PCM opened in this process
// reads and writes it, so only one may be open at a time.
AlsaTestPcm instance;

// Per-open data: ALSA's ioplug handle and the avail_min the device last set. Its address is
// io.private_data, and pluginOf recovers it.
struct Plugin
{
    snd_pcm_ioplug_t io{};
    snd_pcm_uframes_t availMin = 1;
};

Plugin* pluginOf (snd_pcm_ioplug_t* io)
{
    return static_cast<Plugin*> (io->private_data);
}

// Free frames are the buffer size minus the unplayed frames. For example, bufferFrames 512,
// written 700 and played 300 leave 112 frames of room.
long roomIn (const AlsaTestPcm& pcm)
{
    return pcm.bufferFrames - (pcm.written - pcm.played);
}

int start (snd_pcm_ioplug_t*)
{
    return 0;
}

int stop (snd_pcm_ioplug_t*)
{
    return 0;
}

// The hardware position wraps within ALSA's buffer. It moves only when the test raises played, so
// the device sees no progress between the test's plays.
snd_pcm_sframes_t pointer (snd_pcm_ioplug_t* io)
{
    return (snd_pcm_sframes_t)(instance.played % (long)io->buffer_size);
}

// Runs under the lock because the test reads samples from its own thread. Each area's first and
// step are in bits, so the byte offset is (first + step * (offset + i)) / 8. Samples are appended
// and never overwritten.
snd_pcm_sframes_t transfer (snd_pcm_ioplug_t*, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                            snd_pcm_uframes_t size)
{
    const std::lock_guard<std::mutex> held (instance.lock);

    for (int c = 0; c < AlsaTestPcm::channels; ++c)
    {
        const auto& area = areas[c];

        for (snd_pcm_uframes_t i = 0; i < size; ++i)
        {
            const auto bit = area.first + area.step * (offset + i);
            std::int16_t sample;
            std::memcpy (&sample, static_cast<const char*> (area.addr) + bit / 8, sizeof (sample));
            instance.samples[c].push_back (sample);
        }
    }

    // written counts every frame handed over, and roomIn subtracts played from it.
    instance.written += (long)size;
    return (snd_pcm_sframes_t)size;
}

// Resets the counters but keeps samples, so what every stream wrote stays in order.
int prepare (snd_pcm_ioplug_t*)
{
    instance.written = 0;
    instance.played = 0;
    return 0;
}

// The counters still describe the stream before, since the prepare that follows resets them. With
// 1000 frames in samples, written 600 and played 450, the unplayed frames are [850, 1000).
int hwParams (snd_pcm_ioplug_t* io, snd_pcm_hw_params_t*)
{
    const std::lock_guard<std::mutex> held (instance.lock);
    instance.bufferFrames = (long)io->buffer_size;
    const auto writtenTo = instance.samples[0].size();
    instance.configurations.push_back (
        {(long)io->buffer_size, writtenTo - (std::size_t) (instance.written - instance.played), writtenTo});
    return 0;
}

int swParams (snd_pcm_ioplug_t* io, snd_pcm_sw_params_t* params)
{
    // Keeps the device's avail_min, so that both poll callbacks compare room against the same
    // threshold ALSA waits on.
    snd_pcm_sw_params_get_avail_min (params, &pluginOf (io)->availMin);
    return 0;
}

int pollDescriptors (snd_pcm_ioplug_t* io, struct pollfd* pfds, unsigned int space)
{
    if (space < 1)
        return 0;

    // ALSA asks for the descriptors only once it has found too little room to go on: the device is
    // about to wait, between two writes, until the test plays or commands.
    instance.waitingForRoom = roomIn (instance) < (long)pluginOf (io)->availMin;
    // The eventfd that wake() writes to. It becomes readable as POLLIN, and pollRevents turns that
    // into the state ALSA should see.
    pfds[0] = {io->poll_fd, (short)io->poll_events, 0};
    return 1;
}

int resume (snd_pcm_ioplug_t* io)
{
    // The card is back: the stream starts anew from its next write.
    snd_pcm_ioplug_set_state (io, SND_PCM_STATE_PREPARED);
    return 0;
}

// Suspension outranks an underrun, which outranks room. suspended stays set and so ends each wait
// until the test clears it, while exchange consumes the underrun so that only one wait ends in
// XRUN.
int pollRevents (snd_pcm_ioplug_t* io, struct pollfd* pfds, unsigned int, unsigned short* revents)
{
    // Taken once seen, so that the device's poll waits for the next command or its time-out.
    eventfd_t ignored;
    eventfd_read (pfds[0].fd, &ignored);

    *revents = 0;

    if (instance.suspended)
    {
        snd_pcm_ioplug_set_state (io, SND_PCM_STATE_SUSPENDED);
        *revents = POLLERR;
    }
    else if (instance.underrunAtNextWait.exchange (false))
    {
        snd_pcm_ioplug_set_state (io, SND_PCM_STATE_XRUN);
        *revents = POLLERR;
    }
    else if (roomIn (instance) >= (long)pluginOf (io)->availMin)
    {
        *revents = POLLOUT;
    }

    // Nothing reported means the device waits again, which the test can observe.
    instance.waitingForRoom = *revents == 0;
    return 0;
}

// wakeFd is cleared before the descriptor closes, so wake() no longer writes to it.
int closePcm (snd_pcm_ioplug_t* io)
{
    auto* plugin = pluginOf (io);
    instance.wakeFd = -1;
    ::close (io->poll_fd);
    delete plugin;
    return 0;
}

// Built once. start and stop do nothing because only the test moves the play position.
const snd_pcm_ioplug_callback_t callbacks = []
{
    snd_pcm_ioplug_callback_t c{};
    c.start = start;
    c.stop = stop;
    c.pointer = pointer;
    c.transfer = transfer;
    c.close = closePcm;
    c.hw_params = hwParams;
    c.sw_params = swParams;
    c.prepare = prepare;
    c.resume = resume;
    c.poll_descriptors = pollDescriptors;
    c.poll_revents = pollRevents;
    return c;
}();
} // namespace

extern "C"
{
    __attribute__ ((visibility ("default"))) AlsaTestPcm* glorvakAlsaTestPcm()
    {
        return &instance;
    }

    // Reads the PCM's configuration. type and comment are skipped, and period_frames and
    // most_periods must be integers. Any other key, or a value that is not an integer, fails with
    // -EINVAL.
    SND_PCM_PLUGIN_DEFINE_FUNC (glorvak_test_pcm)
    {
        long periodFrames = 0, mostPeriods = 1024;
        snd_config_iterator_t i, next;

        snd_config_for_each (i, next, conf)
        {
            auto* entry = snd_config_iterator_entry (i);
            const char* id = nullptr;

            if (snd_config_get_id (entry, &id) < 0)
                continue;

            if (std::strcmp (id, "type") == 0 || std::strcmp (id, "comment") == 0)
                continue;

            if (std::strcmp (id, "period_frames") == 0 && snd_config_get_integer (entry, &periodFrames) >= 0)
                continue;

            if (std::strcmp (id, "most_periods") == 0 && snd_config_get_integer (entry, &mostPeriods) >= 0)
                continue;

            return -EINVAL;
        }

        if (stream != SND_PCM_STREAM_PLAYBACK)
            return -EINVAL;

        auto* plugin = new Plugin;
        auto& io = plugin->io;
        io.version = SND_PCM_IOPLUG_VERSION;
        io.name = "glorvak test PCM";
        io.callback = &callbacks;
        io.private_data = plugin;
        // Non-blocking, so the read in pollRevents returns at once when nothing was written.
        io.poll_fd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        io.poll_events = POLLIN;
        // Writes reach the transfer callback rather than a mapped buffer.
        io.mmap_rw = 0;

        if (const auto err = snd_pcm_ioplug_create (&io, name, stream, mode); err < 0)
        {
            ::close (io.poll_fd);
            delete plugin;
            return err;
        }

        const unsigned int access[] = {SND_PCM_ACCESS_RW_NONINTERLEAVED};
        const unsigned int format[] = {SND_PCM_FORMAT_S16_LE};
        constexpr unsigned int bytesPerFrame = AlsaTestPcm::channels * 2;
        // A set period_frames makes the minimum and maximum equal. For example, 128 frames gives
        // 128 * 4 = 512 bytes for both bounds. Otherwise periods range from 16 to 8192 frames.
        const auto minPeriod = periodFrames > 0 ? (unsigned int)periodFrames : 16u;
        const auto maxPeriod = periodFrames > 0 ? (unsigned int)periodFrames : 8192u;
        // Periods range from 2 up to this cap. With period_frames 128 and most_periods 4, the
        // buffer holds at most 512 frames, whatever size the device asks for.
        const auto periodsAtMost = (unsigned int)mostPeriods;

        if (snd_pcm_ioplug_set_param_list (&io, SND_PCM_IOPLUG_HW_ACCESS, 1, access) < 0 ||
            snd_pcm_ioplug_set_param_list (&io, SND_PCM_IOPLUG_HW_FORMAT, 1, format) < 0 ||
            snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_CHANNELS, AlsaTestPcm::channels,
                                             AlsaTestPcm::channels) < 0 ||
            snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_RATE, AlsaTestPcm::rate,
                                             AlsaTestPcm::rate) < 0 ||
            snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, minPeriod * bytesPerFrame,
                                             maxPeriod * bytesPerFrame) < 0 ||
            snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_PERIODS, 2, periodsAtMost) < 0 ||
            snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_BUFFER_BYTES,
                                             2 * minPeriod * bytesPerFrame, 4 * 1024 * 1024) < 0)
        {
            // Creation succeeded, so the PCM is closed through ALSA, whose close callback frees
            // the plugin and its descriptor.
            snd_pcm_ioplug_delete (&io);
            return -EINVAL;
        }

        // Published only once the PCM is ready, so a wake() before it writes nowhere.
        instance.wakeFd = io.poll_fd;
        *pcmp = io.pcm;
        return 0;
    }

    SND_PCM_PLUGIN_SYMBOL (glorvak_test_pcm)
}
