// Drive mapping as compatibility layers do it: symbolic links in
// <prefix>/dosdevices named after drives.
#include "platform/drives.h"

#include "platform/host_names.h"

#include <algorithm>
#include <cctype>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace gb {

namespace {

// A host path inside a message: escaped bytes show as '?'.
QString hostString(const fs::path& p) {
    return readableName(hostPathText(p));
}

QString errorText(const std::error_code& ec) { return QString::fromStdString(ec.message()); }

} // namespace

DriveMap::DriveMap(fs::path prefix) : prefix_(std::move(prefix)) {}

// The prefix comes from GLIMMERBOX_PREFIX, else $XDG_DATA_HOME/glimmerbox, else
// $HOME/.local/share/glimmerbox; a variable set to an empty string counts as unset, and without
// HOME the prefix is relative to the current folder.
DriveMap DriveMap::system() {
    if (const char* p = std::getenv("GLIMMERBOX_PREFIX"); p && *p)
        return DriveMap(fs::path(p));
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return DriveMap(fs::path(x) / "glimmerbox");
    const char* home = std::getenv("HOME");
    return DriveMap(fs::path(home && *home ? home : ".") / ".local" / "share" / "glimmerbox");
}

// Creates dosdevices, then c: linked to the prefix's drive_c folder and z: linked to the host
// root, each only when no entry of that name exists yet; an existing entry is kept whatever it
// points at, so repeated calls change nothing.
Status DriveMap::ensureCreated() const {
    std::error_code ec;
    const fs::path devices = prefix_ / "dosdevices";
    fs::create_directories(devices, ec);
    if (ec)
        return Status::failure(QStringLiteral("The folder %1 cannot be created: %2")
                                   .arg(hostString(devices), errorText(ec)));
    const fs::path c = devices / "c:";
    // is_symlink comes first because exists follows the link: a dangling c: link would look
    // absent, and creating the link over it would fail.
    if (!fs::is_symlink(c, ec) && !fs::exists(c, ec)) {
        fs::create_directories(prefix_ / "drive_c", ec);
        if (ec)
            return Status::failure(QStringLiteral("The folder %1 cannot be created: %2")
                                       .arg(hostString(prefix_ / "drive_c"), errorText(ec)));
        // The target is relative and resolved from dosdevices, so it still reaches drive_c after
        // the whole prefix folder moves.
        fs::create_directory_symlink("../drive_c", c, ec);
        if (ec)
            return Status::failure(QStringLiteral("The drive link %1 cannot be created: %2")
                                       .arg(hostString(c), errorText(ec)));
    }
    const fs::path z = devices / "z:";
    if (!fs::is_symlink(z, ec) && !fs::exists(z, ec)) {
        fs::create_directory_symlink("/", z, ec);
        if (ec)
            return Status::failure(QStringLiteral("The drive link %1 cannot be created: %2")
                                       .arg(hostString(z), errorText(ec)));
    }
    return Status::success();
}

// Entries named like "d:" are drives and "d::" are CD entries; the letter is lowercased and
// anything outside a to z is skipped. A link gives its target, a relative one taken from the
// dosdevices folder; any other entry gives its own path. A read error ends the scan with the
// drives found so far, and the result is sorted by letter.
static std::vector<Drive> scanDevices(const fs::path& devices, bool cd) {
    std::vector<Drive> out;
    std::error_code ec;
    for (fs::directory_iterator it(devices, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool isCd = name.size() == 3 && name[1] == ':' && name[2] == ':';
        const bool isDrive = name.size() == 2 && name[1] == ':';
        if (!(cd ? isCd : isDrive))
            continue;
        const char letter = char(std::tolower(static_cast<unsigned char>(name[0])));
        if (letter < 'a' || letter > 'z')
            continue;
        fs::path target = it->path();
        std::error_code linkEc;
        if (fs::is_symlink(target, linkEc)) {
            fs::path link = fs::read_symlink(target, linkEc);
            // Example: the link c: -> ../drive_c gives <prefix>/dosdevices/../drive_c, which
            // lexically_normal below turns into <prefix>/drive_c.
            target = link.is_absolute() ? link : devices / link;
        }
        out.push_back(Drive{QChar(letter), target.lexically_normal(), cd});
    }
    std::sort(out.begin(), out.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return out;
}

std::vector<Drive> DriveMap::drives() const { return scanDevices(prefix_ / "dosdevices", false); }
std::vector<Drive> DriveMap::cdDrives() const { return scanDevices(prefix_ / "dosdevices", true); }

// The letter is matched without case; each call scans the dosdevices folder again, so links added
// meanwhile are seen.
std::optional<fs::path> DriveMap::driveTarget(QChar letter) const {
    const QChar lower = letter.toLower();
    for (const Drive& d : drives())
        if (d.letter == lower)
            return d.target;
    return std::nullopt;
}

// Example: "C:/Games\x\\y" gives drive 'c', rooted, components Games, x and y; "\a" is rooted
// without a drive; "a\b" is neither. Only an ASCII letter before the colon counts as a drive, so
// "é:x" stays one relative component.
WindowsPathParts splitWindowsPath(const QString& windowsPath) {
    WindowsPathParts parts;
    QString rest = windowsPath;
    if (rest.size() >= 2 && rest[1] == QLatin1Char(':') && rest[0].isLetter() &&
        rest[0].unicode() < 128) {
        parts.drive = rest[0].toLower();
        rest = rest.mid(2);
        parts.rooted = true; // "c:x" is taken as "c:\x": the program keeps no per-drive folders
    } else if (rest.startsWith(QLatin1Char('\\')) || rest.startsWith(QLatin1Char('/'))) {
        parts.rooted = true;
    }
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString& c : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts.components << c;
    return parts;
}

// Finds the entry of `folder` whose name matches `name` without regard to
// case, preferring an exact match. Entries are compared by their text
// (hostPathText), the text the lists hand out, so a name that is not UTF-8
// is found again by it.
std::optional<fs::path> matchFolderEntry(const fs::path& folder, const QString& name) {
    // A name that exists as given, or is a link even when dangling, is returned at once; otherwise
    // the folder is read and the first case-insensitive match in directory order is taken, so
    // among names differing only in case the one found depends on that order.
    std::error_code ec;
    const fs::path exact = hostPathFromText(name);
    if (fs::exists(folder / exact, ec) || fs::is_symlink(folder / exact, ec))
        return exact;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path entry = it->path().filename();
        if (hostPathText(entry).compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

Expected<fs::path> DriveMap::toHost(const QString& windowsPath) const {
    const WindowsPathParts parts = splitWindowsPath(windowsPath);
    fs::path root;
    fs::path current;
    if (parts.drive.isNull()) {
        std::error_code ec;
        const fs::path cwd = fs::current_path(ec);
        if (ec)
            return Expected<fs::path>::failure(
                QStringLiteral("The current folder cannot be read: %1").arg(errorText(ec)));
        if (parts.rooted) {
            // "\x": the root of the drive that holds the current folder.
            const Expected<QString> win = toWindows(cwd);
            if (!win)
                return Expected<fs::path>::failure(win.reason());
            // toWindows succeeded, so its letter names one of drives() and driveTarget finds it.
            root = *driveTarget(win->at(0));
            current = root;
        } else {
            // A relative path uses the current folder as its root, so a leading ".." cannot climb
            // above it: "..\x" gives <cwd>/x.
            root = cwd;
            current = cwd;
        }
    } else {
        const std::optional<fs::path> target = driveTarget(parts.drive);
        if (!target)
            return Expected<fs::path>::failure(
                QStringLiteral("Drive %1: is not mapped").arg(parts.drive.toUpper()));
        root = *target;
        current = root;
    }
    // Each component is looked up in the folder built so far; once one matches nothing, exists
    // stays false and the rest keep their given spelling. ".." at the root is dropped, so
    // "c:\a\..\..\b" gives <c target>/b.
    std::vector<fs::path> stack; // components below root, for ".."
    bool exists = true;
    for (const QString& c : parts.components) {
        if (c == QLatin1String("."))
            continue;
        if (c == QLatin1String("..")) {
            if (!stack.empty())
                stack.pop_back();
            // After ".." the parent may exist again, so lookups resume; a parent that does not
            // exist simply matches nothing.
            exists = true;
            continue;
        }
        fs::path base = root;
        for (const auto& s : stack)
            base /= s;
        std::optional<fs::path> found = exists ? matchFolderEntry(base, c) : std::nullopt;
        if (found) {
            stack.push_back(std::move(*found));
        } else {
            exists = false;
            stack.push_back(hostPathFromText(c));
        }
    }
    for (const auto& s : stack)
        current /= s;
    return current;
}

// The path with each component spelled as it is on disk: a component that
// does not exist under its own name is matched without regard to case, as
// a Windows path finds it; from the first one that matches nothing on, the
// names stay as given.
static fs::path spelledAsOnDisk(const fs::path& absolute) {
    fs::path out = absolute.root_path();
    bool exists = true;
    for (const fs::path& c : absolute.relative_path()) {
        if (c.empty() || c == ".")
            continue;
        if (c == "..") { // only at the root after lexical normalisation
            out = out.parent_path();
            continue;
        }
        std::optional<fs::path> found =
            exists ? matchFolderEntry(out, hostPathText(c)) : std::nullopt;
        exists = found.has_value();
        out /= found ? *found : c;
    }
    return out;
}

Expected<QString> DriveMap::toWindows(const fs::path& hostPathIn) const {
    std::error_code ec;
    fs::path given = fs::absolute(hostPathIn, ec);
    if (ec)
        given = hostPathIn;
    const fs::path spelled = spelledAsOnDisk(given.lexically_normal());
    // A folder is taken where it really is, through every link, so a path
    // through a drive's link, or through the folder the link points at,
    // finds that drive. A file keeps its own name, the one the file list
    // shows, also when it is a link to a file elsewhere.
    fs::path host;
    if (!spelled.has_filename() || fs::is_directory(spelled, ec)) {
        host = fs::weakly_canonical(spelled, ec);
        if (ec)
            host = spelled;
    } else {
        host = fs::weakly_canonical(spelled.parent_path(), ec);
        host = (ec ? spelled.parent_path() : host) / spelled.filename();
    }
    const std::string hs = host.string();
    const Drive* best = nullptr;
    fs::path bestTarget;
    std::size_t bestLen = 0;
    const std::vector<Drive> all = drives();
    for (const Drive& d : all) {
        std::error_code e2;
        fs::path t = fs::weakly_canonical(d.target, e2);
        if (e2)
            t = d.target;
        const std::string ts = t.string();
        // A target counts only when the path equals it or continues after a '/', so /data/c2 is
        // not under /data/c; a target ending in '/', the host root, is a prefix of every absolute
        // path.
        const bool under = hs == ts || (hs.size() > ts.size() && hs.compare(0, ts.size(), ts) == 0 &&
                                        (ts.back() == '/' || hs[ts.size()] == '/'));
        // The longest target wins: with z: on / and c: on <prefix>/drive_c, a path inside drive_c
        // matches both and comes out on C:.
        if (under && (best == nullptr || ts.size() > bestLen)) {
            best = &d;
            bestTarget = t;
            bestLen = ts.size();
        }
    }
    if (!best)
        return Expected<QString>::failure(
            QStringLiteral("%1 lies on no mapped drive").arg(hostString(hostPathIn)));
    // The letter is upper-cased and the rest joined with backslashes: <prefix>/drive_c/Games/x
    // gives C:\Games\x, and the target itself gives C:\.
    QString result = QString(best->letter.toUpper()) + QStringLiteral(":\\");
    const fs::path rel = host.lexically_relative(bestTarget);
    QStringList comps;
    for (const auto& c : rel) {
        if (c.empty() || c == ".")
            continue;
        comps << hostPathText(c);
    }
    result += comps.join(QLatin1Char('\\'));
    return result;
}

// Turns the host path's text back into a path with hostPathFromText, then maps it as toWindows
// does.
Expected<QString> DriveMap::windowsPathOfHost(const QString& hostPath) const {
    return toWindows(hostPathFromText(hostPath));
}

Expected<QString> DriveMap::currentFolder() const {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec)
        return Expected<QString>::failure(
            QStringLiteral("The current folder cannot be read: %1").arg(errorText(ec)));
    return toWindows(cwd);
}

// Unlike currentFolder, gives the host's own path text, without mapping it to a drive.
Expected<QString> currentHostFolder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec)
        return Expected<QString>::failure(
            QStringLiteral("The current folder cannot be read: %1").arg(errorText(ec)));
    return hostPathText(cwd);
}

// A drive is ready when its letter is mapped and its target opens as a folder; a dangling link or
// an unreadable folder fails with the system's error text.
Status DriveMap::checkReady(QChar letter) const {
    const std::optional<fs::path> target = driveTarget(letter);
    const QString name = QString(letter.toUpper()) + QLatin1Char(':');
    if (!target)
        return Status::failure(QStringLiteral("Drive %1 is not mapped.").arg(name));
    std::error_code ec;
    fs::directory_iterator it(*target, ec);
    if (ec)
        return Status::failure(
            QStringLiteral("Drive %1 is not ready: %2").arg(name, errorText(ec)));
    return Status::success();
}

} // namespace gb
