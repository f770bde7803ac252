// glimmerbox-picture draws and writes its PNG a band of rows at a time: the
// PNG holds exactly what the picture draws whole, and a write that fails is
// reported and leaves nothing behind.
#include "dib_fixtures.h"
#include "huge_metafile_fixtures.h"
#include "platform/pictures/picture_loader.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

struct ToolResult {
    int exitCode = -1;
    QString said;
};

ToolResult runTool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(GB_BINARY_DIR "/glimmerbox-picture"), args);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return {tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardError())};
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// A 32-bit BMP with an alpha mask whose pixels run through every alpha
// value, faint ones included, in distinct red, green and blue.
QByteArray alphaBmp(int width, int height) {
    QByteArray bits;
    bits.reserve(width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bits.append(char((x * 7 + y) & 0xFF));   // blue
            bits.append(char((y * 3) & 0xFF));       // green
            bits.append(char((x + y * 5) & 0xFF));   // red
            bits.append(char((x + y) % 256));        // alpha
        }
    return fixtures::bmpFile(
        fixtures::infoHeader(56, width, height, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}), bits);
}

// The first place two images differ by more than `tolerance` in a channel,
// for the failure message.
QString firstDifference(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                return QStringLiteral("at %1, %2: %3 against %4")
                    .arg(x).arg(y).arg(p, 8, 16, QLatin1Char('0')).arg(q, 8, 16, QLatin1Char('0'));
        }
    return {};
}

} // namespace

class PictureToolTest : public QObject {
    Q_OBJECT

private slots:
    void pngHoldsTheWholePicture_data() {
        using namespace gb::test::huge;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // empty: natural size
        QTest::addColumn<int>("tolerance");
        // Bands hold about four million pixels, so each of these takes two
        // or more bands and the last one is cut short. A band that shows
        // part of the metafiles' photo decodes only its rows, and smoothing
        // may then round a level or two differently.
        QTest::newRow("wmf at natural size") << hugeWmf(5) << QSize() << 2;
        QTest::newRow("emf stretched to an odd height") << hugeEmf(6) << QSize(1999, 2803) << 2;
        QTest::newRow("wmf stretched wide and low") << hugeWmf(6) << QSize(5000, 1999) << 2;
        QTest::newRow("bitmap with alpha at natural size") << alphaBmp(2100, 2001) << QSize() << 0;
    }
    // The PNG written band by band has what the picture gives when drawn
    // whole at that size (raster pictures at their own size: exactly their
    // pixels, faint alpha unharmed).
    void pngHoldsTheWholePicture() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(int, tolerance);
        const gb::Expected<gb::PicturePtr> picture = gb::decodePicture(bytes);
        QVERIFY2(picture.ok(), qPrintable(picture.reason()));
        const QSize drawn = size.isEmpty() ? (*picture)->pixelSize() : size;
        QVERIFY(qint64(drawn.width()) * drawn.height() > 4 * 1024 * 1024);

        QTemporaryDir dir;
        const QString in = write(dir, QStringLiteral("picture"), bytes);
        const QString out = dir.filePath(QStringLiteral("out.png"));
        QStringList args = {in, out};
        if (!size.isEmpty())
            args << QString::number(size.width()) << QString::number(size.height());
        const ToolResult result = runTool(args);
        QVERIFY2(result.exitCode == 0, qPrintable(result.said));

        const QImage written = QImage(out).convertToFormat(QImage::Format_ARGB32);
        const QImage whole = (*picture)->render(drawn).convertToFormat(QImage::Format_ARGB32);
        const QString difference = firstDifference(written, whole, tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void failedWriteIsReported_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << QStringLiteral("missing/out.png") << QStringLiteral("cannot write");
        QTest::newRow("disk full") << QStringLiteral("/dev/full") << QStringLiteral("No space left");
    }
    // A PNG that cannot be written ends with exit code 1 and the reason, and
    // takes nothing with it: no half-written file stays, and a device named
    // as the output is never removed.
    void failedWriteIsReported() {
        QFETCH(QString, out);
        QFETCH(QString, reason);
        if (out.startsWith(QLatin1String("/dev/")) && !QFileInfo::exists(out))
            QSKIP("this system has no /dev/full");
        QTemporaryDir dir;
        const QString in = write(dir, QStringLiteral("big.wmf"), gb::test::huge::hugeWmf(6));
        const QString target = out.startsWith(QLatin1Char('/')) ? out : dir.filePath(out);
        const ToolResult result = runTool({in, target});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.said.contains(reason), qPrintable(result.said));
        if (out.startsWith(QLatin1String("/dev/"))) {
            struct stat st {};
            QVERIFY(::stat(target.toLocal8Bit().constData(), &st) == 0 && S_ISCHR(st.st_mode));
        } else {
            QVERIFY(!QFileInfo::exists(target));
        }
    }
};

QTEST_MAIN(PictureToolTest)
#include "test_picture_tool.moc"
