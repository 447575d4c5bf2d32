// Draws the program's icon at build time, at each size given on the command line, into
// <folder>/quorvanel-<size>.png: a blue tile holding a small landscape picture, with an orange badge
// whose arrow stands for the conversion. The 32-pixel icon, the one the window shows, is drawn in flat
// colours and stored with a palette of at most 256 colours and fully opaque or fully transparent
// pixels; the larger ones, for the desktop, have shaded fills, full colour and soft edges. The same
// pictures, up to 256 pixels, also go into <folder>/quorvanel.ico, the icon a Windows program carries.
#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>

namespace {

constexpr int windowIconSize = 32;

// A fill that runs from `top` to `bottom` colour down the given band, or, for a flat icon, the
// colour halfway between.
QBrush shade(const QColor& top, const QColor& bottom, qreal from, qreal to, bool flat)
{
    if (flat)
        return QColor((top.red() + bottom.red()) / 2, (top.green() + bottom.green()) / 2,
                      (top.blue() + bottom.blue()) / 2);
    QLinearGradient gradient(0, from, 0, to);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QImage paintIcon(int size, bool flat)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size, size);  // drawn in units of the icon's side
    painter.setPen(Qt::NoPen);

    painter.setBrush(shade(QColor(0x3b, 0x7d, 0xc4), QColor(0x1c, 0x3c, 0x78), 0.06, 0.94, flat));
    painter.drawRoundedRect(QRectF(0.06, 0.06, 0.88, 0.88), 0.16, 0.16);

    const QRectF frame(0.15, 0.19, 0.58, 0.48);
    painter.setBrush(Qt::white);
    painter.drawRect(frame);
    const QRectF scene = frame.adjusted(0.04, 0.04, -0.04, -0.04);
    painter.setBrush(shade(QColor(0x8c, 0xc8, 0xff), QColor(0xe4, 0xf4, 0xff), scene.top(), scene.bottom(), flat));
    painter.drawRect(scene);
    painter.setBrush(QColor(0xff, 0xd0, 0x3a));
    painter.drawEllipse(QPointF(0.56, 0.32), 0.065, 0.065);
    painter.setBrush(QColor(0x2f, 0x93, 0x45));
    painter.drawPolygon(QPolygonF(
        {{scene.left(), scene.bottom()}, {0.31, 0.40}, {0.44, 0.54}, {0.52, 0.46}, {scene.right(), scene.bottom()}}));

    const QPointF badge(0.70, 0.70);
    painter.setBrush(Qt::white);
    painter.drawEllipse(badge, 0.22, 0.22);
    painter.setBrush(QColor(0xf0, 0x85, 0x1e));
    painter.drawEllipse(badge, 0.185, 0.185);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF(
        {{0.59, 0.665}, {0.69, 0.665}, {0.69, 0.60}, {0.81, 0.70}, {0.69, 0.80}, {0.69, 0.735}, {0.59, 0.735}}));
    painter.end();
    return image;
}

// 256 colours and a one-bit mask, as a classic icon has them. Drawn flat, the icon has fewer colours
// than that, so the palette holds them exactly.
QImage withPalette(const QImage& image)
{
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            line[x] = qAlpha(line[x]) >= 128 ? (line[x] | 0xff000000u) : 0u;
    }
    return masked.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

// An icon file whose entries are PNG pictures (read by Windows since Vista): a directory of entries,
// then the pictures, little-endian throughout.
bool saveIconFile(const QString& path, const QList<QImage>& icons)
{
    QList<QByteArray> pictures;
    for (const QImage& icon : icons) {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        if (!icon.save(&png, "PNG"))
            return false;
        pictures << png.data();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(icons.size());
    quint32 offset = quint32(6 + 16 * icons.size());
    for (int i = 0; i < icons.size(); ++i) {
        const int side = icons[i].width();
        out << quint8(side == 256 ? 0 : side) << quint8(side == 256 ? 0 : side) << quint8(0) << quint8(0) << quint16(1)
            << quint16(32) << quint32(pictures[i].size()) << offset;
        offset += quint32(pictures[i].size());
    }
    for (const QByteArray& picture : pictures)
        out.writeRawData(picture.constData(), int(picture.size()));
    return out.status() == QDataStream::Ok && file.flush();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QList<QImage> iconFileEntries;
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "bad size %s\n", argv[i]);
            return 2;
        }
        const bool windowIcon = size == windowIconSize;
        QImage icon = paintIcon(size, windowIcon);
        if (windowIcon)
            icon = withPalette(icon);
        const QString path = folder.filePath(QString("quorvanel-%1.png").arg(size));
        if (!icon.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        if (size <= 256)
            iconFileEntries << icon;
    }
    const QString iconFile = folder.filePath("quorvanel.ico");
    if (!saveIconFile(iconFile, iconFileEntries)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(iconFile));
        return 1;
    }
    return 0;
}
