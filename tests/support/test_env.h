// Test helpers: a temporary drive prefix, scripted dialogs, a fixed screen.
#pragma once

#include "platform/dialogs.h"
#include "platform/screen.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>

namespace gbtest {

// A fresh prefix with dosdevices/c: -> drive_c and z: -> /, named by
// GLIMMERBOX_PREFIX while the object lives.
class TempPrefix {
public:
    TempPrefix();
    ~TempPrefix();
    std::filesystem::path prefix() const;
    std::filesystem::path driveC() const;
    // Writes a file below drive C ("WINDOWS/logow.sys"), making folders.
    std::filesystem::path writeC(const QString& relative, const QByteArray& bytes) const;
    QByteArray readC(const QString& relative) const;
    bool existsC(const QString& relative) const;
    // Links another drive letter ("d:" or "d::") to a host path.
    void link(const QString& name, const std::filesystem::path& target) const;

private:
    QTemporaryDir dir_;
    std::optional<QByteArray> previous_;
};

// Dialogs that answer from a queue and record every prompt; installed while
// the object lives.
class ScriptedDialogs : public gb::Dialogs {
public:
    struct Shown {
        QString kind; // "message" or "input"
        QString title;
        QString prompt;
        QString text; // pre-filled text of an input box
    };
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    void messageBox(const QString& title, const QString& prompt) override;
    QString inputBox(const QString& title, const QString& prompt, const QString& text) override;

    QStringList answers; // next input-box answers, taken from the front
    QList<Shown> shown;
    int count(const QString& kind) const;
};

// A screen of fixed size installed while the object lives.
class ScopedScreen {
public:
    ScopedScreen(int widthPx, int heightPx, double twipsPerPixel = 15.0);
    ~ScopedScreen();

private:
    gb::FixedScreen screen_;
};

// The whole file as bytes.
QByteArray readFile(const std::filesystem::path& path);

// Puts something at `path` that is no file: a pipe (a FIFO) or a device (a
// link to /dev/zero). False when it could not be made.
enum class Special { Pipe, Device };
bool makeSpecialFile(const std::filesystem::path& path, Special kind);

} // namespace gbtest
