// A picture file decoded on a worker thread ahead of the moment it is needed (the batch's next picture).
#pragma once

#include "graphics/Bitmap.h"

#include <QDateTime>
#include <QString>

#include <future>
#include <optional>

class PictureAhead {
public:
    PictureAhead() = default;
    PictureAhead(const PictureAhead &) = delete;
    PictureAhead &operator=(const PictureAhead &) = delete;
    ~PictureAhead(); // waits for a decode under way

    // Starts decoding the file at path (JPEG or bitmap, as LoadPictureFile reads it) on a worker
    // thread, unless that file is already under way. An empty path only drops what was kept.
    void Start(const QString &path);

    // The picture of the file at path when it was decoded ahead and the file is the same as when
    // its decode began (size and time of change); waits for a decode still under way. Nothing
    // when another file was decoded, the decode failed (the caller loads the file itself and
    // meets the error) or the file changed since. Whatever was kept is dropped either way.
    std::optional<graphics::Bitmap> Take(const QString &path);

    // Waits until the decode under way, if any, has finished.
    void Wait() const;

private:
    struct Decoded {
        bool ok = false;
        qint64 size = -1;
        QDateTime modified;
        graphics::Bitmap picture;
    };
    static Decoded Decode(const QString &path);

    QString path_;
    std::future<Decoded> decoded_;
};
