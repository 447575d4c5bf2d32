// The JPEG encoder object: the settings of the file to write (every one is listed in JpegSettings.h), its
// own copy of a bitmap, and the encoded bytes once encoded into memory. Saving to a file encodes straight
// into the file instead, keeping nothing. A JPEG source is another picture kind (JpegSourcePicture.h), whose
// bitmap it encodes as it encodes any other.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <utility>

#include "conversion/files/FileLocation.h"
#include "conversion/jpeg/encoder/TStream.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/JpegSettings.h"
#include "conversion/model/TBitmap.h"
#include "conversion/model/TGraphic.h"

namespace quorvanel {

class TJPEGImage final : public TGraphic {
public:
    TJPEGImage() = default;

    // Everything the file is asked to be (JpegSettings.h); a colour baseline file at quality 90 at
    // creation. Setting it discards any encoded data.
    void setSettings(const JpegSettings& settings);
    // The quality among them, which the command line reports for the file it writes.
    [[nodiscard]] std::uint8_t CompressionQuality() const { return settings_.quality; }
    // The luma's sampling factors (horizontal, vertical) of the file last encoded: those asked for, or
    // those chosen for the picture when the settings ask for a choice.
    [[nodiscard]] std::pair<std::uint8_t, std::uint8_t> encodedSampling() const { return encodedSampling_; }

    // How many threads encoding may use (the calling one included); 1 at creation. The bytes are the
    // same for any number.
    void setThreads(unsigned threads) { threads_ = threads; }

    // Where encoding counts the rows it reads, and ends with ConversionStopped once a stop is asked for,
    // between rows, in the passes after the last row, or before the file takes the destination's place
    // (nothing written then); null, as at creation, for none. It must outlive the encoding.
    void setProgress(ConversionProgress* progress) { progress_ = progress; }

    // Discards any encoded data and takes its own copy of `bitmap`.
    void Assign(const TBitmap& bitmap);
    [[nodiscard]] const std::optional<TBitmap>& Bitmap() const { return bitmap_; }

    // Encodes the bitmap into memory unless encoded data is already held: an empty or missing bitmap
    // gives no bytes. Throws EJPEG, EStreamError, EOutOfMemory, and EReadError for rows that cannot be
    // read (a source file that shrank).
    void Compress();
    [[nodiscard]] std::span<const std::uint8_t> encodedData() const { return encoded_.span(); }

    // Writes the encoded bytes (encoding into memory first if needed) to a stream.
    void SaveToStream(TStream& stream);
    // Replaces the file at `path` so that a failure leaves any earlier file there untouched: the bytes go
    // to a temporary file as they are encoded (or the encoded data held, when there is some), and that
    // is renamed over `path` at the end, with `modificationTime` when one is given. Encoded bytes are
    // not kept, so saving again encodes again, to the same bytes. Throws EFCreateError before encoding,
    // EWriteError and the encoding errors.
    void SaveToFile(const FileLocation& path, const std::optional<timespec>& modificationTime = std::nullopt);

    [[nodiscard]] std::uint32_t Width() const override { return width_; }
    [[nodiscard]] std::uint32_t Height() const override { return height_; }

private:
    void discardEncoded();
    [[nodiscard]] bool hasPixels() const;
    // Encodes the bitmap, which has pixels, into `out`: a ByteBuffer, or the ByteSink of the file being
    // written.
    template <class Out>
    void encodeInto(Out& out);

    JpegSettings settings_;
    unsigned threads_ = 1;
    ConversionProgress* progress_ = nullptr;
    std::optional<TBitmap> bitmap_;
    ByteBuffer encoded_;
    bool encodedValid_ = false;
    std::pair<std::uint8_t, std::uint8_t> encodedSampling_{2, 2};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace quorvanel
