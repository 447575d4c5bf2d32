#include "conversion/TPicture.h"

#include <array>
#include <memory>
#include <span>

#include "conversion/PathRules.h"
#include "conversion/PictureKinds.h"
#include "conversion/files/SourceFile.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

namespace {

// The rows of a picture whose file is closed: none can be read any more.
class ReleasedRows final : public StoredRows {
public:
    [[nodiscard]] std::unique_ptr<StoredRowReader> reader(std::uint32_t /*firstRow*/,
                                                          std::uint32_t /*endRow*/) const override
    {
        return std::make_unique<Reader>();
    }

private:
    class Reader final : public StoredRowReader {
    public:
        [[nodiscard]] bool row(std::uint32_t /*rowFromTop*/,
                               std::span<const std::uint8_t>& /*stored*/) noexcept override
        {
            return false;
        }
        [[nodiscard]] Failure failure() const noexcept override { return {Failure::Kind::ReadError}; }
    };
};

}  // namespace

void TPicture::LoadFromFile(const FileLocation& file, const std::optional<JpegSettings>& encodedAs,
                            ConversionProgress* progress)
{
    const std::string_view extension = pictureExtension(file.shown);
    const auto kind = findPictureKind(extension);
    if (!kind)
        throw EInvalidGraphic::unknownExtension(extension);

    auto source = openSourceFile(file);
    // Icons and metafiles hold no raster this converter could encode; refusing them beats writing an
    // empty JPEG and calling it a success.
    if (!kind->load)
        throw EInvalidGraphic::unsupportedKind(kind->description);
    // Replaced only once the new picture is read: a failure leaves the previous one in place.
    graphic_ = kind->load(std::move(source), encodedAs, progress);
}

void TPicture::loadFromData(std::shared_ptr<const ByteSource> bytes, const std::optional<JpegSettings>& encodedAs,
                            ConversionProgress* progress)
{
    std::array<std::uint8_t, 2> start{};
    if (bytes->size() >= start.size() && !bytes->readAt(0, start))
        throw EReadError();
    const auto kind = findPictureKindOfData(start);
    if (!kind)
        throw EInvalidGraphic::invalidBitmap();
    graphic_ = kind->load(std::move(bytes), encodedAs, progress);
}

TBitmap& TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
        return *bitmap;

    auto replacement = std::make_unique<TBitmap>();
    if (const TBitmap* shown = graphic_ ? graphic_->shownBitmap() : nullptr)
        *replacement = *shown;
    graphic_ = std::move(replacement);
    return static_cast<TBitmap&>(*graphic_);
}

void TPicture::releaseFile() noexcept
{
    if (!graphic_)
        return;
    try {
        static const auto released = std::make_shared<const ReleasedRows>();
        graphic_ = std::make_unique<TBitmap>(Bitmap().layout(), released);
    } catch (...) {
        // Out of memory: an empty holder holds no file either.
        graphic_.reset();
    }
}

}  // namespace quorvanel
