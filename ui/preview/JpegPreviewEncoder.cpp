#include "ui/preview/JpegPreviewEncoder.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "conversion/bmp/RowExpander.h"
#include "conversion/jpeg/decoder/PartialJpegDecoding.h"
#include "ui/preview/PreviewSourceCache.h"
#include "ui/shared/LatestRequestWorker.h"
#include "ui/shared/QuorvanelApplication.h"

namespace quorvanel {

namespace {

// Throws what a partial decoding failed with: ConversionStopped when it ended because a stop was asked for.
void throwDecodingFailure(const Failure& failure, const ConversionProgress& progress)
{
    progress.throwIfStopped();
    throwFailure(failure);
}

// `decoded` as an image of its own size, over its own bytes: a huge picture's JPEG is not held twice.
QImage imageOf(DecodedArea&& decoded)
{
    if (decoded.width == 0 || decoded.height == 0)
        return {};
    auto bytes = std::make_unique<ByteBuffer>(std::move(decoded.bgr));
    QImage image(
        bytes->data(), int(decoded.width), int(decoded.height), qsizetype(decoded.width) * 3, QImage::Format_BGR888,
        [](void* owned) { delete static_cast<ByteBuffer*>(owned); }, bytes.get());
    if (!image.isNull())
        static_cast<void>(bytes.release());  // the image's now: freed with its last copy
    return image;
}

// The source's pixels in `area`: only its rows are read, and only its columns widened.
QImage sourceArea(const TBitmap& picture, QRect area, const ConversionProgress& progress)
{
    QImage image(area.size(), QImage::Format_BGR888);
    if (image.isNull())
        return {};
    std::vector<std::uint32_t> columns(std::size_t(area.width()));
    for (std::size_t x = 0; x < columns.size(); ++x)
        columns[x] = std::uint32_t(area.left()) + std::uint32_t(x);
    const auto rows = picture.rowReader(std::uint32_t(area.top()), std::uint32_t(area.top() + area.height()));
    std::span<const std::uint8_t> stored;
    for (int y = 0; y < area.height(); ++y) {
        progress.throwIfStopped();
        if (!rows->row(std::uint32_t(area.top() + y), stored))
            throwFailure(rows->failure());
        expandColumnsToBgr(picture, stored, columns, std::span(image.scanLine(y), columns.size() * 3));
    }
    return image;
}

}  // namespace

JpegPreview encodeJpegPreview(const JpegPreviewRequest& request, PreviewSourceCache& cache,
                              ConversionProgress& progress)
{
    JpegPreview preview{request, 0, 0, {}, {}, {}, {}, {}, {}};
    try {
        std::shared_ptr<const std::vector<std::uint8_t>> encoded;
        {
            // The file is open from here to the end of this block, while the encoder reads it.
            PreviewSource source = cache.source(request.path, request.output, request.limit, progress);
            preview.sourceBytes = source.fileBytes;
            preview.pictureSize = QSize(int(source.loaded.picture->Width()), int(source.loaded.picture->Height()));
            preview.source = source.image;
            preview.sourceIdentity = source.loaded.identity;

            RunSettings run = request.run;
            run.progress = &progress;
            TJPEGImage jpeg = encoderForPicture(*source.loaded.holder, request.output, run);
            jpeg.Compress();
            // The encoder holds a copy of the bitmap and so the file: only its bytes are kept.
            const auto bytes = jpeg.encodedData();
            encoded = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
        }
        preview.jpegBytes = encoded->size();

        // Decoded at the library's smallest scale that still gives the size shown (up to twice as large
        // each way): a fraction of the time of the whole picture. The view draws it over the same place.
        DecodedArea reduced;
        const QSize shown = preview.source.size();
        if (const Failure failure = decodeJpegReduced(*encoded, std::uint32_t(shown.width()),
                                                      std::uint32_t(shown.height()), reduced, &progress))
            throwDecodingFailure(failure, progress);
        preview.jpeg = imageOf(std::move(reduced));
        preview.encoded = std::move(encoded);
    } catch (const ConversionStopped&) {
        throw;
    } catch (...) {
        preview = {request, 0, 0, {}, {}, {}, {}, {}, {}};
        preview.failure = QuorvanelApplication::errorBoxText(std::current_exception());
    }
    return preview;
}

PreviewDetail previewDetail(const JpegPreview& preview, QRect area, ConversionProgress& progress)
{
    PreviewDetail detail{area.intersected(QRect(QPoint(0, 0), preview.pictureSize)), {}, {}};
    if (!preview.encoded || !preview.sourceIdentity || detail.area.isEmpty())
        return detail;
    try {
        {
            // The file is open in this block only, and read only while it is the one encoded.
            const LoadedSource loaded = loadPreviewSource(preview.request.path, preview.request.output, &progress);
            if (loaded.identity != preview.sourceIdentity)
                return detail;
            detail.source = sourceArea(*loaded.picture, detail.area, progress);
        }
        DecodedArea decoded;
        const JpegArea jpegArea{std::uint32_t(detail.area.left()), std::uint32_t(detail.area.top()),
                                std::uint32_t(detail.area.width()), std::uint32_t(detail.area.height())};
        if (const Failure failure = decodeJpegArea(*preview.encoded, jpegArea, decoded, &progress))
            throwDecodingFailure(failure, progress);
        detail.jpeg = imageOf(std::move(decoded));
    } catch (const ConversionStopped&) {
        throw;
    } catch (...) {
        // The view keeps the sampled images where the detail cannot be had.
        detail.source = {};
        detail.jpeg = {};
    }
    return detail;
}

JpegPreviewEncoder::JpegPreviewEncoder(QObject* parent)
        : QObject(parent), cache_(std::make_shared<PreviewSourceCache>()), encoding_(new LatestRequestWorker(this)),
          detailing_(new LatestRequestWorker(this))
{ }

// The workers, children of this object, stop and wait for their threads as they go.
JpegPreviewEncoder::~JpegPreviewEncoder() = default;

void JpegPreviewEncoder::request(JpegPreviewRequest request)
{
    detailing_->cancel();
    encoding_->request([request = std::move(request), cache = cache_](
                           ConversionProgress& progress) { return encodeJpegPreview(request, *cache, progress); },
                       [this](const JpegPreview& preview) { emit encoded(preview); });
}

void JpegPreviewEncoder::requestDetail(const JpegPreview& preview, QRect area)
{
    detailing_->request(
        [preview, area](ConversionProgress& progress) { return previewDetail(preview, area, progress); },
        [this](const PreviewDetail& detail) { emit detailed(detail); });
}

bool JpegPreviewEncoder::busy() const
{
    return encoding_->busy();
}

}  // namespace quorvanel
