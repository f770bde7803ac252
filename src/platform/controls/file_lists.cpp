// Drive, folder and file lists: a plain directory read and one precompiled
// matcher, so a folder of 100,000 files lists in a fraction of a second.
#include "platform/controls/file_lists.h"

#include "platform/drives.h"
#include "platform/host_names.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>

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

void sortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = naturalCompare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
}

Expected<QStringList> listMatchingFiles(const fs::path& hostFolder, const FilePattern& pattern) {
    std::error_code ec;
    fs::directory_iterator it(hostFolder, ec);
    if (ec)
        return Expected<QStringList>::failure(QString::fromStdString(ec.message()));
    QStringList names;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::error_code typeEc;
        // is_regular_file follows symbolic links; folders are never listed.
        if (!it->is_regular_file(typeEc))
            continue;
        const std::string& full = it->path().native();
        const std::string_view name =
            std::string_view(full).substr(full.find_last_of('/') + 1);
        if (pattern.matches(name))
            names << decodeHostName(name);
    }
    sortNames(names);
    return names;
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

constexpr int kPathRole = Qt::UserRole + 1;
// A file's name as it is on disk, kept only where the list shows it
// otherwise (escaped bytes shown as '?').
constexpr int kNameRole = Qt::UserRole + 2;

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

} // namespace

DirList::DirList(QWidget* parent) : QListWidget(parent), Control(this) {
    setMouseTracking(true);
    setUniformItemSizes(true);
    setAccessibleName(QStringLiteral("Folders"));
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item)
            setPath(item->data(kPathRole).toString());
    });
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

void DirList::fill() {
    clear();
    const WindowsPathParts parts = splitWindowsPath(path_);
    QString folder = QString(parts.drive.toUpper()) + QStringLiteral(":\\");
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int depth = 0;
    auto add = [&](const QString& text, const QString& full, const QIcon& icon, int indent) {
        auto* item = new QListWidgetItem(
            icon, QString(indent * 2, QLatin1Char(' ')) + readableName(text), this);
        item->setData(kPathRole, full);
        return item;
    };
    QListWidgetItem* current = add(folder, folder, openIcon, depth++);
    for (const QString& c : parts.components) {
        folder = joinWindows(folder, c);
        current = add(c, folder, openIcon, depth++);
    }
    const DriveMap drives = DriveMap::system();
    QStringList subfolders;
    if (const Expected<fs::path> host = drives.toHost(path_); host) {
        std::error_code ec;
        for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (it->is_directory(typeEc))
                subfolders << hostPathText(it->path().filename());
        }
    }
    sortNames(subfolders);
    for (const QString& s : subfolders)
        add(s, joinWindows(path_, s), closedIcon, depth);
    setCurrentItem(current);
}

void DirList::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QListWidget::mouseMoveEvent(event);
}

void DirList::keyPressEvent(QKeyEvent* event) {
    if (classicKeyCode(event) == 13) {
        if (QListWidgetItem* item = currentItem())
            setPath(item->data(kPathRole).toString());
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---- FileList

FileList::FileList(QWidget* parent) : QListWidget(parent), Control(this) {
    setMouseTracking(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(QStringLiteral("Files"));
    matcher_ = FilePattern(pattern_);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            emit Click();
    });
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

QString FileList::nameAt(int row) const {
    const QListWidgetItem* entry = item(row);
    if (!entry)
        return QString();
    const QVariant onDisk = entry->data(kNameRole);
    return onDisk.isValid() ? onDisk.toString() : entry->text();
}

QString FileList::FileName() const { return nameAt(currentRow()); }

void FileList::setListIndex(int index) { setCurrentRow(index); }

int FileList::indexOf(const QString& name) const {
    int otherCase = -1;
    for (int row = 0; row < count(); ++row) {
        const QString listed = nameAt(row);
        if (listed == name)
            return row;
        if (otherCase < 0 && listed.compare(name, Qt::CaseInsensitive) == 0)
            otherCase = row;
    }
    return otherCase;
}

void FileList::pressEnter() { emit KeyDown(13); }

void FileList::Refresh() {
    error_.clear();
    blockSignals(true);
    clear();
    blockSignals(false);
    if (path_.isEmpty())
        return;
    const Expected<fs::path> host = DriveMap::system().toHost(path_);
    if (!host) {
        error_ = host.reason();
        return;
    }
    const Expected<QStringList> names = listMatchingFiles(*host, matcher_);
    if (!names) {
        error_ = names.reason();
        return;
    }
    addItems(*names);
    // A name with bytes that are not UTF-8 shows them as '?'; the item keeps
    // the name itself, which is what opens the file.
    for (int row = 0; row < names->size(); ++row) {
        const QString& name = names->at(row);
        if (hasEscapedBytes(name)) {
            item(row)->setText(readableName(name));
            item(row)->setData(kNameRole, name);
        }
    }
}

void FileList::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QListWidget::mouseMoveEvent(event);
}

void FileList::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(classicKeyCode(event));
    if (classicKeyCode(event) == 13)
        return; // Enter opens; it does not move the selection
    QListWidget::keyPressEvent(event);
}

void FileList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        emit DblClick();
}

} // namespace gb
