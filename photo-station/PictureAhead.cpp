// Picture files decoded on worker threads ahead of the moment they are needed (the batch's next pictures).
#include "PictureAhead.h"

#include "graphics/Bmp.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

struct Stamp {
    qint64 size;
    QDateTime modified;
};

// Decoded pictures held ahead at most, in bytes: the file nearest in line is always taken, the
// ones after it only while they fit, so that large photos are not held four at a time.
constexpr qint64 kAheadBytes = qint64(256) << 20;

// The bytes a file's picture takes decoded (24 bits a pixel), from its header; 0 when the header
// does not say (the decode then meets the file's fault).
qint64 DecodedBytes(const QString &path)
{
    const QSize size = QImageReader(path).size();
    return size.isValid() ? qint64(size.width()) * size.height() * 3 : 0;
}

Stamp StampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {-1, QDateTime()};
    return {info.size(), info.lastModified()};
}

} // namespace

PictureAhead::PictureAhead(int depth) : depth_(std::max(depth, 1)) {}

PictureAhead::~PictureAhead()
{
    Wait();
}

void PictureAhead::Wait() const
{
    for (const Entry &e : entries_)
        e.decoded.wait();
}

PictureAhead::Decoded PictureAhead::Decode(const QString &path)
{
    Decoded result;
    try {
        const Stamp stamp = StampOf(path);
        if (stamp.size < 0)
            return result;
        result.picture = graphics::LoadPictureFile(path);
        result.size = stamp.size;
        result.modified = stamp.modified;
        result.ok = true;
    } catch (...) {
        // The load on the user-interface thread meets the same error and reports it.
        result = Decoded();
    }
    return result;
}

void PictureAhead::Start(const QStringList &paths)
{
    QStringList wanted;
    qint64 bytes = 0;
    for (const QString &path : paths) {
        if (path.isEmpty() || wanted.contains(path) || wanted.size() >= depth_)
            continue;
        bytes += DecodedBytes(path);
        if (!wanted.isEmpty() && bytes > kAheadBytes)
            break;
        wanted << path;
    }
    // Dropped decodes still under way finish first (their futures wait when they go).
    std::vector<Entry> kept;
    for (Entry &e : entries_)
        if (wanted.contains(e.path))
            kept.push_back(std::move(e));
    entries_ = std::move(kept);
    for (const QString &path : wanted) {
        const bool underWay =
            std::any_of(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.path == path; });
        if (underWay)
            continue;
        try {
            entries_.push_back({path, std::async(std::launch::async, &PictureAhead::Decode, path)});
        } catch (const std::system_error &) {
            return; // no thread to be had: the pictures are loaded when they are needed
        }
    }
}

std::optional<graphics::Bitmap> PictureAhead::Take(const QString &path)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.path == path; });
    if (it == entries_.end())
        return std::nullopt;
    Decoded decoded = it->decoded.get();
    entries_.erase(it);
    if (!decoded.ok)
        return std::nullopt;
    const Stamp now = StampOf(path);
    if (now.size != decoded.size || now.modified != decoded.modified)
        return std::nullopt;
    return std::move(decoded.picture);
}
