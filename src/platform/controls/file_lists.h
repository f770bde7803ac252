// The drive, folder and file lists of a browsing block, working in Windows
// paths over the drive mapping.
#pragma once

#include "platform/controls/control.h"
#include "platform/status.h"

#include <QComboBox>
#include <QListView>
#include <QRegularExpression>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gb {

// A pattern of wildcard masks separated by ";" ("*.BMP;*.DIB"), compiled
// once; letters are compared without regard to case. Patterns made only of
// "*.EXT" masks are matched by their endings alone, the rest by one regular
// expression.
class FilePattern {
public:
    explicit FilePattern(const QString& pattern = QStringLiteral("*.*"));
    bool matches(const QString& name) const;
    // The same for a name in bytes, as the file system gives it.
    bool matches(std::string_view utf8Name) const;

private:
    std::vector<std::string> endings_; // lower-case ASCII, such as ".bmp"
    bool everything_ = false;
    bool useRegex_ = false;
    QRegularExpression regex_;
};

// The names of the regular files in a host folder (links to them included)
// that match the pattern, sorted as a user expects (letters without regard
// to case, numbers by value). Folders are not listed. Names that are not
// UTF-8 come with their odd bytes escaped (decodeHostName), so each one
// opens again. Fails with a reason when the folder cannot be read.
Expected<QStringList> listMatchingFiles(const std::filesystem::path& hostFolder,
                                        const FilePattern& pattern);

// The names of the folders in a host folder (links to them included),
// sorted and escaped the same way.
Expected<QStringList> listSubfolders(const std::filesystem::path& hostFolder);

// Sorts names as a user expects: without regard to case, digits by value,
// names that differ only there by their exact text.
void sortNames(QStringList& names);

class NameListModel;

class DriveList : public QComboBox, public Control {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    // "c:" (lower-case letter and colon).
    QString Drive() const { return drive_; }
    // Chooses a drive by its letter ("c:", "C:\..." are accepted). Raises
    // Change when it differs.
    void setDrive(const QString& drive);
    // Reads the drive mapping afresh.
    void refreshDrives();

signals:
    void Change();
    void MouseMove();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString drive_;
    bool filling_ = false;
};

// The folder list: the open folder's path from the drive down, then its
// subfolders. Rows are names over one model; the list holds no item per row.
class DirList : public QListView, public Control {
    Q_OBJECT
public:
    explicit DirList(QWidget* parent = nullptr);
    // The open folder as a Windows path ("C:\", "C:\PICS").
    QString Path() const { return path_; }
    // Opens a folder; a bare drive ("c:") opens that drive's current folder.
    // Raises Change when the path differs. Fails, changing nothing, when the
    // folder cannot be read.
    Status setPath(const QString& path);
    // The number of rows: the path's folders and the subfolders.
    int count() const;

signals:
    void Change();
    void MouseMove();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    // The Windows path a row opens.
    QString pathAt(int row) const;
    QString path_;
    NameListModel* model_;
};

// The file list: the matching files of a folder, one model row per name.
class FileList : public QListView, public Control {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // Lists the folder's matching files again; the selection is cleared.
    void setPath(const QString& path);
    QString Pattern() const { return pattern_; }
    void setPattern(const QString& pattern);
    // Name of the selected file (no folder), or "" when nothing is selected:
    // the name as it is on disk, also where the list shows a byte that is
    // not UTF-8 as '?'.
    QString FileName() const;
    int count() const;
    int ListIndex() const { return currentIndex().row(); }
    void setListIndex(int index);
    // The row of the file named `name` (as FileName gives it): the exact
    // name first, else one that differs only in letter case; -1 when the
    // list does not show it.
    int indexOf(const QString& name) const;
    // What the user's Enter on the list does: raises KeyDown with key code
    // 13, the pages' open action.
    void pressEnter();
    // Why the folder could not be listed, or "" when it was.
    QString ListError() const { return error_; }

    void Refresh();

signals:
    // An entry became selected (mouse, arrow keys, first half of a double-click).
    void Click();
    void DblClick();
    void KeyDown(int keyCode);
    void MouseMove();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString path_, pattern_ = QStringLiteral("*.*"), error_;
    FilePattern matcher_;
    NameListModel* model_;
};

} // namespace gb
