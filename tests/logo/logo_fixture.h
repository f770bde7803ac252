// A started main window in a temporary drive C, with logo files made of
// solid colours so that the preview can be read back by its pixels.
#pragma once

#include "logo/logo_files.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/solid_bmp.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace logotest {

// Drive C relative paths of the logo files with WindowsDir C:\WINDOWS\.
inline const QString kStartup = QStringLiteral("logo.sys");
inline const QString kShutdown = QStringLiteral("WINDOWS/logow.sys");
inline const QString kTurnOff = QStringLiteral("WINDOWS/logos.sys");
inline const QString kBackup[3] = {QStringLiteral("backup1.bmp"), QStringLiteral("backup2.bmp"),
                                   QStringLiteral("backup3.bmp")};

// A small BMP filled with one colour.
inline QByteArray bmp(const QColor& colour, QSize size = QSize(32, 40)) {
    return gbtest::solidBmp(size, colour);
}

// Every file below drive C with its bytes: comparing two snapshots shows
// every file written, created, deleted or left behind.
using Snapshot = std::map<QString, QByteArray>;

class LogoWindow {
public:
    explicit LogoWindow(const QString& windowsDir = QStringLiteral("C:\\WINDOWS\\")) {
        prefix.writeC(QStringLiteral("windir.cfg"), windowsDir.toLatin1() + "\r\n");
        QDir().mkpath(QString::fromStdString((prefix.driveC() / "WINDOWS").string()));
        form = gb::Form5(gb::Files::system(), dialogs).Form_Load();
        if (!form)
            qFatal("the main window did not start");
        form->show();
        // Ctrl+L reaches the window only once it is active.
        if (!QTest::qWaitForWindowActive(form.get()))
            qFatal("the main window did not become active");
        emptyPreview = previewColour();
    }

    // Opens the panel through the menu entry, as the full-size view
    // enables it.
    void openPanel() {
        form->LCM->setEnabled(true);
        form->LCM->trigger();
    }

    void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // The colour in the middle of the preview as the user sees it.
    QColor previewColour() const {
        const QImage shot = form->Image4->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }

    // Writes a file below drive C ("WINDOWS/logow.sys").
    void write(const QString& relative, const QByteArray& bytes) { prefix.writeC(relative, bytes); }

    QString host(const QString& relative) const {
        return QString::fromStdString((prefix.driveC() / relative.toStdString()).string());
    }

    // Clears or sets the owner-write bit, as a read-only file on a Windows
    // disk shows it.
    void setReadOnly(const QString& relative, bool readOnly) {
        ::chmod(host(relative).toLocal8Bit().constData(), readOnly ? 0444 : 0644);
    }

    Snapshot snapshot() const {
        Snapshot files;
        const QString root = host(QString());
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[QDir(root).relativeFilePath(path)] = gbtest::readFile(path.toStdString());
        }
        return files;
    }

    gbtest::TempPrefix prefix;
    gbtest::ScriptedDialogs dialogs;
    std::unique_ptr<gb::Form1> form;
    QColor emptyPreview;
};

} // namespace logotest
