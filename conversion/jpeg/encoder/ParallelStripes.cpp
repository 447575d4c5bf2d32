#include "conversion/jpeg/encoder/ParallelStripes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "conversion/jpeg/encoder/BitJoiner.h"
#include "conversion/jpeg/encoder/StripeCompressor.h"
#include "conversion/model/WorkerPool.h"

namespace quorvanel {
namespace {

constexpr std::uint8_t endOfImage[] = {0xFF, 0xD9};  // EOI

std::uint32_t stripesOf(const ScanlineSource& picture, std::uint32_t rowsPerStripe)
{
    return static_cast<std::uint32_t>((std::uint64_t{picture.height()} + rowsPerStripe - 1) / rowsPerStripe);
}

struct StripeOutcome {
    Failure status;
    std::unique_ptr<CodedStripe> coded;  // when the status is Ok
};

class ParallelStripes {
public:
    ParallelStripes(const ScanlineSource& picture, const JpegSettings& settings, const PictureTables* tables,
                    const TrellisRates* trellis, ChosenStripes* chosen, std::uint32_t rowsPerStripe, ByteSink& sink)
            : picture_(picture), settings_(settings), tables_(tables), trellis_(trellis), rowsPerStripe_(rowsPerStripe),
              stripeCount_(stripesOf(picture, rowsPerStripe)), sink_(sink), joiner_(sink)
    {
        if (chosen != nullptr && chosen->stripes.size() == stripeCount_)
            chosen_ = chosen;
    }

    Failure run(unsigned threads) noexcept
    {
        try {
            finished_.resize(stripeCount_);
            // As many stripes are under way as there are threads, and a few finished ahead of the one
            // being joined: a few spare buffers serve them all.
            spareBuffers_.reserve(2 * std::size_t{threads} + 2);
        } catch (const std::bad_alloc&) {
            return {Failure::Kind::OutOfMemory, 0};
        }
        runOnWorkers(threads, [this] { work(); });  // a thread that cannot start only means fewer
        return failure_;
    }

private:
    void work() noexcept
    {
        ScanCoding coding;  // this thread's, rebuilt by every stripe it encodes
        for (std::uint32_t stripe; !stopped_ && (stripe = nextStripe_++) < stripeCount_;) {
            StripeOutcome outcome = encode(stripe, coding);
            if (stripe == 0 && !outcome.status)
                coding_ = coding;  // read by joining, which starts after delivery below
            deliver(stripe, std::move(outcome));
        }
    }

    StripeOutcome encode(std::uint32_t stripe, ScanCoding& coding) noexcept
    {
        const std::uint32_t firstRow = stripe * rowsPerStripe_;
        const std::uint32_t rowCount = std::min(rowsPerStripe_, picture_.height() - firstRow);
        try {
            auto coded = std::make_unique<CodedStripe>();
            coded->bits = spareBuffer();
            const auto rows = picture_.reader(firstRow, firstRow + rowCount);
            ChosenBlocks* kept = chosen_ != nullptr ? &chosen_->stripes[stripe] : nullptr;
            const Failure status =
                compressStripe(picture_, *rows, settings_, tables_, trellis_, kept, firstRow, rowCount, coding, *coded);
            if (kept != nullptr)
                kept->release(chosen_->budget);
            return {status, std::move(coded)};
        } catch (const std::exception&) {  // EOutOfMemory from the reader, or bad_alloc
            return {{Failure::Kind::OutOfMemory, 0}, nullptr};
        }
    }

    // Takes a finished stripe; joins it, and the finished ones after it, when it is the next in the file
    // and no other thread is joining.
    void deliver(std::uint32_t stripe, StripeOutcome outcome) noexcept
    {
        std::unique_lock lock(mutex_);
        if (outcome.status) {
            fail(stripe, outcome.status);
            return;
        }
        finished_[stripe] = std::move(outcome.coded);
        if (joining_)
            return;
        joining_ = true;
        while (!stopped_ && joined_ < stripeCount_ && finished_[joined_]) {
            std::unique_ptr<CodedStripe> next = std::move(finished_[joined_]);
            lock.unlock();
            const Failure status = join(*next, joined_);
            lock.lock();
            keepSpare(std::move(next->bits));
            next.reset();
            if (status)
                fail(joined_, status);
            ++joined_;
        }
        joining_ = false;
    }

    // A buffer that held a joined stripe's bits, for another stripe to write over: its pages are
    // already there, where a fresh buffer would fault them in again.
    ByteBuffer spareBuffer() noexcept
    {
        const std::lock_guard lock(mutex_);
        if (spareBuffers_.empty())
            return ByteBuffer();
        ByteBuffer spare = std::move(spareBuffers_.back());
        spareBuffers_.pop_back();
        return spare;
    }

    // Called with the mutex held.
    void keepSpare(ByteBuffer buffer) noexcept
    {
        if (spareBuffers_.size() < spareBuffers_.capacity())
            spareBuffers_.push_back(std::move(buffer));
    }

    // Called with the mutex held.
    void fail(std::uint32_t stripe, Failure status) noexcept
    {
        if (stripe < failedStripe_) {
            failedStripe_ = stripe;
            failure_ = status;
        }
        stopped_ = true;
    }

    // Writes the stripe after the ones joined before it. Only one thread joins at a time, in stripe order.
    [[nodiscard]] Failure join(const CodedStripe& stripe, std::uint32_t index) noexcept
    {
        constexpr Failure sinkFull{Failure::Kind::OutputCannotGrow, 0};
        if (index == 0 && !sink_.write(stripe.header.span()))
            return sinkFull;
        const std::int16_t* firstMcu[ScanCoding::maxBlocksInMcu];
        for (std::size_t b = 0; b < coding_.blocksInMcu; ++b)
            firstMcu[b] = stripe.firstMcu[b].data();
        firstMcuBits_.clear();
        if (!encodeMcu(firstMcuBits_, coding_, firstMcu, lastDc_))
            return {Failure::Kind::OutOfMemory, 0};
        const BitWriter::Finished first = firstMcuBits_.finish();
        if (!joiner_.append(first.bytes, first.bitCount) || !joiner_.append(stripe.bits.span(), stripe.bitCount))
            return sinkFull;
        lastDc_ = stripe.lastDc;
        if (index + 1 == stripeCount_ && !(joiner_.finish() && sink_.write(endOfImage)))
            return sinkFull;
        return {};
    }

    const ScanlineSource& picture_;
    const JpegSettings settings_;
    const PictureTables* tables_;
    const TrellisRates* trellis_;
    ChosenStripes* chosen_ = nullptr;  // a stripe's values, taken by the thread that codes it
    const std::uint32_t rowsPerStripe_;
    const std::uint32_t stripeCount_;
    ByteSink& sink_;

    std::atomic<std::uint32_t> nextStripe_{0};
    std::atomic<bool> stopped_{false};

    std::mutex mutex_;                                    // guards what follows, up to the joining state
    std::vector<std::unique_ptr<CodedStripe>> finished_;  // by stripe, until joined
    std::vector<ByteBuffer> spareBuffers_;                // room reserved up front: keeping one never allocates
    std::uint32_t joined_ = 0;
    bool joining_ = false;
    std::uint32_t failedStripe_ = UINT32_MAX;
    Failure failure_;

    // The joining state: used only by the thread that set `joining_`.
    ScanCoding coding_;
    ScanCoding::DcValues lastDc_{};
    BitWriter firstMcuBits_;
    BitJoiner joiner_;
};

class ParallelCounting {
public:
    ParallelCounting(const ScanlineSource& picture, const JpegSettings& settings, const TrellisRates* trellis,
                     ChosenStripes* chosen, std::uint32_t rowsPerStripe)
            : picture_(picture), settings_(settings), trellis_(trellis), chosen_(chosen), rowsPerStripe_(rowsPerStripe),
              stripeCount_(stripesOf(picture, rowsPerStripe))
    { }

    Failure run(unsigned threads, SymbolCounts& counts, ScanCoding& coding) noexcept
    {
        try {
            edges_.resize(stripeCount_);
            if (chosen_ != nullptr)
                chosen_->stripes.resize(stripeCount_);
        } catch (const std::bad_alloc&) {
            return {Failure::Kind::OutOfMemory, 0};
        }
        counts = SymbolCounts();
        total_ = &counts;
        runOnWorkers(threads, [this] { work(); });
        if (failure_)
            return failure_;
        // Each stripe's first DC differences, from the last DC values of the stripe above (zero above the
        // first), as the scan codes them.
        ScanCoding::DcValues above{};
        for (const StripeEdges& edges : edges_) {
            for (std::size_t c = 0; c < coding_.components; ++c)
                countDcDifference(counts, c, edges.firstDc[c] - above[c]);
            above = edges.lastDc;
        }
        coding = coding_;
        return {};
    }

private:
    struct StripeEdges {
        ScanCoding::DcValues firstDc{};
        ScanCoding::DcValues lastDc{};
    };

    void work() noexcept
    {
        std::unique_ptr<CountedStripe> counted;
        try {
            counted = std::make_unique<CountedStripe>();
        } catch (const std::bad_alloc&) {
            const std::lock_guard lock(mutex_);
            fail(0, {Failure::Kind::OutOfMemory, 0});
            return;
        }
        ScanCoding coding;
        for (std::uint32_t stripe; !stopped_ && (stripe = nextStripe_++) < stripeCount_;) {
            const Failure status = count(stripe, coding, *counted);
            const std::lock_guard lock(mutex_);
            if (status) {
                fail(stripe, status);
                continue;
            }
            *total_ += counted->counts;
            edges_[stripe] = {counted->firstDc, counted->lastDc};
            if (stripe == 0)
                coding_ = coding;
        }
    }

    Failure count(std::uint32_t stripe, ScanCoding& coding, CountedStripe& counted) noexcept
    {
        const std::uint32_t firstRow = stripe * rowsPerStripe_;
        const std::uint32_t rowCount = std::min(rowsPerStripe_, picture_.height() - firstRow);
        try {
            const auto rows = picture_.reader(firstRow, firstRow + rowCount);
            ChosenBlocks* keep = chosen_ != nullptr ? &chosen_->stripes[stripe] : nullptr;
            ChosenBlocksBudget* budget = chosen_ != nullptr ? &chosen_->budget : nullptr;
            return countStripe(picture_, *rows, settings_, trellis_, keep, budget, firstRow, rowCount, coding, counted);
        } catch (const std::exception&) {  // EOutOfMemory from the reader, or bad_alloc
            return {Failure::Kind::OutOfMemory, 0};
        }
    }

    // Called with the mutex held.
    void fail(std::uint32_t stripe, Failure status) noexcept
    {
        if (stripe < failedStripe_) {
            failedStripe_ = stripe;
            failure_ = status;
        }
        stopped_ = true;
    }

    const ScanlineSource& picture_;
    const JpegSettings settings_;
    const TrellisRates* trellis_;
    ChosenStripes* chosen_;  // each stripe's values, kept by the thread that counts it
    const std::uint32_t rowsPerStripe_;
    const std::uint32_t stripeCount_;

    std::atomic<std::uint32_t> nextStripe_{0};
    std::atomic<bool> stopped_{false};

    std::mutex mutex_;  // guards what follows
    SymbolCounts* total_ = nullptr;
    std::vector<StripeEdges> edges_;  // by stripe
    ScanCoding coding_;
    std::uint32_t failedStripe_ = UINT32_MAX;
    Failure failure_;
};

}  // namespace

Failure encodeStripesInParallel(const ScanlineSource& picture, const JpegSettings& settings,
                                const PictureTables* tables, const TrellisRates* trellis, const StripeSplit& split,
                                ByteSink& sink, ChosenStripes* chosen) noexcept
{
    ParallelStripes job(picture, settings, tables, trellis, chosen, split.rowsPerStripe, sink);
    return job.run(split.threads);
}

Failure countSymbolsInParallel(const ScanlineSource& picture, const JpegSettings& settings, const TrellisRates* trellis,
                               const StripeSplit& split, SymbolCounts& counts, ScanCoding& coding,
                               ChosenStripes* chosen) noexcept
{
    ParallelCounting job(picture, settings, trellis, chosen, split.rowsPerStripe);
    return job.run(split.threads, counts, coding);
}

}  // namespace quorvanel
