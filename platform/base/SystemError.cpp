// Chinese texts for the system's error numbers and for the errors files report.
#include "SystemError.h"

#include <QFileDevice>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace win32 {

namespace {

const char *KnownText(int code)
{
    switch (code) {
    case ENOSPC: return "磁盘空间不足";
    case EDQUOT: return "超出磁盘配额";
    case EROFS: return "文件系统只读,无法写入";
    case EACCES: return "没有访问权限";
    case EPERM: return "不允许的操作";
    case ENOENT: return "文件或文件夹不存在";
    case ENOTDIR: return "路径中的一项不是文件夹";
    case EISDIR: return "这是一个文件夹";
    case EEXIST: return "文件已存在";
    case EIO: return "输入/输出错误";
    case EMFILE: return "打开的文件太多";
    case ENFILE: return "系统中打开的文件太多";
    case ENAMETOOLONG: return "文件名太长";
    case EFBIG: return "文件太大";
    case ENOMEM: return "内存不足";
    case EBUSY: return "设备或资源忙";
    case ENODEV: return "没有这个设备";
    case ENXIO: return "没有这个设备或地址";
    case EINVAL: return "参数无效";
    case ETXTBSY: return "文件正被使用";
    default: return nullptr;
    }
}

// The texts Qt gives itself for some numbers in place of the system's.
const char *QtText(int code)
{
    switch (code) {
    case EACCES: return "Permission denied";
    case EMFILE: return "Too many open files";
    case ENOENT: return "No such file or directory";
    case ENOSPC: return "No space left on device";
    default: return nullptr;
    }
}

// The system's text of a number in the C locale.
QString EnglishText(int code)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (!c)
        return QString();
    return QString::fromLocal8Bit(strerror_l(code, c));
}

// The system's text of a number in the running locale (files may run on any thread).
QString LocalText(int code)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(code, buffer, sizeof buffer));
}

// The error number whose system text this is, 0 when none.
int CodeOf(const QString &text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return 0;
    for (int code = 1; code < 200; ++code) {
        const char *qt = QtText(code);
        if ((qt && wanted == QLatin1String(qt)) || wanted == EnglishText(code) || wanted == LocalText(code))
            return code;
    }
    return 0;
}

} // namespace

QString SystemErrorText(int code)
{
    if (const char *text = KnownText(code))
        return QString::fromUtf8(text);
    return QStringLiteral("系统错误(错误号 %1)").arg(code);
}

QString FileErrorText(const QFileDevice &file)
{
    if (const int code = CodeOf(file.errorString()))
        return SystemErrorText(code);
    switch (file.error()) {
    case QFileDevice::ReadError: return QStringLiteral("读取出错");
    case QFileDevice::WriteError: return QStringLiteral("写入出错");
    case QFileDevice::OpenError: return QStringLiteral("无法打开");
    case QFileDevice::ResourceError: return QStringLiteral("系统资源不足");
    case QFileDevice::PermissionsError: return QStringLiteral("没有访问权限");
    case QFileDevice::TimeOutError: return QStringLiteral("操作超时");
    case QFileDevice::RemoveError: return QStringLiteral("无法删除");
    case QFileDevice::RenameError: return QStringLiteral("无法改名");
    case QFileDevice::CopyError: return QStringLiteral("无法复制");
    case QFileDevice::ResizeError: return QStringLiteral("无法改变文件大小");
    case QFileDevice::PositionError: return QStringLiteral("无法定位");
    default: return QStringLiteral("未知错误");
    }
}

} // namespace win32
