// Picture files decoded on worker threads ahead of the moment they are needed (the batch's next pictures).
#pragma once

#include "graphics/Bitmap.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <future>
#include <optional>
#include <vector>

class PictureAhead {
public:
    // At most `depth` files are decoded or kept at a time.
    explicit PictureAhead(int depth = 1);
    PictureAhead(const PictureAhead &) = delete;
    PictureAhead &operator=(const PictureAhead &) = delete;
    ~PictureAhead(); // waits for the decodes under way

    // The files to have ready next, nearest first (JPEG or bitmap, as LoadPictureFile reads
    // them): the first `depth` of them that are not empty, and whose decoded pictures together
    // fit in 256 MB (the first always), are decoded on worker threads; those already under way
    // or ready are kept, and every other one is dropped.
    void Start(const QStringList &paths);
    void Start(const QString &path) { Start(QStringList{path}); }

    // The picture of the file at path when it was decoded ahead and the file is the same as when
    // its decode began (size and time of change); waits for its decode when still under way.
    // Nothing when that file was not asked for, its decode failed (the caller loads the file
    // itself and meets the error) or the file changed since. The file's picture is given once.
    std::optional<graphics::Bitmap> Take(const QString &path);

    // Waits until every decode under way has finished.
    void Wait() const;

private:
    struct Decoded {
        bool ok = false;
        qint64 size = -1;
        QDateTime modified;
        graphics::Bitmap picture;
    };
    struct Entry {
        QString path;
        std::future<Decoded> decoded;
    };
    static Decoded Decode(const QString &path);

    int depth_;
    std::vector<Entry> entries_;
};
