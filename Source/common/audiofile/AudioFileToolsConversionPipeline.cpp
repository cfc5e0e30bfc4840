#include "common/audiofile/AudioFileToolsConversionPipeline.h"

#include "common/audiofile/AudioFileToolsSoxrResampler.h"

#if JUCE_LINUX
#include <sched.h>
#endif

namespace common::AudioFileToolsImpl
{
static_assert (sizeof (quelbix::StereoSample) == 2 * sizeof (float),
               "the reader's frames are taken as interleaved floats");

namespace
{
constexpr juce::int64 chunkFrames =
    (juce::int64)ConversionPipeline::chunkBlocks * ConversionPipeline::framesPerBlock;

// The cores this thread may run on: a process confined to a few (taskset, a container's cpuset)
// must not plan for the whole machine's.
int usableCores()
{
#if JUCE_LINUX
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0 && CPU_COUNT (&allowed) > 0)
        return CPU_COUNT (&allowed);
#endif

    return juce::jmax (1, (int)std::thread::hardware_concurrency());
}
} // namespace

int ConversionPipeline::decodersFor (juce::int64 inputFrames)
{
    // A file of two chunks or less gains too little for the readers' opening.
    if (inputFrames <= 2 * chunkFrames)
        return 1;

    // Half the cores: the rate change and the writing need theirs too. Two cores still get two
    // decoding threads: a slow decoder (ALAC) is then the one stage that keeps both busy, and
    // the others wait for it anyway (measured: a minute of ALAC 17% faster than with one).
    const auto cores = usableCores();
    const auto threads = cores >= 2 ? juce::jmax (2, cores / 2) : 1;
    return juce::jlimit (1, maxDecoders,
                         juce::jmin (threads, (int)((inputFrames + chunkFrames - 1) / chunkFrames)));
}

int ConversionPipeline::resamplingWorkersFor (int decodingThreads)
{
    // Half the cores at most: the decoders, the gatherer and the writer run meanwhile, and more
    // workers than cores only take turns (measured on 8 cores, a minute at 44100 Hz in memory:
    // 17 ms with 4 workers, 15 with 6, 20 with 7; one stream per channel 28).
    const auto cores = usableCores();
    return juce::jlimit (2, maxWorkers, juce::jmin (cores - decodingThreads, cores / 2));
}

ConversionPipeline::ConversionPipeline (quelbix::AbstractReader& readerToUse, juce::int64 inputFrames,
                                        double inputRate, double outputRate, bool shouldResample,
                                        juce::int64 outputFrames, int decodingThreads, Resampling wanted)
    : totalFrames (juce::jmax ((juce::int64)0, outputFrames))
    , sourceFrames (juce::jmax ((juce::int64)0, inputFrames))
    , sourceRate (inputRate)
    , targetRate (outputRate)
    , resampling (shouldResample)
{
    // With equal rates the caller reads exactly the output's frames, silence past the source.
    const auto framesToRead = resampling ? inputFrames : totalFrames;

    // From here on the caller's reader is read straight through, by the first decoding thread.
    readerToUse.prepareToReadThrough();

    // The other readers are opened here, one after another; one that does not open (or reads
    // another length) leaves the work to those that did.
    std::vector<std::unique_ptr<quelbix::AbstractReader>> others;

    for (int i = 1; i < juce::jmin (decodingThreads, maxDecoders); ++i)
    {
        auto another = readerToUse.openAnother();

        if (another == nullptr || another->getLengthInSamples() != readerToUse.getLengthInSamples())
            break;

        others.push_back (std::move (another));
    }

    // One decoding thread runs a whole chunk ahead of the stages after it; a lone one a few blocks.
    const auto capacity = others.empty() ? blocksInFlight : (size_t)chunkBlocks;
    decoders.push_back (std::make_unique<Decoder> (capacity));
    decoders.front()->reader = &readerToUse;

    for (auto& another : others)
    {
        decoders.push_back (std::make_unique<Decoder> (capacity));
        decoders.back()->ownReader = std::move (another);
        decoders.back()->reader = decoders.back()->ownReader.get();
    }

    if (resampling)
    {
        if (wanted.workers == Resampling::automatic)
            wanted.workers = resamplingWorkersFor ((int)decoders.size());

        planPieces (inputFrames, inputRate, outputRate, wanted);
    }

    takers = resampling && pieces.empty() ? channels.size() : 1;

    for (size_t d = 0; d < decoders.size(); ++d)
        decoders[d]->thread =
            std::thread ([this, d, framesToRead] { decode (*decoders[d], d, framesToRead); });

    if (!pieces.empty())
    {
        gatherer = std::thread ([this] { gather(); });

        for (size_t w = 0; w < workerNeeds.size(); ++w)
            workers.emplace_back ([this, w] { resamplePieces (w); });
    }
    else if (resampling)
    {
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c].thread = std::thread ([this, c, inputRate, outputRate]
                                              { resample (channels[c], c, inputRate, outputRate); });
    }
}

void ConversionPipeline::planPieces (juce::int64 inputFrames, double inputRate, double outputRate,
                                     Resampling wanted)
{
    if (wanted.workers < 2)
        return;

    const auto timing = SoxrResampler::pieceTiming (inputRate, outputRate);

    if (timing.period <= 0)
        return;

    // A length of whole periods makes every stream start exactly a pre-roll before its piece.
    const auto step = timing.inputStep;
    const auto length =
        wanted.pieceFrames > 0
            ? (wanted.pieceFrames + step - 1) / step * step
            : timing.period *
                  juce::jmax ((juce::int64)1, (targetPieceFrames + timing.period / 2) / timing.period);

    // Piece k starts at preRoll + k * length (the first at 0), its stream at the last whole period
    // a pre-roll or more before that; every start is a whole output frame.
    if (timing.preRoll + length >= inputFrames)
        return;

    for (juce::int64 k = 0;; ++k)
    {
        Piece piece;
        piece.start = k == 0 ? 0 : timing.preRoll + k * length;

        if (piece.start >= inputFrames)
            break;

        piece.end = juce::jmin (inputFrames, timing.preRoll + (k + 1) * length);
        piece.streamStart = k == 0 ? 0 : k * length / timing.period * timing.period;
        piece.skip = (size_t)((piece.start - piece.streamStart) / step * timing.outputStep);
        piece.keep = (size_t)((piece.end - piece.start) / step * timing.outputStep);
        pieces.push_back (piece);
    }

    results.resize (pieces.size());
    workerNeeds.assign ((size_t)juce::jmin (wanted.workers, 2 * (int)pieces.size()),
                        std::numeric_limits<juce::int64>::max());
    workerWaits.assign (workerNeeds.size(), 0);

    for (size_t w = 0; w < workerNeeds.size(); ++w)
        blockArrived.push_back (std::make_unique<std::condition_variable>());

    // The pieces in work at once, and the window their streams read: a stream reads from its
    // start to a little past its piece's end (libsoxr holds about a pre-roll back).
    piecesAhead = workerNeeds.size() + 2;
    juce::int64 span = 0;

    for (const auto& piece : pieces)
        span = juce::jmax (span, piece.end - piece.streamStart + timing.preRoll);

    windowCapacity = (size_t)((juce::int64)piecesAhead * span / framesPerBlock) + 2;
}

ConversionPipeline::~ConversionPipeline()
{
    {
        const std::lock_guard<std::mutex> lock (piecesLock);
        stopping = true;
    }

    wakeWaitingWorkers (true);
    windowShrank.notify_all();
    piecesChanged.notify_all();
    cancel();

    if (gatherer.joinable())
        gatherer.join();

    for (auto& worker : workers)
        worker.join();

    for (auto& decoder : decoders)
        if (decoder->thread.joinable())
            decoder->thread.join();

    for (auto& channel : channels)
        if (channel.thread.joinable())
            channel.thread.join();
}

void ConversionPipeline::cancel()
{
    for (auto& decoder : decoders)
        for (auto& queue : decoder->queues)
            queue.cancel();

    for (auto& channel : channels)
        channel.output.cancel();
}

bool ConversionPipeline::nextDecoded (size_t taker, juce::int64& blockNumber, SharedBlock& block)
{
    const auto decoder = (size_t)((blockNumber / chunkBlocks) % (juce::int64)decoders.size());

    if (!decoders[decoder]->queues[taker].pop (block))
        return false;

    ++blockNumber;
    return true;
}

bool ConversionPipeline::next (Frames& frames)
{
    if (!pieces.empty())
        return nextPieced (frames);

    if (resampling)
        return nextResampled (frames);

    if (!nextDecoded (0, nextDirectBlock, current))
        return false;

    frames = {current->data(), current->data() + 1, 2, current->size() / 2};
    return true;
}

bool ConversionPipeline::nextResampled (Frames& frames)
{
    // The channels see the same input in the same pieces, so their pieces match too; taking the
    // shorter of the two keeps them together whatever happens.
    for (auto& channel : channels)
        while (channel.used >= channel.current.size())
        {
            if (!channel.output.pop (channel.current))
                return false;

            channel.used = 0;
        }

    auto& left = channels[0];
    auto& right = channels[1];
    const auto count = juce::jmin (left.current.size() - left.used, right.current.size() - right.used);
    frames = {left.current.data() + left.used, right.current.data() + right.used, 1, count};
    left.used += count;
    right.used += count;
    return true;
}

void ConversionPipeline::decode (Decoder& decoder, size_t index, juce::int64 framesToRead)
{
    juce::Thread::setCurrentThreadName ("Conversion decoder");
    const auto stride = (juce::int64)decoders.size();
    const auto chunk = stride > 1 ? chunkFrames : framesToRead;

    for (auto chunkStart = (juce::int64)index * chunk; chunkStart < framesToRead;
         chunkStart += stride * chunk)
    {
        const auto chunkEnd = juce::jmin (framesToRead, chunkStart + chunk);

        for (auto start = chunkStart; start < chunkEnd;)
        {
            const auto n = (int)juce::jmin (chunkEnd - start, (juce::int64)framesPerBlock);
            auto block = std::make_shared<Block> ((size_t)n * 2);

            // The reader counts frames in an int; frames past its reach read as silence anyway.
            if (start < std::numeric_limits<int>::max())
                decoder.reader->read (
                    (int)start, reinterpret_cast<quelbix::StereoSample*> (block->data()),
                    (int)juce::jmin ((juce::int64)n, std::numeric_limits<int>::max() - start));

            const SharedBlock shared (std::move (block));

            for (size_t t = 0; t < takers; ++t)
                if (!decoder.queues[t].push (SharedBlock (shared)))
                    return;

            start += n;
        }
    }

    for (auto& queue : decoder.queues)
        queue.finish();
}

void ConversionPipeline::resample (Channel& channel, size_t index, double inputRate, double outputRate)
{
    juce::Thread::setCurrentThreadName (index == 0 ? "Conversion left" : "Conversion right");

    SoxrResampler soxr (inputRate, outputRate, 1);

    if (!soxr.isValid())
    {
        channel.output.finish();
        return;
    }

    SharedBlock in;
    Block mono;
    juce::int64 blockNumber = 0;

    while (channel.delivered < totalFrames && nextDecoded (index, blockNumber, in))
    {
        const auto frames = in->size() / 2;
        mono.resize (frames);

        for (size_t i = 0; i < frames; ++i)
            mono[i] = (*in)[i * 2 + index];

        in.reset();
        Block produced;
        soxr.process (mono.data(), frames, produced);

        if (!deliver (channel, std::move (produced)))
            return;
    }

    if (channel.delivered < totalFrames)
    {
        Block rest;
        soxr.flush (rest);

        if (!deliver (channel, std::move (rest)))
            return;
    }

    // The filter's output may end a frame or two early: the length is the rate change's.
    while (channel.delivered < totalFrames)
        if (!deliver (channel, Block ((size_t)juce::jmin (totalFrames - channel.delivered,
                                                          (juce::int64)framesPerBlock))))
            return;

    channel.output.finish();
}

bool ConversionPipeline::deliver (Channel& channel, Block&& block)
{
    const auto n = juce::jmin ((juce::int64)block.size(), totalFrames - channel.delivered);

    if (n <= 0)
        return true;

    block.resize ((size_t)n);
    channel.delivered += n;
    return channel.output.push (std::move (block));
}

void ConversionPipeline::trimWindow()
{
    auto lowest = nextJob < 2 * pieces.size() ? pieces[nextJob / 2].streamStart / framesPerBlock
                                              : std::numeric_limits<juce::int64>::max();

    for (auto needs : workerNeeds)
        lowest = juce::jmin (lowest, needs);

    lowestNeeded = lowest;
    const auto before = window.size();

    while (!window.empty() && windowEnd - (juce::int64)window.size() < lowestNeeded)
        window.pop_front();

    if (window.size() != before && window.size() + windowCapacity / 4 < windowCapacity)
        windowShrank.notify_one();
}

void ConversionPipeline::wakeWaitingWorkers (bool all)
{
    for (size_t w = 0; w < blockArrived.size(); ++w)
        if (all || (workerWaits[w] != 0 && workerNeeds[w] < windowEnd))
            blockArrived[w]->notify_one();
}

void ConversionPipeline::gather()
{
    juce::Thread::setCurrentThreadName ("Conversion gatherer");
    juce::int64 blockNumber = 0;
    SharedBlock block;

    while (nextDecoded (0, blockNumber, block))
    {
        {
            std::unique_lock<std::mutex> lock (piecesLock);
            // A full window is refilled only once a quarter of it is free, so that the gatherer
            // and the decoders run in bursts rather than woken once per block.
            if (window.size() >= windowCapacity)
                windowShrank.wait (
                    lock, [this]
                    { return stopping || failed || window.size() + windowCapacity / 4 < windowCapacity; });

            if (stopping || failed)
                return;

            // A block that no stream needs any more (between two pieces' pre-rolls) is not kept.
            if (windowEnd >= lowestNeeded)
                window.push_back (std::move (block));

            ++windowEnd;
            wakeWaitingWorkers (false);
        }

        block.reset();
    }

    {
        const std::lock_guard<std::mutex> lock (piecesLock);
        inputEnded = true;
    }

    wakeWaitingWorkers (true);
}

void ConversionPipeline::resamplePieces (size_t worker)
{
    juce::Thread::setCurrentThreadName ("Conversion resampler");
    // One resampler for all the worker's jobs, restarted for each.
    SoxrResampler soxr (sourceRate, targetRate, 1);

    for (;;)
    {
        size_t job = 0;
        PieceResult result;
        {
            std::unique_lock<std::mutex> lock (piecesLock);
            // Jobs are taken in order, and no further ahead of the caller than piecesAhead pieces:
            // a finished piece's frames wait for the caller in memory.
            piecesChanged.wait (lock,
                                [this] {
                                    return stopping || failed || nextJob >= 2 * pieces.size() ||
                                           nextJob / 2 < piecesHanded + piecesAhead;
                                });

            if (stopping || failed || nextJob >= 2 * pieces.size())
                return;

            job = nextJob++;
            workerNeeds[worker] = pieces[job / 2].streamStart / framesPerBlock;
            trimWindow();

            // Memory that has already been touched: a fresh megabyte costs its page faults.
            if (!spareOutputs.empty())
            {
                result.frames = std::move (spareOutputs.back());
                spareOutputs.pop_back();
            }
        }

        const bool made = resamplePiece (worker, soxr, pieces[job / 2], job % 2, result);
        {
            const std::lock_guard<std::mutex> lock (piecesLock);
            workerNeeds[worker] = std::numeric_limits<juce::int64>::max();

            if (made)
            {
                result.done = true;
                results[job / 2][job % 2] = std::move (result);
            }
            else
            {
                failed = true;
            }

            trimWindow();
        }

        piecesChanged.notify_all();

        if (!made)
        {
            wakeWaitingWorkers (true);
            windowShrank.notify_all();
            return;
        }
    }
}

bool ConversionPipeline::resamplePiece (size_t worker, SoxrResampler& soxr, const Piece& piece,
                                        size_t channel, PieceResult& result)
{
    soxr.restart();

    if (!soxr.isValid())
        return false;

    // Up to the input's true end the last piece takes all, flush included; the others stop as
    // soon as their stream has made their frames, since libsoxr only gives out frames that no
    // later input changes.
    const bool last = piece.end >= sourceFrames;
    const auto wanted = piece.skip + piece.keep;
    auto& output = result.frames;
    output.clear();
    // Room for the last block's whole output as well (see SoxrResampler::process): growing a
    // piece's megabyte would copy it.
    const auto slack = (size_t)((double)framesPerBlock * targetRate / sourceRate) + 8192;
    output.reserve (last ? (size_t)((double)(sourceFrames - piece.streamStart) * targetRate / sourceRate) +
                               slack
                         : wanted + slack);
    result.skip = piece.skip;

    Block mono;
    auto position = piece.streamStart;

    while (last || output.size() < wanted)
    {
        if (position >= sourceFrames)
        {
            // The true end: flushed as the single stream flushes it.
            soxr.flush (output);
            break;
        }

        const auto blockNumber = position / framesPerBlock;
        SharedBlock block;
        {
            std::unique_lock<std::mutex> lock (piecesLock);
            workerNeeds[worker] = blockNumber;
            trimWindow();
            workerWaits[worker] = 1;
            blockArrived[worker]->wait (
                lock,
                [this, blockNumber] { return stopping || failed || inputEnded || blockNumber < windowEnd; });
            workerWaits[worker] = 0;

            // The decoders give every block unless cancelled.
            if (stopping || failed || blockNumber >= windowEnd)
                return false;

            block = window[(size_t)(blockNumber - (windowEnd - (juce::int64)window.size()))];
        }

        const auto from = (size_t)(position - blockNumber * framesPerBlock);
        const auto frames = block->size() / 2 - from;
        mono.resize (frames);

        for (size_t i = 0; i < frames; ++i)
            mono[i] = (*block)[(from + i) * 2 + channel];

        block.reset();
        soxr.process (mono.data(), frames, output);
        position += (juce::int64)frames;
    }

    if (!last && output.size() > wanted)
        output.resize (wanted);

    return true;
}

bool ConversionPipeline::nextPieced (Frames& frames)
{
    while (framesHanded < totalFrames)
    {
        if (piecesHanded >= pieces.size())
        {
            // The filter's output may end a frame or two early: the length is the rate change's.
            auto& silence = handed[0];
            silence.assign ((size_t)juce::jmin (totalFrames - framesHanded, (juce::int64)framesPerBlock),
                            0.0f);
            frames = {silence.data(), silence.data(), 1, silence.size()};
            framesHanded += (juce::int64)silence.size();
            return true;
        }

        size_t skip = 0;
        {
            std::unique_lock<std::mutex> lock (piecesLock);
            auto& result = results[piecesHanded];
            piecesChanged.wait (lock,
                                [this, &result] { return failed || (result[0].done && result[1].done); });

            if (failed)
                return false;

            // Both channels' streams see the same input, so they make as many frames.
            for (size_t c = 0; c < handed.size(); ++c)
            {
                if (handed[c].capacity() > 0 && spareOutputs.size() < 2 * piecesAhead)
                    spareOutputs.push_back (std::move (handed[c]));

                handed[c] = std::move (result[c].frames);
            }

            skip = result[0].skip;
            ++piecesHanded;
        }

        piecesChanged.notify_all();

        const auto made = juce::jmin (handed[0].size(), handed[1].size());
        const auto count =
            (size_t)juce::jmin ((juce::int64) (made - juce::jmin (made, skip)), totalFrames - framesHanded);

        if (count > 0)
        {
            frames = {handed[0].data() + skip, handed[1].data() + skip, 1, count};
            framesHanded += (juce::int64)count;
            return true;
        }
    }

    return false;
}
} // namespace common::AudioFileToolsImpl
