#include "PictureFile.h"

#include "vcl/Exception.h"

#include <QDir>
#include <QFile>

namespace graphics {

QString PictureError(const QString &path, const QString &reason)
{
    if (path.isEmpty())
        return QStringLiteral("Cannot read the picture data: %1").arg(reason);
    return QStringLiteral("Cannot read the picture \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QByteArray ReadPictureFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw vcl::Exception(PictureError(path, file.errorString()));
    const qint64 size = file.size();
    if (size > kMaxPictureFileBytes)
        throw vcl::Exception(PictureError(path, QStringLiteral("the file is too large (%1 bytes)").arg(size)));
    QByteArray data;
    try {
        data.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        throw vcl::Exception(PictureError(path, QStringLiteral("not enough memory")));
    }
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(data.data() + got, size - got);
        if (n < 0)
            throw vcl::Exception(PictureError(path, file.errorString()));
        if (n == 0)
            break; // the file shrank while we read it
        got += n;
    }
    data.truncate(qsizetype(got));
    return data;
}

} // namespace graphics
