// File operations by Windows path on the host file system.
#include "platform/files.h"

#include "platform/host_names.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace gb {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five undefined bytes, which are
// taken as the C1 control of the same value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The longest first line the setting file may have; the Windows directory
// is a short path, and a longer line is no setting of ours.
constexpr qint64 kMaxSettingLineBytes = 32 * 1024;

// The mode a new file gets: read and write for all, less the umask.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// "C:\WINDOWS\logow.sys" -> "C:\WINDOWS", "c:\logo.sys" -> "c:\".
QString windowsFolderOf(const QString& windowsPath) {
    const qsizetype cut = windowsPath.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        return windowsPath;
    if (cut == 2 && windowsPath.at(1) == QLatin1Char(':'))
        return windowsPath.left(3);
    return windowsPath.left(cut);
}

// Temporary copies are named ".<name>." and six letters, beside the file.
std::string leftoverPrefix(const fs::path& destination) {
    return "." + destination.filename().string() + ".";
}

// Removes temporary copies of ours that a process killed in the middle of a
// copy left beside the destination; nothing else is touched.
void removeLeftoverCopies(const fs::path& destination) {
    const std::string prefix = leftoverPrefix(destination);
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(destination.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            e.is_regular_file(ec))
            fs::remove(e.path(), ec);
    }
}

// The new content of a file, written beside it under a temporary name and
// renamed over it once complete: the file is always either the old one or
// the whole new one. Dropped before commit(), the temporary file goes too.
// Failures are told in Windows terms; a full disk is the folder's trouble,
// not the file's.
class Replacement {
public:
    Replacement(fs::path destination, QString windowsPath)
        : destination_(std::move(destination)), windowsPath_(std::move(windowsPath)) {}
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { drop(); }

    // Creates the temporary file, after clearing the copies a killed
    // process left behind.
    Status create() {
        removeLeftoverCopies(destination_);
        temporary_ =
            (destination_.parent_path() / leftoverPrefix(destination_)).string() + "XXXXXX";
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0) {
            createError_ = errno;
            temporary_.clear();
            return Status::failure(QStringLiteral("%1 cannot be written: %2")
                                       .arg(windowsFolderOf(windowsPath_), sysError(createError_)));
        }
        return Status::success();
    }
    // Why create() failed (an errno value).
    int createError() const { return createError_; }

    Status write(const char* data, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const ssize_t w = ::write(fd_, data + done, size - done);
            if (w < 0) {
                const int err = errno;
                if (err == EINTR)
                    continue;
                return writeFailure(err);
            }
            done += std::size_t(w);
        }
        return Status::success();
    }

    // Gives the new file `mode`, puts it on disk and renames it over the
    // destination.
    Status commit(mode_t mode) {
        // A FAT disk keeps no modes and refuses the change; the copy is
        // whole all the same, so that is no failure.
        (void)::fchmod(fd_, mode);
        if (::fsync(fd_) != 0)
            return writeFailure(errno);
        if (::close(std::exchange(fd_, -1)) != 0)
            return writeFailure(errno);
        if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
            const int err = errno;
            return Status::failure(
                QStringLiteral("%1 cannot be replaced: %2").arg(windowsPath_, sysError(err)));
        }
        temporary_.clear();
        return Status::success();
    }

private:
    Status writeFailure(int err) const {
        const bool diskFull = err == ENOSPC || err == EDQUOT;
        const QString where = diskFull ? windowsFolderOf(windowsPath_) : windowsPath_;
        return Status::failure(
            QStringLiteral("%1 cannot be written: %2").arg(where, sysError(err)));
    }

    void drop() {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
    }

    fs::path destination_;
    QString windowsPath_;
    std::string temporary_;
    int fd_ = -1;
    int createError_ = 0;
};

// What something that is no file is ("a pipe"), from its mode.
QString specialKindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

} // namespace

std::optional<QString> specialFileKind(const fs::path& host) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return std::nullopt;
    return specialKindOf(st.st_mode);
}

Expected<std::unique_ptr<QFile>> openHostFile(const fs::path& host) {
    using Result = Expected<std::unique_ptr<QFile>>;
    if (const std::optional<QString> kind = specialFileKind(host))
        return Result::failure(notAFileReason(*kind));
    auto file = std::make_unique<QFile>();
#ifdef _WIN32
    // Windows keeps names in UTF-16 on both sides: the text is the name.
    file->setFileName(hostPathText(host));
    if (QFileInfo(*file).isDir())
        return Result::failure(QStringLiteral("it is a folder, not a file"));
    if (!file->open(QIODevice::ReadOnly))
        return Result::failure(libraryText(file->errorString()));
#else
    // Opened by the path's own bytes. Without waiting, so that a pipe put
    // there since the check above does not hang the open; what was opened
    // is checked again.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return Result::failure(sysError(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        const mode_t mode = st.st_mode;
        ::close(fd);
        if (mode == 0)
            return Result::failure(sysError(err));
        return Result::failure(S_ISDIR(mode) ? QStringLiteral("it is a folder, not a file")
                                             : notAFileReason(specialKindOf(mode)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Result::failure(libraryText(file->errorString()));
    }
#endif
    return file;
}

QString notAFileReason(const QString& kind) {
    return QStringLiteral("it is %1, not a file").arg(kind);
}

QByteArray encodeWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u || (kCp1252High[i] == 0 && u == 0x80 + i)) {
                b = char(0x80 + i);
                break;
            }
        out.append(b);
    }
    return out;
}

QString decodeWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
            out.append(QChar(kCp1252High[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

Expected<QString> Files::readFirstLine(const QString& windowsPath, bool* refused) const {
    if (refused)
        *refused = false;
    const Expected<fs::path> host = drives_.toHost(windowsPath);
    if (!host)
        return Expected<QString>::failure(host.reason());
    const auto refuse = [refused](QString reason) {
        if (refused)
            *refused = true;
        return Expected<QString>::failure(std::move(reason));
    };
    if (const std::optional<QString> kind = specialFileKind(*host))
        return refuse(
            QStringLiteral("%1 cannot be read: %2").arg(windowsPath, notAFileReason(*kind)));
    std::error_code ec;
    if (fs::is_directory(*host, ec))
        return Expected<QString>::failure(QStringLiteral("%1 is a folder").arg(windowsPath));
    const Expected<std::unique_ptr<QFile>> opened = openHostFile(*host);
    if (!opened)
        return Expected<QString>::failure(
            QStringLiteral("%1 cannot be read: %2").arg(windowsPath, opened.reason()));
    QFile& file = *opened.value();
    // One read of at most the longest line allowed and one byte more: the
    // line ends at the first CR or LF, or at the end of a short file.
    const QByteArray head = file.read(kMaxSettingLineBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Expected<QString>::failure(
            QStringLiteral("%1 cannot be read: %2").arg(windowsPath, libraryText(file.errorString())));
    if (head.isEmpty())
        return Expected<QString>::failure(QStringLiteral("%1 is empty").arg(windowsPath));
    qsizetype end = 0;
    while (end < head.size() && head[end] != '\r' && head[end] != '\n')
        ++end;
    if (end > kMaxSettingLineBytes)
        return refuse(
            QStringLiteral("the first line of %1 is longer than %2 KB")
                .arg(windowsPath)
                .arg(kMaxSettingLineBytes / 1024));
    return decodeWindows1252(head.left(end));
}

Status Files::writeLine(const QString& windowsPath, const QString& line) const {
    const Expected<fs::path> host = drives_.toHost(windowsPath);
    if (!host)
        return Status::failure(host.reason());
    QByteArray bytes = encodeWindows1252(line);
    bytes.append("\r\n");
    const auto cannotWrite = [&windowsPath](int err) {
        return Status::failure(
            QStringLiteral("%1 cannot be written: %2").arg(windowsPath, sysError(err)));
    };
    struct stat dst {};
    const bool replacing = ::stat(host->c_str(), &dst) == 0;
    if (replacing && ::access(host->c_str(), W_OK) != 0)
        return cannotWrite(errno);
    Replacement replacement(*host, windowsPath);
    if (!replacement.create()) {
        // A folder that takes no new files may still let the file itself be
        // rewritten in place. The setting is one file: its name is what a
        // user needs to hear, whatever held it up.
        const int why = replacement.createError();
        if (!replacing || (why != EACCES && why != EPERM))
            return cannotWrite(why);
        const int fd = ::open(host->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return cannotWrite(errno);
        const ssize_t written = ::write(fd, bytes.constData(), std::size_t(bytes.size()));
        const int err = written < 0 ? errno : ENOSPC;
        if (written != bytes.size()) {
            ::close(fd);
            return cannotWrite(err);
        }
        if (::close(fd) != 0)
            return cannotWrite(errno);
        return Status::success();
    }
    if (Status written = replacement.write(bytes.constData(), std::size_t(bytes.size())); !written)
        return written;
    return replacement.commit(replacing ? (dst.st_mode & 07777) : defaultFileMode());
}

Expected<std::unique_ptr<QFile>> Files::openForReading(const QString& windowsPath,
                                                       qint64 maxBytes) const {
    using Result = Expected<std::unique_ptr<QFile>>;
    const Expected<fs::path> host = drives_.toHost(windowsPath);
    if (!host)
        return Result::failure(host.reason());
    std::error_code ec;
    if (!fs::exists(*host, ec))
        return Result::failure(QStringLiteral("the file does not exist"));
    Expected<std::unique_ptr<QFile>> file = openHostFile(*host);
    if (file && file.value()->size() > maxBytes)
        return Result::failure(
            QStringLiteral("the file is larger than %1 MB").arg(maxBytes / (1024 * 1024)));
    return file;
}

Expected<QByteArray> Files::readAll(const QString& windowsPath, qint64 maxBytes) const {
    Expected<std::unique_ptr<QFile>> file = openForReading(windowsPath, maxBytes);
    if (!file)
        return Expected<QByteArray>::failure(file.reason());
    QFile& f = *file.value();
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Expected<QByteArray>::failure(libraryText(f.errorString()));
    return data;
}

Status Files::copyReplacing(const QString& fromWindowsPath, const QString& toWindowsPath) const {
    const Expected<fs::path> from = drives_.toHost(fromWindowsPath);
    if (!from)
        return Status::failure(from.reason());
    const Expected<fs::path> to = drives_.toHost(toWindowsPath);
    if (!to)
        return Status::failure(to.reason());
    std::error_code ec;
    if (fs::is_directory(*from, ec))
        return Status::failure(QStringLiteral("%1 is a folder, not a file").arg(fromWindowsPath));
    if (fs::is_directory(*to, ec))
        return Status::failure(QStringLiteral("%1 is a folder").arg(toWindowsPath));
    if (const std::optional<QString> kind = specialFileKind(*from))
        return Status::failure(
            QStringLiteral("%1 cannot be read: %2").arg(fromWindowsPath, notAFileReason(*kind)));
    // A write-protected destination is kept, as Windows keeps a read-only
    // file (checked on the mode bits, so it holds for every user).
    struct stat dst {};
    const bool replacing = ::stat(to->c_str(), &dst) == 0;
    if (replacing && (dst.st_mode & S_IWUSR) == 0)
        return Status::failure(QStringLiteral("%1 is write-protected").arg(toWindowsPath));
    // The new file keeps the permissions of the one it replaces (a new one
    // gets the usual default), never those of the source: a picture from a
    // read-only disc must not make the logo file read-only.
    const mode_t mode = replacing ? (dst.st_mode & 07777) : defaultFileMode();

    const int in = ::open(from->c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Status::failure(
            QStringLiteral("%1 cannot be read: %2").arg(fromWindowsPath, sysError(errno)));
    const auto closeIn = qScopeGuard([in] { ::close(in); });

    Replacement copy(*to, toWindowsPath);
    if (Status created = copy.create(); !created)
        return created;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            const int err = errno;
            if (err == EINTR)
                continue;
            return Status::failure(
                QStringLiteral("%1 cannot be read: %2").arg(fromWindowsPath, sysError(err)));
        }
        if (n == 0)
            break;
        if (Status written = copy.write(buffer.data(), std::size_t(n)); !written)
            return written;
    }
    return copy.commit(mode);
}

Status Files::remove(const QString& windowsPath) const {
    const Expected<fs::path> host = drives_.toHost(windowsPath);
    if (!host)
        return Status::failure(host.reason());
    struct stat st {};
    if (::stat(host->c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        return Status::failure(QStringLiteral("%1 is write-protected").arg(windowsPath));
    if (::unlink(host->c_str()) != 0)
        return Status::failure(
            QStringLiteral("%1 cannot be deleted: %2").arg(windowsPath, sysError(errno)));
    return Status::success();
}

} // namespace gb
