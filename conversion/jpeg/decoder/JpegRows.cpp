/*
 * Serves rows by number from a decoder that only moves forward. A request is met from the buffered
 * row, by decoding on to the row, or by starting over. Rows passed on the way go through the same
 * buffer, and only the one asked for is mirrored.
 */
#include "conversion/jpeg/decoder/JpegRows.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "conversion/jpeg/decoder/LibjpegDecoder.h"

namespace quorvanel {
namespace {

class JpegRowReader final : public JpegFileRowReader {
public:
    explicit JpegRowReader(const JpegRows& rows)
            : JpegFileRowReader(rows), rows_(rows), row_(std::size_t{rows.width()} * 3)
    { }

private:
    bool shownRow(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept override
    {
        // A repeated request must skip the mirroring too, since a second pass would undo the
        // first.
        if (rowFromTop != current_) {
            // After row 5, nextRow() is 6: asking for 8 decodes 6, 7 and 8, asking for 3 restarts.
            if ((!decoder_ || rowFromTop < decoder_->nextRow()) && !restart())
                return false;
            while (decoder_->nextRow() <= rowFromTop) {
                if (!succeeded(decoder_->readRow(row_.data())))
                    return false;
            }
            current_ = rowFromTop;
            if (rows_.mirrored())
                mirror(row_);
            // The last row: the rest of the file must be there too.
            if (rowFromTop + 1 == rows_.height() && !succeeded(decoder_->finish()))
                return false;
        }
        // The span views row_, so a later call for another row overwrites it.
        stored = row_;
        return true;
    }

    // A new decoder, at the top row.
    bool restart() noexcept
    {
        current_ = noRow;
        decoder_ = decoderFromTop();
        return decoder_ != nullptr;
    }

    // Left and right exchanged, pixel by pixel.
    static void mirror(std::vector<std::uint8_t>& row) noexcept
    {
        const std::size_t pixels = row.size() / 3;
        // Five pixels swap 0 with 4 and 1 with 3; the middle stays. Needs at least one pixel, or
        // right wraps.
        for (std::size_t left = 0, right = pixels - 1; left < right; ++left, --right)
            std::swap_ranges(row.begin() + static_cast<std::ptrdiff_t>(3 * left),
                             row.begin() + static_cast<std::ptrdiff_t>(3 * left + 3),
                             row.begin() + static_cast<std::ptrdiff_t>(3 * right));
    }

    static constexpr std::uint32_t noRow = UINT32_MAX;

    // Must outlive the reader.
    const JpegRows& rows_;
    std::vector<std::uint8_t> row_;
    std::unique_ptr<JpegDecoder> decoder_;
    std::uint32_t current_ = noRow;  // the row that row_ holds
};

}  // namespace

std::unique_ptr<StoredRowReader> JpegRows::reader(std::uint32_t, std::uint32_t) const
{
    // The range is ignored: decoding starts at the top regardless.
    return readerOf<JpegRowReader>(*this);
}

}  // namespace quorvanel
