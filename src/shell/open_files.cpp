// Opening files handed to the program: each goes to the page whose file list
// shows its kind, the page's lists move to it, and the page's own open
// action runs, as the user's Enter in the file list does.
#include "shell/open_files.h"

#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "shell/main_window.h"

#include <QFile>
#include <array>
#include <limits>

namespace gb {

namespace {

// A media page's browsing block and its tab.
struct Page {
    int tab;
    DriveList* drive;
    DirList* dir;
    FileList* file;
};

std::array<Page, 4> mediaPages(Form1& form) {
    return {{{0, form.Drive1, form.Dir1, form.File1},
             {1, form.Drive2, form.Dir2, form.File2},
             {2, form.Drive3, form.Dir3, form.File3},
             {3, form.Drive4, form.Dir4, form.File4}}};
}

// The page whose file list shows files named like this one.
const Page* pageFor(const std::array<Page, 4>& pages, const QString& name) {
    for (const Page& p : pages)
        if (FilePattern(p.file->Pattern()).matches(name))
            return &p;
    return nullptr;
}

// "Image (BMP, DIB, ...), Music (MID, RMI), ...": the kinds the pages list.
QString kindsOpened(Form1& form, const std::array<Page, 4>& pages) {
    QStringList kinds;
    for (const Page& p : pages) {
        QString masks = p.file->Pattern();
        masks.replace(QLatin1String("*."), QString())
            .replace(QLatin1Char(';'), QLatin1String(", "));
        kinds << QStringLiteral("%1 (%2)").arg(form.SSTab1->TabCaption(p.tab), masks);
    }
    return kinds.join(QLatin1String(", "));
}

void reportNotOpened(const QString& hostPath, const QString& reason) {
    Dialogs::current().messageBox(QStringLiteral("File Not Opened"),
                                  QStringLiteral("The file \"%1\" cannot be opened: %2.")
                                      .arg(readableName(hostPath), reason));
}

// Moves the page's drive, folder and file lists to the file and selects it,
// as the user would: drive first, then folder, then the file.
Status chooseInLists(const Page& page, const QString& windowsPath) {
    const qsizetype slash = windowsPath.lastIndexOf(QLatin1Char('\\'));
    const QString folder = windowsPath.left(slash == 2 ? 3 : slash); // "C:\" keeps its backslash
    const QString name = windowsPath.mid(slash + 1);
    const QString drive = windowsPath.left(2).toLower();
    page.drive->setDrive(drive);
    if (page.drive->Drive() != drive) {
        // A drive mapped since the list was filled.
        page.drive->refreshDrives();
        page.drive->setDrive(drive);
    }
    if (const Status opened = page.dir->setPath(folder); !opened)
        return opened;
    int row = page.file->indexOf(name);
    if (row < 0) {
        // The folder was already open: the file may have come since it was listed.
        page.file->Refresh();
        row = page.file->indexOf(name);
    }
    if (row < 0) {
        const QString why = page.file->ListError();
        return Status::failure(why.isEmpty()
                                   ? QStringLiteral("its folder does not list it")
                                   : QStringLiteral("its folder cannot be listed: %1").arg(why));
    }
    // Selected afresh, so the page reacts to the choice (the Image page's
    // preview and its path field) even when the file was selected already.
    page.file->setListIndex(-1);
    page.file->setListIndex(row);
    return Status::success();
}

} // namespace

void openHostFiles(Form1& form, const QStringList& hostPaths) {
    const std::array<Page, 4> pages = mediaPages(form);
    const DriveMap drives = DriveMap::system();
    const Files files(drives);
    for (const QString& hostPath : hostPaths) {
        const Expected<QString> windowsPath = drives.windowsPathOfHost(hostPath);
        if (!windowsPath) {
            reportNotOpened(hostPath, windowsPath.reason());
            continue;
        }
        // A missing file, a folder, a device or a file that cannot be read
        // is reported here, and every page stays as it was.
        if (const auto readable =
                files.openForReading(*windowsPath, std::numeric_limits<qint64>::max());
            !readable) {
            reportNotOpened(hostPath, readable.reason());
            continue;
        }
        const Page* page = pageFor(pages, windowsPath->section(QLatin1Char('\\'), -1));
        if (!page) {
            reportNotOpened(hostPath,
                            QStringLiteral("Glimmerbox opens only these kinds of files: %1")
                                .arg(kindsOpened(form, pages)));
            continue;
        }
        form.SSTab1->setTab(page->tab);
        if (const Status chosen = chooseInLists(*page, *windowsPath); !chosen) {
            reportNotOpened(hostPath, chosen.reason());
            continue;
        }
        // The page's open action reports its own failures (a picture that
        // cannot be decoded, a song that cannot be played).
        page->file->pressEnter();
    }
}

} // namespace gb
