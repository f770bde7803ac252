// Test helpers shared by every test program.
#include "support/test_env.h"

#include <QFile>
#include <QTest>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace gbtest {

// The previous GLIMMERBOX_PREFIX is kept so the destructor can put it back. Link c: is relative,
// so it resolves to this prefix's drive_c wherever the temporary folder lives. Link z: points at
// the host root, so any host path has a drive Z: name.
TempPrefix::TempPrefix() {
    if (qEnvironmentVariableIsSet("GLIMMERBOX_PREFIX"))
        previous_ = qgetenv("GLIMMERBOX_PREFIX");
    const fs::path root(dir_.path().toStdString());
    fs::create_directories(root / "dosdevices");
    fs::create_directories(root / "drive_c");
    fs::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
    fs::create_directory_symlink("/", root / "dosdevices" / "z:");
    qputenv("GLIMMERBOX_PREFIX", dir_.path().toLocal8Bit());
}

TempPrefix::~TempPrefix() {
    // Qt reaches files by text and cannot remove a name that is not UTF-8;
    // the links inside are removed, never followed.
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(prefix(), ec);
    // Putting back the saved value, or unsetting the variable, lets nested or later prefixes see
    // what was there before this object was made.
    if (previous_)
        qputenv("GLIMMERBOX_PREFIX", *previous_);
    else
        qunsetenv("GLIMMERBOX_PREFIX");
}

fs::path TempPrefix::prefix() const { return fs::path(dir_.path().toStdString()); }
fs::path TempPrefix::driveC() const { return prefix() / "drive_c"; }

// A failed open or a short write stops the whole test program through qFatal rather than
// returning. This is so no test runs on a missing fixture.
fs::path TempPrefix::writeC(const QString& relative, const QByteArray& bytes) const {
    const fs::path p = driveC() / relative.toStdString();
    fs::create_directories(p.parent_path());
    QFile f(QString::fromStdString(p.string()));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", p.c_str());
    return p;
}

QByteArray TempPrefix::readC(const QString& relative) const {
    return readFile(driveC() / relative.toStdString());
}

bool TempPrefix::existsC(const QString& relative) const {
    return fs::exists(driveC() / relative.toStdString());
}

// Any existing entry of that name is removed first, because create_symlink fails when the name
// exists. The removal's error, such as no entry, is ignored, but a failing create_symlink throws.
void TempPrefix::link(const QString& name, const fs::path& target) const {
    const fs::path l = prefix() / "dosdevices" / name.toStdString();
    std::error_code ec;
    fs::remove(l, ec);
    fs::create_symlink(target, l);
}

ScriptedDialogs::ScriptedDialogs() { gb::Dialogs::install(this); }
ScriptedDialogs::~ScriptedDialogs() { gb::Dialogs::install(nullptr); }

void ScriptedDialogs::messageBox(const QString& title, const QString& prompt) {
    shown.append({QStringLiteral("message"), title, prompt, QString()});
}

QString ScriptedDialogs::inputBox(const QString& title, const QString& prompt,
                                  const QString& text) {
    shown.append({QStringLiteral("input"), title, prompt, text});
    // When the queue is empty, every further input box gets an empty string.
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

// Each match adds the bool as 0 or 1.
int ScriptedDialogs::count(const QString& kind) const {
    int n = 0;
    for (const Shown& s : shown)
        n += s.kind == kind;
    return n;
}

ScopedScreen::ScopedScreen(int widthPx, int heightPx, double twipsPerPixel)
    : screen_(widthPx, heightPx, twipsPerPixel) {
    gb::Screen::install(&screen_);
}
ScopedScreen::~ScopedScreen() { gb::Screen::install(nullptr); }

// An unreadable file gives an empty array, the same as an empty file.
QByteArray readFile(const fs::path& path) {
    QFile f(QString::fromStdString(path.string()));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Any kind other than Pipe makes a symlink to /dev/zero.
bool makeSpecialFile(const fs::path& path, Special kind) {
    if (kind == Special::Pipe)
        return ::mkfifo(path.c_str(), 0600) == 0;
    std::error_code ec;
    fs::create_symlink("/dev/zero", path, ec);
    return !ec;
}

} // namespace gbtest
