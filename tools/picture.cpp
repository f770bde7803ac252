// glimmerbox-picture: loads any picture file with the program's own loader and
// writes it as PNG, so files can be checked by hand or by a script.
#include "platform/files.h"
#include "platform/pictures/picture_loader.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

namespace {

int refuse(const QString& reason) {
    std::fprintf(stderr, "glimmerbox-picture: %s\n", qPrintable(reason));
    return 1;
}

bool parseSize(const char* text, int& out) {
    bool ok = false;
    const int v = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || v <= 0 || v > 65535)
        return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: glimmerbox-picture <file> <out.png> [<width> <height>]\n");
        return 1;
    }
    int width = 0;
    int height = 0;
    if (argc == 5 && (!parseSize(argv[3], width) || !parseSize(argv[4], height)))
        return refuse(QStringLiteral("the size must be two whole numbers from 1 to 65535"));

    const QString path = QString::fromLocal8Bit(argv[1]);
    // A pipe would keep the open waiting for a writer; a device never ends.
    if (const std::optional<QString> kind = gb::specialFileKind(std::filesystem::path(argv[1])))
        return refuse(QStringLiteral("cannot open %1: %2").arg(path, gb::notAFileReason(*kind)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    if (file.size() > gb::kMaxPictureFileBytes)
        return refuse(QStringLiteral("%1 is larger than the %2 MB a picture may have")
                          .arg(path)
                          .arg(gb::kMaxPictureFileBytes / (1024 * 1024)));
    const gb::Expected<gb::PicturePtr> picture = gb::readPicture(file);
    if (!picture)
        return refuse(picture.reason());
    const QSize size = argc == 5 ? QSize(width, height) : (*picture)->pixelSize();
    if (size.isEmpty())
        return refuse(QStringLiteral("the picture has no size"));
    const QImage image = (*picture)->render(size);
    if (image.isNull())
        return refuse(QStringLiteral("there is not enough memory to draw the picture"));
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!image.save(out, "PNG"))
        return refuse(QStringLiteral("cannot write %1").arg(out));
    return 0;
}
