// The JPEG encoder object: a quality, whether to write grey and whether progressive, its own copy of a
// bitmap, and the encoded bytes once encoded. It is also the picture kind for .jpg and .jpeg sources,
// which load by decoding into that bitmap.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string_view>

#include "conversion/ByteBuffer.h"
#include "conversion/TBitmap.h"
#include "conversion/TGraphic.h"
#include "conversion/jpeg/TStream.h"

namespace quorvanel {

class TJPEGImage final : public TGraphic {
public:
    TJPEGImage() = default;

    [[nodiscard]] std::uint8_t CompressionQuality() const { return quality_; }
    void SetCompressionQuality(std::uint8_t quality) { quality_ = quality; }

    // One grey component instead of colour; off at creation. Setting it discards any encoded data.
    [[nodiscard]] bool Grayscale() const { return grayscale_; }
    void SetGrayscale(bool grayscale);

    // A progressive file (the library's standard script of scans) instead of a sequential one; off at
    // creation. Setting it discards any encoded data.
    [[nodiscard]] bool ProgressiveEncoding() const { return progressive_; }
    void SetProgressiveEncoding(bool progressive);

    // How many threads encoding may use (the calling one included); 1 at creation. The bytes are the
    // same for any number.
    [[nodiscard]] unsigned Threads() const { return threads_; }
    void SetThreads(unsigned threads) { threads_ = threads; }

    // Discards any encoded data and takes its own copy of `bitmap`.
    void Assign(const TBitmap& bitmap);
    [[nodiscard]] const std::optional<TBitmap>& Bitmap() const { return bitmap_; }

    // Encodes the bitmap unless encoded data is already held: an empty or missing bitmap gives no bytes.
    // Throws EJPEG, EStreamError or EOutOfMemory.
    void Compress();
    [[nodiscard]] std::span<const std::uint8_t> EncodedData() const { return encoded_.span(); }

    // Writes the encoded bytes (encoding first if needed) to a stream.
    void SaveToStream(TStream& stream);
    // Encodes completely, then replaces the file at `path` with the bytes so that a failure leaves any
    // earlier file there untouched; the file has `modificationTime` from the start when one is given.
    // Throws EFCreateError, EWriteError and the encoding errors.
    void SaveToFile(std::string_view path, const std::optional<timespec>& modificationTime = std::nullopt);

    // Loads a JPEG file's bytes: decodes them into the private bitmap and keeps them as encoded data.
    // Throws EJPEG for data the library refuses and EReadError for a file or scan that ends early.
    void LoadFromBytes(std::span<const std::uint8_t> fileBytes);

    [[nodiscard]] std::uint32_t Width() const override { return width_; }
    [[nodiscard]] std::uint32_t Height() const override { return height_; }

private:
    void discardEncoded();

    std::uint8_t quality_ = 90;
    bool grayscale_ = false;
    bool progressive_ = false;
    unsigned threads_ = 1;
    std::optional<TBitmap> bitmap_;
    ByteBuffer encoded_;
    bool encodedValid_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace quorvanel
