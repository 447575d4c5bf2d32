#include "conversion/jpeg/encoder/TrellisDct.h"

namespace quorvanel {
namespace {

// Called after the compressor has started, so its start_pass is never called; it is there so that the
// hook is complete.
void startNothing(j_compress_ptr)
{ }

// The blocks `start_col` / 8 to that + `num_blocks` - 1 of the component's rows `start_row` to
// `start_row` + 7, as the library's own forward_DCT takes them.
void trellisForwardDct(j_compress_ptr compressor, jpeg_component_info* component, JSAMPARRAY samples, JBLOCKROW blocks,
                       JDIMENSION start_row, JDIMENSION start_col, JDIMENSION num_blocks)
{
    TrellisDct& hook = *reinterpret_cast<TrellisDct*>(compressor->fdct);
    const TrellisSteps& steps = hook.steps[static_cast<std::size_t>(component->quant_tbl_no)];
    const AcRates& rates = hook.rates->ac[static_cast<std::size_t>(component->ac_tbl_no)];
    const std::uint8_t* const* rows = samples + start_row;
    float coefficients[64];
    DcCoefficient dc;
    for (JDIMENSION b = 0; b < num_blocks; ++b) {
        forwardDct(rows, start_col + std::size_t{b} * 8, coefficients);
        quantiseBlock(coefficients, steps, rates, blocks[b], dc);
        if (hook.keepsDc && hook.filledCount < hook.filled.size()) {
            hook.filled[hook.filledCount] = &blocks[b];
            hook.dc[hook.filledCount++] = dc;
        }
    }
}

void noDct(j_compress_ptr, jpeg_component_info*, JSAMPARRAY, JBLOCKROW, JDIMENSION, JDIMENSION, JDIMENSION)
{ }

}  // namespace

void installNoDct(jpeg_compress_struct& compressor, TrellisDct& hook)
{
    hook.library.start_pass = startNothing;
    hook.library.forward_DCT = noDct;
    compressor.fdct = &hook.library;
}

void installTrellisDct(jpeg_compress_struct& compressor, TrellisDct& hook, const TrellisRates& rates)
{
    hook.library.start_pass = startNothing;
    hook.library.forward_DCT = trellisForwardDct;
    hook.rates = &rates;
    // The tables are final once the compressor has started.
    for (std::size_t t = 0; t < hook.steps.size(); ++t)
        if (const JQUANT_TBL* table = compressor.quant_tbl_ptrs[t])
            hook.steps[t] = trellisStepsOf(table->quantval);
    compressor.fdct = &hook.library;
}

void takeDcOf(TrellisDct& hook, const JBLOCKROW* blocks, std::size_t count, DcCoefficient* dc, bool* filled) noexcept
{
    // The DCT fills an MCU's blocks in their order, passing over the padding.
    std::size_t next = 0;
    for (std::size_t b = 0; b < count; ++b) {
        filled[b] = next < hook.filledCount && hook.filled[next] == blocks[b];
        dc[b] = filled[b] ? hook.dc[next++] : DcCoefficient{};
    }
    hook.filledCount = 0;
}

}  // namespace quorvanel
