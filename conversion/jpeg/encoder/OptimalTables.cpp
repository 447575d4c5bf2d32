// The library builds the tables (jpeg_gen_optimal_table), so they are its own to the bit; it reports a
// failure through a compressor's error manager, so the call runs in a session that owns the setjmp, as
// every call into the library does (LibjpegEncoder.cpp).
#include "conversion/jpeg/encoder/OptimalTables.h"

#include <algorithm>
#include <csetjmp>

#include "conversion/jpeg/LibjpegInternals.h"
#include "conversion/jpeg/LibjpegShared.h"

namespace quorvanel {
namespace {

static_assert(ScanCoding::maxTables == NUM_HUFF_TBLS);

// The library's counts for one table: 256 symbols and a place for the pseudo-symbol it adds.
using LibraryCounts = std::array<long, 257>;

struct TableState {
    jpeg_compress_struct compressor{};
    ErrorManager errors;
    bool created = false;
};

void addCounts(LibraryCounts& to, const SymbolCounts::Counts& from)
{
    for (std::size_t symbol = 0; symbol < from.size(); ++symbol)
        to[symbol] += static_cast<long>(from[symbol]);
}

void generate(jpeg_compress_struct& compressor, LibraryCounts& counts, HuffmanTableSpec& out)
{
    JHUFF_TBL table{};
    libjpeg_internals::jpeg_gen_optimal_table(&compressor, &table, counts.data());
    std::copy(std::begin(table.bits), std::end(table.bits), out.bits.begin());
    std::copy(std::begin(table.huffval), std::end(table.huffval), out.symbols.begin());
    out.used = true;
}

// Owns the setjmp. Returns false when the library jumped out.
bool runTables(TableState& state, const SymbolCounts& counts, const ScanCoding& coding, PictureTables& out)
{
    if (setjmp(state.errors.jump) != 0)
        return false;
    jpeg_create_compress(&state.compressor);
    state.created = true;
    std::array<LibraryCounts, ScanCoding::maxTables> dc{};
    std::array<LibraryCounts, ScanCoding::maxTables> ac{};
    for (std::size_t c = 0; c < coding.components; ++c) {
        addCounts(dc[coding.dcTable[c]], counts.dc[c]);
        addCounts(ac[coding.acTable[c]], counts.ac[c]);
        out.dc[coding.dcTable[c]].used = true;
        out.ac[coding.acTable[c]].used = true;
    }
    for (std::size_t t = 0; t < ScanCoding::maxTables; ++t) {
        if (out.dc[t].used)
            generate(state.compressor, dc[t], out.dc[t]);
        if (out.ac[t].used)
            generate(state.compressor, ac[t], out.ac[t]);
    }
    return true;
}

}  // namespace

Failure buildOptimalTables(const SymbolCounts& counts, const ScanCoding& coding, PictureTables& out) noexcept
{
    out = PictureTables();
    TableState state;
    installErrorManager(state.errors);
    state.compressor.err = &state.errors.library;
    const bool built = runTables(state, counts, coding, out);
    if (state.created)
        jpeg_destroy_compress(&state.compressor);
    if (built)
        return {};
    return {Failure::Kind::JpegError, state.errors.messageCode, state.errors.message};
}

}  // namespace quorvanel
