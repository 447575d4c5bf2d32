/*
 * Converts paths and messages between QString and bytes, with one set of four functions built per
 * platform: UTF-8 throughout on Windows, and elsewhere Qt's file-name encoding for paths but the
 * locale's encoding for messages.
 */
#include "ui/shared/SystemText.h"

#include <QByteArray>
#include <QFile>

namespace quorvanel {

#ifdef _WIN32

std::string pathBytes(const QString& path)
{
    return path.toStdString();
}

QString pathText(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString messageText(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QByteArray messageBytes(const QString& text)
{
    return text.toUtf8();
}

#else

std::string pathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString pathText(std::string_view bytes)
{
    // The view's bytes are copied with their length, since a view need not end in a null.
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

QString messageText(std::string_view bytes)
{
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

QByteArray messageBytes(const QString& text)
{
    return text.toLocal8Bit();
}

#endif

}  // namespace quorvanel
