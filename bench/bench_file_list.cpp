// Listing a folder of 100,000 files (40,000 pictures in mixed case) in the
// "Image" page's file list, and a folder of 20,000 subfolders in its folder
// list, each against the least any listing can do: read the folder once,
// keep the names it shows, sort them as the list does.
#include "bench_common.h"
#include "platform/controls/file_lists.h"
#include "platform/drives.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowers ASCII letters only. Every other byte, including those of UTF-8 names, is compared by its
// raw value.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters without regard to case, runs of digits by value, ties by exact
// comparison: the order the lists show.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // When both sides stand on a digit, the whole digit runs are compared as numbers.
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // Leading zeros are skipped but the last digit of the run is kept, so "000" compares
            // as "0".
            while (i + 1 < ei && a[i] == '0')
                ++i;
            while (j + 1 < ej && b[j] == '0')
                ++j;
            // With the zeros gone, a longer run is a larger number. For "file9" against "file10",
            // the runs are 1 and 2 digits long, so "file9" comes first.
            if (ei - i != ej - j)
                return ei - i < ej - j;
            // Runs of equal length compare by value when compared byte by byte.
            const int c = a.compare(i, ei - i, b, j, ej - j);
            if (c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const char la = lowerAscii(a[i]), lb = lowerAscii(b[j]);
        if (la != lb)
            return la < lb;
        ++i;
        ++j;
    }
    // One name ran out first, so it is a prefix of the other under these rules and sorts first:
    // "file" before "file1".
    if (i < a.size() || j < b.size())
        return j < b.size();
    // Names equal under these rules, such as "A.BMP" and "a.bmp" or "file01" and "file1", fall
    // back to plain byte order. This keeps the sort a strict order.
    return a < b;
}

// `ending` must already be lower case, since only `name` is lowered.
bool endsWithNoCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size())
        return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (lowerAscii(tail[i]) != ending[i])
            return false;
    return true;
}

// One read of the folder: the names of the entries of `type` (DT_REG or
// DT_DIR, links followed) that `keep` accepts, sorted.
template <typename Keep>
std::vector<std::string> floorListing(const std::string& folder, unsigned char type, Keep keep) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    // A folder that cannot be opened aborts the benchmark instead of timing an empty listing.
    if (!d)
        std::abort();
    while (const dirent* e = readdir(d)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        unsigned char t = e->d_type;
        // When readdir gives no type, or gives a link, stat follows the link to find the real
        // type. Entries that fail stat are skipped.
        if (t == DT_UNKNOWN || t == DT_LNK) {
            struct stat st;
            if (stat((folder + '/' + e->d_name).c_str(), &st) != 0)
                continue;
            // Anything neither a file nor a folder becomes DT_UNKNOWN and never matches `type`.
            t = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (t == type && keep(name))
            names.emplace_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    // Lays out a prefix where dosdevices/c: links to drive_c. GLIMMERBOX_PREFIX points the program
    // at it, so C:\BIG and C:\MANY name these folders.
    fs::create_directories(root / "dosdevices");
    fs::create_directories(root / "drive_c" / "BIG");
    fs::create_directories(root / "drive_c" / "MANY");
    fs::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
    qputenv("GLIMMERBOX_PREFIX", dir.path().toLocal8Bit());

    const char* ext[] = {".bmp", ".DIB", ".txt", ".doc", ".Mid"};
    // Endings cycle through five, and two of them (.bmp and .DIB) are pictures. That gives 100,000
    // × 2 / 5 = 40,000 matches, the count both listings are checked against.
    for (int i = 0; i < 100000; ++i) {
        const std::string name = "file" + std::to_string(i) + ext[i % 5];
        std::ofstream(root / "drive_c" / "BIG" / name);
    }
    for (int i = 0; i < 20000; ++i)
        fs::create_directory(root / "drive_c" / "MANY" / ("Folder" + std::to_string(i)));
    const std::string big = (root / "drive_c" / "BIG").string();
    const std::string many = (root / "drive_c" / "MANY").string();

    // Lower case because endsWithNoCase lowers only the name. The mixed-case ".DIB" files still
    // match.
    const std::vector<std::string> endings = {".bmp", ".dib", ".wmf", ".emf", ".ico", ".cur"};
    const double fileFloor = gbbench::medianMs(5, [&] {
        const auto names = floorListing(big, DT_REG, [&](std::string_view name) {
            return std::any_of(endings.begin(), endings.end(),
                               [&](const std::string& e) { return endsWithNoCase(name, e); });
        });
        if (names.size() != 40000)
            std::abort();
    });
    gb::FileList list;
    list.setPattern(QStringLiteral("*.BMP;*.DIB;*.WMF;*.EMF;*.ICO;*.CUR"));
    const double listing = gbbench::medianMs(5, [&] {
        // Setting an empty path first means each timed run sets C:\BIG coming from a different
        // path.
        list.setPath(QString());
        list.setPath(QStringLiteral("C:\\BIG"));
        if (list.count() != 40000)
            std::abort();
    });
    // The ratio is the list's median over the floor's median, each taken over five runs.
    gbbench::figure("file_list_100k", listing, "ms", "floor_read_match_sort", fileFloor);

    const double folderFloor = gbbench::medianMs(5, [&] {
        const auto names = floorListing(many, DT_DIR, [](std::string_view) { return true; });
        if (names.size() != 20000)
            std::abort();
    });
    gb::DirList folders;
    const double folderListing = gbbench::medianMs(5, [&] {
        if (!folders.setPath(QStringLiteral("C:\\")) ||
            !folders.setPath(QStringLiteral("C:\\MANY")))
            std::abort();
        // The drive and the open folder above the subfolders.
        if (folders.count() != 2 + 20000)
            std::abort();
    });
    gbbench::figure("folder_list_20k", folderListing, "ms", "floor_read_keep_sort", folderFloor);
    return 0;
}
