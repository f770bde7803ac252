// Browsing blocks: each drive list drives its folder list, each folder list
// its file list; the four blocks are independent of each other.
#include "browse/file_panes.h"

#include "platform/dialogs.h"
#include "platform/drives.h"
#include "shell/main_window.h"

namespace gb {

QString joinFolderAndFile(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('\\') + name;
}

void SelectedFilePath(const FileList& list, TextBox& pathField) {
    pathField.setText(joinFolderAndFile(list.Path(), list.FileName()));
}

FilePanes::FilePanes(Form1& form) : form_(form) {
    const Block blocks[] = {{form.Drive1, form.Dir1, form.File1},
                            {form.Drive2, form.Dir2, form.File2},
                            {form.Drive3, form.Dir3, form.File3},
                            {form.Drive4, form.Dir4, form.File4}};
    // Every block starts on the process's current drive and folder.
    const Expected<QString> cwd = DriveMap::system().currentFolder();
    for (const Block& b : blocks) {
        connectBlock(b);
        if (cwd) {
            b.drive->setDrive(cwd->left(2));
            if (b.dir->Path().isEmpty())
                b.dir->setPath(*cwd);
        }
    }
}

void FilePanes::connectBlock(const Block& b) {
    connect(b.drive, &DriveList::Change, this, [this, b] { Drive_Change(b); });
    connect(b.dir, &DirList::Change, this, [this, b] { Dir_Change(b); });
    // Enter or a double-click in a file list is the page's open action,
    // connected by the subsystem that owns it; each begins with
    // SelectedFilePath.
}

void FilePanes::Drive_Change(const Block& b) {
    const QString previous = b.dir->Path();
    const Status opened = b.dir->setPath(b.drive->Drive());
    if (!opened) {
        // A drive that is not ready: say so and go back to the drive the
        // folder list still shows.
        Dialogs::current().messageBox(QStringLiteral("Drive not ready"), opened.reason());
        if (!previous.isEmpty())
            b.drive->setDrive(previous.left(2));
    }
}

void FilePanes::Dir_Change(const Block& b) { b.file->setPath(b.dir->Path()); }

} // namespace gb
