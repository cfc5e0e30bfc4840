#pragma once

#include "common/audiofile/AudioFileToolsBoundedQueue.h"
#include "common/reader/AbstractReader.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace common::AudioFileToolsImpl
{
class SoxrResampler;

// The audio of a conversion, made over threads so that a long file costs about its slowest
// stage rather than the sum of them: one thread decodes the reader's frames (several, each with a
// reader of its own on a part of the file, when the reader offers others and the file is long);
// when the rates differ, two more change the rate, one per channel (the rate change is the
// costliest stage, and the channels do not depend on each other); the caller takes the result
// piece by piece to write it. Bounded queues between the stages keep memory small whatever the
// length.
//
// With several decoding threads, the file is dealt out in chunks of chunkBlocks blocks: chunk c
// goes to thread c % threads, and the stages after them take the blocks back in order.
//
// The rate change, the costliest stage, runs in one of two ways. When asked for (Resampling),
// where the rates allow it (see SoxrResampler::pieceTiming: 44100 or 48000 -> 96000 Hz, for
// instance) and the file holds at least two pieces, the input is cut in pieces of a few seconds,
// and a few workers resample them,
// each (piece, channel) in a stream of its own that starts some way before the piece (a pre-roll)
// and runs on past its end until it has made the piece's frames. Pieces and pre-rolls are placed
// so that the output is the single stream's bit for bit: its first frames (the first piece starts
// at the file's start, as the single stream does) and its last (only the last piece is flushed,
// at the true end) included. Else each channel is one stream on a thread of its own: the default,
// since pieces do not pay in a whole conversion yet. Measured on 8 shared cores, a minute of 16-bit
// WAV at 44100 Hz: the rate change alone, from memory, 28 ms in two streams and 17 ms in pieces on
// 4 workers; the whole conversion from the file 56-74 ms in streams but 70-94 ms in pieces, where
// the decoder, the in-order hand-over and the writer wait on one another.
//
// Threads: the reader is used only by the first decoding thread while the pipeline lives (the
// caller must not touch it meanwhile); next() runs on the caller's thread. With pieces, a
// gathering thread takes the decoded blocks in order into a window that the workers read; the
// window, the jobs taken, the workers' positions and the pieces' results are guarded by
// piecesLock, and every wait under it also ends on stopping (the destructor) or failed (a worker
// whose resampler could not be set up). Destroying the pipeline (after the last block,
// after a failure or in the middle) cancels every stage and joins its thread; a thread is never
// killed, and each stops within one block.
class ConversionPipeline
{
public:
    // Frames at the output rate: frame i is left[i * stride], right[i * stride].
    struct Frames
    {
        const float* left = nullptr;
        const float* right = nullptr;
        size_t stride = 0;
        size_t count = 0;
    };

    // How the rate changes.
    struct Resampling
    {
        static constexpr int automatic = -1;

        // (Initialised here rather than at the members, so that it can be a default argument.)
        Resampling (int workersToUse = 0, juce::int64 framesPerPiece = 0) noexcept
            : workers (workersToUse)
            , pieceFrames (framesPerPiece)
        {
        }

        // Workers for pieces: automatic is resamplingWorkersFor's choice; below two (the
        // default), each channel is one stream, whatever the rates.
        int workers;
        // Input frames per piece (rounded up to a whole output frame); 0: about
        // targetPieceFrames, at a length that needs no more pre-roll than the rates ask.
        juce::int64 pieceFrames;
    };

    // Starts the threads. The output has exactly outputFrames frames: the source's inputFrames
    // frames at the new rate, cut or padded with silence to that count (with equal rates, the
    // source's frames as they are, silence past its end). Up to decodingThreads threads decode,
    // as many as the reader gives other readers for (decodersFor is the conversion's choice).
    ConversionPipeline (quelbix::AbstractReader& reader, juce::int64 inputFrames, double inputRate,
                        double outputRate, bool resample, juce::int64 outputFrames, int decodingThreads = 1,
                        Resampling resampling = {});
    ~ConversionPipeline();

    // Waits for the next frames, which stay valid until the next call; false after the last ones
    // (or when the resampler could not be set up, which leaves the output short).
    bool next (Frames& frames);

    // The source is read in blocks of this many frames; each queue holds a few of them.
    static constexpr int framesPerBlock = 8192;
    static constexpr size_t blocksInFlight = 6;
    // With several decoding threads: the blocks of one chunk (about 6 s at 44100 Hz, long enough
    // that a jump's cost hardly counts), and at most this many threads.
    static constexpr int chunkBlocks = 32;
    static constexpr int maxDecoders = 4;

    // How many decoding threads a file of this many frames gets on the cores the calling thread
    // may run on.
    static int decodersFor (juce::int64 inputFrames);

    // Pieces of about this many input frames (3 s at 44100 Hz): enough of them in a minute to
    // keep the workers busy to the end, long enough that the pre-roll costs a few percent.
    static constexpr juce::int64 targetPieceFrames = 1 << 17;
    static constexpr int maxWorkers = 8;

    // How many workers resample pieces beside this many decoding threads, on the cores the
    // calling thread may run on: the cores the decoders leave, half the cores at most, two at
    // least (as many threads as one stream per channel takes).
    static int resamplingWorkersFor (int decodingThreads);

    // True when the rate changes in pieces.
    bool isPieced() const noexcept { return !pieces.empty(); }

private:
    using Block = std::vector<float>;
    using SharedBlock = std::shared_ptr<const Block>;

    // One decoding thread with its reader, and its blocks for each stage that takes them (the
    // caller when the rates agree, else the two channels).
    struct Decoder
    {
        explicit Decoder (size_t capacity)
            : queues{BoundedQueue<SharedBlock> (capacity), BoundedQueue<SharedBlock> (capacity)}
        {
        }

        std::unique_ptr<quelbix::AbstractReader> ownReader; // null for the caller's reader
        quelbix::AbstractReader* reader = nullptr;          // the caller keeps its own open till the end
        std::array<BoundedQueue<SharedBlock>, 2> queues;
        std::thread thread;
    };

    // One channel's rate change: the decoded stereo blocks in, that channel's frames out.
    struct Channel
    {
        explicit Channel (size_t capacity)
            : output (capacity)
        {
        }

        BoundedQueue<Block> output;
        std::thread thread;
        juce::int64 delivered = 0; // written only by the channel's thread
        Block current;             // what next() hands out, on the caller's thread
        size_t used = 0;
    };

    // A part of the input resampled in a stream of its own: the stream starts at streamStart;
    // of its output, the first skip frames are the pre-roll's, the next keep frames the piece's
    // (input frames start .. end). The last piece keeps all its stream gives, flush included.
    struct Piece
    {
        juce::int64 streamStart = 0, start = 0, end = 0;
        size_t skip = 0, keep = 0;
    };

    struct PieceResult
    {
        std::vector<float> frames; // the pre-roll's frames first
        size_t skip = 0;
        bool done = false;
    };

    void planPieces (juce::int64 inputFrames, double inputRate, double outputRate, Resampling wanted);
    void gather();
    // Wakes the workers whose block has come (or all, to stop). Under piecesLock, or after stopping
    // or failed is set.
    void wakeWaitingWorkers (bool all);
    void resamplePieces (size_t worker);
    // One channel of one piece; false when cancelled or when the resampler could not be set up.
    bool resamplePiece (size_t worker, SoxrResampler& soxr, const Piece& piece, size_t channel,
                        PieceResult& result);
    // The lowest block a worker or the next job still needs; drops those below it and tells the
    // gatherer. Under piecesLock.
    void trimWindow();
    bool nextPieced (Frames& frames);

    void decode (Decoder& decoder, size_t index, juce::int64 framesToRead);
    // The next decoded block for one taker (0 = the caller or the left channel, 1 = the right),
    // from the decoding thread whose chunk holds it; false at the end or when cancelled.
    bool nextDecoded (size_t taker, juce::int64& blockNumber, SharedBlock& block);
    void resample (Channel& channel, size_t index, double inputRate, double outputRate);
    // Hands one channel's frames on to the caller, cut at the output's length; false when the
    // caller is gone.
    bool deliver (Channel& channel, Block&& block);
    bool nextResampled (Frames& frames);
    void cancel();

    const juce::int64 totalFrames;
    const juce::int64 sourceFrames;
    const double sourceRate, targetRate;
    const bool resampling;
    size_t takers = 1; // of each decoded block: the caller, the two channels or the gatherer

    std::vector<std::unique_ptr<Decoder>> decoders;
    std::array<Channel, 2> channels{Channel (blocksInFlight), Channel (blocksInFlight)};
    SharedBlock current;             // what next() hands out when the rates agree
    juce::int64 nextDirectBlock = 0; // the caller's count of blocks taken then

    // With pieces (empty without).
    std::vector<Piece> pieces;
    std::vector<std::array<PieceResult, 2>> results;
    size_t windowCapacity = 0, piecesAhead = 0;
    std::thread gatherer;
    std::vector<std::thread> workers;

    std::mutex piecesLock;
    // Each wait ends on its own news, or on stopping or failed.
    // Each worker waits for its block on its own condition, woken only when that block is there:
    // woken all for every block, the workers behind a slow decoder cost more than they did.
    std::vector<std::unique_ptr<std::condition_variable>> blockArrived;
    std::vector<char> workerWaits;
    std::condition_variable windowShrank;         // the gatherer waits for room
    std::condition_variable piecesChanged;        // workers wait for a job, the caller for a piece
    std::vector<std::vector<float>> spareOutputs; // handed pieces' memory, for the next jobs
    std::deque<SharedBlock> window;               // the decoded blocks windowEnd - window.size() .. windowEnd
    juce::int64 windowEnd = 0;
    juce::int64 lowestNeeded = 0;         // blocks below it are no longer kept
    std::vector<juce::int64> workerNeeds; // each worker's next block; none when idle
    size_t nextJob = 0;                   // piece nextJob / 2, channel nextJob % 2
    size_t piecesHanded = 0;              // pieces the caller has taken
    bool inputEnded = false, stopping = false, failed = false;

    // The caller's, with pieces.
    std::array<std::vector<float>, 2> handed;
    juce::int64 framesHanded = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConversionPipeline)
};
} // namespace common::AudioFileToolsImpl
