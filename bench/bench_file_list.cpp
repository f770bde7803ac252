// Listing a folder of 100,000 files (40,000 pictures in mixed case) in the
// "Image" page's file list, against a plain directory read of the same folder.
#include "bench_common.h"
#include "platform/controls/file_lists.h"
#include "platform/drives.h"

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    fs::create_directories(root / "dosdevices");
    fs::create_directories(root / "drive_c" / "BIG");
    fs::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
    qputenv("GLIMMERBOX_PREFIX", dir.path().toLocal8Bit());

    const char* ext[] = {".bmp", ".DIB", ".txt", ".doc", ".Mid"};
    for (int i = 0; i < 100000; ++i) {
        const std::string name = "file" + std::to_string(i) + ext[i % 5];
        std::ofstream(root / "drive_c" / "BIG" / name);
    }
    const std::string host = (root / "drive_c" / "BIG").string();

    const double plain = gbbench::medianMs(5, [&] {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(host))
            n += e.path().filename().string().size() > 0;
        if (n != 100000)
            std::abort();
    });

    gb::FileList list;
    list.setPattern(QStringLiteral("*.BMP;*.DIB;*.WMF;*.EMF;*.ICO;*.CUR"));
    const double listing = gbbench::medianMs(5, [&] {
        list.setPath(QString());
        list.setPath(QStringLiteral("C:\\BIG"));
        if (list.count() != 40000)
            std::abort();
    });
    gbbench::figure("file_list_100k", listing, "ms", "plain_directory_read", plain);
    return 0;
}
