#include "conversion/jpeg/decoder/UpsideDownRows.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "conversion/jpeg/decoder/LibjpegDecoder.h"

namespace quorvanel {
namespace {

class UpsideDownReader final : public JpegFileRowReader {
public:
    explicit UpsideDownReader(const UpsideDownRows& rows)
            : JpegFileRowReader(rows), rows_(rows), rowBytes_(std::size_t{rows.width()} * 3),
              bandRows_(
                  static_cast<std::uint32_t>(std::clamp<std::size_t>(rows.bandBytes() / rowBytes_, 1, rows.height()))),
              band_(rowBytes_ * bandRows_), shown_(rowBytes_)
    { }

private:
    bool shownRow(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept override
    {
        const std::uint32_t storedRow = rows_.height() - 1 - rowFromTop;
        if ((storedRow < bandStart_ || storedRow >= bandEnd_) && !decodeBandEndingAt(storedRow + 1))
            return false;
        const std::uint8_t* source = band_.data() + rowBytes_ * (storedRow - bandStart_);
        if (!rows_.mirrored()) {
            stored = {source, rowBytes_};
            return true;
        }
        for (std::size_t x = 0, pixels = rowBytes_ / 3; x < pixels; ++x)
            std::copy_n(source + 3 * x, 3, shown_.data() + 3 * (pixels - 1 - x));
        stored = shown_;
        return true;
    }

    // Decodes the file from the top and keeps the band of stored rows that ends at `end`; the band at the
    // bottom, shown first, also reads on to the end of the file, so that a file missing its end fails.
    bool decodeBandEndingAt(std::uint32_t end) noexcept
    {
        const std::unique_ptr<JpegDecoder> decoder = decoderFromTop();
        if (!decoder)
            return false;
        bandStart_ = end > bandRows_ ? end - bandRows_ : 0;
        bandEnd_ = bandStart_;
        for (std::uint32_t y = 0; y < end; ++y) {
            std::uint8_t* into = y < bandStart_ ? shown_.data() : band_.data() + rowBytes_ * (y - bandStart_);
            if (!succeeded(decoder->readRow(into)))
                return false;
        }
        if (end == rows_.height() && !succeeded(decoder->finish()))
            return false;
        bandEnd_ = end;
        return true;
    }

    const UpsideDownRows& rows_;
    std::size_t rowBytes_;
    std::uint32_t bandRows_;
    std::vector<std::uint8_t> band_;
    std::vector<std::uint8_t> shown_;  // a mirrored row, or a row above the band decoded and dropped
    std::uint32_t bandStart_ = 0;      // the stored rows band_ holds, from the top
    std::uint32_t bandEnd_ = 0;
};

}  // namespace

UpsideDownRows::UpsideDownRows(std::shared_ptr<const ByteSource> file, std::unique_ptr<JpegDecoder> opened,
                               Orientation orientation, std::size_t bandBytes)
        : JpegFileRows(std::move(file), std::move(opened), orientation == Orientation::UpsideDown),
          bandBytes_(bandBytes)
{ }

std::unique_ptr<StoredRowReader> UpsideDownRows::reader(std::uint32_t, std::uint32_t) const
{
    return readerOf<UpsideDownReader>(*this);
}

}  // namespace quorvanel
