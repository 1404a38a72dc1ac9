// A picture file decoded on a worker thread ahead of the moment it is needed (the batch's next picture).
#include "PictureAhead.h"

#include "graphics/Bmp.h"

#include <QFileInfo>

#include <utility>

namespace {

struct Stamp {
    qint64 size;
    QDateTime modified;
};

Stamp StampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {-1, QDateTime()};
    return {info.size(), info.lastModified()};
}

} // namespace

PictureAhead::~PictureAhead()
{
    Wait();
}

void PictureAhead::Wait() const
{
    if (decoded_.valid())
        decoded_.wait();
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

void PictureAhead::Start(const QString &path)
{
    if (decoded_.valid() && path == path_)
        return;
    Wait(); // one decode at a time; what it gives is dropped
    decoded_ = std::future<Decoded>();
    path_ = path;
    if (path.isEmpty())
        return;
    try {
        decoded_ = std::async(std::launch::async, &PictureAhead::Decode, path);
    } catch (const std::system_error &) {
        path_.clear(); // no thread to be had: the picture is loaded when it is needed
    }
}

std::optional<graphics::Bitmap> PictureAhead::Take(const QString &path)
{
    if (!decoded_.valid())
        return std::nullopt;
    const bool same = path == path_;
    Decoded decoded = decoded_.get();
    path_.clear();
    if (!same || !decoded.ok)
        return std::nullopt;
    const Stamp now = StampOf(path);
    if (now.size != decoded.size || now.modified != decoded.modified)
        return std::nullopt;
    return std::move(decoded.picture);
}
