// The second place where our code meets the JPEG library, and the one that reaches into its internals
// (LibjpegInternals.h says which). The same rule as in LibjpegEncoder.cpp holds: the session runs in a
// function that owns the setjmp, its state lives in a struct its caller owns, the frames a longjmp
// skips (the library's and our callbacks') hold no C++ object with a destructor, and the compressor is
// destroyed before a status is returned.
#include "conversion/jpeg/encoder/StripeCompressor.h"

#include <algorithm>
#include <csetjmp>
#include <span>

#include "conversion/jpeg/LibjpegInternals.h"
#include "conversion/jpeg/LibjpegShared.h"
#include "conversion/jpeg/encoder/ChosenBlocks.h"
#include "conversion/jpeg/encoder/TrellisDct.h"

#include <jerror.h>

namespace quorvanel {
namespace {

static_assert(ScanCoding::maxBlocksInMcu == C_MAX_BLOCKS_IN_MCU);
static_assert(ScanCoding::maxComponents == MAX_COMPS_IN_SCAN);

// The header segments of a file come to some 600 bytes.
constexpr std::size_t headerSizeGuess = 4096;

struct StripeState;

// With the trellis, one MCU row of quantised blocks, held until the DC values of its blocks are chosen
// together (DcTrellis.h), and the room the choice works in. In the compressor's memory, which goes with
// it: a row of a picture 65500 pixels wide takes some 3.6 MiB at most (150 bytes a block).
struct HeldMcuRow {
    JBLOCKROW blocks = nullptr;  // the MCUs' blocks in the scan's order
    DcCoefficient* dc = nullptr;
    bool* filled = nullptr;  // false for padding past the picture's edge
    DcCoefficient* chain = nullptr;
    std::int16_t* chosen = nullptr;
    std::uint8_t* paths = nullptr;
    std::size_t mcus = 0;  // MCUs in a row
    std::size_t held = 0;  // MCUs held so far
};

// Our entropy encoder, as the compressor sees it.
struct EntropyHook {
    jpeg_entropy_encoder library;  // first member: the compressor calls through a pointer to it
    StripeState* state = nullptr;
};

struct StripeState {
    jpeg_compress_struct compressor{};
    ErrorManager errors;
    SinkDestination destination;
    MemorySink header{headerSizeGuess};
    EntropyHook entropy;
    TrellisDct dct;
    const TrellisRates* trellis = nullptr;  // when the trellis chooses the blocks' values
    HeldMcuRow row;                         // with the trellis
    ChosenBlocks* keep = nullptr;           // when counting: where the chosen values are kept
    ChosenBlocksBudget* budget = nullptr;   // with `keep`
    ChosenBlocks* kept = nullptr;           // when coding: the values chosen when counting, complete
    ChosenBlocks::Mcu keptMcu;              // with `kept`: room for one of its MCUs
    ScanCoding* coding = nullptr;
    CodedStripe* out = nullptr;        // when coding
    CountedStripe* counted = nullptr;  // when counting
    const PictureTables* tables = nullptr;
    BitWriter bits;
    Failure rowFailure;  // why a row could not be had
    ScanCoding::DcValues lastDc{};
    bool firstMcuKept = false;
    bool created = false;
    bool outOfMemory = false;
};

// Our encoder is put in after the compressor has started its pass, so these are never called; they
// are there so that the hook is complete.
void startNothing(j_compress_ptr, boolean)
{ }
void finishNothing(j_compress_ptr)
{ }

// Counts or codes one MCU, or keeps it when it is the stripe's first.
void takeMcu(StripeState& state, const std::int16_t* const* mcu)
{
    const ScanCoding& coding = *state.coding;
    if (state.counted != nullptr) {
        countMcu(state.counted->counts, coding, mcu, state.lastDc,
                 state.firstMcuKept ? nullptr : &state.counted->firstDc);
        state.firstMcuKept = true;
        if (state.keep != nullptr && !state.keep->append(mcu, coding.blocksInMcu, *state.budget))
            state.keep = nullptr;  // over the budget: coding chooses this stripe's values again
        return;
    }
    if (!state.firstMcuKept) {
        for (std::size_t b = 0; b < coding.blocksInMcu; ++b) {
            std::copy(mcu[b], mcu[b] + 64, state.out->firstMcu[b].begin());
            state.lastDc[coding.componentOfBlock[b]] = mcu[b][0];
        }
        state.firstMcuKept = true;
        return;
    }
    if (!encodeMcu(state.bits, coding, mcu, state.lastDc)) {
        state.outOfMemory = true;
        std::longjmp(state.errors.jump, 1);
    }
}

// Chooses the DC values of each component's blocks in the held row; a padding block takes the value of
// the block before it, as the coefficient controller gave it.
void chooseHeldDc(StripeState& state)
{
    const ScanCoding& coding = *state.coding;
    HeldMcuRow& row = state.row;
    const std::size_t blocks = row.mcus * coding.blocksInMcu;
    for (std::size_t c = 0; c < coding.components; ++c) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < blocks; ++i)
            if (coding.componentOfBlock[i % coding.blocksInMcu] == c && row.filled[i])
                row.chain[count++] = row.dc[i];
        chooseDcValues({row.chain, count}, state.trellis->dc[coding.dcTable[c]], {row.chosen, count},
                       {row.paths, count * dcChoices});
        std::size_t next = 0;
        JCOEF value = 0;
        for (std::size_t i = 0; i < blocks; ++i)
            if (coding.componentOfBlock[i % coding.blocksInMcu] == c) {
                if (row.filled[i])
                    value = row.chosen[next++];
                row.blocks[i][0] = value;
            }
    }
}

boolean codeMcu(j_compress_ptr compressor, JBLOCKROW* blocks)
{
    StripeState& state = *reinterpret_cast<EntropyHook*>(compressor->entropy)->state;
    const std::size_t blocksInMcu = state.coding->blocksInMcu;
    const std::int16_t* mcu[ScanCoding::maxBlocksInMcu];
    if (state.kept != nullptr) {
        // The compressor's blocks are left as they were: the values are those chosen when counting,
        // which ran the same compressor over the same rows, MCU for MCU.
        ChosenBlocks::Mcu& chosen = state.keptMcu;
        if (!state.kept->readNext(blocksInMcu, chosen))
            ERREXIT1(compressor, JERR_BAD_STATE, compressor->global_state);
        for (std::size_t b = 0; b < blocksInMcu; ++b)
            mcu[b] = chosen[b].data();
        takeMcu(state, mcu);
        return TRUE;
    }
    HeldMcuRow& row = state.row;
    if (row.blocks == nullptr) {
        for (std::size_t b = 0; b < blocksInMcu; ++b)
            mcu[b] = blocks[b][0];
        takeMcu(state, mcu);
        return TRUE;
    }
    const std::size_t first = row.held * blocksInMcu;
    for (std::size_t b = 0; b < blocksInMcu; ++b)
        std::copy(blocks[b][0], blocks[b][0] + DCTSIZE2, row.blocks[first + b]);
    takeDcOf(state.dct, blocks, blocksInMcu, row.dc + first, row.filled + first);
    if (++row.held < row.mcus)
        return TRUE;
    chooseHeldDc(state);
    for (std::size_t m = 0; m < row.mcus; ++m) {
        for (std::size_t b = 0; b < blocksInMcu; ++b)
            mcu[b] = row.blocks[m * blocksInMcu + b];
        takeMcu(state, mcu);
    }
    row.held = 0;
    return TRUE;
}

// The codes of Huffman table `number`, failing as the library's own encoder would for a missing table.
void tableCodes(jpeg_compress_struct& compressor, JHUFF_TBL* const* tables, int number, HuffmanCode& out)
{
    const JHUFF_TBL* table = number >= 0 && number < NUM_HUFF_TBLS ? tables[number] : nullptr;
    if (table == nullptr)
        ERREXIT1(&compressor, JERR_NO_HUFF_TABLE, number);
    if (!makeHuffmanCode(std::span<const std::uint8_t, 17>(table->bits),
                         std::span<const std::uint8_t, 256>(table->huffval), out))
        ERREXIT(&compressor, JERR_BAD_HUFF_TABLE);
}

// Reads how the started compressor's scan is coded: the blocks of an MCU and the tables of each component.
void describeScan(jpeg_compress_struct& compressor, ScanCoding& coding)
{
    coding.blocksInMcu = static_cast<std::size_t>(compressor.blocks_in_MCU);
    coding.components = static_cast<std::size_t>(compressor.comps_in_scan);
    for (std::size_t b = 0; b < coding.blocksInMcu; ++b)
        coding.componentOfBlock[b] = static_cast<std::uint8_t>(compressor.MCU_membership[b]);
    for (int c = 0; c < compressor.comps_in_scan; ++c) {
        const jpeg_component_info& component = *compressor.cur_comp_info[c];
        coding.dcTable[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(component.dc_tbl_no);
        coding.acTable[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(component.ac_tbl_no);
        tableCodes(compressor, compressor.dc_huff_tbl_ptrs, component.dc_tbl_no,
                   coding.dc[static_cast<std::size_t>(c)]);
        tableCodes(compressor, compressor.ac_huff_tbl_ptrs, component.ac_tbl_no,
                   coding.ac[static_cast<std::size_t>(c)]);
    }
}

// Makes room for a row of MCUs in the compressor's memory, and has the DCT keep each block's DC
// coefficient for it.
void holdMcuRows(jpeg_compress_struct& compressor, StripeState& state)
{
    HeldMcuRow& row = state.row;
    row.mcus = compressor.MCUs_per_row;
    const std::size_t blocks = row.mcus * state.coding->blocksInMcu;
    const auto room = [&compressor](std::size_t bytes) {
        return (*compressor.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&compressor), JPOOL_IMAGE, bytes);
    };
    row.blocks = static_cast<JBLOCKROW>(room(blocks * sizeof(JBLOCK)));
    row.dc = static_cast<DcCoefficient*>(room(blocks * sizeof(DcCoefficient)));
    row.filled = static_cast<bool*>(room(blocks * sizeof(bool)));
    row.chain = static_cast<DcCoefficient*>(room(blocks * sizeof(DcCoefficient)));
    row.chosen = static_cast<std::int16_t*>(room(blocks * sizeof(std::int16_t)));
    row.paths = static_cast<std::uint8_t*>(room(blocks * dcChoices));
    state.dct.keepsDc = true;
}

// Owns the setjmp. Returns false when the library, the destination or our encoder jumped out, or a row
// could not be had.
bool runStripe(StripeState& state, const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings,
               std::uint32_t firstRow, std::uint32_t rowCount)
{
    if (setjmp(state.errors.jump) != 0)
        return false;

    jpeg_compress_struct& compressor = state.compressor;
    jpeg_create_compress(&compressor);
    state.created = true;
    compressor.dest = &state.destination.library;
    // The first stripe's compressor writes the file's header, so it is given the picture's whole height;
    // its rows are whole MCU rows, so no block of it changes. Every other compressor takes its stripe for
    // a picture of its own, and the last one pads a partial MCU row as the picture's end.
    configureCompressor(compressor, picture, firstRow == 0 ? picture.height() : rowCount, settings, state.tables);
    // Our encoder counts a stripe's symbols itself: the library must not hold the picture's coefficients
    // to count them.
    compressor.optimize_coding = FALSE;
    jpeg_start_compress(&compressor, TRUE);
    if (firstRow == 0)
        writeCarriedMarkers(compressor, picture, settings);
    describeScan(compressor, *state.coding);
    if (state.kept != nullptr) {
        installNoDct(compressor, state.dct);
    } else if (state.trellis != nullptr) {
        installTrellisDct(compressor, state.dct, *state.trellis);
        holdMcuRows(compressor, state);
    }
    compressor.entropy = &state.entropy.library;
    while (compressor.next_scanline < rowCount) {
        // The library only reads the rows it is handed.
        JSAMPROW row = const_cast<JSAMPROW>(rows.row(firstRow + compressor.next_scanline));
        if (row == nullptr) {
            state.rowFailure = rows.failure();
            return false;
        }
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    // The header went out before the first MCU; nothing else went to the destination.
    (*compressor.dest->term_destination)(&compressor);
    return true;
}

}  // namespace

namespace {

void prepareState(StripeState& state, ScanCoding& coding, const TrellisRates* trellis)
{
    state.trellis = trellis;
    installErrorManager(state.errors);
    state.compressor.err = &state.errors.library;
    prepareSinkDestination(state.destination, state.header, state.errors);
    state.entropy.library.start_pass = startNothing;
    state.entropy.library.encode_mcu = codeMcu;
    state.entropy.library.finish_pass = finishNothing;
    state.entropy.state = &state;
    state.coding = &coding;
}

// Runs the stripe and lets go of the compressor; the status of the run.
Failure finishRun(StripeState& state, const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings,
                  std::uint32_t firstRow, std::uint32_t rowCount)
{
    const bool finished = runStripe(state, picture, rows, settings, firstRow, rowCount);
    if (state.created)
        jpeg_destroy_compress(&state.compressor);
    if (finished)
        return {};
    if (!state.rowFailure && state.outOfMemory)
        return {Failure::Kind::OutOfMemory, 0};
    return compressorFailure(state.rowFailure, state.destination, state.errors);
}

}  // namespace

Failure compressStripe(const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings,
                       const PictureTables* tables, const TrellisRates* trellis, ChosenBlocks* kept,
                       std::uint32_t firstRow, std::uint32_t rowCount, ScanCoding& coding, CodedStripe& out) noexcept
{
    StripeState state;
    prepareState(state, coding, trellis);
    if (trellis != nullptr && kept != nullptr && kept->complete())
        state.kept = kept;
    state.out = &out;
    state.tables = tables;
    state.bits.reuse(std::move(out.bits));

    if (const Failure status = finishRun(state, picture, rows, settings, firstRow, rowCount))
        return status;
    out.bitCount = state.bits.finish().bitCount;
    out.bits = state.bits.release();
    out.lastDc = state.lastDc;
    if (firstRow == 0)
        out.header = state.header.take();
    return {};
}

Failure countStripe(const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings,
                    const TrellisRates* trellis, ChosenBlocks* keep, ChosenBlocksBudget* budget, std::uint32_t firstRow,
                    std::uint32_t rowCount, ScanCoding& coding, CountedStripe& out) noexcept
{
    StripeState state;
    prepareState(state, coding, trellis);
    out = CountedStripe();
    state.counted = &out;
    if (trellis != nullptr && keep != nullptr && budget != nullptr) {
        state.keep = keep;
        state.budget = budget;
    }
    if (const Failure status = finishRun(state, picture, rows, settings, firstRow, rowCount))
        return status;
    out.lastDc = state.lastDc;
    return {};
}

}  // namespace quorvanel
