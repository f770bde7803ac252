// Drive, folder and file lists: one read of the folder, one precompiled
// matcher and one sort by precomputed keys, so a folder of 100,000 files
// lists about as fast as the folder can be read.
#include "platform/controls/file_lists.h"

#include "platform/controls/name_list_model.h"
#include "platform/drives.h"
#include "platform/host_names.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace gb {

namespace {

bool asciiOnly(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 128)
            return false;
    return true;
}

bool endsWithNoCase(std::string_view name, const std::string& ending) {
    if (name.size() < ending.size())
        return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

} // namespace

FilePattern::FilePattern(const QString& pattern) {
    QStringList alternatives;
    bool simple = true;
    for (QString mask : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        mask = mask.trimmed();
        if (mask.isEmpty())
            continue;
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) {
            everything_ = true; // every name, with or without a dot
            continue;
        }
        const QString rest = mask.mid(2);
        if (mask.startsWith(QLatin1String("*.")) && !rest.contains(QLatin1Char('*')) &&
            !rest.contains(QLatin1Char('?')) && asciiOnly(rest))
            endings_.push_back("." + rest.toLower().toStdString());
        else
            simple = false;
        QString rx;
        for (QChar c : mask) {
            if (c == QLatin1Char('*'))
                rx += QStringLiteral(".*");
            else if (c == QLatin1Char('?'))
                rx += QLatin1Char('.');
            else
                rx += QRegularExpression::escape(QString(c));
        }
        alternatives << rx;
    }
    useRegex_ = !simple;
    if (useRegex_) {
        regex_ = QRegularExpression(QStringLiteral("\\A(?:") + alternatives.join(QLatin1Char('|')) +
                                        QStringLiteral(")\\z"),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
        regex_.optimize();
    }
}

bool FilePattern::matches(std::string_view utf8Name) const {
    if (everything_)
        return true;
    if (useRegex_)
        return matches(decodeHostName(utf8Name));
    for (const std::string& e : endings_)
        if (endsWithNoCase(utf8Name, e))
            return true;
    return false;
}

bool FilePattern::matches(const QString& name) const {
    if (everything_)
        return true;
    if (useRegex_)
        return regex_.match(name).hasMatch();
    return matches(std::string_view(encodeHostName(name)));
}

// Compares names as a user reads them: letters without regard to case, runs
// of digits by their value ("file2" before "file10").
static int naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a[i], cb = b[j];
        if (ca.isDigit() && cb.isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Skip leading zeros, then the longer run is the larger number.
            qsizetype si = i, sj = j;
            while (si + 1 < ei && a[si] == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b[sj] == QLatin1Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (; si < ei; ++si, ++sj)
                if (a[si] != b[sj])
                    return a[si] < b[sj] ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar la = ca.toCaseFolded(), lb = cb.toCaseFolded();
        if (la != lb)
            return la < lb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

namespace {

// A name's sort key: bytes whose plain order is naturalCompare's, so a
// sort compares each pair with one memcmp instead of folding letters again.
// Each character is case-folded and written as one byte below 0x80 or three
// bytes from 0x80 up (order kept); a run of digits becomes '0', its length
// without leading zeros in two bytes, then those digits. The marker '0'
// stands where any ASCII digit would against a letter, and two runs meet
// marker to marker, so the longer number is the larger. Fails for a digit
// outside ASCII, which naturalCompare orders by its own rules.
bool makeSortKey(const QString& name, std::string& key) {
    key.clear();
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t u = name[i].unicode();
        if (u >= '0' && u <= '9') {
            qsizetype end = i;
            while (end < n && name[end].unicode() >= '0' && name[end].unicode() <= '9')
                ++end;
            qsizetype first = i;
            while (first + 1 < end && name[first] == QLatin1Char('0'))
                ++first;
            const qsizetype length = end - first;
            if (length > 0xFFFF)
                return false;
            key += '0';
            key += char(length >> 8);
            key += char(length & 0xFF);
            for (qsizetype k = first; k < end; ++k)
                key += char(name[k].unicode());
            i = end;
            continue;
        }
        char16_t folded = u;
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                folded = char16_t(u - 'A' + 'a');
        } else {
            const QChar c(u);
            if (c.isDigit())
                return false;
            folded = c.toCaseFolded().unicode(); // the Kelvin sign folds to 'k'
        }
        if (folded < 0x80) {
            key += char(folded);
        } else {
            key += char(0x80 | (folded >> 12));
            key += char(0x80 | ((folded >> 6) & 0x3F));
            key += char(0x80 | (folded & 0x3F));
        }
        ++i;
    }
    return true;
}

// Which kind of entries a folder read keeps.
enum class EntryKind { File, Folder };

// Whether a directory entry is of the kind asked for. The entry's own type
// answers for most; a link or an entry of unknown type is looked at
// through the file system, following links as opening the name would.
bool entryIs(int folderFd, const dirent& entry, EntryKind kind) {
    unsigned char type = entry.d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(folderFd, entry.d_name, &st, 0) != 0)
            return false; // a dangling link opens nothing
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return type == (kind == EntryKind::File ? DT_REG : DT_DIR);
}

// One read of a host folder: the decoded names of the entries of `kind`
// that the pattern (if any) takes, sorted.
Expected<QStringList> readFolder(const fs::path& hostFolder, EntryKind kind,
                                 const FilePattern* pattern) {
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(hostFolder.c_str()), &closedir);
    if (!folder)
        return Expected<QStringList>::failure(
            QString::fromStdString(std::generic_category().message(errno)));
    const int fd = dirfd(folder.get());
    QStringList names;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder.get());
        if (!entry) {
            if (errno != 0)
                return Expected<QStringList>::failure(
                    QString::fromStdString(std::generic_category().message(errno)));
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // The pattern first: it costs less than looking at a link's target.
        if (pattern && !pattern->matches(name))
            continue;
        if (entryIs(fd, *entry, kind))
            names.append(decodeHostName(name));
    }
    sortNames(names);
    return names;
}

} // namespace

void sortNames(QStringList& names) {
    std::vector<std::string> keys(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!makeSortKey(names.at(i), keys[std::size_t(i)])) {
            // A digit from another script: compare the names themselves.
            std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
                const int c = naturalCompare(a, b);
                return c != 0 ? c < 0 : a < b;
            });
            return;
        }
    }
    struct Keyed {
        std::string key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(keys.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        keyed.push_back({std::move(keys[std::size_t(i)]), std::move(names[i])});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[std::size_t(i)].name);
}

Expected<QStringList> listMatchingFiles(const fs::path& hostFolder, const FilePattern& pattern) {
    return readFolder(hostFolder, EntryKind::File, &pattern);
}

Expected<QStringList> listSubfolders(const fs::path& hostFolder) {
    return readFolder(hostFolder, EntryKind::Folder, nullptr);
}

// ---- DriveList

DriveList::DriveList(QWidget* parent) : QComboBox(parent), Control(this) {
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Drive"));
    refreshDrives();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0)
            return;
        const QString drive = itemData(index).toString();
        if (drive != drive_) {
            drive_ = drive;
            emit Change();
        }
    });
}

void DriveList::refreshDrives() {
    filling_ = true;
    clear();
    for (const gb::Drive& d : DriveMap::system().drives()) {
        const QString letter = QString(d.letter) + QLatin1Char(':');
        // The drive's label is the name of the folder it stands for.
        const fs::path folder = d.target.filename();
        const QString label = readableName(hostPathText(folder.empty() ? d.target : folder));
        addItem(QStringLiteral("%1  [%2]").arg(letter, label), letter);
    }
    const int index = findData(drive_);
    setCurrentIndex(index);
    filling_ = false;
}

void DriveList::setDrive(const QString& drive) {
    if (drive.isEmpty())
        return;
    const QString letter = drive.left(1).toLower() + QLatin1Char(':');
    const int index = findData(letter);
    if (index < 0)
        return;
    if (letter == drive_) {
        filling_ = true;
        setCurrentIndex(index);
        filling_ = false;
        return;
    }
    setCurrentIndex(index); // raises Change through currentIndexChanged
}

void DriveList::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QComboBox::mouseMoveEvent(event);
}

// ---- DirList

namespace {

QString joinWindows(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

// "c:" or "C:\A\.." to a clean "C:\A" form with an upper-case drive letter.
QString canonicalWindowsPath(const QString& path) {
    const WindowsPathParts parts = splitWindowsPath(path);
    QStringList out;
    for (const QString& c : parts.components) {
        if (c == QLatin1String("."))
            continue;
        if (c == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << c;
    }
    return QString(parts.drive.toUpper()) + QStringLiteral(":\\") + out.join(QLatin1Char('\\'));
}

// Makes the row current and selected, as a click does.
void selectRow(QAbstractItemView& view, int row) {
    view.selectionModel()->setCurrentIndex(view.model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect);
}

} // namespace

DirList::DirList(QWidget* parent)
    : QListView(parent), Control(this), model_(new NameListModel(this)) {
    setModel(model_);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(QStringLiteral("Folders"));
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            setPath(pathAt(index.row()));
    });
}

int DirList::count() const {
    return model_->rowCount();
}

Status DirList::setPath(const QString& pathIn) {
    const DriveMap drives = DriveMap::system();
    QString path = pathIn;
    const WindowsPathParts parts = splitWindowsPath(pathIn);
    if (parts.drive.isNull())
        return Status::failure(QStringLiteral("%1 names no drive").arg(pathIn));
    if (parts.components.isEmpty() && !pathIn.contains(QLatin1Char('\\'))) {
        // A bare drive opens that drive's current folder: the process's
        // current folder when it lies on the drive, else the root.
        const Expected<QString> cwd = drives.currentFolder();
        if (cwd && cwd->at(0).toLower() == parts.drive)
            path = *cwd;
    }
    path = canonicalWindowsPath(path);
    if (Status ready = drives.checkReady(parts.drive); !ready)
        return ready;
    const Expected<fs::path> host = drives.toHost(path);
    if (!host)
        return host.status();
    std::error_code ec;
    if (!fs::is_directory(*host, ec))
        return Status::failure(QStringLiteral("%1 is not a folder that can be opened").arg(path));
    // Take the names as they are on disk.
    if (const Expected<QString> exact = drives.toWindows(*host); exact)
        path = *exact;
    if (path.compare(path_, Qt::CaseSensitive) == 0)
        return Status::success();
    path_ = path;
    fill();
    emit Change();
    return Status::success();
}

QString DirList::pathAt(int row) const {
    if (row < 0 || row >= count())
        return QString();
    if (row >= model_->openRows())
        return joinWindows(path_, model_->nameAt(row));
    // A folder of the path itself: the drive's root and the names below it.
    QString folder = model_->nameAt(0);
    for (int r = 1; r <= row; ++r)
        folder = joinWindows(folder, model_->nameAt(r));
    return folder;
}

void DirList::fill() {
    const WindowsPathParts parts = splitWindowsPath(path_);
    // The path from the drive's root down, then the subfolders below it.
    QStringList rows;
    rows << QString(parts.drive.toUpper()) + QStringLiteral(":\\");
    rows << parts.components;
    const int openRows = int(rows.size());
    if (const Expected<fs::path> host = DriveMap::system().toHost(path_); host)
        if (Expected<QStringList> subfolders = listSubfolders(*host); subfolders)
            rows.append(std::move(subfolders).value());
    model_->setIcons(style()->standardIcon(QStyle::SP_DirOpenIcon),
                     style()->standardIcon(QStyle::SP_DirClosedIcon));
    model_->setNames(std::move(rows), openRows);
    selectRow(*this, openRows - 1);
}

void DirList::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QListView::mouseMoveEvent(event);
}

void DirList::keyPressEvent(QKeyEvent* event) {
    if (classicKeyCode(event) == 13) {
        if (currentIndex().isValid())
            setPath(pathAt(currentIndex().row()));
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- FileList

FileList::FileList(QWidget* parent)
    : QListView(parent), Control(this), model_(new NameListModel(this)) {
    setModel(model_);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(QStringLiteral("Files"));
    matcher_ = FilePattern(pattern_);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    emit Click();
            });
}

int FileList::count() const {
    return model_->rowCount();
}

void FileList::setPath(const QString& path) {
    path_ = path;
    Refresh();
}

void FileList::setPattern(const QString& pattern) {
    pattern_ = pattern;
    matcher_ = FilePattern(pattern);
    Refresh();
}

// The model keeps each name as decoded, which is what opens the file; only
// the text shown has '?' for a byte that is not UTF-8.
QString FileList::FileName() const {
    return model_->nameAt(ListIndex());
}

void FileList::setListIndex(int index) {
    selectRow(*this, index);
}

int FileList::indexOf(const QString& name) const {
    const QStringList& names = model_->names();
    int otherCase = -1;
    for (int row = 0; row < names.size(); ++row) {
        const QString& listed = names.at(row);
        if (listed == name)
            return row;
        if (otherCase < 0 && listed.compare(name, Qt::CaseInsensitive) == 0)
            otherCase = row;
    }
    return otherCase;
}

void FileList::pressEnter() {
    emit KeyDown(13);
}

void FileList::Refresh() {
    error_.clear();
    QStringList names;
    if (!path_.isEmpty()) {
        if (const Expected<fs::path> host = DriveMap::system().toHost(path_); !host) {
            error_ = host.reason();
        } else if (Expected<QStringList> listed = listMatchingFiles(*host, matcher_); !listed) {
            error_ = listed.reason();
        } else {
            names = std::move(listed).value();
        }
    }
    // Replacing the rows clears the selection without a Click.
    model_->setNames(std::move(names));
}

void FileList::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QListView::mouseMoveEvent(event);
}

void FileList::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(classicKeyCode(event));
    if (classicKeyCode(event) == 13)
        return; // Enter opens; it does not move the selection
    QListView::keyPressEvent(event);
}

void FileList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}

} // namespace gb
