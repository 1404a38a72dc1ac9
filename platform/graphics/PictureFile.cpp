// Whole picture files read into memory under a size limit, and the message for unreadable ones.
#include "PictureFile.h"

#include "base/Exception.h"
#include "base/SystemError.h"

#include <QDir>
#include <QFile>

namespace graphics {

QString PictureError(const QString &path, const QString &reason)
{
    if (path.isEmpty())
        return QStringLiteral("无法读取图片数据:%1").arg(reason);
    return QStringLiteral("无法读取图片\"%1\":%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QByteArray ReadPictureFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw vcl::Exception(PictureError(path, win32::FileErrorText(file)));
    const qint64 size = file.size();
    if (size > kMaxPictureFileBytes)
        throw vcl::Exception(PictureError(path, QStringLiteral("文件太大(%1字节)").arg(size)));
    QByteArray data;
    try {
        data.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        throw vcl::Exception(PictureError(path, QStringLiteral("内存不足")));
    }
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(data.data() + got, size - got);
        if (n < 0)
            throw vcl::Exception(PictureError(path, win32::FileErrorText(file)));
        if (n == 0)
            break; // the file shrank while we read it
        got += n;
    }
    data.truncate(qsizetype(got));
    return data;
}

} // namespace graphics
