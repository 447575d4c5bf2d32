#include "ui/JpegPreviewEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <memory>

#include "conversion/TPicture.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/ByteSource.h"
#include "ui/BitmapImage.h"
#include "ui/QuorvanelApplication.h"

namespace quorvanel {

JpegPreview encodeJpegPreview(const JpegPreviewRequest& request)
{
    JpegPreview preview{request, 0, 0, {}, {}, {}, {}};
    try {
        TPicture holder;
        holder.LoadFromFile(QFile::encodeName(request.path).toStdString(), request.settings.jpeg);
        preview.sourceBytes = std::uint64_t(std::max<qint64>(0, QFileInfo(request.path).size()));
        // The bitmap as the encoder reads it: transparent pixels flattened onto the same background.
        TBitmap shown = holder.Bitmap();
        shown.SetBackground(request.settings.background);
        preview.pictureSize = QSize(int(shown.Width()), int(shown.Height()));
        preview.source = bitmapImage(shown, request.limit);

        TJPEGImage jpeg = encoderForPicture(holder, request.settings);
        jpeg.Compress();
        const std::span<const std::uint8_t> encoded = jpeg.EncodedData();
        preview.jpegBytes = encoded.size();

        ByteBuffer copy = ByteBuffer::uninitialised(encoded.size());
        std::ranges::copy(encoded, copy.data());
        TPicture decoded;
        decoded.LoadFromData(std::make_shared<MemorySource>(std::move(copy)));
        preview.jpeg = bitmapImage(decoded.Bitmap(), request.limit);
    } catch (...) {
        preview.failure = QuorvanelApplication::errorBoxText(std::current_exception());
        preview.source = {};
        preview.jpeg = {};
    }
    return preview;
}

JpegPreviewEncoder::JpegPreviewEncoder(QObject* parent) : QObject(parent)
{
    thread_.setMaxThreadCount(1);
    connect(&encoding_, &QFutureWatcher<JpegPreview>::finished, this, &JpegPreviewEncoder::finish);
}

JpegPreviewEncoder::~JpegPreviewEncoder()
{
    thread_.waitForDone();
}

void JpegPreviewEncoder::request(JpegPreviewRequest request)
{
    wanted_ = std::move(request);
    waiting_ = true;
    if (!running_)
        startWaiting();
}

void JpegPreviewEncoder::startWaiting()
{
    if (!waiting_)
        return;
    waiting_ = false;
    running_ = true;
    encoding_.setFuture(QtConcurrent::run(&thread_, encodeJpegPreview, wanted_));
}

void JpegPreviewEncoder::finish()
{
    running_ = false;
    // A request made while this one ran supersedes it: its result is never shown.
    if (!waiting_)
        emit encoded(encoding_.result());
    startWaiting();
}

}  // namespace quorvanel
