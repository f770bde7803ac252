// Picture loading: read the file, then hand its bytes to the decoder that
// recognises them.
#include "platform/pictures/picture_loader.h"

#include "platform/files.h"
#include "platform/pictures/byte_source.h"
#include "platform/pictures/dib.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/raster.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>

#ifdef __unix__
#include <sys/stat.h>
#endif

namespace gb {

Expected<PicturePtr> decodePicture(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return Expected<PicturePtr>::failure(QStringLiteral("the file is empty"));
    if (looksLikeMetafile(bytes))
        return decodeMetafile(bytes);
    return decodeRaster(bytes);
}

Expected<PicturePtr> readPicture(QFile& file) {
    // A device or a pipe has no end to read to (/dev/zero never stops).
    if (file.isSequential())
        return Expected<PicturePtr>::failure(
            QStringLiteral("it is a device, a pipe or a socket, not a file"));
    if (file.peek(2) == "BM") {
        FileSource source(file, 0, std::uint64_t(file.size()));
        Expected<QImage> image = decodeBmpFile(source);
        if (!image)
            return Expected<PicturePtr>::failure(image.reason());
        return PicturePtr(std::make_shared<RasterPicture>(std::move(image).value()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Expected<PicturePtr>::failure(libraryText(file.errorString()));
    return decodePicture(bytes);
}

namespace {

// What makes a file the same file with the same contents: where it lives on
// disk, its size and when it was last changed.
struct FileIdentity {
    QString name;
    quint64 device = 0, inode = 0;
    qint64 size = 0, modified = 0, changed = 0;
    auto tied() const { return std::tie(name, device, inode, size, modified, changed); }
    bool operator<(const FileIdentity& o) const { return tied() < o.tied(); }
};

FileIdentity identityOf(QFile& file) {
    FileIdentity id;
#ifdef __unix__
    struct stat st {};
    if (::fstat(file.handle(), &st) == 0) {
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
        id.size = qint64(st.st_size);
        id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        id.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return id;
    }
#endif
    const QFileInfo info(file);
    id.name = info.absoluteFilePath();
    id.size = info.size();
    id.modified = info.lastModified().toMSecsSinceEpoch();
    return id;
}

// The pictures in use, by file. The preview, both views and the full-screen
// window showing one file share one decoded picture; it is freed with the
// last of them. A file being decoded is decoded once: a second request for
// it waits for the first.
class SharedPictures {
public:
    template <typename Decode>
    Expected<PicturePtr> get(const FileIdentity& id, Decode decode) {
        std::unique_lock lock(mutex_);
        for (;;) {
            Entry& entry = entries_[id];
            if (PicturePtr picture = entry.picture.lock())
                return picture;
            if (!entry.decoding)
                break;
            done_.wait(lock);
        }
        entries_[id].decoding = true;
        lock.unlock();
        Expected<PicturePtr> picture = decode();
        lock.lock();
        Entry& entry = entries_[id];
        entry.decoding = false;
        if (picture)
            entry.picture = *picture;
        std::erase_if(entries_, [](const auto& e) { return !e.second.decoding && e.second.picture.expired(); });
        done_.notify_all();
        return picture;
    }

private:
    struct Entry {
        std::weak_ptr<const Picture> picture;
        bool decoding = false;
    };
    std::mutex mutex_;
    std::condition_variable done_;
    std::map<FileIdentity, Entry> entries_;
};

SharedPictures& sharedPictures() {
    static SharedPictures pictures;
    return pictures;
}

} // namespace

Expected<PicturePtr> loadPicture(const QString& windowsPath, const DriveMap& drives) {
    Expected<std::unique_ptr<QFile>> file =
        Files(drives).openForReading(windowsPath, kMaxPictureFileBytes);
    if (!file)
        return Expected<PicturePtr>::failure(file.reason());
    QFile& opened = *file.value();
    return sharedPictures().get(identityOf(opened), [&opened] { return readPicture(opened); });
}

} // namespace gb
